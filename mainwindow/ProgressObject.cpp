/*
 * Passes progress calls from other libraries on to the one progress dialog, which is looked up on
 * each call and may be missing. A run goes from Begin, which clears the report and locks the main
 * window, through texts, percents and report lines to End, which unlocks it and shows the report
 * if it holds first-class lines. The line counts and the marquee flag belong to this object, while
 * the report lines themselves lie in the shared dialog.
 */
#include "mainwindow/ProgressObject.h"

#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "app/ShellUtils.h"
#include "mainwindow/DlgProgress.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>

namespace {

constexpr int MaxReportLines = 128;

QString Text(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Sorts a line's kind into one of the three counters: 1 and 2 give 0, 3 gives 1, 4 and 5 give 2.
// Another kind gives -1, and its line is shown but not counted.
int ClassOf(int kind)
{
    switch (kind) {
    case 1:
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
    case 5:
        return 2;
    default:
        return -1;
    }
}

} // namespace

CProgressObject::CProgressObject()
{
    ResetProgressDialog();
}

HRESULT CProgressObject::QueryInterface(REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_NOINTERFACE;
}

void CProgressObject::SetTitle(const char16_t* text)
{
    if (TDlgProgress* d = GetProgressDialog(true))
        d->setWindowTitle(Text(text));
}

void CProgressObject::SetMessageLineCount(int count)
{
    if (TDlgProgress* d = GetProgressDialog(true))
        d->SetMessageLineCount(count);
}

void CProgressObject::SetMessageLine(int line, const char16_t* text)
{
    if (TDlgProgress* d = GetProgressDialog(true))
        d->SetMessageLine(line, Text(text));
}

void CProgressObject::SetPercent(int percent, bool* stop)
{
    if (TDlgProgress* d = GetProgressDialog(true)) {
        const bool s = d->SetPercent(percent);
        // The stop pointer is optional, and it is left untouched when there is no dialog.
        if (stop)
            *stop = s;
    }
}

void CProgressObject::AddReportLine(int kind, const char16_t* text)
{
    TDlgProgress* d = GetProgressDialog(true);
    // The test comes before the counting, so a line dropped for a full report doesn't enter the
    // summary either.
    if (!d || d->ReportLineCount() >= MaxReportLines)
        return;
    if (const int cls = ClassOf(kind); cls >= 0)
        ++m_counts[cls];
    d->AddReportLine(Text(text));
}

void CProgressObject::Begin()
{
    TDlgProgress* d = GetProgressDialog(true);
    if (!d)
        return;
    m_counts[0] = m_counts[1] = m_counts[2] = 0;
    // A marquee asked for before Begin takes effect here, since SetMarquee keeps the flag even
    // without a dialog.
    d->SetMarquee(m_marquee);
    d->ClearReport();
    d->ShowDetails(false);
    d->show();
    d->ResetTimer(true);
    if (QFileInfo::exists(GetAppFolder(0) + QStringLiteral("_debug_")))
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // With the marker file present the dialog goes to the lower right: on a 1920 x 1080
            // screen a 400 x 200 dialog lands at 1500, 800.
            const QRect s = screen->geometry();
            d->move(s.width() - d->width() - 20, s.height() - d->height() - 80);
        }
    if (QWidget* main = GetAppMainForm(); main && !QApplication::activeModalWidget())
        main->setEnabled(false);
}

QString CProgressObject::Summary() const
{
    // Without first-class lines the others are not reported: counts 0, 4, 0 give an empty text,
    // while 1, 0, 3 give string 14 and string 13 filled with 3, joined by a comma.
    if (m_counts[0] <= 0)
        return {};
    const int single[3] = {14, 15, 16};
    const int many[3] = {11, 12, 13};
    QStringList parts;
    for (int c = 0; c < 3; ++c) {
        if (m_counts[c] == 1)
            parts << LoadLangString(single[c]);
        else if (m_counts[c] > 1)
            parts << FormatLangString(many[c], m_counts[c]);
    }
    return parts.join(u',');
}

void CProgressObject::End()
{
    TDlgProgress* d = GetProgressDialog(true);
    if (!d)
        return;
    if (QWidget* main = GetAppMainForm(); main && !QApplication::activeModalWidget())
        main->setEnabled(true);
    SetMarquee(false);
    d->hide();
    if (m_counts[0] > 0 && d->ReportLineCount() > 0) {
        d->ShowDetails(true);
        d->ClearMessageLines();
        d->SetMessageLineCount(2);
        d->SetMessageLine(0, LoadLangString(10));
        d->SetMessageLine(1, Summary());
        // Runs modally until the user closes the report, so End returns only then. The counts stay
        // readable until the next Begin.
        d->exec();
        d->ClearReport();
    }
}

void CProgressObject::Suspend()
{
    if (TDlgProgress* d = GetProgressDialog(true)) {
        d->hide();
        d->SetSuspended(true);
    }
}

void CProgressObject::Resume()
{
    // Only a dialog marked by Suspend is shown again; a Resume on its own does nothing.
    if (TDlgProgress* d = GetProgressDialog(true); d && d->IsSuspended()) {
        d->show();
        d->SetSuspended(false);
    }
}

void CProgressObject::SetMarquee(bool on)
{
    m_marquee = on;
    if (TDlgProgress* d = GetProgressDialog(true))
        d->SetMarquee(on);
}

bool CProgressObject::IsHidden()
{
    // Asks with false, unlike the other methods; no dialog counts as hidden.
    TDlgProgress* d = GetProgressDialog(false);
    return !d || !d->isVisible();
}
