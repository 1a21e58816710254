// The main window's application hooks, command line, dropped files, keyboard map and command
// look-up box.

#include "tests/mainwindow/MainWindowFixture.h"

#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "mainwindow/CmdLookUpBox.h"
#include "document/CommandList.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/cadengine/TrackPLine.h"
#include "platform/cadengine/TrackerBase.h"
#include "mainwindow/KeyMap.h"
#include "mainwindow/KeyMapDialog.h"
#include "platform/raster/LImage.h"
#include "platform/ui/FileFilter.h"
#include "platform/ui/ListReport.h"
#include "transform/reports/dmRprt_StringList.h"
#include "mainwindow/MainApplicationEvents.h"
#include "platform/ui/ActionHook.h"
#include "platform/ui/ShortcutCodes.h"
#include "platform/ui/WindowMessages.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>
#include <set>
#include <QTimer>
#include <QUrl>

namespace {
// Calls back with each top-level window that is shown, from the event loop that shows it (queued,
// so that a modal window's own loop is running); the window is skipped if it is gone or hidden by
// then.
class TShowWatcher : public QObject {
public:
    explicit TShowWatcher(std::function<void(QWidget*)> onShown) : m_OnShown(std::move(onShown))
    {
        qApp->installEventFilter(this);
    }
    ~TShowWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) {
            QPointer<QWidget> w = static_cast<QWidget*>(o);
            QMetaObject::invokeMethod(
                this,
                [this, w] {
                    if (w && w->isVisible())
                        m_OnShown(w);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void(QWidget*)> m_OnShown;
};

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TMainApplicationEvents* Events(TMainForm& w)
{
    return w.findChild<TMainApplicationEvents*>(QString(), Qt::FindDirectChildrenOnly);
}

// Drops the files on the main window as a file manager would.
void DropFiles(QWidget* target, const QStringList& files)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    mime->setUrls(urls);
    const QPointF at(10, 10);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    delete mime;
}

} // namespace

// ---- shortcut codes and the keyboard map ----

TEST(ShortcutCodes, RoundTripAndTexts)
{
    struct Case {
        TShortCut code;
        const char* text;
    };
    const Case cases[] = {{0x4053, "Ctrl+S"},   {0x6053, "Ctrl+Shift+S"},       {0xC041, "Ctrl+Alt+A"},
                          {0x70, "F1"},         {0x207B, "Shift+F12"},          {0x2D, "Ins"},
                          {0x402E, "Ctrl+Del"}, {0xA008, "Alt+Shift+Backspace"}};
    for (const Case& c : cases) {
        const QKeySequence keys = ShortCutToKeySequence(c.code);
        EXPECT_EQ(keys.toString(QKeySequence::PortableText), QString::fromLatin1(c.text)) << c.code;
        EXPECT_EQ(KeySequenceToShortCut(keys), c.code) << c.text;
    }
    EXPECT_TRUE(ShortCutToKeySequence(0).isEmpty());
    EXPECT_TRUE(ShortCutToKeySequence(0x4000 | 0xFF).isEmpty()); // no key Qt names
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence()), 0);
}

TEST(KeyMapFile, OnlyItsOwnVersionIsReadAndBadEntriesAreSkipped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Shortcuts.ini");
    WriteFile(path, "[Header]\nVersion=BrvCmdKeyMap0103\nCount=1\n[KeyMap]\nKey0=16467,file.save\n");
    EXPECT_EQ(TKeyMap::Load(path), nullptr);
    EXPECT_EQ(TKeyMap::Load(dir.filePath("missing.ini")), nullptr);
    const QByteArray longName(63, 'x');
    WriteFile(path, "[Header]\nVersion=BrvCmdKeyMap0102\nCount=7\n[KeyMap]\nKey0=16467,file.save\nKey1=0,file.new\n"
                    "Key2=16468,\nKey3=abc,file.open\nKey4=16470,a,b\nKey5=16471," +
                        longName + "\nKey6=112,No.Such.Command\nKey7=113,beyond.count\n");
    std::unique_ptr<TKeyMap> map = TKeyMap::Load(path);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->Count(), 2);
    EXPECT_EQ((*map)[0].Name, "file.save");
    EXPECT_EQ((*map)[0].ShortCut, 16467);
    EXPECT_EQ(map->IndexOf("FILE.SAVE"), 0);
    EXPECT_EQ(map->IndexOf("no.such.command"), 1);
}

TEST(KeyMapFile, SaveKeepsTheFormerFileAsOldAndMovesShortcuts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Shortcuts.ini");
    WriteFile(path, "former");
    WriteFile(dir.filePath("Shortcuts.ini.old"), "older");
    TKeyMap map;
    map.Add({"file.save", 0x4053});
    map.Add({"unknown.kept", 0x70});
    map.SetShortcut("file.open", 0x4053); // takes Ctrl+S from file.save
    EXPECT_EQ(map.ShortcutOf("file.save"), 0);
    EXPECT_EQ(map.ShortcutOf("file.open"), 0x4053);
    ASSERT_TRUE(map.Save(path));
    EXPECT_EQ(ReadFile(dir.filePath("Shortcuts.ini.old")), "former");
    std::unique_ptr<TKeyMap> back = TKeyMap::Load(path);
    ASSERT_NE(back, nullptr);
    // The record with no shortcut was written and is skipped on reading.
    EXPECT_EQ(back->Count(), 2);
    EXPECT_EQ(back->ShortcutOf("unknown.kept"), 0x70);
    EXPECT_EQ(back->ShortcutOf("file.open"), 0x4053);
}

TEST_F(MainWindowTest, KeyMapAppliesAtStartUpAndTheDialogSavesIt)
{
    const QString path = GetAppFolder(10100) + QStringLiteral("Shortcuts.ini");
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".old"));
    WriteFile(path,
              "[Header]\nVersion=BrvCmdKeyMap0102\nCount=2\n[KeyMap]\nKey0=16467,file.open\nKey1=113,not.a.command\n");
    TMainForm& w = Window();
    int at = -1;
    QAction* open = w.FindCommandAction(w.GetCommandId("file.open"), at);
    QAction* save = w.FindCommandAction(w.GetCommandId("file.save"), at);
    ASSERT_TRUE(open && save);
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_TRUE(save->shortcut().isEmpty()); // the map replaces every designed shortcut
    {
        TKeyMapDialog dialog(&w, path);
        dialog.edFilter->setText(save->text().remove('&').remove("...").left(6));
        int row = -1;
        for (int i = 0; i < dialog.lbCmds->count(); ++i)
            if (w.GetCommandName(dialog.lbCmds->item(i)->data(Qt::UserRole).toInt()) == "file.save")
                row = i;
        ASSERT_GE(row, 0);
        dialog.lbCmds->setCurrentRow(row);
        EXPECT_TRUE(dialog.cbShortCuts->isEnabled());
        ASSERT_EQ(TKeyMapDialog::ShortcutChoices().size(), 134u);
        dialog.cbShortCuts->setCurrentIndex(dialog.cbShortCuts->findData(0x4053));
        EXPECT_EQ(dialog.Map().ShortcutOf("file.open"), 0);
        // the print shows the listed commands that have a shortcut, right-aligned in 16
        QString printed;
        auto& preview = TdmRprt_StringList::Preview();
        const auto kept = preview;
        preview = [&](QWidget*, const TListReport& r) { printed = r.Html(); };
        dialog.btnPrint->click();
        preview = kept;
        EXPECT_TRUE(printed.contains(QStringLiteral("          Ctrl+S  -  "))) << printed.toStdString();
        EXPECT_EQ(printed.count(QStringLiteral("  -  ")), 1) << "only file.save is listed and has one";
        dialog.btnOk->click();
    }
    EXPECT_EQ(save->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_TRUE(open->shortcut().isEmpty());
    std::unique_ptr<TKeyMap> stored = TKeyMap::Load(path);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->ShortcutOf("file.save"), 0x4053);
    EXPECT_GE(stored->IndexOf("not.a.command"), 0); // names no command has are kept
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".old")));
    QFile::remove(path);
}

// ---- command line ----

TEST_F(MainWindowTest, CommandLineOpensTheProjectUnlessItIsADebugSwitch)
{
    const QString file = MakeProjectFile("job.gpf", 4);
    TMainForm& w = Window();
    Events(w)->HandleCommandLine({"GemraStudio", "/DEBUGLOG"});
    EXPECT_EQ(w.GetProject(false), nullptr);
    Events(w)->HandleCommandLine({"GemraStudio"});
    EXPECT_EQ(w.GetProject(false), nullptr);
    Events(w)->HandleCommandLine({"GemraStudio", file});
    ASSERT_NE(w.GetProject(false), nullptr);
    EXPECT_EQ(w.GetProject(false)->GetProjectFileName(), file);
    EXPECT_TRUE(w.windowTitle().startsWith("job.gpf"));
    // With a project open, the one named replaces it.
    const QString other = MakeProjectFile("other.gpf", 2);
    Events(w)->HandleCommandLine({"GemraStudio", other});
    EXPECT_EQ(w.GetProject(false)->GetProjectFileName(), other);
}

TEST_F(MainWindowTest, CommandLineFieldBookIsReportedWhileItsDriverIsMissing)
{
    const QString book = Path("survey.FBK");
    WriteFile(book, "field book");
    TMainForm& w = Window();
    Events(w)->HandleCommandLine({"GemraStudio", book});
    bool reported = false;
    for (const TBox& b : boxes)
        reported |= b.text == LoadLangMessage(HInstance, 33021, book);
    EXPECT_TRUE(reported);
    EXPECT_EQ(w.GetProject(false), nullptr);
}

// ---- dropped files ----

TEST_F(MainWindowTest, DroppedProjectOpensAndImportTypesNeedAProject)
{
    const QString gpf = MakeProjectFile("dropped.GPF", 3);
    const QString csv = Path("points.csv");
    WriteFile(csv, "1,10,20\n");
    TMainForm& w = Window();
    DropFiles(&w, {csv});
    EXPECT_EQ(w.GetProject(false), nullptr); // no project: nothing
    DropFiles(&w, {gpf, csv});               // only the first counts
    ASSERT_NE(w.GetProject(false), nullptr) << (boxes.empty() ? std::string() : boxes[0].text.toStdString());
    EXPECT_EQ(w.GetProject(false)->GetProjectFileName(), gpf);
    const QString png = Path("picture.png");
    WriteFile(png, "x");
    DropFiles(&w, {png}); // images wait for the image loading
    EXPECT_TRUE(boxes.empty());
}

// ---- the action hook ----

TEST_F(MainWindowTest, ActionHookLetsFramingAndSnapsRunDuringAPick)
{
    TMainForm& w = Window();
    QAction* framing = w.Action("CadActionUndoFrame");
    QAction* snap = w.Action("CadActionSnapONOFF");
    QAction* other = w.Action("ActionOpenFile");
    ASSERT_TRUE(framing && snap && other);
    EXPECT_FALSE(ApplicationActionHandled(other)); // no tool runs
    w.SetModalTrackerActive(true);
    const QStringList before = w.UiStateInfoLines();
    EXPECT_FALSE(ApplicationActionHandled(framing));
    QStringList lines = w.UiStateInfoLines();
    ASSERT_EQ(lines.size(), before.size() + 1);
    EXPECT_TRUE(lines.last().contains(LoadLangString(1102)));
    EXPECT_FALSE(ApplicationActionHandled(snap));
    EXPECT_EQ(w.UiStateInfoLines().size(), lines.size()); // no message for a snap
    // Without a CAD window the action is refused silently.
    EXPECT_TRUE(ApplicationActionHandled(other));
    EXPECT_TRUE(boxes.empty());
    w.SetModalTrackerActive(false);
}

// Escape from the ribbon (the focus outside the drawing) ends a running pick as Escape in the
// drawing does, also a pick that takes other actions and a pick asked inside another; no box.
TEST_F(MainWindowTest, EscapeOutsideTheDrawingEndsTheRunningPicks)
{
    TMainForm& w = Window();
    w.resize(1200, 800);
    w.show();
    TCadWindowBase* cad = OpenWithDrawingWindow(MakeProjectFile(QStringLiteral("esc.gpf"), 3));
    ASSERT_NE(cad, nullptr);
    TGCADPanel* panel = cad->GetMainCADPanel();
    QAction* esc = w.Action("ActionESCAPE");
    ASSERT_NE(esc, nullptr);
    struct Case {
        bool acceptsActions, nested;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "accepts actions " << c.acceptsActions << ", nested " << c.nested);
        boxes.clear();
        CTrackGetOneClick pick(cad->GetDocument(), panel->GetView());
        CTrackGetOneClick inner(cad->GetDocument(), panel->GetView());
        int innerResult = 0;
        // Should the Escape not end the picks, Escape in the drawing does, so that the test ends.
        bool stuck = false;
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            stuck = true;
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(panel, &key);
        });
        QTimer::singleShot(0, [&] {
            if (c.nested) {
                QTimer::singleShot(0, [&] { esc->trigger(); });
                innerResult = cad->RUN_Modal_Tracker(nullptr, c.acceptsActions, -2, &inner, 31, false);
            } else {
                esc->trigger();
            }
        });
        rescue.start(3000);
        EXPECT_EQ(cad->RUN_Modal_Tracker(nullptr, c.acceptsActions, -2, &pick, 31, false), -1);
        rescue.stop();
        EXPECT_FALSE(stuck);
        if (c.nested) {
            EXPECT_EQ(innerResult, -1);
        }
        EXPECT_FALSE(cad->IsModalTrackerRunning());
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes[0].text.toStdString());
        QCoreApplication::processEvents(); // a deferred action would run here
    }
}

// Enter and the keys the drawing tool takes are the running command's, also while a selection
// gives the properties their Enter: the polyline keeps the selection's points, Delete drops its
// last vertex, Enter ends it into the drawing, and one undo step takes it away. With the
// selection tool back, Enter is the properties' again.
TEST_F(MainWindowTest, EnterEndsThePolylineWhileASelectionGivesThePropertiesTheirEnter)
{
    TMainForm& w = Window();
    w.resize(1200, 800);
    w.show();
    TCadWindowBase* cad = OpenWithDrawingWindow(MakeProjectFile(QStringLiteral("invio.gpf"), 3));
    ASSERT_NE(cad, nullptr);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    TGCADPanel* panel = cad->GetMainCADPanel();
    CCadManager* m = cad->GetDocument()->GetCadManager();
    QAction* props = w.Action("ActionEditProperty");
    ASSERT_NE(props, nullptr);
    auto run = [&](const char* command) {
        Refresh();
        return w.ExecuteCommand(nullptr, w.GetCommandId(QString::fromLatin1(command)), 0);
    };
    ASSERT_TRUE(run("edit.select.all"));
    const int points = m->GetEntityCountByType(ECadObjType::Point);
    ASSERT_GT(points, 0);
    Refresh();
    EXPECT_EQ(props->shortcut(), QKeySequence(Qt::Key_Return)) << "no command runs: Enter opens the properties";

    ASSERT_TRUE(run("tool.draw.polyline"));
    auto* tool = dynamic_cast<CTrackPLine*>(panel->GetTracker());
    ASSERT_NE(tool, nullptr);
    if (m->GetSelEntityCount() == 0) // the selection as an import leaves it
        cad->GetDocument()->SelectAll();
    const int selected = m->GetSelEntityCount();
    ASSERT_GT(selected, 0);
    Refresh();
    EXPECT_TRUE(props->shortcut().isEmpty()) << "a command runs: Enter is the command's";
    // The shortcut as it was before the command started, as if the states had not been refreshed
    // yet: the key still goes to the command.
    props->setShortcut(QKeySequence(Qt::Key_Return));

    panel->setFocus();
    for (const QPoint px : {QPoint(100, 100), QPoint(300, 140), QPoint(260, 320), QPoint(120, 300)})
        QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, px);
    ASSERT_EQ(tool->GetFixedCount(), 4);
    const int lines = m->GetEntityCountByType(ECadObjType::PLine);
    const unsigned steps = cad->GetDocument()->GetUndoList()->GetUndoCount();
    QTest::keyClick(panel, Qt::Key_Delete);
    EXPECT_EQ(tool->GetFixedCount(), 3) << "Delete drops the last vertex";
    EXPECT_EQ(m->GetEntityCountByType(ECadObjType::Point), points) << "and deletes no selected point";
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_EQ(tool->GetFixedCount(), 0);
    ASSERT_EQ(m->GetEntityCountByType(ECadObjType::PLine), lines + 1) << "Enter ends the polyline into the drawing";
    auto* made = static_cast<CEntityPLine*>(m->LastEntityObjByType(EWalkClass::PLine));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetVertexCount(), 3);
    EXPECT_EQ(cad->GetDocument()->GetUndoList()->GetUndoCount(), steps + 1);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes[0].text.toStdString());
    QCoreApplication::processEvents();
    EXPECT_EQ(m->GetEntityCountByType(ECadObjType::PLine), lines + 1) << "still there once the events ran";
    ASSERT_TRUE(run("edit.undo"));
    EXPECT_EQ(m->GetEntityCountByType(ECadObjType::PLine), lines);
    EXPECT_EQ(cad->GetDocument()->GetUndoList()->GetUndoCount(), steps);

    // The selection tool back: Enter is the properties' again.
    ASSERT_TRUE(run("tool.select"));
    ASSERT_TRUE(panel->GetTracker() && panel->GetTracker()->GetTypeId() == TRK_TYPE_SELECTION);
    if (m->GetSelEntityCount() == 0)
        cad->GetDocument()->SelectAll();
    Refresh();
    EXPECT_EQ(props->shortcut(), QKeySequence(Qt::Key_Return));
}

// The program's own file dialog has the program's words, and its own question before a file is
// replaced: No brings the dialog back, Yes takes the file (the default extension added).
TEST_F(MainWindowTest, FileDialogSpeaksTheProgramsLanguage)
{
    TMainForm& w = Window();
    SetFileDialogHook({}); // the real dialog; the fixture puts its own hook back
    const QString existing = Path(QStringLiteral("rilievo.txt"));
    WriteFile(existing, "x");
    answers = {IDNO, IDYES};
    QStringList labels;
    int rounds = 0;
    // Each time a window is shown (the dialog's every round, a toolkit box), it is answered once
    // its own event loop runs, whatever the machine's speed. The name goes into the dialog's name
    // box as typed: asked to select a file, the dialog ignores the request while that box has the
    // focus, which it gets sooner or later.
    TShowWatcher watcher([&](QWidget* top) {
        if (auto* box = qobject_cast<QMessageBox*>(top)) {
            labels << QStringLiteral("toolkit box: ") + box->text();
            box->reject();
            return;
        }
        auto* dlg = qobject_cast<QFileDialog*>(top);
        if (!dlg)
            return;
        if (++rounds > 3) {
            dlg->reject();
            return;
        }
        labels.clear();
        for (QFileDialog::DialogLabel l : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType,
                                           QFileDialog::Accept, QFileDialog::Reject})
            labels << dlg->labelText(l);
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            ADD_FAILURE() << "no file name box";
            dlg->reject();
            return;
        }
        name->setText(QStringLiteral("rilievo"));
        static_cast<QDialog*>(dlg)->accept(); // the dialog's own accept, as its Save button
    });
    TFileDialogParams params;
    params.Save = true;
    params.Title = QStringLiteral("Esporta");
    params.Filter = QStringLiteral("Testo (*.txt)|*.txt");
    params.InitialDir = m_dir.path();
    params.DefaultExt = QStringLiteral("txt");
    const TFileDialogResult r = brvFileDialog(&w, params);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Cerca in:"), QStringLiteral("Nome file:"),
                                   QStringLiteral("Tipo file:"), QStringLiteral("Salva"), QStringLiteral("Annulla")}));
    EXPECT_EQ(rounds, 2);
    EXPECT_TRUE(r.Accepted);
    EXPECT_EQ(QFileInfo(r.FileName).canonicalFilePath(), QFileInfo(existing).canonicalFilePath());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, FormatLangString(96046, QStringLiteral("rilievo.txt")));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("esiste")));
    EXPECT_EQ(boxes[0].flags & 0xF, MB_YESNO);
}

TEST_F(MainWindowTest, TheImageOpenDialogNamesItsFormatsAndOffersEveryFile)
{
    TMainForm& w = Window(); // puts in the program's question for image files
    saveAnswers.push_back(QStringLiteral("/tmp/chosen.png"));
    IImgOpenDlg* dlg = imgCreateOpenDlg(&w);
    EXPECT_TRUE(dlg->Show());
    EXPECT_EQ(dlg->GetFileName(), QStringLiteral("/tmp/chosen.png"));
    dlg->Release();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(dialogs[0].Save);
    const QStringList filters = VclFilterToNameFilters(dialogs[0].Filter);
    ASSERT_EQ(filters.size(), 2);
    QStringList patterns;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    EXPECT_EQ(filters[0], QStringLiteral("Immagini raster (%1)").arg(patterns.join(QLatin1Char(' '))));
    EXPECT_EQ(filters[1], QStringLiteral("Tutti i file (*.*)"));
}

// ---- the command look-up box ----

TEST_F(MainWindowTest, LookUpBoxListsFindsAndRunsCommands)
{
    TMainForm& w = Window();
    TCmdLookUpBox* box = TCmdLookUpBox::Of(&w);
    ASSERT_NE(box, nullptr);
    QComboBox* combo = box->Combo();
    EXPECT_EQ(combo->currentText(), box->Placeholder());
    EXPECT_EQ(combo->lineEdit()->maxLength(), 32);
    box->cmdLookUpComboEnter();
    EXPECT_EQ(combo->property("tag").toInt(), 1);
    EXPECT_TRUE(combo->currentText().isEmpty());
    const int all = combo->count();
    EXPECT_GT(all, 50);
    // Each caption once, every one containing the filter: those that start with it first, each
    // part sorted.
    combo->lineEdit()->setText("pro");
    box->cmdLookUpComboCurChange();
    ASSERT_GT(combo->count(), 0);
    ASSERT_LT(combo->count(), all);
    auto starts = [&](int i) { return combo->itemText(i).startsWith("pro", Qt::CaseInsensitive); };
    for (int i = 0; i < combo->count(); ++i) {
        EXPECT_TRUE(combo->itemText(i).toUpper().contains("PRO")) << combo->itemText(i).toStdString();
        if (i && starts(i) == starts(i - 1))
            EXPECT_LT(combo->itemText(i - 1), combo->itemText(i));
        if (i)
            EXPECT_FALSE(starts(i) && !starts(i - 1)) << combo->itemText(i).toStdString();
    }
    EXPECT_EQ(combo->lineEdit()->text(), "pro");

    // A disabled command: message 22641 with the typed text, nothing runs.
    Refresh();
    const int32_t save = w.GetCommandId("file.save");
    ASSERT_FALSE(Enabled(save));
    int at = -1;
    const QString saveCaption = w.FindCommandAction(save, at)->text().remove('&').remove("...").trimmed();
    combo->lineEdit()->setText(saveCaption);
    box->cmdLookUpComboCurChange();
    combo->setCurrentIndex(combo->findText(saveCaption));
    combo->lineEdit()->setText(saveCaption);
    box->dxBarButtonExecCmdClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LoadLangMessage(HInstance, 22641, saveCaption));

    // Enter in the box runs the chosen command: the about box here.
    const int32_t about = w.GetCommandId("help.about");
    const QString aboutCaption = w.FindCommandAction(about, at)->text().remove('&').remove("...").trimmed();
    ASSERT_TRUE(Enabled(about));
    combo->lineEdit()->setText(aboutCaption);
    box->cmdLookUpComboCurChange();
    ASSERT_GE(combo->findText(aboutCaption), 0);

    // A caption typed with its dots, as the button shows it, is found; two commands of one caption
    // ("Taglia": the clipboard's and the polylines') are both listed.
    const int32_t slopes = w.GetCommandId("cadfn.slopepatterns");
    combo->lineEdit()->setText(w.FindCommandAction(slopes, at)->text().remove('&'));
    ASSERT_TRUE(w.FindCommandAction(slopes, at)->text().endsWith("..."));
    box->cmdLookUpComboCurChange();
    ASSERT_GT(combo->count(), 0);
    EXPECT_EQ(combo->itemData(0).toInt(), slopes);
    combo->lineEdit()->setText("Taglia");
    box->cmdLookUpComboCurChange();
    std::set<int> cutIds;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith("Taglia"))
            cutIds.insert(combo->itemData(i).toInt());
    EXPECT_TRUE(cutIds.count(w.GetCommandId("cadfn.trim")));
    EXPECT_TRUE(cutIds.count(w.GetCommandId("edit.cut")));

    // Escape empties the box.
    combo->setFocus();
    combo->setProperty("tag", 1);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    if (box->IsActiveWithFocus()) {
        QCoreApplication::sendEvent(combo->lineEdit(), &esc);
        EXPECT_TRUE(combo->currentText().isEmpty());
    }
    box->cmdLookUpComboExit();
    EXPECT_EQ(combo->property("tag").toInt(), 0);
}

// Two commands of one caption whose hints only repeat it ("Distanza": the measure and the new
// point) are told apart by the menu each sits in; each is listed once and runs its own command.
TEST_F(MainWindowTest, LookUpBoxTellsApartCommandsOfOneCaption)
{
    TMainForm& w = Window();
    TCmdLookUpBox* box = TCmdLookUpBox::Of(&w);
    QComboBox* combo = box->Combo();
    const int32_t measure = w.GetCommandId("cadfn.query.measure");
    const int32_t newPoint = w.GetCommandId("cadfn.point.bycogo.distance");
    int at = -1;
    const QString caption = w.FindCommandAction(newPoint, at)->text().remove('&').trimmed();
    ASSERT_EQ(w.FindCommandAction(measure, at)->text().remove('&').trimmed(), caption);
    box->cmdLookUpComboEnter();
    combo->lineEdit()->setText(caption);
    box->cmdLookUpComboCurChange();
    QStringList texts;
    std::map<int, QString> byId;
    for (int i = 0; i < combo->count(); ++i) {
        texts << combo->itemText(i);
        const int id = combo->itemData(i).toInt();
        if (id == measure || id == newPoint) {
            EXPECT_FALSE(byId.count(id)) << id;
            byId[id] = combo->itemText(i);
        }
    }
    ASSERT_EQ(byId.size(), 2u);
    EXPECT_NE(byId[measure], byId[newPoint]);
    EXPECT_TRUE(byId[newPoint].startsWith(caption + " (")) << byId[newPoint].toStdString();
    EXPECT_EQ(texts.removeDuplicates(), 0) << texts.join(" | ").toStdString();
    box->cmdLookUpComboExit();

    // The table of what the list adds: the hint that says more, else the menu's title.
    QMenu menu(QStringLiteral("&Nuovo punto"));
    QAction plain(QStringLiteral("Distanza")), hinted(QStringLiteral("Distanza")), lone(QStringLiteral("Distanza"));
    hinted.setToolTip(QStringLiteral("Misura una distanza"));
    menu.addAction(&plain);
    menu.addAction(&hinted);
    EXPECT_EQ(TCmdLookUpBox::Qualifier(&plain, "Distanza"), "Nuovo punto");
    EXPECT_EQ(TCmdLookUpBox::Qualifier(&hinted, "Distanza"), "Misura una distanza");
    EXPECT_EQ(TCmdLookUpBox::Qualifier(&lone, "Distanza"), "");
    EXPECT_EQ(TCmdLookUpBox::Qualifier(nullptr, "Distanza"), "");
}

// What the box runs for the typed text: the caption equal to it, else the first that starts with
// it, else the first that contains it; never simply the first of the alphabetical list.
TEST(LookUpBoxRanking, ExactThenPrefixThenTheRest)
{
    const std::vector<TCommandMainForm::TCommandListEntry> list = {
        {"3D polyline on TIN", 1}, {"Explode group", 2}, {"Group", 3}, {"Group points", 4}, {"Line", 5},
        {"Linear copy", 6},        {"Polyline", 7},      {"Rotate", 8}};
    struct Case {
        const char* typed;
        std::vector<int32_t> order; // the ids the list shows, in order
    } cases[] = {
        {"Line", {5, 6, 1, 7}}, {"line", {5, 6, 1, 7}},         {" LINE ", {5, 6, 1, 7}},
        {"Group", {3, 4, 2}},   {"lin", {5, 6, 1, 7}},          {"polyline", {7, 1}},
        {"tat", {8}},           {"", {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        std::vector<TCommandMainForm::TCommandListEntry> filtered;
        for (const auto& e : list)
            if (e.Text.toUpper().contains(QString::fromLatin1(c.typed).trimmed().toUpper()))
                filtered.push_back(e);
        std::vector<int32_t> got;
        for (const auto& e : TCmdLookUpBox::RankedByMatch(filtered, QString::fromLatin1(c.typed)))
            got.push_back(e.Id);
        EXPECT_EQ(got, c.order) << c.typed;
    }
}

// Typed in the box, a caption runs its own command; while a pick runs, the box refuses as the
// ribbon does (the pick goes on), and one Escape ends the pick.
TEST_F(MainWindowTest, LookUpBoxRunsTheTypedCommandAndRespectsARunningPick)
{
    TMainForm& w = Window();
    w.resize(1200, 800);
    w.show();
    TCadWindowBase* cad = OpenWithDrawingWindow(MakeProjectFile(QStringLiteral("cerca.gpf"), 3));
    ASSERT_NE(cad, nullptr);
    TGCADPanel* panel = cad->GetMainCADPanel();
    TCmdLookUpBox* box = TCmdLookUpBox::Of(&w);
    QComboBox* combo = box->Combo();
    auto caption = [&](const char* name) {
        int at = -1;
        return w.FindCommandAction(w.GetCommandId(QString::fromLatin1(name)), at)
            ->text()
            .remove('&')
            .remove("...")
            .trimmed();
    };
    auto type = [&](const QString& text) {
        box->cmdLookUpComboEnter();
        combo->lineEdit()->setText(text);
        box->cmdLookUpComboCurChange();
    };
    // The typed caption is the one the box would run, for commands whose captions are part of
    // others' ("Linea" of "Polilinea", the group commands).
    for (const char* name : {"tool.draw.line", "tool.draw.polyline", "tool.draw.circle", "tool.draw.circlearc",
                             "edit.group.make", "edit.group.explode", "tool.draw.point"}) {
        type(caption(name));
        ASSERT_GT(combo->count(), 0) << name;
        EXPECT_EQ(combo->itemData(0).toInt(), w.GetCommandId(QString::fromLatin1(name))) << name;
    }
    type(caption("tool.draw.line"));
    box->dxBarButtonExecCmdClick();
    ASSERT_NE(panel->GetTracker(), nullptr);
    EXPECT_EQ(panel->GetTracker()->GetTypeId(), TRK_TYPE_LINE);
    box->cmdLookUpComboExit();

    // A pick asked by a dialog runs: the box starts nothing, the pick goes on.
    CTrackGetOneClick pick(cad->GetDocument(), panel->GetView());
    boxes.clear();
    bool stillPicking = false;
    int depthThen = -1;
    QTimer::singleShot(0, [&] {
        type(caption("tool.draw.circle"));
        box->dxBarButtonExecCmdClick();
        box->cmdLookUpComboExit();
        stillPicking = cad->IsModalTrackerRunning() && panel->GetTracker() == &pick;
        depthThen = cad->GetModalDepth();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &esc);
    });
    EXPECT_EQ(cad->RUN_Modal_Tracker(nullptr, false, -1, &pick, 31, false), -1);
    EXPECT_TRUE(stillPicking);
    EXPECT_EQ(depthThen, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(caption("tool.draw.circle"))) << boxes[0].text.toStdString();
    EXPECT_FALSE(cad->IsModalTrackerRunning());
    EXPECT_EQ(panel->GetTracker()->GetTypeId(), TRK_TYPE_LINE) << "the tool before the pick is back";
}

// A drawing window reopened from a project fits in the window area, its tool window at the right
// inside it too, also in a small main window.
TEST_F(MainWindowTest, AReopenedDrawingWindowFitsInTheWindowArea)
{
    TMainForm& w = Window();
    int n = 0;
    for (const QSize size : {QSize(1200, 800), QSize(760, 560)}) {
        w.resize(size);
        w.show();
        QCoreApplication::processEvents();
        TGCadForm* cad = OpenWithDrawingWindow(MakeProjectFile(QStringLiteral("area%1.gpf").arg(++n), 3));
        ASSERT_NE(cad, nullptr);
        cad->SnapView(true);
        QCoreApplication::processEvents();
        auto* sub = qobject_cast<QMdiSubWindow*>(cad->parentWidget());
        ASSERT_NE(sub, nullptr);
        const QRect area = w.MdiArea()->viewport()->rect();
        EXPECT_TRUE(area.contains(sub->geometry()))
            << size.width() << ": area " << area.width() << " wide, window " << sub->width();
        const QPoint rightEdge =
            cad->CADRightPanel->mapTo(w.MdiArea()->viewport(), QPoint(cad->CADRightPanel->width() - 1, 0));
        EXPECT_LT(rightEdge.x(), area.width()) << size.width() << ": the CAD options window is in sight";
        // The area shrinking afterwards (a smaller main window, the project pane shown) keeps it
        // inside too.
        w.resize(size - QSize(240, 120));
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.MdiArea()->viewport()->rect().contains(sub->geometry()))
            << size.width() << ": window " << sub->width() << " wide after the area shrank";
        ASSERT_TRUE(w.CloseProject());
    }
}
