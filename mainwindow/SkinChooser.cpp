/*
 * Builds the skin button of the quick access bar and carries the chosen skin between the ini
 * section, the application and the ribbon. Loading at start and choosing from the menu both go
 * through ApplySkin, and the remembered names change only once it has succeeded. The ribbon's
 * colour scheme is stored apart from the skin, because under a plain skin the two differ.
 */
#include "mainwindow/SkinChooser.h"

#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/Skins.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {
const QString Section = QStringLiteral("LookAndFeel");
}

// The ribbon is used at once and its pointer kept, so it must exist and outlive this object.
TSkinChooser::TSkinChooser(QObject* owner, TRibbon* ribbon) : QObject(owner), m_ribbon(ribbon)
{
    setObjectName(QStringLiteral("SkinChooser"));
    QToolBar* bar = ribbon->QuickAccessBar();
    btnSkinChooserGallery = new QToolButton(bar);
    btnSkinChooserGallery->setObjectName(QStringLiteral("btnSkinChooserGallery"));
    btnSkinChooserGallery->setText(QStringLiteral("Skin Chooser"));
    btnSkinChooserGallery->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(btnSkinChooserGallery);
    // The ribbon skins first, each group under its own heading.
    for (int kind : {kSkinGroupRibbon, kSkinGroupPlain}) {
        menu->addSection(LoadLangString(kind == kSkinGroupRibbon ? 22652 : 22653));
        for (const QString& name : SkinNames())
            if (SkinGroupKind(name) == kind)
                menu->addAction(name, this, [this, name] { btnSkinChooserGallerySkinChanged(name); });
    }
    btnSkinChooserGallery->setMenu(menu);
    bar->addWidget(btnSkinChooserGallery);
    m_ribbon->SetColorSchemeName(QString::fromLatin1(kDesignedColorScheme));
}

void TSkinChooser::LoadSkinSettings()
{
    TIniManager* ini = GetIniManager();
    const QString skin = ini->GetIniString(Section, QStringLiteral("Skin"), QString());
    const QString scheme = ini->GetIniString(Section, QStringLiteral("ColorScheme"), QString());
    // A skin this program does not have leaves the designed look.
    if (!skin.isEmpty() && ApplySkin(skin)) {
        m_skin = skin;
        m_barSkin = skin;
        m_ribbon->SetColorSchemeName(skin);
    }
    // Comes last so that a stored scheme overrides the one just taken from the skin.
    if (!scheme.isEmpty())
        m_ribbon->SetColorSchemeName(scheme);
}

void TSkinChooser::SaveSkinSettings()
{
    TIniManager* ini = GetIniManager();
    ini->SetIniString(Section, QStringLiteral("Skin"), m_skin);
    ini->SetIniString(Section, QStringLiteral("ColorScheme"), m_ribbon->ColorSchemeName());
}

void TSkinChooser::btnSkinChooserGallerySkinChanged(const QString& skin)
{
    if (!ApplySkin(skin))
        return;
    m_skin = skin;
    m_barSkin = skin;
    if (SkinGroupKind(skin) == kSkinGroupRibbon) {
        m_ribbon->SetColorSchemeName(skin);
    } else {
        // A plain skin has no ribbon scheme of its own, so one is picked by ribbon style: style 1
        // gives Blue, style 3 Colorful, and a style above 3 keeps the present scheme.
        const int style = m_ribbon->Style();
        if (style < 2)
            m_ribbon->SetColorSchemeName(QStringLiteral("Blue"));
        else if (style == 2)
            m_ribbon->SetColorSchemeName(QStringLiteral("White"));
        else if (style == 3)
            m_ribbon->SetColorSchemeName(QStringLiteral("Colorful"));
    }
    SaveSkinSettings();
}
