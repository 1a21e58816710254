/*
 * Lets the user choose the cell size for exporting a terrain model as a grid, and shows the row
 * and column counts that size gives. The constructor takes the plan extents from the model and
 * puts a starting size in the box; each text change then goes through edCellSizeChange, which
 * recounts, stores a good size in the caller's parameters and enables or disables OK. Counts of -1
 * mean that the current text gives no usable grid. OK may still ask for a file name before the
 * dialog accepts.
 */
#include "terrain/models/TIN2ASCOptionsDlg.h"

#include "app/core/LangSupport.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"
#include "platform/tin/TinWriters.h"
#include "platform/ui/FileDialogs.h"
#include "terrain/NamedWidget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// NaN and infinities fail, and so does any magnitude over the dialog limit. The sign is not tested
// here, so the callers check that themselves.
bool UsableSize(double v)
{
    return std::isfinite(v) && std::fabs(v) <= USABLE_LIMIT_DIALOG;
}
} // namespace

// The parameters are the caller's: they are read and written through the pointer, which must not
// be null and must outlive the dialog.
TTIN2ASCOptionsDlg::TTIN2ASCOptionsDlg(QWidget* owner, TTIN2ASCOptionsDlgParams* params)
    : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("TIN2ASCOptionsDlg"));
    setWindowTitle(LoadLangString(102500));
    gbTINLimits = NamedWidget<QGroupBox>(this, "gbTINLimits");
    gbTINLimits->setTitle(QLatin1Char(' ') + LoadLangString(102501) + QLatin1Char(' '));
    auto* limits = new QGridLayout(gbTINLimits);
    // Each row holds the addresses of two member pointers, so the loop can create the labels and
    // store them in the dialog's own fields.
    struct SRow {
        QLabel** label;
        QLabel** value;
        const char* name;
        const char* valueName;
        int text;
    };
    const SRow rows[] = {{&lblEMin, &lblEMinValue, "lblEMin", "lblEMinValue", 102502},
                         {&lblEMax, &lblEMaxValue, "lblEMax", "lblEMaxValue", 102503},
                         {&lblNMin, &lblNMinValue, "lblNMin", "lblNMinValue", 102504},
                         {&lblNMax, &lblNMaxValue, "lblNMax", "lblNMaxValue", 102505}};
    int r = 0;
    for (const SRow& row : rows) {
        *row.label = NamedWidget<QLabel>(gbTINLimits, row.name);
        (*row.label)->setText(LoadLangString(row.text));
        *row.value = NamedWidget<QLabel>(gbTINLimits, row.valueName);
        (*row.value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        limits->addWidget(*row.label, r, 0);
        // The row number advances here, after the caption has used it, so caption and value share
        // a grid row.
        limits->addWidget(*row.value, r++, 1);
    }
    gbCellSize = NamedWidget<QGroupBox>(this, "gbCellSize");
    gbCellSize->setTitle(QLatin1Char(' ') + LoadLangString(102506) + QLatin1Char(' '));
    auto* cell = new QGridLayout(gbCellSize);
    lblCellSize = NamedWidget<QLabel>(gbCellSize, "lblCellSize");
    lblCellSize->setText(LoadLangString(102507));
    edCellSize = NamedWidget<QLineEdit>(gbCellSize, "edCellSize");
    lblNRows = NamedWidget<QLabel>(gbCellSize, "lblNRows");
    lblNRows->setText(LoadLangString(102508));
    lblNCols = NamedWidget<QLabel>(gbCellSize, "lblNCols");
    lblNCols->setText(LoadLangString(102509));
    lblNRowsValue = NamedWidget<QLabel>(gbCellSize, "lblNRowsValue");
    lblNColsValue = NamedWidget<QLabel>(gbCellSize, "lblNColsValue");
    cell->addWidget(lblCellSize, 0, 0);
    cell->addWidget(edCellSize, 0, 1);
    cell->addWidget(lblNRows, 1, 0);
    cell->addWidget(lblNRowsValue, 1, 1);
    cell->addWidget(lblNCols, 2, 0);
    cell->addWidget(lblNColsValue, 2, 1);
    btnOk = NamedWidget<QPushButton>(this, "btnOk");
    btnOk->setText(LoadLangString(102510));
    btnOk->setDefault(true);
    btnCancel = NamedWidget<QPushButton>(this, "btnCancel");
    btnCancel->setText(LoadLangString(102511));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbTINLimits);
    layout->addWidget(gbCellSize);
    layout->addLayout(buttons);

    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // With no model, or one that gives no extents, m_Width and m_Height keep their initial values.
    if (m_Params->model && m_Params->model->I3DModel_GetPlanExtents(minX, minY, maxX, maxY)) {
        m_Width = maxX - minX;
        m_Height = maxY - minY;
    }
    lblEMinValue->setText(_Double2StrW(minX, NUM_KIND_EAST));
    lblEMaxValue->setText(_Double2StrW(maxX, NUM_KIND_EAST));
    lblNMinValue->setText(_Double2StrW(minY, NUM_KIND_NORTH));
    lblNMaxValue->setText(_Double2StrW(maxY, NUM_KIND_NORTH));
    // An unusable starting size, or one under 0.5, becomes 5: 0.2 and NaN both give 5, while 0.5
    // stays. This floor applies to the starting value and not to what is typed later.
    if (!UsableSize(m_Params->cellSize) || m_Params->cellSize < 0.5)
        m_Params->cellSize = 5.0;
    edCellSize->setText(_Double2StrW(m_Params->cellSize, NUM_KIND_EAST));
    connect(edCellSize, &QLineEdit::textChanged, this, &TTIN2ASCOptionsDlg::edCellSizeChange);
    connect(btnOk, &QPushButton::clicked, this, &TTIN2ASCOptionsDlg::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The text was set before the signal was connected, so the first count and the state of OK
    // need this direct call.
    edCellSizeChange();
}

void TTIN2ASCOptionsDlg::edCellSizeChange()
{
    const double size = _Str2DoubleW(edCellSize->text().trimmed(), NUM_KIND_EAST);
    // Both counts are reset first, so a text that fails any test below leaves no counts from the
    // previous size.
    m_Rows = m_Cols = -1;
    // A size so small that the counts would not fit is refused before they are counted.
    if (UsableSize(size) && size > 0 && m_Height / size < double(kMaxCount) && m_Width / size < double(kMaxCount)) {
        const int64_t rows = tin::GridCount(m_Height, size);
        const int64_t cols = tin::GridCount(m_Width, size);
        // The real counts come from GridCount and not from the plain quotients, so they are
        // checked again. Rows and columns are stored together or not at all.
        if (rows >= 1 && cols >= 1 && rows < kMaxCount && cols < kMaxCount) {
            m_Rows = rows;
            m_Cols = cols;
            // The size reaches the caller's parameters while the user types, not on OK. A bad text
            // leaves the last good size there.
            m_Params->cellSize = size;
        }
    }
    lblNRowsValue->setText(m_Rows < 0 ? QStringLiteral("!") : QString::number(m_Rows));
    lblNColsValue->setText(m_Cols < 0 ? QStringLiteral("!") : QString::number(m_Cols));
    btnOk->setEnabled(m_Rows >= 1 && m_Rows <= kMaxCount && m_Cols >= 1 && m_Cols <= kMaxCount);
}

// OK is disabled while the counts are bad, so the first test covers calls that do not come from
// the button. The cell size is already stored; only the path may be left to fill in.
void TTIN2ASCOptionsDlg::btnOkClick()
{
    if (m_Rows < 1 || m_Cols < 1)
        return;
    // When no file is to be asked for, the path stays as the caller set it. Otherwise it changes
    // only after a name has been chosen.
    if (m_Params->askFile) {
        TFileDialogParams p;
        p.Save = true;
        p.Title = LoadLangString(102512);
        p.Filter = LoadLangString(102513);
        p.DefaultExt = LoadLangString(102514);
        p.FilterIndex = 1;
        p.OverwritePrompt = true;
        const TFileDialogResult r = brvFileDialog(this, p);
        if (!r.Accepted || r.FileName.isEmpty())
            return; // the options stay open
        m_Params->path = r.FileName;
    }
    accept();
}
