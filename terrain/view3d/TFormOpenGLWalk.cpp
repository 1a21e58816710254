// The walk-through of the 3D view window: the camera walks along the selected polyline at a set
// speed and eye height, looking ahead; the main trackball then steers the zenith and the speed.

#include "terrain/view3d/TFormOpenGL.h"

#include "app/core/LangSupport.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "terrain/view3d/TBrvOpenGLViewPanel.h"
#include "terrain/view3d/TView3DObject.h"
#include "terrain/view3d/WalkPathBuilder.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

// Walks the camera of the 3D view along the selected polyline and builds the page of sliders and
// check boxes that tunes the walk. Play makes m_Path from the selection, puts the panel in walk
// mode and gives both trackball buttons new tasks; after that each timer tick asks m_Path for a
// position and hands the panel an eye point and a direction. Trackball drags move the sliders,
// whose handlers then change zenith or speed. While m_Updating is set, slider signals and clicks
// on play, pause or stop are ignored, so code can set these controls itself.
QWidget* TFormOpenGL::CreateWalkPage()
{
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("tsWalk"));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(3, 3, 3, 3);
    auto slider = [this, page, l](const char* name, int label, int lo, int hi, void (TFormOpenGL::*onChange)(int)) {
        l->addWidget(new QLabel(LoadLangString(label), page));
        auto* s = new QSlider(Qt::Horizontal, page);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        // Without this guard FillWalkPage would write rounded values back: an eye height of 1.706
        // shows as 171 and would become 1.71.
        connect(s, &QSlider::valueChanged, this, [this, onChange](int pos) {
            if (!m_Updating)
                (this->*onChange)(pos);
        });
        l->addWidget(s);
        return s;
    };
    tbWalkSpeed = slider("tbWalkSpeed", 101093, 1, 300, &TFormOpenGL::WalkSpeedChange);
    tbWalkHeight = slider("tbWalkHeight", 101094, 0, 250, &TFormOpenGL::WalkHeightChange);
    tbWalkZenit = slider("tbWalkZenit", 101092, 0, 10000, &TFormOpenGL::WalkZenitChange);
    // BuildWalkPath reads the interpolation flag, so a change there shows at the next start, while
    // keepFixedUp is read on each tick.
    auto check = [this, page, l](const char* name, int text, bool TFormOpenGL::*flag, bool showsPath) {
        AddCheck(page, l, name, text, [this, flag, showsPath](bool on) {
            this->*flag = on;
            if (showsPath && m_Panel->IsWalkModeOn()) {
                UpdateDisplayLists(false, DisplayListBit(dltWalkPath));
                RepaintScene();
            }
        });
    };
    check("cbWalkCubicInterpolate", 101066, &TFormOpenGL::interpolatePath, false);
    check("cbWalkShowPath", 101067, &TFormOpenGL::showPath, true);
    check("cbKeepFixedUp", 101045, &TFormOpenGL::keepFixedUp, false);
    auto* note = new QLabel(LoadLangString(101086), page);
    note->setObjectName(QStringLiteral("Label16"));
    note->setWordWrap(true);
    l->addWidget(note);
    l->addStretch(1);
    return page;
}

void TFormOpenGL::FillWalkPage()
{
    m_Updating = true;
    tbWalkSpeed->setValue(int(walkSpeed));
    tbWalkHeight->setValue(int(std::floor(eyeHeight * 100 + 0.5)));
    // Radians to hundredths of a gon, rounded: pi / 2 gives 10000, the end of the slider.
    tbWalkZenit->setValue(int(std::floor(m_Panel->GetWalkZenit() * 20000 / std::numbers::pi + 0.5)));
    const std::pair<const char*, bool> checks[] = {
        {"cbWalkCubicInterpolate", interpolatePath}, {"cbWalkShowPath", showPath}, {"cbKeepFixedUp", keepFixedUp}};
    for (auto [name, on] : checks)
        if (auto* cb = tsWalk->findChild<QCheckBox*>(QString::fromLatin1(name)))
            cb->setChecked(on);
    m_Updating = false;
}

void TFormOpenGL::WalkSpeedChange(int kmh)
{
    walkSpeed = kmh;
    m_Path.SetSpeed(kmh / 3.6);
}

void TFormOpenGL::WalkHeightChange(int cm)
{
    eyeHeight = cm * 0.01;
    RepaintScene();
}

void TFormOpenGL::WalkZenitChange(int hundredthsOfGon)
{
    m_Panel->SetWalkZenit(hundredthsOfGon * std::numbers::pi * 0.00005);
    RepaintScene();
}

// ---- the walk ----------------------------------------------------------------------------------------

bool TFormOpenGL::BuildWalkPath()
{
    m_Path.Clear();
    CCadManager* mgr = m_View ? m_View->GetCadManager() : nullptr;
    if (!mgr)
        return false;
    CCadEntity* e = mgr->FirstSelectEntityObjByType(EWalkClass::PLine);
    if (!e || e->GetObjectID() != ECadObjType::PLine)
        return false;
    // The leading :: is needed, since the method of the same name hides the free function.
    return ::BuildWalkPath(static_cast<const CEntityPLine*>(e), m_Path, interpolatePath);
}

bool TFormOpenGL::StartWalk()
{
    m_Path.SetSpeed(walkSpeed / 3.6);
    // Panel and trackball stay untouched until the path runs, so the caller has nothing to undo on
    // false. Success also proves that m_View is set, which the next line relies on.
    if (!BuildWalkPath() || !m_Path.Run(true))
        return false;
    const TBrv3DBoundingBox& box = m_View->Box();
    m_Panel->StartWalkMode(4.0 / (box.ymax - box.ymin)); // the box never has a zero extent
    UpdateDisplayLists(false, DisplayListBit(dltWalkPath));
    m_MainTrackball->SetLeftBtnMode(vtmCustom1);
    m_MainTrackball->SetRightBtnMode(vtmCustom2);
    MainTrackballLabel->setText(LoadLangString(101113));
    return true;
}

void TFormOpenGL::StopWalk()
{
    MainTrackballLabel->setText(LoadLangString(101096));
    m_MainTrackball->SetLeftBtnMode(vtmRotate);
    m_MainTrackball->SetRightBtnMode(vtmPan);
    m_Path.Stop();
    m_Panel->EndWalkMode();
}

void TFormOpenGL::SetWalkButtons(bool play, bool pause)
{
    btnWalkPlay->setChecked(play);
    btnWalkPause->setChecked(pause);
    btnWalkStop->setChecked(!play && !pause);
}

// A paused walk resumes; otherwise any walk is stopped and a new path is built from the current
// selection. WalkStopClick has to come before m_Updating is set, as it returns at once while the
// flag is up.
void TFormOpenGL::WalkPlayClick()
{
    if (m_Updating)
        return;
    if (m_Path.IsPaused()) {
        WalkPauseClick(false);
        return;
    }
    WalkStopClick(true);
    m_Updating = true;
    const bool started = StartWalk();
    m_Updating = false;
    SetWalkButtons(started, false);
}

void TFormOpenGL::WalkStopClick(bool withSender)
{
    if (m_Updating)
        return;
    m_Updating = true;
    StopWalk();
    if (withSender)
        SetWalkButtons(false, false);
    m_Updating = false;
    SetPredefinedView(cvpTop);
}

// The argument is ignored: the state of m_Path alone decides between resuming, pausing and, with
// no walk on, just releasing the button.
void TFormOpenGL::WalkPauseClick(bool)
{
    if (m_Updating)
        return;
    m_Updating = true;
    if (m_Path.IsPaused()) {
        m_Path.Resume();
        SetWalkButtons(true, false);
    } else if (m_Path.IsRunning()) {
        m_Path.Pause();
        SetWalkButtons(false, true);
    } else {
        btnWalkPause->setChecked(false);
    }
    m_Updating = false;
}

void TFormOpenGL::WalkCyclicClick()
{
    m_Path.SetAutoRepeat(btnWalkCyclic->isChecked());
}

void TFormOpenGL::WalkTimerTick()
{
    if (!m_View || !(m_Path.IsRunning() || m_Path.IsPaused()) || !m_Panel->IsWalkModeOn())
        return;
    TBrv3DVector pos, dir;
    bool ended = false;
    // Peeking at distance 0 gives the place without moving on, so a new eye height still shows
    // during a pause.
    if (m_Path.IsPaused())
        m_Path.WalkPeek(0.0, pos, dir);
    else
        ended = !m_Path.Walk(pos, dir);
    // Looking ahead along the path smooths the turns.
    double L;
    // Four looks ahead at 5, 10, 15 and 20 % of the element's length weigh 1/4, 1/8, 1/12 and 1/16
    // against 1 for the present direction. With L = 40 they lie at 2, 4, 6 and 8; one that fails
    // counts in neither the sum nor the weight.
    if (m_Path.GetCurrElemLength(L) && L > 0) {
        double weight = 1.0;
        TBrv3DVector sum = dir;
        for (int i = 1; i <= 4; ++i) {
            TBrv3DVector p, d;
            if (!m_Path.WalkPeek(i * L * 0.05, p, d))
                continue;
            const double w = 0.25 / i;
            sum = {sum.x + d.x * w, sum.y + d.y * w, sum.z + d.z * w};
            weight += w;
        }
        dir = {sum.x / weight, sum.y / weight, sum.z / weight};
    }
    const TBrv3DVector eye = m_View->ToScene(pos.x, pos.y, pos.z + eyeHeight);
    const double l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (l > 0)
        dir = {dir.x / l, dir.y / l, dir.z / l};
    m_Panel->SetWalkingPos(eye, dir, keepFixedUp);
    RepaintScene();
    if (ended)
        WalkPauseClick(true); // the walk pauses at the end of a path that does not repeat
}

// Each drag is measured from its start, where the slider's value is kept in Tag, so cut-off
// fractions do not add up from event to event.
void TFormOpenGL::TrackballEvent(TBrvVirtualTrackballEvent& event, bool&)
{
    QSlider* slider = event.kind == vtmCustom1 - 1 ? tbWalkZenit : event.kind == vtmCustom2 - 1 ? tbWalkSpeed : nullptr;
    if (!slider)
        return;
    if (event.isStart) {
        slider->setProperty("Tag", slider->value());
        return;
    }
    auto yz = [](const TBrv3DVector& v) {
        const double l = std::sqrt(v.y * v.y + v.z * v.z);
        return l > 0 ? TBrv3DVector{0, v.y / l, v.z / l} : TBrv3DVector{0, 0, 1};
    };
    // x is dropped, so only the turn in the y-z plane counts; the clamp keeps rounding from
    // pushing the cosine outside acos's range.
    const TBrv3DVector a = yz(event.start), b = yz(event.current);
    const double angle = std::acos(std::clamp(a.y * b.y + a.z * b.z, -1.0, 1.0));
    const int tag = slider->property("Tag").toInt();
    double pos;
    if (slider == tbWalkZenit) {
        // Thirty gons of drag make one gon of zenith: a quarter turn moves the slider by 10000 /
        // 30 = 333 steps.
        const double d = angle * 200 / std::numbers::pi * 100 / 30;
        pos = event.current.y < event.start.y ? tag + d : tag - d;
    } else {
        const double d = angle * 200 / std::numbers::pi * 2;
        pos = event.current.y >= event.start.y ? tag + d : tag - d;
    }
    const int p = std::clamp(int(pos), slider->minimum(), slider->maximum());
    if (p != slider->value())
        slider->setValue(p);
}
