#pragma once
// The skin of the main window: read from and written to [LookAndFeel] of the main ini file, and
// chosen from the skin gallery of the quick access bar.

#include <QObject>

class QToolBar;
class QToolButton;

class TSkinChooser : public QObject {
    Q_OBJECT
public:
    TSkinChooser(QObject* owner, QToolBar* bar);
    // Applies the stored skin; the designed look stays while none is stored.
    void LoadSkinSettings();
    void SaveSkinSettings();
    void btnSkinChooserGallerySkinChanged(const QString& skin);
    const QString& Skin() const { return m_skin; }

    QToolButton* btnSkinChooserGallery = nullptr;

private:
    QString m_skin;
    QString m_colorScheme;
};
