/*
 * Gives the rest of the program one object through which to reach the main window, and writes the
 * lines of its information list. The constructor publishes the object in g_link and installs two
 * callbacks as the information sink; the destructor withdraws both. Text sent to the sink finds
 * the current link through g_link and ends in AddInfoLine or ClearInfoLines. Most other methods
 * hand their arguments unchanged to the main form and return its answer, without checking the form
 * pointer, so the form must outlive the link. TMainForm ensures this by owning the link and
 * resetting it in its own destructor.
 */
#include "mainwindow/MainWndLink.h"

#include "app/core/LangSupport.h"
#include "app/ShellUtils.h"
#include "mainwindow/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>

namespace {

// Does not own the link: TMainForm holds it in a unique_ptr, and this pointer is cleared when the
// link is destroyed.
TMainWndLink* g_link = nullptr;
// Compared before a line is added, so the list settles at one line more than this number.
constexpr int MaxInfoLinesBeforeAdd = 128;

} // namespace

// A link constructed while another exists takes over both the global pointer and the sink.
TMainWndLink::TMainWndLink(TMainForm* mainForm) : m_MainForm(mainForm)
{
    g_link = this;
    // The first callback adds a line, the second clears the list. Neither captures the link: they
    // read g_link at each call, so a call made after the link has gone does nothing.
    SetMainInfoSink({[](const QString& text, int kind) {
                         if (g_link)
                             g_link->AddInfoLine(text, kind);
                     },
                     [] {
                         if (g_link)
                             g_link->ClearInfoLines();
                     }});
}

TMainWndLink::~TMainWndLink()
{
    // A link that has already been replaced must not remove its successor's registration, so only
    // the current one cleans up.
    if (g_link == this) {
        g_link = nullptr;
        SetMainInfoSink({});
    }
}

// Null until TMainForm's constructor has created the link, which comes after RegisterMainCommands,
// and null again once its destructor has reset it. Code that can run that early or late must test
// the result.
TMainWndLink* TMainWndLink::Instance()
{
    return g_link;
}

int32_t TMainWndLink::GetCommandId(const QString& name)
{
    return m_MainForm->GetCommandId(name);
}

QString TMainWndLink::GetCommandName(int32_t id)
{
    return m_MainForm->GetCommandName(id);
}

void TMainWndLink::AddMDIChild(QWidget* window)
{
    m_MainForm->AddMDIChild(window);
}

void TMainWndLink::RemoveMDIChild(QWidget* window, bool detachToken)
{
    m_MainForm->RemoveMDIChild(window, detachToken);
}

void TMainWndLink::SetActiveChild(QWidget* window)
{
    m_MainForm->SetActiveChild(window);
}

QWidget* TMainWndLink::GetActiveCommandChild(bool excludeActiveChild)
{
    return m_MainForm->GetActiveCommandChild(excludeActiveChild);
}

void TMainWndLink::DisableOtherChildren(QWidget* window)
{
    m_MainForm->DisableOtherChildren(window);
}

void TMainWndLink::EnableAllChildren()
{
    m_MainForm->EnableAllChildren();
}

void TMainWndLink::InvalidateCommandStates(bool now)
{
    m_MainForm->InvalidateCommandStates(now);
}

bool TMainWndLink::ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    return m_MainForm->ExecuteCommand(path, id, parameter);
}

bool TMainWndLink::ExecuteCommandByName(TCommandInvokePath* path, const QString& name, intptr_t parameter)
{
    return m_MainForm->ExecuteCommandByName(path, name, parameter);
}

// Null unless the active MDI child is a 2D CAD window, so the result needs a test before use.
QWidget* TMainWndLink::GetActiveCadForm()
{
    return m_MainForm->GetActiveCadForm();
}

// Returns nothing, so a caller cannot tell from here whether a view was opened.
void TMainWndLink::Open3DView(SPrjToken* token, CDocument* document)
{
    m_MainForm->Open3DView(token, document);
}

void TMainWndLink::SetPropertiesAllowed(bool allowed)
{
    m_MainForm->SetPropertiesAllowed(allowed);
}

bool TMainWndLink::ImportFile(CDocument* document, const QString& drivers, bool noActivate, const QString& path)
{
    return m_MainForm->ImportFile(document, drivers, noActivate, path);
}

// This and the queries that follow pass the document on unchecked, null included; the decision is
// entirely the main form's.
bool TMainWndLink::IsCmdEnabledClipboard(CDocument* d, int32_t id)
{
    return m_MainForm->IsCmdEnabledClipboard(d, id);
}

bool TMainWndLink::IsCmdEnabledSelect(CDocument* d, int32_t id)
{
    return m_MainForm->IsCmdEnabledSelect(d, id);
}

bool TMainWndLink::IsCmdEnabledFind(CDocument* d)
{
    return m_MainForm->IsCmdEnabledFind(d);
}

// The tracker travels as an untyped pointer, so the compiler cannot catch a wrong type; caller and
// form must agree on what it points to.
bool TMainWndLink::IsCmdEnabledProperties(QWidget* window, CDocument* d, void* tracker)
{
    return m_MainForm->IsCmdEnabledProperties(window, d, tracker);
}

bool TMainWndLink::IsCmdEnabledDelete(CDocument* d, void* tracker)
{
    return m_MainForm->IsCmdEnabledDelete(d, tracker);
}

bool TMainWndLink::IsCmdEnabledSelectOnlyLabels(CDocument* d)
{
    return m_MainForm->IsCmdEnabledSelectOnlyLabels(d);
}

bool TMainWndLink::IsCmdEnabledSelectLabels(CDocument* d)
{
    return m_MainForm->IsCmdEnabledSelectLabels(d);
}

bool TMainWndLink::IsCmdEnabledExcludeLabels(CDocument* d)
{
    return m_MainForm->IsCmdEnabledExcludeLabels(d);
}

bool TMainWndLink::IsCmdEnabledVertexList(CDocument* d)
{
    return m_MainForm->IsCmdEnabledVertexList(d);
}

bool TMainWndLink::IsCmdEnabledInvertVertices(CDocument* d)
{
    return m_MainForm->IsCmdEnabledInvertVertices(d);
}

bool TMainWndLink::IsCmdEnabledGroup(CDocument* d)
{
    return m_MainForm->IsCmdEnabledGroup(d);
}

bool TMainWndLink::IsCmdEnabledUngroup(CDocument* d)
{
    return m_MainForm->IsCmdEnabledUngroup(d);
}

bool TMainWndLink::IsCmdEnabledRenameCodes(CDocument* d)
{
    return m_MainForm->IsCmdEnabledRenameCodes(d);
}

bool TMainWndLink::IsCmdEnabledTranslate(CDocument* d)
{
    return m_MainForm->IsCmdEnabledTranslate(d);
}

bool TMainWndLink::IsCmdEnabledImgGridMoveVertex(CDocument* d)
{
    return m_MainForm->IsCmdEnabledImgGridMoveVertex(d);
}

bool TMainWndLink::IsCmdEnabledImgGridSize(CDocument* d)
{
    return m_MainForm->IsCmdEnabledImgGridSize(d);
}

bool TMainWndLink::IsCmdEnabledSelectByRules(CDocument* d)
{
    return m_MainForm->IsCmdEnabledSelectByRules(d);
}

// The id comes first here and in IsCmdEnabledSymbol, while the clipboard and selection queries
// take the document first.
bool TMainWndLink::IsCmdEnabledZOrder(int32_t id, CDocument* d)
{
    return m_MainForm->IsCmdEnabledZOrder(id, d);
}

bool TMainWndLink::IsCmdEnabledSymbol(int32_t id, CDocument* d)
{
    return m_MainForm->IsCmdEnabledSymbol(id, d);
}

bool TMainWndLink::IsCmdEnabledCopyRect(CDocument* d)
{
    return m_MainForm->IsCmdEnabledCopyRect(d);
}

bool TMainWndLink::IsCmdEnabledCopyRadial(CDocument* d)
{
    return m_MainForm->IsCmdEnabledCopyRadial(d);
}

bool TMainWndLink::IsCmdEnabledAddLabel(CDocument* d)
{
    return m_MainForm->IsCmdEnabledAddLabel(d);
}

bool TMainWndLink::IsCmdEnabledOffset(CDocument* d)
{
    return m_MainForm->IsCmdEnabledOffset(d);
}

bool TMainWndLink::IsCmdEnabledRotoTranslate(CDocument* d)
{
    return m_MainForm->IsCmdEnabledRotoTranslate(d);
}

bool TMainWndLink::IsCmdEnabledRotoTranslateByParams(CDocument* d)
{
    return m_MainForm->IsCmdEnabledRotoTranslateByParams(d);
}

bool TMainWndLink::IsCmdEnabledRotoTranslate3D(CDocument* d)
{
    return m_MainForm->IsCmdEnabledRotoTranslate3D(d);
}

bool TMainWndLink::IsCmdEnabledSlopeBarbs(CDocument* d)
{
    return m_MainForm->IsCmdEnabledSlopeBarbs(d);
}

bool TMainWndLink::IsCmdEnabledTinProperties(CDocument* d)
{
    return m_MainForm->IsCmdEnabledTinProperties(d);
}

bool TMainWndLink::IsCmdEnabledTinNew(CDocument* d)
{
    return m_MainForm->IsCmdEnabledTinNew(d);
}

bool TMainWndLink::IsCmdEnabledTinDelete(CDocument* d)
{
    return m_MainForm->IsCmdEnabledTinDelete(d);
}

bool TMainWndLink::IsCmdEnabledTinTriangulate(CDocument* d)
{
    return m_MainForm->IsCmdEnabledTinTriangulate(d);
}

bool TMainWndLink::IsCmdEnabledTinRebuild(CDocument* d)
{
    return m_MainForm->IsCmdEnabledTinRebuild(d);
}

// The four view-mode queries answer through the two references. Nothing is assigned here, so the
// flags hold whatever the form writes, and callers do well to initialise them.
void TMainWndLink::GetTinViewModeHull(CDocument* d, bool& enabled, bool& checked)
{
    m_MainForm->GetTinViewModeHull(d, enabled, checked);
}

void TMainWndLink::GetTinViewModeNoEdges(CDocument* d, bool& enabled, bool& checked)
{
    m_MainForm->GetTinViewModeNoEdges(d, enabled, checked);
}

void TMainWndLink::GetTinViewModeConstraints(CDocument* d, bool& enabled, bool& checked)
{
    m_MainForm->GetTinViewModeConstraints(d, enabled, checked);
}

void TMainWndLink::GetTinViewModeShaded(CDocument* d, bool& enabled, bool& checked)
{
    m_MainForm->GetTinViewModeShaded(d, enabled, checked);
}

bool TMainWndLink::IsCmdEnabledTinEdit(CDocument* d)
{
    return m_MainForm->IsCmdEnabledTinEdit(d);
}

bool TMainWndLink::IsCmdEnabledTinMerge(CDocument* d)
{
    return m_MainForm->IsCmdEnabledTinMerge(d);
}

bool TMainWndLink::IsCmdEnabledTinColorsByPolygon(CDocument* d)
{
    return m_MainForm->IsCmdEnabledTinColorsByPolygon(d);
}

bool TMainWndLink::IsCmdEnabledTinMergeSimple(CDocument* d)
{
    return m_MainForm->IsCmdEnabledTinMergeSimple(d);
}

bool TMainWndLink::IsCmdEnabledTinSelectSources(CDocument* d)
{
    return m_MainForm->IsCmdEnabledTinSelectSources(d);
}

bool TMainWndLink::IsCmdEnabledRefSetClip(CDocument* d)
{
    return m_MainForm->IsCmdEnabledRefSetClip(d);
}

bool TMainWndLink::IsCmdEnabledRefMakeAbs(CDocument* d)
{
    return m_MainForm->IsCmdEnabledRefMakeAbs(d);
}

bool TMainWndLink::IsCmdEnabledRefSetOrigin(CDocument* d)
{
    return m_MainForm->IsCmdEnabledRefSetOrigin(d);
}

bool TMainWndLink::IsCmdEnabledRefMakeZoomed(CDocument* d)
{
    return m_MainForm->IsCmdEnabledRefMakeZoomed(d);
}

bool TMainWndLink::IsCmdEnabledRefMakeRel(CDocument* d)
{
    return m_MainForm->IsCmdEnabledRefMakeRel(d);
}

// The kind chooses the prefix and whether a beep sounds. Empty text, or a form without a list,
// leaves everything as it was.
void TMainWndLink::AddInfoLine(const QString& text, int kind)
{
    QListWidget* list = m_MainForm->InfoList();
    if (text.isEmpty() || !list)
        return;
    // New lines are appended, so row 0 is the oldest. With 128 lines nothing is removed and the
    // list grows to 129; from then on each addition drops one first. takeItem passes ownership to
    // the caller, hence the delete.
    if (list->count() > MaxInfoLinesBeforeAdd)
        delete list->takeItem(0);
    QString line;
    switch (kind) {
    case 0:
        // The only prefix that is not taken from the language strings: "ready" is shown as "
        // >ready".
        line = QStringLiteral("   >") + text;
        break;
    case 1:
        line = LoadLangString(10003) + QStringLiteral(" : ") + text;
        break;
    case 2:
        line = LoadLangString(10004) + QStringLiteral("!  ") + text;
        // Kinds 2 and 3 sound a beep as well as adding the line; kinds 0 and 1 stay silent.
        QApplication::beep();
        break;
    case 3:
        line = LoadLangString(10005) + QStringLiteral("!  ") + text;
        QApplication::beep();
        break;
    default:
        // Any other kind adds no line.
        return;
    }
    list->addItem(line);
    // Adding an item does not move the view, so the newest line is scrolled into sight.
    list->scrollToBottom();
}

void TMainWndLink::ClearInfoLines()
{
    // Clearing deletes the items for good, so no pointer to a list item may be kept across this
    // call.
    if (QListWidget* list = m_MainForm->InfoList())
        list->clear();
}

// The form offers this value under another name, GetForeColorTolerance.
int TMainWndLink::GetBackgroundTolerance()
{
    return m_MainForm->GetForeColorTolerance();
}

void TMainWndLink::SetVideosAtStartup(bool on)
{
    m_MainForm->SetVideosAtStartup(on);
}

void TMainWndLink::SetModalTrackerActive(bool active)
{
    m_MainForm->SetModalTrackerActive(active);
}

// The result can be null when no action has that name, and callers should test it as
// TMainForm::InstallTools does.
QAction* TMainWndLink::FindAction(const QString& name)
{
    return m_MainForm->Action(name);
}

bool TMainWndLink::IsMainWindowEnabled()
{
    return m_MainForm->isEnabled();
}

// Qt disables the child widgets along with the window. Enabling it again brings them back, except
// those that were disabled explicitly themselves.
void TMainWndLink::EnableMainWindow(bool enabled)
{
    m_MainForm->setEnabled(enabled);
}
