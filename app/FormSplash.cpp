/*
 * Shows a frameless, topmost startup window and keeps a global pointer through which the free
 * functions reach it. Constructing the widget registers it and lays it out by fixed geometry, as
 * wide as the picture. Progress calls then resize the inner bar, until the timer or a double-click
 * ends the window by deferred deletion. Once the pointer is cleared, progress calls do nothing.
 */
#include "app/FormSplash.h"

#include "app/core/AppFolders.h"

#include <QEvent>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QSysInfo>

namespace {
TFormSplash* g_splash = nullptr;
constexpr int kDefaultWidth = 480;
} // namespace

QString ProgramBitnessText()
{
    // WordSize is fixed at compile time, so a 32-bit build gives "32 bit" even on a 64-bit system.
    return QStringLiteral("%1 bit").arg(QSysInfo::WordSize);
}

QPixmap LoadProductPicture()
{
    // The picture is a bitmap whatever its extension says.
    QImageReader reader(GetProgramFolder() + QStringLiteral("BrevantSuite.dvp"), "bmp");
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

TFormSplash* TFormSplash::Instance()
{
    return g_splash;
}

TFormSplash::TFormSplash(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint)
{
    g_splash = this;
    setObjectName(QStringLiteral("FormSplash"));
    // Closing deletes the object, so it must be created with new; deleteLater in AutoDeleteTimer
    // needs the same.
    setAttribute(Qt::WA_DeleteOnClose);

    BackgroundPanel = new QFrame(this);
    BackgroundPanel->setObjectName(QStringLiteral("BackgroundPanel"));
    SplashImage = new QLabel(BackgroundPanel);
    SplashImage->setObjectName(QStringLiteral("SplashImage"));
    SplashImage->installEventFilter(this);
    lblCopyright = new QLabel(QStringLiteral("Brevant Suite 365"), BackgroundPanel);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    lblCopyright2 = new QLabel(BackgroundPanel);
    lblCopyright2->setObjectName(QStringLiteral("lblCopyright2"));
    lbl3264Bit = new QLabel(BackgroundPanel);
    lbl3264Bit->setObjectName(QStringLiteral("lbl3264Bit"));
    ProgressBarBackPanel = new QFrame(BackgroundPanel);
    ProgressBarBackPanel->setObjectName(QStringLiteral("ProgressBarBackPanel"));
    ProgressBarBackPanel->setStyleSheet(QStringLiteral("background-color: #404040;"));
    ProgressBarPanel = new QFrame(ProgressBarBackPanel);
    ProgressBarPanel->setObjectName(QStringLiteral("ProgressBarPanel"));
    ProgressBarPanel->setStyleSheet(QStringLiteral("background-color: #3c8cdc;"));

    m_autoDelete.setObjectName(QStringLiteral("AutoDelete"));
    m_autoDelete.setSingleShot(true);
    connect(&m_autoDelete, &QTimer::timeout, this, &TFormSplash::AutoDeleteTimer);

    // Creation: the picture, stretched when it does not fit the image by more than 10 pixels.
    const QPixmap picture = LoadProductPicture();
    const int width = picture.isNull() ? kDefaultWidth : picture.width();
    resize(width, SPLASH_HEIGHT);
    BackgroundPanel->setGeometry(0, 0, width, SPLASH_HEIGHT);
    SplashImage->setGeometry(0, 0, width, SPLASH_HEIGHT);
    if (!picture.isNull()) {
        SplashImage->setPixmap(picture);
        SplashImage->setScaledContents(std::abs(picture.width() - SplashImage->contentsRect().width()) > 10);
    }
    m_autoDelete.stop();
    ProgressBarBackPanel->setGeometry(8, SPLASH_HEIGHT - 26, width - 16, 8);
    // Starts empty, inset by 1 pixel: 6 high inside the panel's 8. SetSplashProgress takes the
    // same 2 pixels off the width.
    ProgressBarPanel->setGeometry(1, 1, 0, 6);
    for (QLabel* l : {lblCopyright, lblCopyright2})
        l->setAlignment(Qt::AlignHCenter);
    lblCopyright->setGeometry(ProgressBarBackPanel->x(), SPLASH_HEIGHT - 16, ProgressBarBackPanel->width(), 14);
    lblCopyright2->setGeometry(ProgressBarBackPanel->x(), SPLASH_HEIGHT - 15, ProgressBarBackPanel->width(), 14);
    lbl3264Bit->setText(ProgramBitnessText());
    lbl3264Bit->setGeometry(width - 80, 8, 72, 16);
    lbl3264Bit->setAlignment(Qt::AlignRight);
    lbl3264Bit->setVisible(true);
}

TFormSplash::~TFormSplash()
{
    // Only the registered instance clears the pointer, so destroying an older splash leaves a
    // newer one registered.
    if (g_splash == this)
        g_splash = nullptr;
}

void TFormSplash::StartAutoClose()
{
    m_autoDelete.setInterval(SPLASH_AUTOCLOSE_MS);
    // Calling this again while the timer runs restarts the full wait.
    m_autoDelete.start();
}

void TFormSplash::AutoDeleteTimer()
{
    m_autoDelete.stop();
    // Cleared here because the destructor runs later, and progress calls made before then must
    // find no splash.
    if (g_splash == this)
        g_splash = nullptr;
    // Deferred because this runs inside the timeout signal of a member timer, which a direct
    // delete would destroy in mid-signal.
    deleteLater();
}

bool TFormSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SplashImage && event->type() == QEvent::MouseButtonDblClick) {
        // The deletion that follows close is posted to the event loop, so the object still exists
        // for the return.
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SetSplashProgress(int percent)
{
    if (!g_splash)
        return;
    QFrame* back = g_splash->ProgressBarBackPanel;
    // Multiplied before dividing, or values under 100 would truncate to 0. At the default width
    // the panel is 464 wide, so 50 gives 50 * 462 / 100 = 231. Nothing limits percent here: it
    // must be 0 to 100 for the bar to fit.
    const int width = percent * (back->contentsRect().width() - 2) / 100;
    g_splash->ProgressBarPanel->resize(width, g_splash->ProgressBarPanel->height());
    g_splash->repaint();
}

void HideSplashProgress()
{
    if (!g_splash)
        return;
    g_splash->ProgressBarBackPanel->hide();
    g_splash->repaint();
}
