// The option pages of the 3D view window: what is shown and the model list, the scene colours and
// shading, the selection options and the normals of point clouds. Each change regenerates only the
// lists it affects.

#include "terrain/view3d/TFormOpenGL.h"

#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "terrain/view3d/TBrvOpenGLViewPanel.h"
#include "terrain/view3d/TView3DObject.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Both lists are rebuilt together whenever the kinds of entity that may be selected change, either
// from a single box or from the all, none and invert buttons.
constexpr TBrvGLDisplayListsSet SelectableAndHighlight = DisplayListBit(dltSelectable) | DisplayListBit(dltHighlight);

QString Lang(int id)
{
    return LoadLangString(id);
}

// A group box's text has one blank on either side.
QString GroupText(int id)
{
    return QLatin1Char(' ') + Lang(id) + QLatin1Char(' ');
}

// Every push button of the pages is made here. The object name is its handle for findChild, so it
// must stay unique within a page.
QPushButton* Button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Qt gives Enter to an auto-default button when the parent is a dialog; switching it off
    // leaves the key to the edit being typed in.
    b->setAutoDefault(false);
    return b;
}

// Channel i of a colour packed with red in the lowest byte: 0 is red, 1 green, 2 blue. For
// 0x00336699 the results are 153 (0x99), 102 (0x66) and 51 (0x33).
std::uint8_t Channel(std::uint32_t c, int i)
{
    return std::uint8_t((c >> (8 * i)) & 0xFF);
}

} // namespace

// ---- building ----------------------------------------------------------------------------------

QCheckBox* TFormOpenGL::AddCheck(QWidget* page, QBoxLayout* layout, const char* name, int text,
                                 std::function<void(bool)> onClick)
{
    auto* cb = new QCheckBox(Lang(text), page);
    cb->setObjectName(QString::fromLatin1(name));
    // clicked comes from the user and not from setChecked, so filling a page does not run onClick;
    // the m_Updating test also covers a click that arrives while controls are being filled.
    connect(cb, &QCheckBox::clicked, this, [this, onClick = std::move(onClick)](bool on) {
        if (!m_Updating)
            onClick(on);
    });
    layout->addWidget(cb);
    return cb;
}

// Only builds the controls. The states of the boxes are set later by FillViewPage, and m_View and
// m_Panel are touched only inside the handlers, so building the page needs neither of them.
QWidget* TFormOpenGL::CreateViewPage()
{
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("tsView"));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(3, 3, 3, 3);
    auto check = [this, page, l](const char* name, int text, std::function<void(bool)> onClick) {
        return AddCheck(page, l, name, text, std::move(onClick));
    };
    // Makes the handler for a flag that affects only the non-TIN list. The boxes below call it at
    // the moment of the click, so the reference into m_View is taken then and not while the page
    // is being built.
    auto nonTin = [this](bool& flag) {
        return [this, &flag](bool on) {
            flag = on;
            UpdateDisplayLists(false, DisplayListBit(dltNormalNonTIN));
            RepaintScene();
        };
    };
    // The list of models is greyed along with the TINs. The individual shown flags are left as
    // they are, so ticking the box again brings back the same choice.
    check("cbShowModels", 101117, [this](bool on) {
        m_View->showTINs = on;
        ModelsToShowListBox->setEnabled(on);
        UpdateDisplayLists(false, DisplayListBit(dltNormalTIN));
        RepaintScene();
    });
    ModelsToShowListBox = new QListWidget(page);
    ModelsToShowListBox->setObjectName(QStringLiteral("ModelsToShowListBox"));
    ModelsToShowListBox->setMinimumHeight(80);
    ModelsToShowListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    // itemChanged is sent for any change of an item's data, including the name, the EUID and the
    // check state that FillModelsList writes. Without the m_Updating test, filling the list would
    // act as if the user had ticked every line.
    connect(ModelsToShowListBox, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_Updating)
            ModelChecked(ModelsToShowListBox->row(item));
    });
    auto* menu = new QMenu(ModelsToShowListBox);
    // The order matters: the position of a command is the `how` passed to SetAllModelsShown, 0 to
    // show all, 1 to hide all and 2 to invert.
    const std::pair<const char*, int> commands[] = {
        {"ShowAllTINsCmd", 101099}, {"HideAllTINsCmd", 101077}, {"InvertTINVisibilityCmd", 101078}};
    int how = 0;
    for (auto [name, text] : commands) {
        QAction* a = menu->addAction(Lang(text));
        a->setObjectName(QString::fromLatin1(name));
        // `how` is captured by value, so each action keeps its own number while the loop counts
        // on.
        connect(a, &QAction::triggered, this, [this, how] { SetAllModelsShown(how); });
        ++how;
    }
    // The position arrives in the coordinates of the list's viewport, hence the mapping through
    // the viewport and not through the list itself.
    connect(ModelsToShowListBox, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(ModelsToShowListBox->viewport()->mapToGlobal(p)); });
    l->addWidget(ModelsToShowListBox);
    check("cbShowPolylines", 101064, [this, nonTin](bool on) { nonTin(m_View->showPolylines)(on); });
    check("cbShowPoints", 101063, [this, nonTin](bool on) { nonTin(m_View->showPoints)(on); });
    check("cbShowIsoLines", 101061, [this, nonTin](bool on) { nonTin(m_View->showContourLines)(on); });
    check("cbShowPtsAsDots", 101126, [this, nonTin](bool on) { nonTin(m_View->pointsAsDots)(on); });
    // This box and the four after it set options of the panel, not of the view object, so no
    // display list is rebuilt here.
    check("cbShowAxes", 101057, [this](bool on) { m_Panel->SetShowAxes(on); });
    check("cbShowLightDir", 101062, [this](bool on) { m_Panel->SetShowLightDir(on); });
    check("cbShowGridXY", 101058, [this](bool on) { m_Panel->SetShowGridXY(on); });
    check("cbShowGridXZ", 101059, [this](bool on) { m_Panel->SetShowGridXZ(on); });
    check("cbShowGridYZ", 101060, [this](bool on) { m_Panel->SetShowGridYZ(on); });

    auto* z = new QGroupBox(GroupText(101075), page);
    z->setObjectName(QStringLiteral("GroupBox7"));
    auto* zl = new QGridLayout(z);
    edZFactor = new QLineEdit(Lang(101068), z);
    edZFactor->setObjectName(QStringLiteral("edZFactor"));
    zl->addWidget(edZFactor, 0, 0, 1, 2);
    QPushButton* apply = Button(z, QStringLiteral("btnApplyZFactor"), Lang(101001));
    connect(apply, &QPushButton::clicked, this, [this] { ApplyZFactor(edZFactor->text()); });
    zl->addWidget(apply, 0, 2);
    // Pairs of factor and caption. The factor goes straight to SetZFactorPreset, which does no
    // range check, so a new preset has to stay inside the 0.01 to 100 that ApplyZFactor accepts.
    const std::pair<int, int> presets[] = {{1, 101035}, {2, 101037}, {3, 101038}, {4, 101039}, {5, 101040}, {10, 101036}};
    int i = 0;
    for (auto [tag, text] : presets) {
        QPushButton* b = Button(z, QStringLiteral("btnZFactor_%1").arg(tag), Lang(text));
        // The init-capture copies the tag, because a structured binding cannot be captured by name
        // in C++17.
        connect(b, &QPushButton::clicked, this, [this, tag = tag] { SetZFactorPreset(tag); });
        // Three buttons to a row below the edit: the fifth preset (i = 4) lands in row 2, column
        // 1.
        zl->addWidget(b, 1 + i / 3, i % 3);
        ++i;
    }
    l->addWidget(z);
    l->addStretch(1);
    return page;
}

// Builds the colour selector with its three ways to change a colour (dialog, sliders, edits) and
// the shading choice. The colour handlers all end in SetSelectedColor, which writes the panel and
// then refreshes every control from it.
QWidget* TFormOpenGL::CreateLightPage()
{
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("tsLightEffects"));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(3, 3, 3, 3);
    cbLightSel = new QComboBox(page);
    cbLightSel->setObjectName(QStringLiteral("cbLightSel"));
    // The index of an item is cast straight to TBrvGLColors, so these texts must run in the order
    // of that enumeration.
    for (int id = 101046; id <= 101053; ++id)
        cbLightSel->addItem(Lang(id));
    // A combo box selects its first item as soon as one is added. Going back to -1, before the
    // signal is connected, marks the page as not yet filled, and FillLightPage tests for that.
    cbLightSel->setCurrentIndex(-1);
    connect(cbLightSel, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_Updating)
            LightSelChange();
    });
    l->addWidget(cbLightSel);
    auto* panelColor = new QLabel(page);
    panelColor->setObjectName(QStringLiteral("panelColor"));
    panelColor->setMinimumHeight(24);
    panelColor->setAutoFillBackground(true);
    l->addWidget(panelColor);
    QPushButton* pick = Button(page, QStringLiteral("cbColor"), Lang(101044));
    connect(pick, &QPushButton::clicked, this, [this] {
        if (m_Updating || cbLightSel->currentIndex() < 0)
            return;
        const TBrvGLColor c = m_Panel->GetColor(TBrvGLColors(cbLightSel->currentIndex()));
        const QColor chosen = QColorDialog::getColor(QColor(c.Red(), c.Green(), c.Blue()), this);
        // Cancelling the colour dialog returns an invalid colour, which leaves the current one
        // alone.
        if (chosen.isValid())
            SetSelectedColor(BrvRGB(chosen.red(), chosen.green(), chosen.blue()));
    });
    l->addWidget(pick);
    auto* grid = new QGridLayout();
    const std::pair<const char*, int> channels[] = {{"R", 101079}, {"G", 101088}, {"B", 101089}};
    int row = 0;
    // `row` is both the grid row and the channel number, so red, green and blue must keep this
    // order. The letter builds the names RSlider, RVal and so on, by which the controls are found
    // later.
    for (auto [name, label] : channels) {
        grid->addWidget(new QLabel(Lang(label), page), row, 0);
        auto* slider = new QSlider(Qt::Horizontal, page);
        slider->setObjectName(QStringLiteral("%1Slider").arg(QLatin1String(name)));
        slider->setRange(-255, 0);
        // The value is the channel negated: shown and driven inverted, a brighter channel sits
        // further right and the keys, the wheel and the mouse move it the natural way.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
        connect(slider, &QSlider::valueChanged, this, [this, row](int pos) {
            if (m_Updating || cbLightSel->currentIndex() < 0)
                return;
            // The colour is read from the panel and not from the other sliders, so the two
            // channels not being moved keep their exact values.
            std::uint32_t c = m_Panel->GetColor(TBrvGLColors(cbLightSel->currentIndex())).colorref;
            // Clears the byte of this channel and puts the negated position in its place. With the
            // green slider (row 1) at -200, bits 8 to 15 become 200 and the rest is unchanged.
            c = (c & ~(0xFFu << (8 * row))) | (std::uint32_t(std::uint8_t(-pos)) << (8 * row));
            SetSelectedColor(c);
        });
        grid->addWidget(slider, row, 1);
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("%1Val").arg(QLatin1String(name)));
        edit->setMaximumWidth(48);
        // textEdited is sent for typing only, not for setText, so the refresh in LightSelChange
        // does not come back here.
        connect(edit, &QLineEdit::textEdited, this, [this](const QString&) {
            if (m_Updating || cbLightSel->currentIndex() < 0)
                return;
            const std::uint32_t c = m_Panel->GetColor(TBrvGLColors(cbLightSel->currentIndex())).colorref;
            SetSelectedColor(ColorFromEdits(c, RVal->text(), GVal->text(), BVal->text()));
        });
        grid->addWidget(edit, row, 2);
        ++row;
    }
    // The edits were made in the loop under built names. The handlers read these three fields, so
    // they must be set before the page can be used.
    RVal = page->findChild<QLineEdit*>(QStringLiteral("RVal"));
    GVal = page->findChild<QLineEdit*>(QStringLiteral("GVal"));
    BVal = page->findChild<QLineEdit*>(QStringLiteral("BVal"));
    grid->addWidget(new QLabel(Lang(101090), page), row, 0);
    LumSlider = new QSlider(Qt::Horizontal, page);
    LumSlider->setObjectName(QStringLiteral("LumSlider"));
    // The sum of the three channels, negated: 3 x 255 = 765 is white and 0 is black.
    LumSlider->setRange(-765, 0);
    LumSlider->setInvertedAppearance(true); // negated as the channels' sliders are
    LumSlider->setInvertedControls(true);
    // Moves the sum of the channels to -pos. LightSelChange then sets the slider again from the
    // resulting colour, and m_Updating keeps that from coming back here.
    connect(LumSlider, &QSlider::valueChanged, this, [this](int pos) {
        if (m_Updating || cbLightSel->currentIndex() < 0)
            return;
        const std::uint32_t c = m_Panel->GetColor(TBrvGLColors(cbLightSel->currentIndex())).colorref;
        SetSelectedColor(ColorWithLuminosity(c, -pos));
    });
    grid->addWidget(LumSlider, row, 1, 1, 2);
    l->addLayout(grid);

    auto* shading = new QGroupBox(GroupText(101098), page);
    shading->setObjectName(QStringLiteral("rgShadingMode"));
    auto* sl = new QVBoxLayout(shading);
    // Item 0 stands for shading type 0 and item 1 for type 2; SetShadingItem does the translation
    // and FillLightPage the reverse.
    for (int item = 0; item < 2; ++item) {
        auto* r = new QRadioButton(Lang(item == 0 ? 101097 : 101101), shading);
        r->setObjectName(QStringLiteral("rgShadingMode%1").arg(item));
        connect(r, &QRadioButton::clicked, this, [this, item] {
            if (!m_Updating)
                SetShadingItem(item);
        });
        sl->addWidget(r);
    }
    l->addWidget(shading);
    l->addStretch(1);
    return page;
}

// The options of this page are the public flags of the window itself, which the view reads back
// through the IView3DHost getters; only the distance lives in the panel.
QWidget* TFormOpenGL::CreateSelectPage()
{
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("tsSelect"));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(3, 3, 3, 3);
    auto check = [this, page, l](const char* name, int text, std::function<void(bool)> onClick) {
        return AddCheck(page, l, name, text, std::move(onClick));
    };
    check("cbSelHotTrack", 101055, [this](bool on) {
        hotTrack = on;
        // With tracking off, a highlight already shown has to be taken away at once.
        if (!on)
            ClearHighlight();
    });
    check("cbSelMulti", 101056, [this](bool on) {
        multiSelection = on;
        CCadManager* mgr = m_View->GetCadManager();
        // A single selected entity is still valid without multiple selection and stays. With two
        // or more, the whole selection is dropped instead of choosing one to keep.
        if (!on && mgr && mgr->GetSelEntityCount() >= 2) {
            mgr->UnselectAllEntity();
            UpdateDisplayLists(false, DisplayListBit(dltSelected));
            RepaintScene();
        }
    });
    check("cbSelAlwaysUp", 101054, [this](bool on) {
        selectionOnTop = on;
        CCadManager* mgr = m_View->GetCadManager();
        // Only the list of selected entities depends on this option, so with nothing selected
        // there is nothing to rebuild.
        if (mgr && mgr->GetSelEntityCount() > 0) {
            UpdateDisplayLists(false, DisplayListBit(dltSelected));
            RepaintScene();
        }
    });
    auto* lbl = new QLabel(Lang(101091), page);
    l->addWidget(lbl);
    auto* dist = new QSlider(Qt::Horizontal, page);
    dist->setObjectName(QStringLiteral("tbSelMaxDist"));
    // The range lifts the slider's initial 0 to 1. That happens before the signal is connected, so
    // the panel keeps its own distance while the page is being built.
    dist->setRange(1, 6);
    // There is no m_Updating test here: when FillSelectPage sets the slider, the panel gets back
    // the distance that was just read from it.
    connect(dist, &QSlider::valueChanged, this, [this](int pos) { m_Panel->SetSelectionMaxDist(pos); });
    l->addWidget(dist);
    auto* group = new QGroupBox(GroupText(101076), page);
    group->setObjectName(QStringLiteral("GroupBox8"));
    auto* gl = new QVBoxLayout(group);
    const std::pair<const char*, int> flags[] = {
        {"cbCanSelPolylines", 101043}, {"cbCanSelPoints", 101042}, {"cbCanSelIsoLines", 101041}};
    for (auto [name, text] : flags) {
        auto* cb = new QCheckBox(Lang(text), group);
        cb->setObjectName(QString::fromLatin1(name));
        connect(cb, &QCheckBox::clicked, this, [this, cb](bool on) {
            if (m_Updating)
                return;
            // The flag is picked by the object name of the box, and any name other than the first
            // two means contour lines. A fourth box would need its own branch here.
            bool& flag = cb->objectName() == QLatin1String("cbCanSelPolylines") ? canSelPolylines
                         : cb->objectName() == QLatin1String("cbCanSelPoints")  ? canSelPoints
                                                                                 : canSelContourLines;
            if (flag == on)
                return;
            flag = on;
            UpdateDisplayLists(false, SelectableAndHighlight);
            RepaintScene();
        });
        gl->addWidget(cb);
    }
    auto* buttons = new QHBoxLayout();
    const std::pair<const char*, int> all[] = {{"btnCanSelAll", 101002}, {"btnCanSelNone", 101004}, {"btnCanSelInvert", 101003}};
    int how = 0;
    for (auto [name, text] : all) {
        QPushButton* b = Button(group, QString::fromLatin1(name), Lang(text));
        connect(b, &QPushButton::clicked, this, [this, how] {
            // Invert works on each flag by itself: polylines and points on with contour lines off
            // becomes polylines and points off with contour lines on.
            for (bool* f : {&canSelPolylines, &canSelPoints, &canSelContourLines})
                *f = how == 0 ? true : how == 1 ? false : !*f;
            // The flags were changed behind the boxes, so the page is filled again to show them.
            FillSelectPage();
            UpdateDisplayLists(false, SelectableAndHighlight);
            RepaintScene();
        });
        buttons->addWidget(b);
        ++how;
    }
    gl->addLayout(buttons);
    l->addWidget(group);
    auto* dyn = new QGroupBox(GroupText(101124), page);
    dyn->setObjectName(QStringLiteral("gbDynamism"));
    auto* dl = new QVBoxLayout(dyn);
    cbSyncCADView = new QCheckBox(Lang(101125), dyn);
    cbSyncCADView->setObjectName(QStringLiteral("cbSyncCADView"));
    // toggled, unlike clicked, also answers a change made by code. Only switching off needs work
    // here: the cursor left in the CAD window is hidden. With no CAD window, the cast of the null
    // pointer gives null and nothing happens.
    connect(cbSyncCADView, &QCheckBox::toggled, this, [this](bool on) {
        if (on || !m_Document)
            return;
        if (auto* cad = dynamic_cast<TCadWindowBase*>(m_Document->FindCadWindow(false)))
            cad->HideGraphicCursor();
    });
    dl->addWidget(cbSyncCADView);
    l->addWidget(dyn);
    l->addStretch(1);
    return page;
}

QWidget* TFormOpenGL::CreateNormalsPage()
{
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("tsNormals"));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(3, 3, 3, 3);
    cbShowNormals = new QCheckBox(Lang(101119), page);
    cbShowNormals->setObjectName(QStringLiteral("cbShowNormals"));
    // The box itself holds the setting; no flag is kept beside it. The factor methods ask the same
    // box whether a change needs a regeneration.
    connect(cbShowNormals, &QCheckBox::clicked, this, [this] { RegenerateScene(false); });
    l->addWidget(cbShowNormals);
    auto* info = new QLabel(Lang(101120), page);
    info->setObjectName(QStringLiteral("lblShowNormalsInfo"));
    info->setWordWrap(true);
    l->addWidget(info);
    auto* group = new QGroupBox(GroupText(101121), page);
    group->setObjectName(QStringLiteral("gbNFactors"));
    auto* gl = new QGridLayout(group);
    gl->addWidget(new QLabel(Lang(101122), group), 0, 0);
    edNFactor = new QLineEdit(group);
    edNFactor->setObjectName(QStringLiteral("edNFactor"));
    gl->addWidget(edNFactor, 0, 1);
    QPushButton* apply = Button(group, QStringLiteral("btnApplyNFactor"), Lang(101123));
    connect(apply, &QPushButton::clicked, this, [this] { ApplyNFactor(edNFactor->text()); });
    gl->addWidget(apply, 0, 2);
    int i = 0;
    // Six buttons fill grid rows 1 and 2, which is why the dividing buttons below start at row 3.
    // More tags here would run into them.
    for (int tag : {1, 2, 3, 4, 5, 10}) {
        QPushButton* b = Button(group, QStringLiteral("btnNFactor_Mul_%1").arg(tag), QStringLiteral("x%1").arg(tag));
        connect(b, &QPushButton::clicked, this, [this, tag] { SetNFactorMul(tag); });
        gl->addWidget(b, 1 + i / 3, i % 3);
        ++i;
    }
    i = 0;
    for (int tag : {2, 3, 4, 5, 10}) {
        QPushButton* b = Button(group, QStringLiteral("btnZFactor_Div_%1").arg(tag), QStringLiteral("/%1").arg(tag));
        connect(b, &QPushButton::clicked, this, [this, tag] { SetNFactorDiv(tag); });
        gl->addWidget(b, 3 + i / 3, i % 3);
        ++i;
    }
    l->addWidget(group);
    l->addStretch(1);
    return page;
}

// ---- filling -------------------------------------------------------------------------------------

void TFormOpenGL::ShowPage(QWidget* page)
{
    // Changing the tab from code while controls are being filled must not start another fill, and
    // without the view object there is nothing to read. Pages not named below have nothing to
    // refresh when they are shown.
    if (m_Updating || !m_View)
        return;
    if (page == tsView)
        FillViewPage();
    else if (page == tsLightEffects)
        FillLightPage();
    else if (page == tsSelect)
        FillSelectPage();
    else if (page == tsWalk)
        FillWalkPage();
}

namespace {
// Sets a box by its object name. findChild searches at every depth, so boxes inside a group are
// found too, and a name that is not on the page is ignored.
void SetCheck(QWidget* page, const char* name, bool on)
{
    if (auto* cb = page->findChild<QCheckBox*>(QString::fromLatin1(name)))
        cb->setChecked(on);
}
} // namespace

// Reads the state back from the view object and the panel each time the page is shown, so changes
// made elsewhere appear in the boxes.
void TFormOpenGL::FillViewPage()
{
    m_Updating = true;
    SetCheck(tsView, "cbShowModels", m_View->showTINs);
    SetCheck(tsView, "cbShowPolylines", m_View->showPolylines);
    SetCheck(tsView, "cbShowPoints", m_View->showPoints);
    SetCheck(tsView, "cbShowPtsAsDots", m_View->pointsAsDots);
    SetCheck(tsView, "cbShowIsoLines", m_View->showContourLines);
    SetCheck(tsView, "cbShowAxes", m_Panel->ShowAxes());
    SetCheck(tsView, "cbShowLightDir", m_Panel->ShowLightDir());
    SetCheck(tsView, "cbShowGridXY", m_Panel->ShowGridXY());
    SetCheck(tsView, "cbShowGridXZ", m_Panel->ShowGridXZ());
    SetCheck(tsView, "cbShowGridYZ", m_Panel->ShowGridYZ());
    ModelsToShowListBox->setEnabled(m_View->showTINs);
    m_Updating = false;
    // Called after the flag is cleared because FillModelsList sets and restores m_Updating on its
    // own, and may also put off its work until later.
    FillModelsList();
}

void TFormOpenGL::FillSelectPage()
{
    m_Updating = true;
    SetCheck(tsSelect, "cbSelHotTrack", hotTrack);
    SetCheck(tsSelect, "cbSelMulti", multiSelection);
    SetCheck(tsSelect, "cbSelAlwaysUp", selectionOnTop);
    SetCheck(tsSelect, "cbCanSelPolylines", canSelPolylines);
    SetCheck(tsSelect, "cbCanSelPoints", canSelPoints);
    SetCheck(tsSelect, "cbCanSelIsoLines", canSelContourLines);
    if (auto* s = tsSelect->findChild<QSlider*>(QStringLiteral("tbSelMaxDist")))
        s->setValue(m_Panel->SelectionMaxDist());
    m_Updating = false;
}

void TFormOpenGL::FillLightPage()
{
    // True only until a colour has been chosen. The index is set with the handler silenced, and
    // LightSelChange is then called once directly, so the first colour is loaded exactly once.
    if (cbLightSel->currentIndex() < 0) {
        m_Updating = true;
        cbLightSel->setCurrentIndex(0);
        m_Updating = false;
        LightSelChange();
    }
    m_Updating = true;
    // Any type other than 0 shows as item 1, which covers the type 2 that SetShadingItem stores.
    const int item = m_View->shadingType == 0 ? 0 : 1;
    if (auto* r = tsLightEffects->findChild<QRadioButton*>(QStringLiteral("rgShadingMode%1").arg(item)))
        r->setChecked(true);
    m_Updating = false;
}

// Loads the edits, the sliders and the colour sample from the panel's colour of the selected kind.
// Nothing is written back to the panel.
void TFormOpenGL::LightSelChange()
{
    if (cbLightSel->currentIndex() < 0)
        return;
    // The earlier value is restored at the end instead of false, so a caller that is itself
    // filling controls stays guarded.
    const bool was = m_Updating;
    m_Updating = true;
    const std::uint32_t c = m_Panel->GetColor(TBrvGLColors(cbLightSel->currentIndex())).colorref;
    QLineEdit* edits[3] = {RVal, GVal, BVal};
    int sum = 0;
    for (int i = 0; i < 3; ++i) {
        edits[i]->setText(QString::number(Channel(c, i)));
        // Setting a slider sends valueChanged at once. Unguarded, the first slider would store a
        // new colour while the others still show the old one.
        if (auto* s = tsLightEffects->findChild<QSlider*>(QStringLiteral("%1Slider").arg(QLatin1Char("RGB"[i]))))
            s->setValue(-Channel(c, i));
        sum += Channel(c, i);
    }
    LumSlider->setValue(-sum);
    if (auto* panelColor = tsLightEffects->findChild<QLabel*>(QStringLiteral("panelColor"))) {
        QPalette p = panelColor->palette();
        p.setColor(QPalette::Window, QColor(Channel(c, 0), Channel(c, 1), Channel(c, 2)));
        panelColor->setPalette(p);
    }
    m_Updating = was;
}

// Rebuilds the list from the engine: all triangle entities first, then all point clouds. It may be
// called at any time, so it leaves quietly when the list, the view or the CAD manager is not there
// or the window is closing.
void TFormOpenGL::FillModelsList()
{
    if (!ModelsToShowListBox || m_Destroying || !m_View || !m_View->GetCadManager())
        return;
    if (m_View->InNotice()) {
        // The engine tells of a change it is still making (an entity half gone): the list is
        // read once it has finished.
        QMetaObject::invokeMethod(this, [this] { FillModelsList(); }, Qt::QueuedConnection);
        return;
    }
    CCadManager* mgr = m_View->GetCadManager();
    const bool was = m_Updating;
    m_Updating = true;
    QListWidgetItem* cur = ModelsToShowListBox->currentItem();
    // clear() deletes the items, so the current model is remembered by its EUID and not by its
    // item or row. 0 stands for no current line.
    const uint32_t selected = cur ? cur->data(Qt::UserRole).toUInt() : 0;
    ModelsToShowListBox->setUpdatesEnabled(false);
    ModelsToShowListBox->clear();
    // Each line carries the EUID of its entity in Qt::UserRole and never a pointer, so a line may
    // outlive its entity: ModelChecked and SetAllModelsShown look the entity up again.
    for (EWalkClass cls : {EWalkClass::Triangles, EWalkClass::PointCloud})
        for (CCadEntity* e = mgr->FirstEntityObjByType(cls); e; e = mgr->NextEntityObjByType(e, cls)) {
            auto* item = new QListWidgetItem(e->GetName(), ModelsToShowListBox);
            item->setData(Qt::UserRole, e->GetEUID());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(TView3DObject::IsModelShown(e) ? Qt::Checked : Qt::Unchecked);
            // Makes the same model current again, even if its row has moved. If it is gone, no
            // line is made current here.
            if (selected && e->GetEUID() == selected)
                ModelsToShowListBox->setCurrentItem(item);
        }
    ModelsToShowListBox->setUpdatesEnabled(true);
    m_Updating = was;
}

// ---- view page -------------------------------------------------------------------------------------

void TFormOpenGL::ModelChecked(int row)
{
    // Carries the check mark of one line over to its entity. The entity is looked up first, since
    // it may have been deleted since the list was filled.
    QListWidgetItem* item = ModelsToShowListBox->item(row);
    if (!item || !m_View->GetCadManager())
        return;
    CBaseEntity* b = m_View->GetCadManager()->FindEntityByEUID(item->data(Qt::UserRole).toUInt());
    if (!b || (b->GetObjectID() != ECadObjType::Triangles && b->GetObjectID() != ECadObjType::PointCloud)) {
        // The model is gone: so is its line (once the list has finished with the item).
        const uint32_t euid = item->data(Qt::UserRole).toUInt();
        QMetaObject::invokeMethod(
            this,
            [this, euid] {
                // The line is searched for again by EUID because the list may have been refilled
                // before this runs and the row may now belong to another model. If the line is
                // gone, nothing happens.
                for (int i = 0; i < ModelsToShowListBox->count(); ++i)
                    if (ModelsToShowListBox->item(i)->data(Qt::UserRole).toUInt() == euid) {
                        const bool was = m_Updating;
                        m_Updating = true;
                        // takeItem hands the item over to the caller, so it has to be deleted
                        // here.
                        delete ModelsToShowListBox->takeItem(i);
                        m_Updating = was;
                        break;
                    }
            },
            Qt::QueuedConnection);
        return;
    }
    // The cast rests on the type test above, which lets only triangles and point clouds through.
    auto* e = static_cast<CCadEntity*>(b);
    const bool on = item->checkState() == Qt::Checked;
    // itemChanged also reports changes that are not of the check mark. Stopping when the flag
    // already agrees avoids a needless regeneration and a false modified mark.
    if (TView3DObject::IsModelShown(e) == on)
        return;
    TView3DObject::SetModelShown(e, on);
    // The shown flag is saved with the model, outside undo: without the mark, Save stays greyed
    // and closing would not offer to keep it.
    if (m_Document)
        m_Document->SetModifiedFlag();
    RegenerateScene(false);
}

// Goes through the lines of the list, changes the entities directly and then refills the list,
// which updates the check marks and drops the lines of models that no longer exist.
void TFormOpenGL::SetAllModelsShown(int how)
{
    CCadManager* mgr = m_View->GetCadManager();
    if (!mgr || ModelsToShowListBox->count() == 0)
        return;
    bool changed = false;
    for (int i = 0; i < ModelsToShowListBox->count(); ++i) {
        CBaseEntity* b = mgr->FindEntityByEUID(ModelsToShowListBox->item(i)->data(Qt::UserRole).toUInt());
        if (!b || (b->GetObjectID() != ECadObjType::Triangles && b->GetObjectID() != ECadObjType::PointCloud))
            continue;
        auto* e = static_cast<CCadEntity*>(b);
        // Invert looks at each model by itself: shown, hidden, shown becomes hidden, shown,
        // hidden.
        const bool on = how == 0 ? true : how == 1 ? false : !TView3DObject::IsModelShown(e);
        if (TView3DObject::IsModelShown(e) == on)
            continue;
        TView3DObject::SetModelShown(e, on);
        changed = true;
    }
    // Only a real change marks the document: showing all when all are shown already leaves it as
    // it was.
    if (changed && m_Document)
        m_Document->SetModifiedFlag();
    FillModelsList();
    RegenerateScene(false);
}

bool TFormOpenGL::ReadFactor(const QString& text, double lo, double hi, double& value)
{
    // A character outside Latin-1 becomes a question mark here, which the scan then refuses like
    // any other stray character.
    const QByteArray t = text.trimmed().toLatin1();
    double v = 0;
    char rest = 0;
    // Exactly one number: a second one (or anything after it) refuses the text.
    const int n = std::sscanf(t.constData(), "%lf %c", &v, &rest);
    // The range is tested as a negated "inside", which also refuses NaN, since every comparison
    // with it is false. On refusal `value` is not written.
    if (n != 1 || !(v >= lo && v <= hi)) {
        QApplication::beep();
        return false;
    }
    value = v;
    return true;
}

bool TFormOpenGL::ApplyZFactor(const QString& text)
{
    double v;
    // v is set only when ReadFactor succeeds, so a refused text leaves the factor and the scene as
    // they were.
    if (!ReadFactor(text, 0.01, 100.0, v))
        return false;
    m_View->zFactor = v;
    RegenerateScene(false);
    return true;
}

void TFormOpenGL::SetZFactorPreset(int tag)
{
    edZFactor->setText(QString::number(tag));
    m_View->zFactor = tag;
    RegenerateScene(false);
}

bool TFormOpenGL::ApplyNFactor(const QString& text)
{
    double v;
    if (!ReadFactor(text, 0.01, 10.0, v))
        return false;
    // The factor is kept even while the normals are hidden; ticking the box regenerates the scene,
    // so it takes effect then.
    m_View->normalsFactor = v;
    if (cbShowNormals->isChecked())
        RegenerateScene(false);
    return true;
}

void TFormOpenGL::SetNFactorMul(int tag)
{
    edNFactor->setText(QString::number(tag));
    // The tag replaces the factor and does not multiply the current one: pressing x2 twice still
    // gives 2.
    m_View->normalsFactor = tag;
    if (cbShowNormals->isChecked())
        RegenerateScene(false);
}

void TFormOpenGL::SetNFactorDiv(int tag)
{
    m_View->normalsFactor = 1.0 / tag;
    // The edit shows two decimals while the full value is kept: a tag of 3 stores 1/3 and shows
    // 0.33.
    edNFactor->setText(QString::asprintf("%0.2lf", m_View->normalsFactor));
    if (cbShowNormals->isChecked())
        RegenerateScene(false);
}

void TFormOpenGL::SetPointSize(const QString& caption)
{
    bool ok = false;
    const int n = caption.trimmed().toInt(&ok);
    // A caption that is not a whole number gives size 1.
    m_View->pointSize = ok ? n : 1;
    m_Panel->UpdateSceneRegenAll();
}

// ---- colours -----------------------------------------------------------------------------------------

std::uint32_t TFormOpenGL::ColorFromEdits(std::uint32_t current, const QString& r, const QString& g, const QString& b)
{
    // Each channel is judged alone. With 0x00336699 and the texts "300", "0" and an empty one, red
    // and blue keep their values and only green changes, giving 0x00330099.
    const QString texts[3] = {r, g, b};
    std::uint32_t out = current;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        int v = texts[i].trimmed().toInt(&ok);
        // An empty or non-numeric text becomes -1, so the range test below turns it away along
        // with numbers outside 0 to 255.
        if (!ok)
            v = -1;
        if (v >= 0 && v <= 255)
            out = (out & ~(0xFFu << (8 * i))) | (std::uint32_t(v) << (8 * i));
    }
    return out;
}

std::uint32_t TFormOpenGL::ColorWithLuminosity(std::uint32_t color, int sum)
{
    int c[3] = {Channel(color, 0), Channel(color, 1), Channel(color, 2)};
    // The clamp also keeps the channels in range: while the sum is above 0 the largest channel is
    // at least 1, and while it is below 765 the smallest is at most 254.
    sum = std::clamp(sum, 0, 765);
    // One unit at a time: the largest channel down (ties to red, then green), or the smallest up.
    while (c[0] + c[1] + c[2] > sum) {
        int k = 0;
        for (int i = 1; i < 3; ++i)
            if (c[i] > c[k])
                k = i;
        --c[k];
    }
    // Raising works on the smallest channel: 200, 200, 100 brought up to a sum of 550 becomes 200,
    // 200, 150.
    while (c[0] + c[1] + c[2] < sum) {
        int k = 0;
        for (int i = 1; i < 3; ++i)
            if (c[i] < c[k])
                k = i;
        ++c[k];
    }
    return BrvRGB(std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]));
}

void TFormOpenGL::SetSelectedColor(std::uint32_t colorref)
{
    const int kind = cbLightSel->currentIndex();
    // With no kind selected or the same colour again, nothing is refreshed or rebuilt, so an edit
    // holding a refused text keeps it while the user goes on typing.
    if (kind < 0 || m_Panel->GetColor(TBrvGLColors(kind)).colorref == colorref)
        return;
    // The panel must have the colour before LightSelChange runs, because that method reads the
    // colour back from the panel to set the controls.
    m_Panel->SetColor(TBrvGLColors(kind), TBrvGLColor::FromColorRef(colorref));
    LightSelChange();
    ColorChanged(TBrvGLColors(kind));
}

// Rebuilds only what this colour is tied to here: every list for the background, the selected and
// highlight lists for the two selection colours. For other kinds no list is rebuilt here.
void TFormOpenGL::ColorChanged(TBrvGLColors kind)
{
    if (kind == gcBackground) {
        UpdateDisplayLists(false, kAllDisplayLists);
        RepaintScene();
    } else if (kind == gcSelection1 || kind == gcSelection2) {
        UpdateDisplayLists(false, DisplayListBit(dltSelected) | DisplayListBit(dltHighlight));
        RepaintScene();
    }
}

void TFormOpenGL::SetShadingItem(int item)
{
    // Item 1 is Gouraud: per-vertex normals (type 2), stored and compared alike.
    const int type = item == 0 ? 0 : 2;
    if (type == m_View->shadingType)
        return;
    // The type is kept in two places, the view object, which FillLightPage reads, and the panel.
    // Both are set before the scene is regenerated.
    m_View->shadingType = type;
    m_Panel->SetShadingType(TBrvOpenGLShadingType(type));
    RegenerateScene(false);
}

// ---- pane --------------------------------------------------------------------------------------

bool TFormOpenGL::IsOptionsPaneCollapsed() const
{
    return m_Collapsed;
}

void TFormOpenGL::ToggleOptionsPane()
{
    m_Collapsed = !m_Collapsed;
    if (m_Collapsed) {
        spOpenClose->setText(QStringLiteral("‹"));
        // Has to be measured before the tabs are narrowed below, since it is the starting point
        // for the new width.
        m_RightWidth = RightPanel->width();
        const int narrow = pcOptions->tabBar()->width() + 3;
        // The pane loses as much as the tabs do. With tabs 250 wide, a tab bar of 24 and a pane of
        // 300, narrow is 27, shrink is 223 and the pane becomes 77.
        const int shrink = m_OptionsWidth - narrow;
        pcOptions->setFixedWidth(narrow);
        RightPanel->setFixedWidth(std::max(narrow, m_RightWidth - shrink));
    } else {
        spOpenClose->setText(QStringLiteral("›"));
        pcOptions->setFixedWidth(m_OptionsWidth);
        // The pane takes its width back from its contents.
        RightPanel->setMinimumWidth(0);
        // setFixedWidth set both the minimum and the maximum, so both must be released or the pane
        // would stay at its collapsed width.
        RightPanel->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}
