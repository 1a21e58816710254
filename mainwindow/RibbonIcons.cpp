// The pictures of the main window's commands and of the ribbon's large buttons: standard icons of
// the icon theme where one fits, our own glyphs for the drawing tools, so that no large button is
// text alone.

#include "mainwindow/StdMainForm.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/ToolIcons.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QToolButton>

#include <optional>

namespace {

// One row gives a command its picture. Theme decides: when it is set, IconOf ignores Glyph, and
// when it is null, Glyph is drawn.
struct SCommandIcon {
    const char* Command;
    const char* Theme; // null: the glyph
    EToolGlyph Glyph;
};

constexpr EToolGlyph NoGlyph = EToolGlyph::Windows; // unused where a theme name is given

// The order of rows carries no meaning, as each is looked up by command name. Rows may repeat a
// picture: file.open and file.import both name document-open and end up with the same icon. A row
// whose command has no action is passed over.
const SCommandIcon kCommandIcons[] = {
    {"file.new", "document-new", NoGlyph},
    {"file.open", "document-open", NoGlyph},
    {"file.save", "document-save", NoGlyph},
    {"file.saveas", "document-save-as", NoGlyph},
    {"file.close", "window-close", NoGlyph},
    {"file.import", "document-open", NoGlyph},
    {"file.export", "document-send", NoGlyph},
    {"file.quit", "application-exit", NoGlyph},
    {"file.print", "document-print", NoGlyph},
    {"file.print.wnd", "document-print-preview", NoGlyph},
    {"edit.undo", "edit-undo", NoGlyph},
    {"edit.redo", "edit-redo", NoGlyph},
    {"edit.cut", "edit-cut", NoGlyph},
    {"edit.copy", "edit-copy", NoGlyph},
    {"edit.paste", "edit-paste", NoGlyph},
    {"edit.delete", "edit-delete", NoGlyph},
    {"edit.find", "edit-find", NoGlyph},
    {"edit.select.all", "edit-select-all", NoGlyph},
    {"edit.properties.notenterkey", "document-properties", NoGlyph},
    {"edit.options.normal", "preferences-system", NoGlyph},
    {"edit.options.units", "preferences-desktop-locale", NoGlyph},
    {"keyboard.edit.shortcuts", "preferences-desktop-keyboard-shortcuts", NoGlyph},
    {"edit.cad.options.global", "preferences-desktop", NoGlyph},
    {"help.about", "help-about", NoGlyph},
    {"help.guide", "help-browser", NoGlyph},
    {"framing.zoom.all", "zoom-fit-best", NoGlyph},
    {"framing.zoom.window", "zoom-in", NoGlyph},
    {"framing.zoom.dynamic", "zoom-original", NoGlyph},
    {"framing.undo", "go-previous", NoGlyph},
    {"views.regen", "view-refresh", NoGlyph},
    {"image.load", "insert-image", NoGlyph},
    {"image.manager", "insert-image", NoGlyph},
    {"cadfn.rotate", "object-rotate-right", NoGlyph},
    {"cadfn.mirror", "object-flip-horizontal", NoGlyph},
    {"framing.pan", nullptr, EToolGlyph::Pan},
    {"tool.select", nullptr, EToolGlyph::Select},
    {"tool.draw.point", nullptr, EToolGlyph::Point},
    {"tool.draw.line", nullptr, EToolGlyph::Line},
    {"tool.draw.polyline", nullptr, EToolGlyph::Polyline},
    {"tool.draw.polyline.parallel", nullptr, EToolGlyph::Polyline},
    {"tool.draw.polygon", nullptr, EToolGlyph::Polygon},
    {"tool.draw.polygon.regular", nullptr, EToolGlyph::Polygon},
    {"tool.draw.rectangle", nullptr, EToolGlyph::Rectangle},
    {"tool.draw.square", nullptr, EToolGlyph::Rectangle},
    {"tool.draw.circle", nullptr, EToolGlyph::Circle},
    {"tool.draw.circlearc", nullptr, EToolGlyph::Arc},
    {"tool.draw.text", nullptr, EToolGlyph::Text},
    {"tool.draw.hatch", nullptr, EToolGlyph::Hatch},
    {"snap.onoff", nullptr, EToolGlyph::Snap},
    {"snap.constraint.anglestep", nullptr, EToolGlyph::Constraint},
    {"edit.layers.list", nullptr, EToolGlyph::Layers},
    {"cadfn.query.measure", nullptr, EToolGlyph::Measure},
};

// The large buttons that open a gallery: the picture of what they hold.
struct SGalleryIcon {
    // The object name given to AddGallery when the ribbon is built. The two must match letter for
    // letter, or the button misses its row here.
    const char* Gallery;
    const char* Theme;
    EToolGlyph Glyph;
};

const SGalleryIcon kGalleryIcons[] = {
    {"rgPrincipaleImmagini", "insert-image", NoGlyph}, {"rgPrincipaleSelezione", nullptr, EToolGlyph::Select},
    {"rgPrincipaleModifica", "edit-paste", NoGlyph},   {"rgCADDisegno", nullptr, EToolGlyph::Polyline},
    {"rgCADSnap", nullptr, EToolGlyph::Snap},          {"rgCADVincoli", nullptr, EToolGlyph::Constraint},
    {"rgCADGuide", nullptr, EToolGlyph::Guide},        {"rgCAD_CAD", nullptr, EToolGlyph::Polygon},
    {"rgCAD_COGO", nullptr, EToolGlyph::Point},        {"rgCADAvanzate", "applications-engineering", NoGlyph},
    {"rgCADMisure", nullptr, EToolGlyph::Measure},     {"rgCADFinestre", nullptr, EToolGlyph::Windows},
    {"rgCADViste", nullptr, EToolGlyph::Windows},
};

// Read from the theme or drawn when first shown: most commands are not in sight at start. Commands
// that show the same picture share one icon, read or drawn once.
class TCommandIconSet {
public:
    // Returns the icon for a theme name or, when theme is null, for a glyph. The cache key is the
    // theme name itself or the prefix glyph: with the enum's number, so the two kinds do not
    // collide. tool.draw.rectangle and tool.draw.square give the same glyph key, so the second
    // takes the icon made for the first.
    QIcon IconOf(const char* theme, EToolGlyph glyph)
    {
        const QString key = theme ? QString::fromLatin1(theme) : QStringLiteral("glyph:%1").arg(int(glyph));
        auto it = m_made.constFind(key);
        if (it == m_made.cend()) {
            // The lambda keeps its own copy of the name, because it can run after key has gone out
            // of scope.
            const QIcon icon = theme ? IconOnDemand([name = key] { return StandardIcon(name); })
                                     : ToolGlyphIcon(glyph);
            // insert hands back the place of the new entry, so the return below serves a hit and a
            // miss alike.
            it = m_made.insert(key, icon);
        }
        return *it;
    }

private:
    QHash<QString, QIcon> m_made;
};

// The first picture among the items a large button opens.
std::optional<QIcon> FirstItemIcon(const QMenu* menu)
{
    // An action without a sub-menu passes null here, which is where the recursion ends.
    if (!menu)
        return std::nullopt;
    for (QAction* a : menu->actions()) {
        // The search goes in menu order and depth first. If the first item has no icon but its
        // sub-menu holds one, that icon wins over the second item's own.
        if (!a->icon().isNull())
            return a->icon();
        if (auto found = FirstItemIcon(a->menu()))
            return found;
    }
    return std::nullopt;
}

} // namespace

// Works from the particular to the general: command actions, then the listed galleries, then the
// large buttons still bare. The last pass borrows icons that the first one put on menu items, so
// the passes cannot change places. The constructor calls this once the actions and the ribbon
// exist.
void TStdMainForm::AssignCommandIcons()
{
    UseFallbackIconTheme();
    TCommandIconSet icons;
    // An icon the action already has is kept.
    for (const SCommandIcon& c : kCommandIcons)
        if (QAction* a = m_commandActions.value(QString::fromLatin1(c.Command)); a && a->icon().isNull())
            a->setIcon(icons.IconOf(c.Theme, c.Glyph));
    if (!m_ribbon)
        return;
    // Unlike the other two passes this one does not look for an existing icon, so the table
    // decides.
    for (const SGalleryIcon& g : kGalleryIcons)
        if (auto* b = m_ribbon->findChild<QToolButton*>(QString::fromLatin1(g.Gallery)))
            b->setIcon(icons.IconOf(g.Theme, g.Glyph));
    // Every other large button: the picture of its first item, else a general one.
    for (QToolButton* b : m_ribbon->findChildren<QToolButton*>()) {
        // Galleries served by the table above drop out here, since they now have an icon.
        if (!b->property("ribbonLarge").toBool() || !b->icon().isNull())
            continue;
        if (b->defaultAction() && !b->defaultAction()->icon().isNull())
            continue;
        const std::optional<QIcon> item = FirstItemIcon(b->menu());
        const QIcon icon = item ? *item : icons.IconOf("applications-other", NoGlyph);
        // A tool button copies its look from its default action whenever that action changes, so
        // an icon set on the button alone would be lost at the next change of state. Set on the
        // action, it also shows wherever else the action appears.
        if (b->defaultAction())
            b->defaultAction()->setIcon(icon);
        else
            b->setIcon(icon);
    }
}
