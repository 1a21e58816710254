#pragma once
// The progress interface handed across library boundaries (the TIN engine, modules, document
// imports): every call goes to the program's progress window, and the report lines are counted
// by class for the summary shown at the end.

#include "platform/com/ProgressInterface.h"

class CProgressObject : public IProgressInterface {
public:
    CProgressObject();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    void SetTitle(const char16_t* text) override;
    void SetMessageLineCount(int count) override;
    void SetMessageLine(int line, const char16_t* text) override;
    void SetPercent(int percent, bool* stop) override;
    void AddReportLine(int kind, const char16_t* text) override;
    void Begin() override;
    void End() override;
    void Suspend() override;
    void Resume() override;
    void SetMarquee(bool on) override;
    bool GetMarquee() override { return m_marquee; }
    bool IsHidden() override;

    int Count(int cls) const { return m_counts[cls]; }
    // The summary of the report's classes ("1 errore,3 avvisi"); empty without first-class lines.
    QString Summary() const;

private:
    int m_counts[3] = {};
    bool m_marquee = false;
};
