#pragma once
// The about window (command "help.about"): the product picture, the installed version and the
// list of what is installed: update information, loaded add-on modules, usable document drivers
// and the instrument drivers, each with its file version.

#include "app/XMQModuleLookup.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Whether the CAD engine can use a document driver file (by file name).
using TDriverUsableTest = std::function<bool(const QString& fileName)>;

// The update information of "LIVEUPDATER"/"KBT32_005T": "number[,first text[,second text]]".
struct TUpdateInfo {
    int Number = 0; // 0 when the number part is not an integer above 0
    QString First;
    QString Second;
};
TUpdateInfo ParseUpdateInfo(const QString& value);

class TDlgAbout : public QDialog {
    Q_OBJECT
public:
    explicit TDlgAbout(QWidget* owner = nullptr);

    // Without them, every module or driver file found is listed.
    void SetModuleManager(IXMQModuleLookup* modules) { m_modules = modules; }
    void SetDriversManager(TDriverUsableTest usable) { m_driverUsable = std::move(usable); }

    // Fills the version label and the list (done when the window is shown).
    void FillInfoList();

    QLabel* SplashImage = nullptr;
    QLabel* GemraVersion = nullptr;
    QPlainTextEdit* InfoList = nullptr;
    QPushButton* btnExit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddHeading(QStringList& lines, int id) const;
    void AddFolderFiles(QStringList& lines, int folder, const QString& ext,
                        const std::function<bool(const QString&)>& keep) const;

    IXMQModuleLookup* m_modules = nullptr;
    TDriverUsableTest m_driverUsable;
};
