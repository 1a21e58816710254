/*
 * Keeps in memory what a driver and its host exchange: two folders, scripted answers, a record of
 * the questions asked, counts of unread data and one failure text. Answers are loaded first, from
 * a file or singly, and a question then takes the first entry that matches, so their order
 * decides. Drivers report through HRESULT calls, where S_FALSE means that nothing was answered or
 * recorded, and the host reads the collected results afterwards.
 */
#include "drivers/host/DrHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
QString WithSeparator(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
} // namespace

TDRHostImp::TDRHostImp()
{
    m_folders[DRH_FOLDER_SETTINGS] =
        WithSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/GemraStudio/DRD"));
    m_folders[DRH_FOLDER_PROGRAM] = WithSeparator(QCoreApplication::applicationDirPath() + QStringLiteral("/DRD"));
}

HRESULT TDRHostImp::GetFolder(int32_t index, CLWideStr* folder)
{
    if (!folder)
        return E_POINTER;
    // The two known indices are the bounds of m_folders, so a wrong one is turned away before the
    // array is touched.
    if (index != DRH_FOLDER_SETTINGS && index != DRH_FOLDER_PROGRAM)
        return E_INVALIDARG;
    folder->Assign(m_folders[index]);
    return S_OK;
}

void TDRHostImp::SetFolder(int32_t index, const QString& folder)
{
    if (index == DRH_FOLDER_SETTINGS || index == DRH_FOLDER_PROGRAM)
        m_folders[index] = WithSeparator(folder);
}

bool TDRHostImp::LoadAnswers(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read the answers file \"%1\": %2").arg(path, f.errorString());
        return false;
    }
    const QString text = QString::fromUtf8(f.readAll());
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // The first "=" splits the line, so "Save=a=b" gives the pattern "Save" and the answer
        // "a=b". Position 0 would mean an empty pattern, which occurs in every question, and is
        // refused like a missing "=".
        if (eq <= 0) {
            if (error)
                *error = QStringLiteral("Answers file \"%1\": \"%2\" is not pattern=answer").arg(path, line);
            return false;
        }
        AddAnswer(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return true;
}

void TDRHostImp::AddAnswer(const QString& pattern, const QString& answer)
{
    m_answers.emplace_back(pattern, answer);
}

HRESULT TDRHostImp::Answer(const char16_t* kind, const char16_t* question, const char16_t* defaultAnswer,
                           CLWideStr* answer)
{
    if (!answer)
        return E_POINTER;
    const QString k = QStringFromW(kind);
    const QString q = QStringFromW(question);
    for (const auto& [pattern, text] : m_answers) {
        if (pattern == u'*' || pattern.compare(k, Qt::CaseInsensitive) == 0 || q.contains(pattern, Qt::CaseInsensitive)) {
            answer->Assign(text);
            m_questions.push_back({k, q, text, true});
            return S_OK;
        }
    }
    // The default is noted for the record, but the caller's answer is left untouched; S_FALSE
    // tells the driver to use its own default.
    m_questions.push_back({k, q, QStringFromW(defaultAnswer), false});
    return S_FALSE;
}

HRESULT TDRHostImp::ReportUnread(const char16_t* what, int64_t count)
{
    if (count <= 0)
        return S_FALSE;
    const QString kind = what ? QString::fromUtf16(what) : QString();
    // Counts of one kind are summed in its first entry, which keeps the order of first report.
    for (auto& [k, n] : m_unread)
        if (k == kind) {
            n += count;
            return S_OK;
        }
    m_unread.emplace_back(kind, count);
    return S_OK;
}

HRESULT TDRHostImp::ReportFailure(const char16_t* why)
{
    if (!why || !*why)
        return S_FALSE;
    // A later reason does not replace the first one until ClearFailure is called.
    if (!m_failure.isEmpty())
        return S_FALSE;
    m_failure = QString::fromUtf16(why);
    return S_OK;
}

int64_t TDRHostImp::UnreadTotal() const
{
    int64_t n = 0;
    for (const auto& u : m_unread)
        n += u.second;
    return n;
}
