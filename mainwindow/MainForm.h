#pragma once
// The program's main window.

#include "platform/ui/WindowMessages.h"

#include <QMainWindow>

class TMainForm : public TMessageForm<QMainWindow> {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
};
