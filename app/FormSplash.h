#pragma once
// The splash window shown while the main window builds itself: the product picture, two notice
// lines, the bit-ness and a progress bar the module host moves. It closes itself 2500 ms after
// StartAutoClose, or at once on a double-click of the picture.

#include <QTimer>
#include <QWidget>

class QFrame;
class QLabel;

inline constexpr int SPLASH_AUTOCLOSE_MS = 2500;
inline constexpr int SPLASH_HEIGHT = 238;

class TFormSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFormSplash(QWidget* owner = nullptr);
    ~TFormSplash() override;

    // The splash while it exists, else null.
    static TFormSplash* Instance();

    void StartAutoClose();
    // The auto-close timer fired: frees the splash.
    void AutoDeleteTimer();
    QTimer& AutoDelete() { return m_autoDelete; }

    QFrame* BackgroundPanel = nullptr;
    QLabel* SplashImage = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblCopyright2 = nullptr;
    QLabel* lbl3264Bit = nullptr;
    QFrame* ProgressBarBackPanel = nullptr;
    QFrame* ProgressBarPanel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer m_autoDelete;
};

// Moves the splash's progress bar to percent (nothing without a splash) and repaints at once.
void SetSplashProgress(int percent);
// Hides the splash's progress bar (nothing without a splash).
void HideSplashProgress();
// "32 bit" or "64 bit": what this build of the program is.
QString ProgramBitnessText();
// The product picture beside the program ("BrevantSuite.dvp", a bitmap under its own extension);
// null when missing or unreadable.
QPixmap LoadProductPicture();
