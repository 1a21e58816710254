// The 3D view window on a document of its own: the command table, clicks and hover, the keys,
// the image exports, the walk-through and the option pages.

#include "terrain/view3d/TFormOpenGL.h"

#include "CmdExecutors/CommandSetImp.h"
#include "platform/com/SmartRef.h"
#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "terrain/view3d/TBrvOpenGLViewPanel.h"
#include "terrain/view3d/TView3DObject.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Gives each test a document with two crossing polylines and a shown 3D form looking at them from
// above. The crossing lies at the middle of the panel, so a click or a hover at Centre() can hit
// both lines. Tests call the form's handlers directly and read the result from the panel, the view
// object or the CAD manager.
class FormOpenGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        doc->CreateCadManager(nullptr);
        // A cross of two polylines through the middle of the drawing.
        horizontal = PLine({{0, 50, 10}, {100, 50, 10}});
        vertical = PLine({{50, 0, 10}, {50, 100, 10}});
        // The form gets a plain pointer to the document, so the document has to outlive it.
        form = std::make_unique<TFormOpenGL>(nullptr, doc.get());
        form->resize(900, 600);
        form->show();
        // The panel's scene is checked only after the window is exposed and its events have run.
        // If this or the next assertion fails, the test body is skipped but TearDown() still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        ASSERT_NE(form->Panel()->Scene(), nullptr) << "no OpenGL 2.1 compatibility context";
        form->ViewObject()->showPolylines = true;
        // Seen from the top, the crossing at (50, 50) falls at the panel's centre, which Click()
        // relies on.
        form->SetPredefinedView(cvpTop);
    }
    void TearDown() override
    {
        // The form goes first because it still refers to the document. When a test has already
        // closed the form, this reset does nothing.
        form.reset();
        doc.reset();
    }

    CEntityPLine* PLine(const std::vector<std::vector<double>>& xyz, bool closed = false)
    {
        auto* p = new CEntityPLine(Mgr());
        for (const auto& v : xyz)
            p->AddVertex(gcVERTEXPOS_LAST, v[0], v[1], v[2]);
        p->SetClosed(closed);
        // Picking and highlighting name an entity by its EUID, where 0 means none, so each
        // polyline needs its own before a test can compare them.
        p->AutoCreateEUID();
        return p;
    }
    CCadManager* Mgr() const { return doc->GetCadManager(); }
    TBrvOpenGLViewPanel* Panel() const { return form->Panel(); }
    QPoint Centre() const { return {Panel()->ClientWidth() / 2, Panel()->ClientHeight() / 2}; }
    // Calls the mouse handler directly instead of sending a Qt event, so no hover comes before the
    // click and only the given modifiers count.
    void Click(Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        form->PanelMouseDown(Qt::LeftButton, mods, Centre().x(), Centre().y());
    }

    std::unique_ptr<CDocument> doc;
    std::unique_ptr<TFormOpenGL> form;
    CEntityPLine* horizontal = nullptr;
    CEntityPLine* vertical = nullptr;
};

} // namespace

TEST_F(FormOpenGLTest, TheCommandTableDeclaresAndRunsItsOwnCommands)
{
    // Adopt takes over the reference that new created, so the set is released when `enabled` goes
    // out of scope.
    auto enabled = TSmartRef<ICommandSet>::Adopt(new ICommandSetImp);
    // 162 and 2025 are put in beforehand to show that UpdateCommandSets also takes commands out;
    // 163 was never in and must not be added.
    enabled->Add(162);
    enabled->Add(2025);
    form->UpdateCommandSets(enabled.Get(), nullptr);
    for (int32_t id : {250, 400, 2016, 2024, 2032, 4017})
        EXPECT_TRUE(enabled->Contains(id)) << id;
    for (int32_t id : {162, 163, 2025}) // find: no main window to allow it
        EXPECT_FALSE(enabled->Contains(id)) << id;

    // Gives command 400 something to clear: the count goes from 1 to 0.
    horizontal->SetSelected(true);
    ASSERT_EQ(Mgr()->GetSelEntityCount(), 1);
    EXPECT_TRUE(form->ExecuteCommand(nullptr, 400, 0));
    EXPECT_EQ(Mgr()->GetSelEntityCount(), 0);

    // Inverting the background swaps paper and contrast and reaches this view's scene.
    const CCadManager::SViewColors before = Mgr()->GetViewColors();
    EXPECT_TRUE(form->ExecuteCommand(nullptr, 250, 0));
    EXPECT_EQ(Mgr()->GetViewColors().Background, before.Foreground);
    const TBrvGLColor bg = Panel()->GetColor(gcBackground);
    // The two sides hold their colours in different types, so both go through QColor to be
    // compared as plain RGB.
    EXPECT_EQ(QColor(bg.Red(), bg.Green(), bg.Blue()).rgb(), QColor(before.Foreground).rgb());
}

TEST_F(FormOpenGLTest, ClicksSelectThePickableHitsByTheSelectionRules)
{
    struct Case {
        const char* what;
        bool multi;
        Qt::KeyboardModifiers mods;
        bool preselectOther; // a third polyline selected before the click
        int selectedAfter;
        bool otherStays;
    } cases[] = {
        {"single: the first hit replaces the selection", false, Qt::NoModifier, true, 1, false},
        {"multi: every hit is added", true, Qt::NoModifier, true, 3, true},
        {"multi with Ctrl: the hits replace the selection", true, Qt::ControlModifier, true, 2, false},
        {"Shift on unselected entities: nothing changes", true, Qt::ShiftModifier, false, 0, false},
    };
    // Lies in the corner from (0, 0) to (1, 1), far from the crossing, so the click never hits it.
    // Whether it stays selected shows if the hits were added or replaced the selection.
    CEntityPLine* other = PLine({{0, 0, 0}, {1, 1, 0}});
    for (const Case& c : cases) {
        // Every case starts from an empty selection. With `other` preselected, multi gives 1 + 2
        // hits = 3, while Ctrl drops `other` and leaves the 2 hits.
        Mgr()->UnselectAllEntity();
        if (c.preselectOther)
            other->SetSelected(true);
        form->multiSelection = c.multi;
        // Set by hand so that there is a highlight for the click to clear.
        form->ViewObject()->SetHighlighted(horizontal->GetEUID());
        Click(c.mods);
        EXPECT_EQ(Mgr()->GetSelEntityCount(), c.selectedAfter) << c.what;
        EXPECT_EQ(other->ISSelected(), c.otherStays) << c.what;
        EXPECT_EQ(form->ViewObject()->HighlightedEUID(), 0u) << c.what << ": the click clears the highlight";
    }
}

TEST_F(FormOpenGLTest, HoverHighlightsOnlyWithoutButtonsAndAWalkPicksNothing)
{
    const QPoint c = Centre();
    const int renders = Panel()->RenderCount();
    // A move with a button held is a drag: it must neither highlight nor draw a frame.
    form->PanelMouseMove(Qt::LeftButton, Qt::NoModifier, c.x(), c.y());
    EXPECT_EQ(form->ViewObject()->HighlightedEUID(), 0u);
    EXPECT_EQ(Panel()->RenderCount(), renders) << "a drag is not repainted from here";
    form->PanelMouseMove(Qt::NoButton, Qt::NoModifier, c.x(), c.y());
    const uint32_t h = form->ViewObject()->HighlightedEUID();
    // Both lines cross here at the same height, 10, so either may be the first hit.
    EXPECT_TRUE(h == horizontal->GetEUID() || h == vertical->GetEUID());
    form->PanelMouseLeave();
    EXPECT_EQ(form->ViewObject()->HighlightedEUID(), 0u);
    // Far from everything nothing is highlighted.
    form->PanelMouseMove(Qt::NoButton, Qt::NoModifier, 2, 2);
    EXPECT_EQ(form->ViewObject()->HighlightedEUID(), 0u);

    // A walk needs a selected polyline to start on. The selection is then emptied, so that a hit
    // by the click would show as a count above 0.
    horizontal->SetSelected(true);
    ASSERT_TRUE(form->StartWalk());
    Mgr()->UnselectAllEntity();
    Click();
    EXPECT_EQ(Mgr()->GetSelEntityCount(), 0) << "picking in walk mode gives no hits";
}

TEST_F(FormOpenGLTest, ArrowKeysRotatePanAndZoomOneStep)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool handled;
    } cases[] = {{Qt::Key_Up, Qt::NoModifier, true},   {Qt::Key_Left, Qt::NoModifier, true},
                 {Qt::Key_Up, Qt::ControlModifier, true}, {Qt::Key_Down, Qt::ShiftModifier, true},
                 {Qt::Key_A, Qt::NoModifier, false},   {Qt::Key_Left, Qt::ShiftModifier, false}};
    for (const Case& c : cases) {
        const int renders = Panel()->RenderCount();
        tagT_POINT3D before, after;
        // Finds the world point behind a fixed pixel at a fixed depth. Any change of the camera
        // moves that point, and a pixel away from the centre also shows a zoom or a rotation about
        // the centre.
        Panel()->GetWorldCoordinatesForcedDepth(10, 10, 0.5f, before);
        EXPECT_EQ(form->FormKeyDown(c.key, c.mods), c.handled) << c.key;
        Panel()->GetWorldCoordinatesForcedDepth(10, 10, 0.5f, after);
        // A key that is not handled must not draw at all, so the difference is 0 for it and
        // exactly 1 for the others.
        EXPECT_EQ(Panel()->RenderCount() - renders, c.handled ? 1 : 0) << c.key << ": one step, one frame";
        const double moved = std::hypot(after.X - before.X, after.Y - before.Y, after.Z - before.Z);
        EXPECT_EQ(moved > 1e-6, c.handled) << c.key;
    }
}

TEST_F(FormOpenGLTest, ImagesAreSavedInTheThreeFormatsAndAFailedSaveSaysSo)
{
    QTemporaryDir dir;
    // Filter 7 is not one of the three formats and falls back to the first: code 6, bmp.
    struct Case {
        int filter;
        int code;
        const char* format;
    } cases[] = {{1, 6, "bmp"}, {2, 75, "jpeg"}, {3, 10, "png"}, {7, 6, "bmp"}};
    std::vector<QString> messages;
    const TMsgBoxHook oldBox = SetMsgBoxHook([&](const QString& text, const QString&, unsigned) {
        messages.push_back(text);
        return IDOK;
    });
    // Counts the file dialogs: one for each of the four cases and one for the failing save make 5.
    int asked = 0;
    QString answer;
    int answerFilter = 0;
    const TFileDialogHook oldFile = SetFileDialogHook([&](const TFileDialogParams& p) {
        ++asked;
        // Each dialog must open on the filter chosen in the one before, so the order of the cases
        // matters here.
        EXPECT_EQ(p.FilterIndex, TFormOpenGL::LastFilterIndex());
        // `answer` and `answerFilter` are captured by reference: the loop sets them before each
        // save and the hook returns their current values.
        return TFileDialogResult{true, answer, answerFilter};
    });
    EXPECT_EQ(TFormOpenGL::LastFilterIndex(), 3) << "PNG the first time";
    for (const Case& c : cases) {
        EXPECT_EQ(TFormOpenGL::FormatCodeOfFilter(c.filter), c.code);
        // The .img extension tells nothing about the format, so QImageReader has to recognise it
        // from the file's content.
        answer = dir.filePath(QStringLiteral("view%1.img").arg(c.filter));
        answerFilter = c.filter;
        form->SaveToImgFileClick();
        EXPECT_EQ(TFormOpenGL::LastFilterIndex(), c.filter);
        EXPECT_EQ(QImageReader(answer).format(), QByteArray(c.format)) << c.filter;
    }
    EXPECT_TRUE(messages.empty());
    // The folder does not exist, so the file cannot be written; the one message expected names
    // this path.
    answer = dir.filePath(QStringLiteral("missing/folder/view.png"));
    answerFilter = 3;
    form->SaveToImgFileClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], LoadLangMessage(HInstance, 101065, answer));
    EXPECT_EQ(asked, 5);
    // Both hooks capture locals of this test, so they are put back before those go out of scope.
    SetFileDialogHook(oldFile);
    SetMsgBoxHook(oldBox);
    // The index is shared by all forms and returned by reference; it is set back to 3 so that
    // later tests find the starting value.
    TFormOpenGL::LastFilterIndex() = 3;
}

TEST_F(FormOpenGLTest, TheWalkRunsOnTheSelectedPolylineAndStopsBackToTheTopView)
{
    // Play without a polyline (or with one of a single vertex) presses Stop and changes nothing.
    for (bool oneVertex : {false, true}) {
        Mgr()->UnselectAllEntity();
        if (oneVertex)
            PLine({{5, 5, 5}})->SetSelected(true);
        form->WalkPlayClick();
        EXPECT_FALSE(Panel()->IsWalkModeOn());
        EXPECT_TRUE(form->btnWalkStop->isChecked());
        EXPECT_FALSE(form->btnWalkPlay->isChecked());
    }
    Mgr()->UnselectAllEntity();
    horizontal->SetSelected(true);
    // The slot takes km/h and the path keeps m/s: 36 / 3.6 = 10. Starting the walk below must not
    // reset this speed.
    form->WalkSpeedChange(36);
    EXPECT_DOUBLE_EQ(form->WalkPath().GetSpeed(), 10.0) << "36 km/h is 10 m/s";
    form->WalkPlayClick();
    ASSERT_TRUE(Panel()->IsWalkModeOn());
    EXPECT_TRUE(form->btnWalkPlay->isChecked());
    EXPECT_DOUBLE_EQ(form->WalkPath().GetSpeed(), 10.0);
    // During a walk both mouse buttons change to custom modes; Stop has to give rotate and pan
    // back.
    EXPECT_EQ(form->MainTrackball()->LeftBtnMode(), vtmCustom1);
    EXPECT_EQ(form->MainTrackball()->RightBtnMode(), vtmCustom2);
    EXPECT_EQ(form->MainTrackballLabel->text(), LoadLangString(101113));
    const int renders = Panel()->RenderCount();
    // The tick is called by hand, so the test need not wait for the timer; one tick draws one
    // frame.
    form->WalkTimerTick();
    EXPECT_EQ(Panel()->RenderCount(), renders + 1);

    form->WalkPauseClick(true);
    EXPECT_TRUE(form->WalkPath().IsPaused());
    EXPECT_FALSE(form->btnWalkPlay->isChecked());
    // The same Play button starts a walk and resumes a paused one, here without going through
    // Stop.
    form->WalkPlayClick(); // resumes
    EXPECT_TRUE(form->WalkPath().IsRunning());

    form->WalkStopClick(true);
    EXPECT_FALSE(Panel()->IsWalkModeOn());
    EXPECT_FALSE(form->WalkPath().IsRunning() || form->WalkPath().IsPaused());
    EXPECT_EQ(form->MainTrackball()->LeftBtnMode(), vtmRotate);
    EXPECT_EQ(form->MainTrackball()->RightBtnMode(), vtmPan);
    EXPECT_EQ(form->MainTrackballLabel->text(), LoadLangString(101096));
    EXPECT_TRUE(form->btnWalkStop->isChecked());

    form->WalkZenitChange(5000);
    // The position counts hundredths of a gon and 200 gon are pi, so 5000 is 50 gon: 5000 * pi *
    // 0.00005 = pi / 4.
    EXPECT_NEAR(Panel()->GetWalkZenit(), std::numbers::pi / 4, 1e-12) << "50 gon";

    // Closing the window in the middle of a walk.
    form->WalkPlayClick();
    ASSERT_TRUE(Panel()->IsWalkModeOn());
    // Destroys the form while the walk is still on. The deselection and repaint that follow must
    // no longer reach it.
    form.reset();
    horizontal->SetSelected(false); // the engine tells no dead view
    Mgr()->TestAndRepaint();
}

TEST_F(FormOpenGLTest, DraggingTheLeftBallDuringAWalkSteersTheZenith)
{
    horizontal->SetSelected(true);
    ASSERT_TRUE(form->StartWalk());
    // The position the drag starts from, 20 gon; it is set before the start event.
    form->tbWalkZenit->setValue(2000);
    TBrvVirtualTrackballEvent start;
    // An event's kind is one less than the trackball mode it belongs to.
    start.kind = vtmCustom1 - 1;
    start.isStart = true;
    bool cancel = false;
    form->TrackballEvent(start, cancel);
    TBrvVirtualTrackballEvent drag = start;
    drag.isStart = false;
    // Both points lie on the unit sphere (0.25 + 0.75 = 1). The height 0.5 is the sine of 30
    // degrees, so the drag down to (0, 0, 1) covers pi / 6.
    drag.start = {0, 0.5, std::sqrt(0.75)};
    drag.current = {0, 0, 1}; // 30 degrees below the start: the position grows
    form->TrackballEvent(drag, cancel);
    EXPECT_FALSE(cancel);
    // pi / 6 is 33.33 gon or 3333.3 positions; divided by 30 that is 111.1, cut to 111, so the
    // slider ends at 2111.
    EXPECT_EQ(form->tbWalkZenit->value(), 2000 + int(std::numbers::pi / 6 * 200 / std::numbers::pi * 100 / 30));
    EXPECT_NEAR(Panel()->GetWalkZenit(), form->tbWalkZenit->value() * std::numbers::pi * 0.00005, 1e-12);
}

TEST_F(FormOpenGLTest, FactorsAreTakenOnlyAsOneNumberInRange)
{
    // `z` chooses the factor under test. The ranges differ: 100 is accepted as a Z factor, while
    // 20 is already too much for the normals, which take 0.01 and 10.
    struct Case {
        const char* text;
        bool z;
        bool taken;
    } cases[] = {{"0.005", true, false}, {"100", true, true},  {"  2.5 ", true, true}, {"abc", true, false},
                 {"1e300", true, false}, {"2 3", true, false}, {"", true, false},      {"20", false, false},
                 {"10", false, true},    {"0.01", false, true}};
    for (const Case& c : cases) {
        // Refers to the factor the case is about, so the checks below read what the form has
        // written.
        double& factor = c.z ? form->ViewObject()->zFactor : form->ViewObject()->normalsFactor;
        // No case contains 7, so finding it again proves that a refused text left the factor
        // alone.
        factor = 7.0;
        EXPECT_EQ(c.z ? form->ApplyZFactor(QString::fromLatin1(c.text)) : form->ApplyNFactor(QString::fromLatin1(c.text)),
                  c.taken)
            << c.text;
        // A text that is taken may have spaces around it: "  2.5 " gives 2.5. Two numbers, as in
        // "2 3", are refused.
        if (c.taken)
            EXPECT_DOUBLE_EQ(factor, QString::fromLatin1(c.text).trimmed().toDouble()) << c.text;
        else
            EXPECT_DOUBLE_EQ(factor, 7.0) << c.text;
    }
    form->SetZFactorPreset(4);
    EXPECT_EQ(form->edZFactor->text(), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(form->ViewObject()->zFactor, 4.0);
    form->SetNFactorDiv(3);
    // The edit shows two decimals but the factor keeps the full 1/3; reading the text back would
    // give 0.33.
    EXPECT_EQ(form->edNFactor->text(), QStringLiteral("0.33"));
    EXPECT_DOUBLE_EQ(form->ViewObject()->normalsFactor, 1.0 / 3);
    form->SetPointSize(QStringLiteral(" 5"));
    EXPECT_EQ(form->ViewObject()->pointSize, 5);
    form->SetPointSize(QStringLiteral("x"));
    // A text that is no number sets the size to 1; the 5 from before is not kept.
    EXPECT_EQ(form->ViewObject()->pointSize, 1);
}

TEST_F(FormOpenGLTest, ColourEditsAndTheLuminositySlider)
{
    // "ab" is no number and "300" is above 255, so red and blue keep 1 and 3 and only green takes
    // its new value.
    EXPECT_EQ(TFormOpenGL::ColorFromEdits(BrvRGB(1, 2, 3), QStringLiteral("ab"), QStringLiteral("10"),
                                          QStringLiteral("300")),
              BrvRGB(1, 10, 3));
    // The second argument is the wanted sum of the channels. The sum is 260, so 3 must go, and
    // they come off the largest channel: 200 becomes 197.
    EXPECT_EQ(TFormOpenGL::ColorWithLuminosity(BrvRGB(10, 200, 50), 257), BrvRGB(10, 197, 50)) << "green only";
    EXPECT_EQ(TFormOpenGL::ColorWithLuminosity(BrvRGB(10, 10, 10), 31), BrvRGB(11, 10, 10)) << "ties go to red";
    // The sum falls from 30 to 28 one unit at a time, each from the channel that is largest then:
    // red goes to 9, after which green is the first of the two at 10.
    EXPECT_EQ(TFormOpenGL::ColorWithLuminosity(BrvRGB(10, 10, 10), 28), BrvRGB(9, 9, 10)) << "then to green";
    EXPECT_EQ(TFormOpenGL::ColorWithLuminosity(BrvRGB(255, 255, 255), 0), BrvRGB(0, 0, 0));

    // Through the page: the selection colour 1 changes and the selected list follows.
    form->pcOptions->setCurrentWidget(form->tsLightEffects);
    form->cbLightSel->setCurrentIndex(gcSelection1);
    // Only green is typed in; red and blue go back as the page shows them, so the other channels
    // keep their values.
    form->GVal->setText(QStringLiteral("10"));
    form->SetSelectedColor(TFormOpenGL::ColorFromEdits(Panel()->GetColor(gcSelection1).colorref, form->RVal->text(),
                                                        form->GVal->text(), form->BVal->text()));
    EXPECT_EQ(Panel()->GetColor(gcSelection1).Green(), 10);
    // This slider holds the sum of the three channels, negated.
    EXPECT_EQ(form->LumSlider->value(), -(Panel()->GetColor(gcSelection1).Red() + 10 + Panel()->GetColor(gcSelection1).Blue()));
    // Gouraud is shading type 2, chosen once.
    form->SetShadingItem(1);
    // The position in the list is not the stored type: item 1 is stored as 2, and the panel must
    // follow with normals per vertex.
    EXPECT_EQ(form->ViewObject()->shadingType, 2);
    EXPECT_EQ(Panel()->GetShadingType(), stVertexNormals);
}

// The colour sliders hold the values negated; they are shown and driven inverted, so that a
// brighter channel (or a larger sum) lies further right and the keys, the wheel and a click move
// the way they point.
TEST_F(FormOpenGLTest, ColourSlidersGrowToTheRightAndUpwards)
{
    form->pcOptions->setCurrentWidget(form->tsLightEffects);
    form->cbLightSel->setCurrentIndex(gcSelection1);
    // Lets the page be laid out first, since the wheel and the click take their positions from the
    // slider's real size.
    QCoreApplication::processEvents();
    auto wheelUp = [](QSlider* s) {
        const QPointF at(s->width() / 2.0, s->height() / 2.0);
        // An angle delta of 120 is one notch of a common wheel, turned away from the user.
        QWheelEvent e(at, s->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(s, &e);
    };
    const std::pair<const char*, std::function<void(QSlider*)>> actions[] = {
        {"right arrow", [](QSlider* s) { QTest::keyClick(s, Qt::Key_Right); }},
        {"up arrow", [](QSlider* s) { QTest::keyClick(s, Qt::Key_Up); }},
        {"page up", [](QSlider* s) { QTest::keyClick(s, Qt::Key_PageUp); }},
        {"wheel up", wheelUp},
        {"click near the right end",
         [](QSlider* s) { QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() - 4, s->height() / 2)); }},
    };
    const char* sliders[] = {"RSlider", "GSlider", "BSlider", "LumSlider"};
    for (int i = 0; i < 4; ++i) {
        // Sliders are looked up by object name within the page, so renaming one there breaks this
        // test at run time, not when compiling.
        auto* slider = form->tsLightEffects->findChild<QSlider*>(QLatin1String(sliders[i]));
        ASSERT_NE(slider, nullptr);
        // Reads the colour from the panel and not from the slider, so an action counts only if it
        // reached the scene. The first three sliders stand for one channel each, the last for the
        // sum.
        auto value = [&] {
            const TBrvGLColor c = Panel()->GetColor(gcSelection1);
            const int channels[] = {c.Red(), c.Green(), c.Blue()};
            return i < 3 ? channels[i] : channels[0] + channels[1] + channels[2];
        };
        for (const auto& [name, act] : actions) {
            SCOPED_TRACE(std::string(sliders[i]) + ", " + name);
            // Starts each action from the middle of the range, with room to grow: 100 for a
            // channel, 300 for the sum.
            form->SetSelectedColor(BrvRGB(100, 100, 100));
            const int before = value();
            act(slider);
            QCoreApplication::processEvents();
            EXPECT_GT(value(), before);
            // A red of 101, for example, must leave the slider at -101.
            EXPECT_EQ(slider->value(), -value()) << "the slider keeps the negated value";
        }
    }
}

TEST_F(FormOpenGLTest, TheModelListFollowsTheDrawing)
{
    form->pcOptions->setCurrentWidget(form->tsView);
    for (int how : {0, 1, 2})
        form->SetAllModelsShown(how); // an empty list: nothing happens
    EXPECT_EQ(form->ModelsToShowListBox->count(), 0);
    auto* tinEntity = new CEntityTriangles(Mgr(), 7);
    tinEntity->SetName(QStringLiteral("Terreno"));
    tinEntity->AutoCreateEUID();
    form->FillModelsList();
    ASSERT_EQ(form->ModelsToShowListBox->count(), 1);
    QListWidgetItem* item = form->ModelsToShowListBox->item(0);
    EXPECT_EQ(item->text(), QStringLiteral("Terreno"));
    EXPECT_EQ(item->checkState(), Qt::Checked);
    item->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(TView3DObject::IsModelShown(tinEntity));
    // 2 inverts the choice, so the single hidden model is shown again and its line is ticked.
    form->SetAllModelsShown(2);
    EXPECT_TRUE(TView3DObject::IsModelShown(tinEntity));
    EXPECT_EQ(form->ModelsToShowListBox->item(0)->checkState(), Qt::Checked);
    // The model goes: its line goes at the next tick of the box.
    delete tinEntity;
    // The line still stands for the deleted model, so handling this tick must not touch the
    // entity.
    form->ModelsToShowListBox->item(0)->setCheckState(Qt::Unchecked);
    // The count is read after the queue has run, so that a change of the list posted by the tick
    // is included.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->ModelsToShowListBox->count(), 0);
}

// The shown flag of a model is saved with it: changing it from the list marks the document
// changed (Save and the question on closing depend on it); a choice that changes nothing does not.
TEST_F(FormOpenGLTest, ShowingOrHidingAModelMarksTheDocumentChanged)
{
    form->pcOptions->setCurrentWidget(form->tsView);
    auto* tinEntity = new CEntityTriangles(Mgr(), 7);
    tinEntity->SetName(QStringLiteral("Terreno"));
    tinEntity->AutoCreateEUID();
    form->FillModelsList();
    ASSERT_EQ(form->ModelsToShowListBox->count(), 1);
    struct Step {
        const char* what;
        std::function<void()> act;
        bool shown;
        bool modified;
    };
    // The item is looked up at every call, because a step may have rebuilt the list and a kept
    // pointer would dangle.
    const auto tick = [this](Qt::CheckState s) { form->ModelsToShowListBox->item(0)->setCheckState(s); };
    // The steps depend on their order: each starts from the state the one before left. "hide all
    // again" finds the model already hidden and must not mark the document, and "invert" then
    // shows it.
    const Step steps[] = {
        {"untick", [&] { tick(Qt::Unchecked); }, false, true},
        {"tick", [&] { tick(Qt::Checked); }, true, true},
        {"show all, all shown", [&] { form->SetAllModelsShown(0); }, true, false},
        {"hide all", [&] { form->SetAllModelsShown(1); }, false, true},
        {"hide all again", [&] { form->SetAllModelsShown(1); }, false, false},
        {"invert", [&] { form->SetAllModelsShown(2); }, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Cleared before each step, so the flag read below belongs to that step alone.
        doc->ClearModified();
        s.act();
        EXPECT_EQ(TView3DObject::IsModelShown(tinEntity), s.shown);
        EXPECT_EQ(doc->IsModified(), s.modified);
    }
}

TEST_F(FormOpenGLTest, ThePaneCollapsesAndComesBack)
{
    QCoreApplication::processEvents();
    // Measured after the first layout has run; the two widths must come back exactly once the pane
    // is reopened.
    const int options = form->pcOptions->width();
    const int right = form->RightPanel->width();
    form->ToggleOptionsPane();
    // The new widths are applied by the layout when events are handled, so reading them straight
    // after the toggle could give the old ones.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->IsOptionsPaneCollapsed());
    EXPECT_LT(form->pcOptions->width(), options);
    EXPECT_EQ(form->spOpenClose->text(), QStringLiteral("‹"));
    form->ToggleOptionsPane();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->IsOptionsPaneCollapsed());
    EXPECT_EQ(form->pcOptions->width(), options);
    EXPECT_EQ(form->RightPanel->width(), right);
    EXPECT_EQ(form->spOpenClose->text(), QStringLiteral("›"));
}
