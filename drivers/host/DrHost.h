#pragma once
// The host object handed to drivers by the command-line host and the tests: its two folders and
// answers to the questions a driver asks, read from an answers file. Without an answer a
// question takes its default (or is shown, when there is a display).
//
// Answers file: UTF-8 text, one answer a line, "pattern=answer"; '#' starts a comment. The first
// line whose pattern occurs in the question (case ignored), or equals the question's kind, or is
// "*", answers it. Message boxes are answered by button name (OK, Cancel, Yes, No, Abort, Retry,
// Ignore); an input box is cancelled by the answer <cancel>. What drivers could not read is kept
// by kind for the host to report.

#include "drivers/framework/HostInterface.h"

#include <QString>

#include <utility>
#include <vector>

class TDRHostImp final : public TComObject<IDRHost, IDRHostAnswers, IDRHostReport, IDRHostFailure> {
public:
    TDRHostImp();

    HRESULT GetFolder(int32_t index, CLWideStr* folder) override;
    HRESULT Answer(const char16_t* kind, const char16_t* question, const char16_t* defaultAnswer,
                   CLWideStr* answer) override;
    HRESULT ReportUnread(const char16_t* what, int64_t count) override;
    HRESULT ReportFailure(const char16_t* why) override;

    // Folder 0 (settings) and 1 (program data); a separator is added at the end.
    void SetFolder(int32_t index, const QString& folder);
    bool LoadAnswers(const QString& path, QString* error);
    void AddAnswer(const QString& pattern, const QString& answer);

    struct TQuestion {
        QString kind;
        QString question;
        QString answer;
        bool answered;
    };
    // Every question asked so far, in order.
    const std::vector<TQuestion>& Questions() const { return m_questions; }
    // What drivers read and could not use, by kind in the order first told, counts summed.
    const std::vector<std::pair<QString, int64_t>>& Unread() const { return m_unread; }
    int64_t UnreadTotal() const;
    // Why the last import failed, in words, as the driver told it (the first reason told since
    // the last ClearFailure); empty when it told none.
    const QString& Failure() const { return m_failure; }
    void ClearFailure() { m_failure.clear(); }

private:
    QString m_folders[2];
    std::vector<std::pair<QString, QString>> m_answers;
    std::vector<TQuestion> m_questions;
    std::vector<std::pair<QString, int64_t>> m_unread;
    QString m_failure;
};
