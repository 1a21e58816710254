#pragma once
// TFormSelectLang: the language picker shown at start before any message file is loaded, so its
// captions are fixed and multilingual. One large button per language; one is down at a time.

#include <QDialog>
#include <QIcon>
#include <vector>

class QButtonGroup;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class TFormSelectLang : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelectLang(QWidget* parent = nullptr);

    // Appends a language button; value is what GetSelectedLanguage gives when it is chosen.
    void AddLanguage(int value, const QString& caption);
    // The value of the selected language, -1 when none.
    int GetSelectedLanguage() const { return m_selectedValue; }
    int GetLanguageCount() const { return static_cast<int>(m_buttons.size()); }
    QPushButton* LanguageButton(int position) const { return m_buttons.at(position); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SelectButton(int position);
    void ClearSelection();
    void UpdateButtons();
    void MoveSelection(int step);

    QScrollArea* m_sbButtons;
    QWidget* m_buttonsHost;
    QVBoxLayout* m_buttonsLayout;
    QButtonGroup* m_group;
    QPushButton* m_btnOk;
    QPushButton* m_btnCancel;
    QPushButton* m_btnUp;
    QPushButton* m_btnDown;
    std::vector<QPushButton*> m_buttons;
    // images of the image list: OK, Cancel, up, down, the selected-language mark
    QIcon m_images[5];
    int m_selectedValue = -1;
    int m_selectedPosition = -1;
};
