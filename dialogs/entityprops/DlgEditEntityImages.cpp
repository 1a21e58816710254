/*
 * Lists the image references of the working copy and lets their name and reference text be edited,
 * the reference as three texts joined by "|". NewText routes an edit to the name or reference
 * handling and passes the result to AfterEdit, after which the rows are repainted. Apart from
 * editing, ImagePath builds a file path from a record's fields, and ShowImageOnDisk uses it for
 * the first selected row.
 */
#include "dialogs/entityprops/DlgEditEntityImages.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "document/EntityFileFolder.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ShowFileInFolder.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {
// Shared by every image-reference list of the run, widths and all.
std::vector<SGridHeaderDef>& Headers()
{
    // The order has to match EColumn, because cells are addressed by their position in this table.
    static std::vector<SGridHeaderDef> headers = {MakeGridHeader(0, 209901, 22, 'L'), MakeGridHeader(100, 209902, 144, 'L'),
                                                  MakeGridHeader(200, 209903, 422, 'L')};
    return headers;
}
} // namespace

TDlgEditEntityImages::TDlgEditEntityImages(QWidget* owner)
    : TDlgEditAttributesBase(owner, Headers(), QStringLiteral("ImgRefsListGrid.ini"), QStringLiteral("ImgRefsList"),
                             "DlgEditEntityImages", gcEAC_IMAGEREFS, 209909, 209911)
{
    PanelLayout->insertWidget(0, new QLabel(LoadLangString(209912), BottomPanel));
    btnShowOnDisk = new QPushButton(QStringLiteral("\u2026"), BottomPanel);
    btnShowOnDisk->setObjectName(QStringLiteral("btnShowOnDisk"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnShowOnDisk);
    buttons->addStretch(1);
    PanelLayout->addLayout(buttons);
    btnNew->setToolTip(LoadLangString(209913));
    btnDelete->setToolTip(LoadLangString(209914));
    btnShowOnDisk->setToolTip(LoadLangString(209923));
    connect(btnShowOnDisk, &QPushButton::clicked, this, [this] { ShowImageOnDisk(); });
    ApplyFormTexts(209900, 209916, 209917, 209918, 209919, 209920, 209921);
}

QString TDlgEditEntityImages::CellText(int row, int column) const
{
    const gcENTITYATTRIBUTE* a = Record(row);
    if (!a)
        return {};
    switch (column) {
    case colRow:
        return QString::number(row + 1);
    case colName:
        return a->Name;
    case colReference:
        if (a->Type == gcEAT_EXTDOCREF)
            return QStringLiteral("%1|%2|%3").arg(a->Text, a->Text2, a->Text3);
        // A record of a plain value type has no reference to show and gives an empty cell; "?"
        // marks a type outside the known ones.
        return a->Type >= gcEAT_TEXT && a->Type <= gcEAT_DOUBLE ? QString() : QStringLiteral("?");
    default:
        return {};
    }
}

bool TDlgEditEntityImages::CanEdit(int row, int column) const
{
    return Record(row) && (column == colName || column == colReference);
}

void TDlgEditEntityImages::NewText(int row, int column, const QString& text)
{
    gcENTITYATTRIBUTE* a = Record(row);
    if (!a)
        return;
    // A record that is not a reference never reaches NewReference, so text typed into its
    // reference cell is reported to AfterEdit as no change.
    if (column == colName)
        AfterEdit(a, NewName(a, text), false);
    else if (column == colReference)
        AfterEdit(a, a->Type == gcEAT_EXTDOCREF && NewReference(a, text), true);
    RepaintRows();
}

gcENTITYATTRIBUTE* TDlgEditEntityImages::AddNewRecord(const QString& name)
{
    const QString q = QStringLiteral("?");
    return m_DB->AddExtDocRefAttribute(m_Class, name, q, q, q);
}

void TDlgEditEntityImages::UpdateButtons()
{
    const size_t n = SelectedRecords().size();
    btnDelete->setEnabled(n > 0);
    // Showing a file needs exactly one selected row, while deletion works on several at once.
    btnShowOnDisk->setEnabled(n == 1);
    btnNew->setEnabled(true);
}

QString TDlgEditEntityImages::ImagePath(int row) const
{
    const gcENTITYATTRIBUTE* a = Record(row);
    if (!a)
        return {};
    // Folders written on Windows separate with "\"; a drive letter or "/" makes them absolute.
    QString folder = a->Text3;
    // With Text3 "img\a", the name "plan" and Text2 "png", the steps give "img/a/", then
    // "img/a/plan.png". An empty folder gets no slash, as that would turn the path into an
    // absolute one.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString path = folder + a->Name + QLatin1Char('.') + a->Text2;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    // Only a relative path is placed under the entity file folder. The two are joined without a
    // separator, so the folder has to end with its own.
    if (!path.startsWith(QLatin1Char('/')) && !drive.match(path).hasMatch())
        path = GetEntityFileFolder(m_Document) + path;
    return path;
}

void TDlgEditEntityImages::ShowImageOnDisk()
{
    // The records are collected in ascending order, so the front one is the topmost selected row.
    const std::vector<int> sel = SelectedRecords();
    if (sel.empty())
        return;
    const QString path = ImagePath(sel.front());
    // A directory of that name fails this test just as a missing file does; the message then shows
    // the full path that was tried.
    if (QFileInfo(path).isFile())
        ShowFileInFolder(path);
    else
        brvMsgBox(this, FormatLangString(209922, path), windowTitle(), MB_OK | MB_ICONERROR);
}
