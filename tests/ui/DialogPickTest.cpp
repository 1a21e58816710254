#include "platform/ui/DialogPick.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

// A dialog run with exec() steps aside for a pick in the drawing and comes back: while the pick
// runs no modal window stands in its way, and afterwards the same exec() goes on to the user's
// answer (hide() would have ended it as cancelled, the dialog gone).
TEST(DialogPick, ADialogSteppingAsideForAPickStaysInItsExec)
{
    QDialog dialog;
    bool asideDuringPick = false, nothingModalDuringPick = false, backAfterPick = false;
    QTimer::singleShot(0, &dialog, [&] {
        HideForPick(&dialog);
        QCoreApplication::processEvents(); // the pick's own loop
        asideDuringPick = !dialog.isVisible();
        nothingModalDuringPick = QApplication::activeModalWidget() == nullptr;
        dialog.show();
        QTimer::singleShot(0, &dialog, [&] {
            backAfterPick = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
            dialog.accept();
        });
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(asideDuringPick);
    EXPECT_TRUE(nothingModalDuringPick);
    EXPECT_TRUE(backAfterPick);
}
