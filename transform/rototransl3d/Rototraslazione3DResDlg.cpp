/*
 * Takes its own copy of a computed result, runs the couples' source points through an applier set
 * up from it and shows the parameters with the residuals. The constructor works in a fixed order:
 * copy, applier, rows, widgets, texts, cells, window size. Rows are computed once there, so later
 * changes to the solver's couples don't appear. Cells, translations and rotations take their text
 * from the same methods the report calls, which keeps print and screen alike. The dialog is
 * accepted from Apply after a Yes; the back button rejects it.
 */
#include "transform/rototransl3d/Rototraslazione3DResDlg.h"

#include "app/core/LangSupport.h"
#include "document/DocumentAsk.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"
#include "transform/rototransl3d/GeoRef3DResultAccess.h"
#include "transform/rototransl3d/Grid3D.h"
#include "transform/rototransl3d/dmRepRototraslazione3DRes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {
// The tens digit picks the group (5 source, 6 destination, 7 residual) and the units digit the
// axis; 0 is the row number and 80 the 3D residual. This is also the column order, so the headings
// in SetTexts must follow it.
constexpr int kTags[11] = {0, 50, 51, 52, 60, 61, 62, 70, 71, 72, 80};

TRototraslazione3DResDlg::TPrinter& Printer()
{
    // Built on first use and handed out by reference, so SetPrinter can replace it for all
    // dialogs.
    static TRototraslazione3DResDlg::TPrinter printer = [](TRototraslazione3DResDlg& d) {
        TdmRepRototraslazione3DRes report(&d);
        report.Print(d.windowTitle(), &d);
    };
    return printer;
}
} // namespace

TRototraslazione3DResDlg::TPrinter TRototraslazione3DResDlg::SetPrinter(TPrinter printer)
{
    return std::exchange(Printer(), std::move(printer));
}

TRototraslazione3DResDlg::TRototraslazione3DResDlg(QWidget* owner, bool displayOnly, const SGeoRef3DResult* result,
                                                   CRefSysGeoRef3D* solver)
    : QDialog(owner), m_Solver(solver)
{
    setObjectName(QStringLiteral("Rototraslazione3DResDlg"));
    if (result) {
        m_Result.kind = result->kind;
        m_Result.error = result->error;
        std::memcpy(m_Result.matrix, result->matrix, sizeof m_Result.matrix);
        std::memcpy(m_Result.values, result->values, sizeof m_Result.values);
    }
    // The applier is set up from m_Result, so the copy above must be complete first.
    if (SUCCEEDED(refsysAllocGeoRef3DApplier(m_Applier.Put())))
        m_Applier->Init(&m_Result);
    const int n = solver ? solver->GetCoupleCount() : 0;
    for (int i = 0; i < n; ++i) {
        SGeoRef3DCouple c;
        // A couple that can't be read is left out; the row number then counts the rows kept and no
        // longer matches the solver's index.
        if (!solver->GetCouple(i, &c))
            continue;
        TResultRecord r{};
        std::memcpy(r.Src, c.src, sizeof r.Src);
        std::memcpy(r.Dst, c.dst, sizeof r.Dst);
        // Without a working applier the source point stands for the transformed one, and the
        // residual becomes source minus destination.
        if (!m_Applier || !m_Applier->Apply(c.src, r.Transformed))
            std::memcpy(r.Transformed, c.src, sizeof r.Transformed);
        double sum = 0;
        for (int k = 0; k < 3; ++k) {
            r.Resid[k] = r.Transformed[k] - r.Dst[k];
            sum += r.Resid[k] * r.Resid[k];
        }
        // Residuals 3, 4 and 0 give a sum of 25 and 5 here. An infinite or NaN sum, or one above
        // 1e38, gives UNDEFINED_REAL instead.
        r.Resid3D = std::isfinite(sum) && sum <= 1e38 ? std::sqrt(sum) : UNDEFINED_REAL;
        m_Rows.push_back(r);
    }

    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lblTranslationX = label("lblTranslationX");
    lblTranslationY = label("lblTranslationY");
    lblTranslationZ = label("lblTranslationZ");
    lblRotationX = label("lblRotationX");
    lblRotationY = label("lblRotationY");
    lblRotationZ = label("lblRotationZ");
    lblScale = label("lblScale");
    QLabel* const captions[7] = {lblTranslationX, lblTranslationY, lblTranslationZ, lblRotationX,
                                 lblRotationY,    lblRotationZ,    lblScale};
    auto* params = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        lblValues[i] = label(QStringLiteral("%1Value").arg(captions[i]->objectName()).toLatin1().constData());
        lblValues[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Translations fill rows 0-2 on the left and rotations rows 0-2 on the right; the scale, i
        // = 6, would fall on row 0 again and is pushed to row 3.
        params->addWidget(captions[i], i % 3 + (i == 6 ? 3 : 0), i < 3 ? 0 : 2);
        params->addWidget(lblValues[i], i % 3 + (i == 6 ? 3 : 0), i < 3 ? 1 : 3);
    }
    grdResults = new QTableWidget(int(m_Rows.size()), 11, this);
    grdResults->setObjectName(QStringLiteral("grdResults"));
    grdResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdResults->verticalHeader()->hide();
    grdResults->verticalHeader()->setDefaultSectionSize(Grid3DRowHeight(grdResults));
    btnGoBack = new QPushButton(this);
    btnGoBack->setObjectName(QStringLiteral("btnGoBack"));
    btnPrint = new QPushButton(this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnApply = new QPushButton(this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setDefault(!displayOnly);
    // Opened to look only: no apply button, the back button in its place.
    btnApply->setVisible(!displayOnly);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnPrint);
    if (displayOnly) {
        buttons->addWidget(btnGoBack);
    } else {
        buttons->addWidget(btnGoBack);
        buttons->addWidget(btnApply);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(params);
    layout->addWidget(grdResults, 1);
    layout->addLayout(buttons);
    // Needs the labels, grid and buttons above to exist, and has to come before the columns are
    // sized, since the headings count in their width.
    SetTexts();
    for (int row = 0; row < int(m_Rows.size()); ++row)
        for (int col = 0; col < 11; ++col) {
            auto* item = new QTableWidgetItem(GridText(row, kTags[col]));
            if (col > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdResults->setItem(row, col, item);
        }
    for (int a = 0; a < 3; ++a) {
        lblValues[a]->setText(TranslationText(a));
        lblValues[3 + a]->setText(RotationText(a));
    }
    lblValues[6]->setText(ScaleText());
    // Columns as wide as their values and captions, all of them in view, the last taking the rest.
    grdResults->resizeColumnsToContents();
    grdResults->horizontalHeader()->setStretchLastSection(true);
    const QMargins margins = layout->contentsMargins();
    resize(std::max(900, grdResults->horizontalHeader()->length() + 2 * grdResults->frameWidth() +
                             style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grdResults) +
                             margins.left() + margins.right()),
           480);

    connect(btnGoBack, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, &TRototraslazione3DResDlg::Apply);
    connect(btnPrint, &QPushButton::clicked, this, &TRototraslazione3DResDlg::Print);
}

void TRototraslazione3DResDlg::SetTexts()
{
    setWindowTitle(LoadLangString(209700));
    // The message ids run on without a gap, 209701-209707 for these captions and 209708-209718 for
    // the grid headings, so a change of order here needs the same change in the messages.
    QLabel* const captions[7] = {lblTranslationX, lblTranslationY, lblTranslationZ, lblRotationX,
                                 lblRotationY,    lblRotationZ,    lblScale};
    for (int i = 0; i < 7; ++i)
        captions[i]->setText(LoadLangString(209701 + i));
    QStringList headers;
    for (int i = 0; i < 11; ++i)
        headers << LoadLangString(209708 + i);
    grdResults->setHorizontalHeaderLabels(headers);
    btnGoBack->setText(LoadLangString(209719));
    btnPrint->setText(LoadLangString(209720));
    btnApply->setText(LoadLangString(209721));
}

QString TRototraslazione3DResDlg::GridText(int row, int tag) const
{
    if (row < 0 || row >= int(m_Rows.size()))
        return {};
    const TResultRecord& r = m_Rows[static_cast<size_t>(row)];
    if (tag == 0)
        return QString::asprintf("%d", row + 1);
    // Tested before the split below, where 80 would mean group 8 and come out empty.
    if (tag == 80)
        return FormatRealDecimalsEx(NUM_KIND_EAST, false, r.Resid3D);
    // Tag 61 gives axis 1 and group 6, the destination Y. Units above 2 are turned away before
    // they can index the three-element arrays.
    const int axis = tag % 10;
    if (axis > 2)
        return {};
    switch (tag / 10) {
    case 5: return FormatRealDecimalsEx(kGrid3DAxisKinds[axis], false, r.Src[axis]);
    case 6: return FormatRealDecimalsEx(kGrid3DAxisKinds[axis], false, r.Dst[axis]);
    case 7: return FormatRealDecimalsEx(kGrid3DAxisKinds[axis], false, r.Resid[axis]);
    default: return {};
    }
}

// axis must be 0 to 2, as it indexes both arrays directly.
QString TRototraslazione3DResDlg::TranslationText(int axis) const
{
    double t[3];
    GetGeoRef3DTranslation(m_Result, t);
    return FormatRealDecimalsEx(kGrid3DAxisKinds[axis], false, t[axis]);
}

QString TRototraslazione3DResDlg::RotationText(int axis) const
{
    double r[3];
    GetGeoRef3DRotation(m_Result, r);
    return AngleToText(true, r[axis]);
}

QString TRototraslazione3DResDlg::ScaleText() const
{
    // 1.000025 shows as 1.0000250 (25.000ppm): the part in brackets is the distance from 1 in
    // millionths.
    const double s = GetGeoRef3DScale(m_Result);
    return QString::asprintf("%.7f (%.3fppm)", s, (s - 1.0) * 1000000.0);
}

// An answer other than Yes leaves the dialog open.
void TRototraslazione3DResDlg::Apply()
{
    // Caption and text as designed, from the message file.
    if (brvMsgBox(this, LoadLangString(209034), LoadLangString(209033), MB_YESNO | MB_ICONQUESTION) == IDYES)
        accept();
}

void TRototraslazione3DResDlg::Print()
{
    Printer()(*this);
}
