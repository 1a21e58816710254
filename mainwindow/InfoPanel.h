#pragma once
// The information panel at the bottom of the main window: its height changes a line at a time
// ("-", "+") and its font a point at a time ("f-", "f+"), both kept in the main ini file.

#include <QObject>

class QDockWidget;
class QListWidget;
class QMainWindow;
class QToolButton;

class TInfoPanel : public QObject {
    Q_OBJECT
public:
    static constexpr int MinHeight = 36;

    TInfoPanel(QMainWindow* mainForm, QDockWidget* panel, QListWidget* list);
    static TInfoPanel* Of(QObject* mainForm);

    int LineHeight() const;
    int ClientHeight() const;
    // Riduci altezza / Aumenta altezza: one line, within 20 and 300 pixels of list.
    void Smaller();
    void Bigger();
    // The font, between 8 and 32 points.
    void FontSmaller();
    void FontBigger();
    void SetHeight(int height);

    QToolButton* btnInfoPanelSmaller = nullptr;
    QToolButton* btnInfoPanelBigger = nullptr;
    QToolButton* btnInfoPanelFontSmaller = nullptr;
    QToolButton* btnInfoPanelFontBigger = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetFontSize(int size);

    QMainWindow* m_MainForm;
    QDockWidget* m_panel;
    QListWidget* m_list;
};
