#pragma once
// The skin of the main window: read from and written to [LookAndFeel] of the main ini file, and
// chosen from the skin gallery of the quick access bar. The skin dresses the application and its
// bars; the ribbon draws with a colour scheme of its own, the skin's when it is a ribbon skin.

#include <QObject>

class QToolButton;
class TRibbon;

class TSkinChooser : public QObject {
    Q_OBJECT
public:
    // The designed look: the application's skin, the bars' skin and the ribbon's scheme.
    static constexpr const char* kDesignedSkin = "MoneyTwins";
    static constexpr const char* kDesignedBarSkin = "Office2010Blue";
    static constexpr const char* kDesignedColorScheme = "Office2010Blue";

    TSkinChooser(QObject* owner, TRibbon* ribbon);
    // Applies the stored skin and colour scheme; the designed look stays while none is stored.
    void LoadSkinSettings();
    void SaveSkinSettings();
    void btnSkinChooserGallerySkinChanged(const QString& skin);
    const QString& Skin() const { return m_skin; }
    const QString& BarSkin() const { return m_barSkin; }

    QToolButton* btnSkinChooserGallery = nullptr;

private:
    TRibbon* m_ribbon;
    QString m_skin = QString::fromLatin1(kDesignedSkin);
    QString m_barSkin = QString::fromLatin1(kDesignedBarSkin);
};
