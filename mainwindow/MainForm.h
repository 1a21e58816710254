#pragma once
// The program's main window.

#include "CmdExecutors/CommandMainForm.h"

class TMainForm : public TCommandMainForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
};
