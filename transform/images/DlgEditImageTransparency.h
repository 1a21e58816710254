#pragma once
// "Regola trasparenza immagine": how one raster image is drawn transparent. The dialog edits a
// working copy of the image's settings, shows it on the image while "Anteprima" is ticked, and
// writes it on OK or puts the initial settings back on cancel. Not an undoable change: the
// document is marked changed when the settings change.

#include "platform/raster/TranspSettings.h"

#include <QDialog>

#include <functional>

class CCadManager;
class CEntityImage;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;

class TDlgEditImageTransparency : public QDialog {
    Q_OBJECT
public:
    enum { ResultOk = 1, ResultCancel = 2 };
    // What asks for a colour (the colour dialog; tests answer here); false when cancelled.
    using TColorAsker = std::function<bool(QWidget* owner, QRgb& colour)>;
    static TColorAsker SetColorAsker(TColorAsker asker);

    // onChange: called after the image's settings were written (the document marks itself).
    TDlgEditImageTransparency(QWidget* owner, CEntityImage* image, std::function<void()> onChange = {});

    void reject() override;
    // The working copy or the initial settings written to the image, which is repainted.
    void ApplyWorking();
    void RestoreInitial();
    const STranspSettings& Working() const { return m_Working; }

    QComboBox* cbMode = nullptr;
    QStackedWidget* pages = nullptr;
    QSlider* tbGlobal = nullptr;
    QListWidget* lbColorList = nullptr;
    QPushButton* btnAddColor = nullptr;
    QPushButton* btnDelCurrColor = nullptr;
    QPushButton* btnDelAllColors = nullptr;
    QCheckBox* cbByColorsInvLogic = nullptr;
    QSlider* tbLumMin = nullptr;
    QSlider* tbLumMax = nullptr;
    QCheckBox* cbLumInverseLogic = nullptr;
    QCheckBox* cbInvertAlphaChannel = nullptr;
    QCheckBox* cbForceColor = nullptr;
    QLabel* labelForcedColor = nullptr;
    QLabel* panelForcedColor = nullptr;
    QPushButton* btnChangeForcedColor = nullptr;
    QCheckBox* cbPreview = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowWorking();
    void Preview();
    void Write(const QByteArray& bytes);
    void FillColorRows(int select);
    void AddColor();
    void DeleteColor();
    void DeleteAllColors();
    void Tell(int messageId);
    void OnOk();

    CEntityImage* m_Image;
    std::function<void()> m_OnChange;
    QByteArray m_InitialBytes;
    STranspSettings m_Initial;
    STranspSettings m_Working;
    bool m_Busy = false;
};
