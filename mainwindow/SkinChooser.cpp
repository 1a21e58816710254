#include "mainwindow/SkinChooser.h"

#include "app/IniManager.h"
#include "platform/ui/Skins.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {
const QString Section = QStringLiteral("LookAndFeel");
}

TSkinChooser::TSkinChooser(QObject* owner, QToolBar* bar) : QObject(owner)
{
    setObjectName(QStringLiteral("SkinChooser"));
    btnSkinChooserGallery = new QToolButton(bar);
    btnSkinChooserGallery->setObjectName(QStringLiteral("btnSkinChooserGallery"));
    btnSkinChooserGallery->setText(QStringLiteral("Skin Chooser"));
    btnSkinChooserGallery->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(btnSkinChooserGallery);
    for (const QString& name : SkinNames())
        menu->addAction(name, this, [this, name] { btnSkinChooserGallerySkinChanged(name); });
    btnSkinChooserGallery->setMenu(menu);
    bar->addWidget(btnSkinChooserGallery);
}

void TSkinChooser::LoadSkinSettings()
{
    TIniManager* ini = GetIniManager();
    m_skin = ini->GetIniString(Section, QStringLiteral("Skin"), QString());
    m_colorScheme = ini->GetIniString(Section, QStringLiteral("ColorScheme"), QString());
    if (!m_skin.isEmpty()) {
        ApplySkin(m_skin);
        if (m_colorScheme.isEmpty())
            m_colorScheme = m_skin;
    }
}

void TSkinChooser::SaveSkinSettings()
{
    TIniManager* ini = GetIniManager();
    ini->SetIniString(Section, QStringLiteral("Skin"), m_skin);
    ini->SetIniString(Section, QStringLiteral("ColorScheme"), m_colorScheme);
}

void TSkinChooser::btnSkinChooserGallerySkinChanged(const QString& skin)
{
    if (!ApplySkin(skin))
        return;
    m_skin = skin;
    m_colorScheme = skin;
    SaveSkinSettings();
}
