/*
 * Asks the user for values the document needs while drawing: a point's coordinates, a distance
 * with an elevation, or a line of text. InstallDocumentAskDialogs stores one function per question
 * in the document's hooks, and each creates a fresh dialog on the stack when called. The two
 * number dialogs only build their boxes; RunBound ties those boxes to the caller's variables, runs
 * the dialog and reads the values back. A hook returns false on Cancel.
 */
#include "survey/pointdialogs/FormEditCoord.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/FormCoordEx.h"
#include "dialogs/FormRayRPoligon.h"
#include "document/DocumentAsk.h"
#include "platform/numbers/CBrvDist.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

QLineEdit* MakeEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int id)
{
    auto* l = new QLabel(LoadLangString(id), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// "&Conferma" (default, OK) and "&Annulla" (Cancel) under the rows.
void AddButtons(QDialog* dlg, QGridLayout* grid, QPushButton*& ok, QPushButton*& cancel, int okId, int cancelId)
{
    // The layout gets the dialog as parent and takes over the grid, so the callers never delete
    // either. The button pointers come back through the references, which is how Button1 and
    // Button2 of each form get set.
    auto* layout = new QVBoxLayout(dlg);
    layout->addLayout(grid);
    layout->addLayout(MakeOkCancelRow(dlg, okId, cancelId, ok, cancel, true, "Button1", "Button2"));
    dlg->setWindowFlag(Qt::Tool);
    dlg->setModal(true);
}

// Binds distance fields over the boxes, shows the dialog and reads the boxes back on OK (a box
// that does not read keeps the dialog open with that box focused).
bool RunBound(QDialog& dlg, std::initializer_list<std::pair<QLineEdit*, double*>> fields)
{
    // The fields keep pointers to the caller's variables, so these must outlive the chain. Every
    // box is bound with the distance kind, coordinates and elevations included.
    std::unique_ptr<CBrvNoBaseObj> chain(new CBrvNoBaseObj());
    for (const auto& [edit, value] : fields)
        chain->Add(new CBrvDist(edit, value, NUM_KIND_DISTANCE));
    chain->SelectForm(&dlg);
    // The boxes are filled once, before the loop. Filling them inside it would wipe out what the
    // user typed after a failed read.
    chain->Transfer(NUMOBJ_TO_CONTROLS);
    bool ok = false;
    // Each further exec shows the same dialog again with its texts intact. Cancel ends the loop
    // without reading the boxes.
    while (dlg.exec() == QDialog::Accepted) {
        if (chain->Transfer(NUMOBJ_FROM_CONTROLS)) {
            ok = true;
            break;
        }
    }
    // Both ways out of the loop pass here, while the dialog and its boxes still exist.
    chain->UnselectForm();
    return ok;
}

} // namespace

TFormEditCoord::TFormEditCoord(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormEditCoord"));
    setWindowTitle(LoadLangString(92000));
    CoordX = MakeEdit(this, "CoordX");
    CoordY = MakeEdit(this, "CoordY");
    CoordZ = MakeEdit(this, "CoordZ");
    Label1 = MakeLabel(this, "Label1", 92003);
    Label2 = MakeLabel(this, "Label2", 92004);
    Label3 = MakeLabel(this, "Label3", 92005);
    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(CoordX, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(CoordY, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(CoordZ, 2, 1);
    AddButtons(this, grid, Button1, Button2, 92001, 92002);
}

TFormDistance::TFormDistance(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormDistance"));
    setWindowTitle(LoadLangString(93000));
    Distance = MakeEdit(this, "Distance");
    CoordZ = MakeEdit(this, "CoordZ");
    Label1 = MakeLabel(this, "Label1", 93003);
    Label2 = MakeLabel(this, "Label2", 93004);
    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Distance, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(CoordZ, 1, 1);
    AddButtons(this, grid, Button1, Button2, 93001, 93002);
}

void InstallDocumentAskDialogs()
{
    TDocumentAskHooks& hooks = DocumentAskHooks();
    hooks.InputQuery = [](const QString& caption, const QString& prompt, QString& text) {
        QInputDialog dlg;
        dlg.setObjectName(QStringLiteral("InputQuery"));
        // The text tool asks with no words of its own: the box then speaks as that tool.
        dlg.setWindowTitle(caption.isEmpty() ? LoadLangString(20334) : caption);
        dlg.setLabelText(prompt.isEmpty() ? LoadLangString(92006) : prompt);
        // Confirm and Cancel as on the coordinate and distance boxes, not the toolkit's English.
        dlg.setOkButtonText(LoadLangString(92001));
        dlg.setCancelButtonText(LoadLangString(92002));
        dlg.setInputMode(QInputDialog::TextInput);
        dlg.setTextValue(text);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        // The caller's text changes only on OK; after Cancel it keeps the value it came in with.
        text = dlg.textValue();
        return true;
    };
    hooks.EditCoordinates = [](double& x, double& y, double& z) {
        TFormEditCoord dlg;
        // The addresses of the reference parameters can be bound because RunBound returns only
        // after the dialog has closed.
        return RunBound(dlg, {{dlg.CoordX, &x}, {dlg.CoordY, &y}, {dlg.CoordZ, &z}});
    };
    hooks.EditDistance = [](double& d, double& z) {
        TFormDistance dlg;
        return RunBound(dlg, {{dlg.Distance, &d}, {dlg.CoordZ, &z}});
    };
    InstallPolygonAndPLineAttributeDialogs();
    InstallCoordExDialog();
}
