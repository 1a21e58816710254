/*
 * Drives the live grid object straight from two spin boxes, so the drawing shows the outcome while
 * the dialog is open. The constructor copies the grid's counts and vertices before it touches
 * anything, and that copy is what RestoreGrid puts back when the preview is switched off or the
 * dialog is cancelled. Changes reach the grid through ApplyLineCounts, which is called by Preview
 * and again on confirmation, and both ways end in Repaint.
 */
#include "transform/images/EditImgCorrRefGridDialog.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

TEditImgCorrRefGridDialog::TEditImgCorrRefGridDialog(QWidget* owner, CDocument* document,
                                                     CEntityImageCorrRefGrid* grid)
    : QDialog(owner), m_Document(document), m_Grid(grid)
{
    setObjectName(QStringLiteral("EditImgCorrRefGridDialog"));
    setWindowTitle(LoadLangString(61030));
    m_SavedCols = grid->GetColCount();
    m_SavedRows = grid->GetRowCount();
    // A negative count is raised to 0 before the cast, as it would otherwise become a huge size.
    m_SavedPoints.resize(size_t(std::max(0, grid->GetGridPtCount())));
    for (size_t i = 0; i < m_SavedPoints.size(); ++i)
        grid->GetGridPt(int(i), m_SavedPoints[i]);

    auto spin = [this](const char* name) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        return s;
    };
    edNumVertLines = spin("edNumVertLines");
    edNumHorzLines = spin("edNumHorzLines");
    cbPreview = new QCheckBox(LoadLangString(61034), this);
    cbPreview->setObjectName(QStringLiteral("cbPreview"));
    cbPreview->setChecked(true);
    btnConfirm = new QPushButton(LoadLangString(61035), this);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnCancel = new QPushButton(LoadLangString(61036), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With autoDefault off here, Enter goes to the confirm button instead of this one.
    btnCancel->setAutoDefault(false);

    auto* counts = new QGridLayout;
    counts->addWidget(new QLabel(LoadLangString(61031), this), 0, 0);
    counts->addWidget(edNumVertLines, 0, 1);
    counts->addWidget(new QLabel(LoadLangString(61032), this), 1, 0);
    counts->addWidget(edNumHorzLines, 1, 1);
    auto* note = new QLabel(LoadLangString(61033), this);
    note->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbPreview);
    buttons->addStretch(1);
    buttons->addWidget(btnConfirm);
    buttons->addWidget(btnCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(counts);
    all->addWidget(note);
    all->addLayout(buttons);

    // The counts shown are the inner lines: the two border lines are not counted.
    m_Busy = true;
    // The range is set before the values because a spin box clamps what setValue gives it. A grid
    // of 5 columns then shows 3.
    for (QSpinBox* s : {edNumVertLines, edNumHorzLines})
        s->setRange(kMinLines, kMaxLines);
    edNumVertLines->setValue(m_SavedCols - 2);
    edNumHorzLines->setValue(m_SavedRows - 2);
    m_Busy = false;
    // The signals are connected further down, so the grid is brought in line with the edits by
    // this explicit call.
    Preview();

    for (QSpinBox* s : {edNumVertLines, edNumHorzLines})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (!m_Busy)
                Preview();
        });
    connect(cbPreview, &QCheckBox::clicked, this, [this] { Preview(); });
    connect(btnConfirm, &QPushButton::clicked, this, &TEditImgCorrRefGridDialog::btnConfirmClick);
    connect(btnCancel, &QPushButton::clicked, this, &TEditImgCorrRefGridDialog::reject);
}

void TEditImgCorrRefGridDialog::Preview()
{
    if (cbPreview->isChecked())
        ApplyLineCounts();
    else
        RestoreGrid();
}

// The display list is rebuilt before the repaint so that the view draws the new lines. A grid
// without a manager is merely invalidated.
void TEditImgCorrRefGridDialog::Repaint()
{
    m_Grid->Invalidate();
    if (CCadManager* m = m_Grid->GetCadManager()) {
        m->DoRemakeDispList();
        m->TestAndRepaint();
    }
}

void TEditImgCorrRefGridDialog::ApplyLineCounts()
{
    // The engine re-lays every vertex between the four corners when a count changes.
    m_Grid->SetRowCount(edNumHorzLines->value() + 2);
    m_Grid->SetColCount(edNumVertLines->value() + 2);
    Repaint();
}

// The counts go back first, since changing them re-lays the vertices; points written earlier would
// be lost.
void TEditImgCorrRefGridDialog::RestoreGrid()
{
    m_Grid->SetColCount(m_SavedCols);
    m_Grid->SetRowCount(m_SavedRows);
    for (size_t i = 0; i < m_SavedPoints.size(); ++i)
        m_Grid->SetGridPt(int(i), m_SavedPoints[i]);
    Repaint();
}

void TEditImgCorrRefGridDialog::btnConfirmClick()
{
    const QString question = LoadLangString(61037) + QLatin1Char('\n') + LoadLangString(61038);
    if (brvMsgBox(this, question, windowTitle(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Applied again because the grid holds its saved shape when the preview is off.
    ApplyLineCounts();
    // The grid changed outside undo under steps that may move its vertices: the history goes,
    // without a second question.
    if (m_Document)
        m_Document->OnIrreversibleChangeAsk(false);
    done(ResultOk);
}

// Esc and the window's close box arrive here too, so they also put the grid back.
void TEditImgCorrRefGridDialog::reject()
{
    RestoreGrid();
    done(ResultCancel);
}
