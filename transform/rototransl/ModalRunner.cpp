/*
 * Runs a dialog through a replaceable function kept in one static slot, or through its own exec()
 * while the slot is empty.
 */
#include "transform/rototransl/ModalRunner.h"

#include <QDialog>

#include <utility>

namespace {
TRotoTraslaModalRunner& Runner()
{
    static TRotoTraslaModalRunner runner;
    return runner;
}
} // namespace

TRotoTraslaModalRunner SetRotoTraslaModalRunner(TRotoTraslaModalRunner runner)
{
    return std::exchange(Runner(), std::move(runner));
}

int RunRotoTraslaModal(QDialog& dialog)
{
    return Runner() ? Runner()(dialog) : dialog.exec();
}
