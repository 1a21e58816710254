// The add-on modules' tools on the main window: an action per tool, and by the tool's placement
// kind a tab, a group, a gallery, a button in a gallery, a small or large button, or nothing.

#include "app/core/LangSupport.h"
#include "app/XMQManager.h"
#include "mainwindow/StdMainForm.h"
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>

namespace {
// Numbers the module actions' names for the whole run.
int g_ActionCounter = 1;

// Splits at the first separator found after the first character: (before, after); without one
// the first part is empty and the second the whole text.
std::pair<QString, QString> SplitAt(const QString& text, QChar separator)
{
    const qsizetype at = text.indexOf(separator, 1);
    if (at < 1)
        return {QString(), text};
    return {text.left(at), text.mid(at + 1)};
}

// The tool's icon in both sizes, so that a large button shows the large form.
QIcon ToolIcon(const QIcon& small, const QIcon& large)
{
    QIcon icon = small;
    for (const QSize& size : large.availableSizes())
        icon.addPixmap(large.pixmap(size));
    return icon;
}

TRibbonGallery* FindGallery(TRibbonGroup* group, const QString& caption)
{
    for (QWidget* item : group->Items())
        if (auto* g = qobject_cast<TRibbonGallery*>(item); g && g->text() == caption)
            return g;
    return nullptr;
}
} // namespace

void TStdMainForm::BuildModuleRibbonItems()
{
    CXMQManager* modules = m_ModuleManager;
    if (!modules || modules->GetToolCount() == 0)
        return;
    bool pendingSection = false;
    // A new tab captioned as the surveying or the field-book tab goes to position 3; a caption the
    // message file lacks matches nothing, so a tab without caption is not taken for one of them.
    const QString tabPos3[] = {LoadLangString(22404), LoadLangString(22405)};
    const auto atPos3 = [&tabPos3](const QString& caption) {
        return !caption.isEmpty() && (caption == tabPos3[0] || caption == tabPos3[1]);
    };
    for (int i = 0; i < modules->GetToolCount(); ++i) {
        const int32_t kind = modules->GetToolItemKind(i);
        if (kind == 0)
            continue;
        const QString caption = modules->GetToolCaption(i);
        const auto [galleryCaption, itemCaption] =
            kind == XMQ_ITEM_GALLERY ? std::pair<QString, QString>{caption, QString()} : SplitAt(caption, u'#');
        const QString category = modules->GetToolCategory(i);
        const auto [tabCaption, groupCaption] = SplitAt(category, u'.');
        const QString key = modules->GetToolKey(i);

        TRibbonGroup* group = nullptr;
        if (kind != XMQ_ITEM_ACTION) {
            TRibbonTab* tab = nullptr;
            const QList<TRibbonTab*> tabs = m_ribbon->Tabs();
            for (int t = 0; t < tabs.size() && !tab; ++t)
                if (m_ribbon->TabBar()->tabText(t) == tabCaption)
                    tab = tabs[t];
            if (!tab) {
                const QString name = QStringLiteral("XMQ_TAB_%1").arg(tabs.size());
                tab =
                    atPos3(tabCaption) ? m_ribbon->InsertTab(3, name, tabCaption) : m_ribbon->AddTab(name, tabCaption);
            }
            for (TRibbonGroup* g : tab->Groups())
                if (g->Caption() == groupCaption)
                    group = g;
            if (!group) {
                group = tab->AddGroup(QStringLiteral("XMQ_BAR_%1").arg(i), groupCaption);
                group->setVisible(true);
            }
        }

        QAction* action = nullptr;
        if (kind != XMQ_ITEM_GALLERY && kind != XMQ_ITEM_GALLERY_SEPARATOR) {
            action = MakeAction(QStringLiteral("XMQ_ITEM_%1").arg(g_ActionCounter++), itemCaption);
            action->setToolTip(modules->GetToolHint(i));
            action->setStatusTip(modules->GetToolHint(i));
            action->setProperty("tag", i);
            action->setProperty("category", category);
            action->setProperty("xmqKey", key);
            const int image = modules->GetToolImageIndex(i);
            if (kind != XMQ_ITEM_ACTION && image >= 0 && image < m_ModuleSmallImages.size())
                action->setIcon(ToolIcon(m_ModuleSmallImages[image],
                                         image < m_ModuleLargeImages.size() ? m_ModuleLargeImages[image] : QIcon()));
            const QString command = modules->GetToolCommandName(i);
            if (!command.isEmpty()) {
                int32_t id = -1;
                RegisterCmdCompEx(action, this, id, command);
            } else {
                connect(action, &QAction::triggered, this, [this, action] { ExecuteModuleToolAction(action); });
                m_ModuleToolActions << action;
            }
        }

        switch (kind) {
        case XMQ_ITEM_GALLERY: {
            TRibbonGallery* gallery = FindGallery(group, galleryCaption);
            if (!gallery) {
                gallery = group->AddGallery(key, galleryCaption);
                const int image = modules->GetToolImageIndex(i);
                if (image >= 0 && image < m_ModuleSmallImages.size())
                    gallery->setIcon(m_ModuleSmallImages[image]);
            }
            gallery->setProperty("xmqGallery", true);
            break;
        }
        case XMQ_ITEM_GALLERY_BUTTON:
        case XMQ_ITEM_GALLERY_SEPARATOR: {
            TRibbonGallery* gallery = FindGallery(group, galleryCaption);
            if (!gallery)
                break; // its action (kind 2) still runs by name or from the look-up box
            if (kind == XMQ_ITEM_GALLERY_SEPARATOR)
                gallery->AddGroupBreak();
            else
                gallery->AddItem(action);
            break;
        }
        case XMQ_ITEM_SMALL_CONTROL_ONLY:
        case XMQ_ITEM_SMALL: {
            QToolButton* b = group->AddSmallButton(action);
            b->setObjectName(key);
            if (kind == XMQ_ITEM_SMALL_CONTROL_ONLY)
                b->setToolButtonStyle(Qt::ToolButtonIconOnly);
            if (pendingSection)
                group->SetBeginsSection(b, true);
            pendingSection = false;
            break;
        }
        case XMQ_ITEM_LARGE: {
            QToolButton* b = group->AddLargeButton(action);
            b->setObjectName(key);
            if (pendingSection)
                group->SetBeginsSection(b, true);
            pendingSection = false;
            break;
        }
        case XMQ_ITEM_GROUP_START:
            pendingSection = true;
            break;
        default:
            break;
        }
    }
    // Module buttons without a picture of their own get one as the designed buttons do.
    AssignCommandIcons();
}

void TStdMainForm::UpdateModuleToolActions()
{
    for (QAction* a : m_ModuleToolActions)
        UpdateModuleToolAction(a);
}
