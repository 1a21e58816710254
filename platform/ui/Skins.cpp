#include "platform/ui/Skins.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace {

struct TSkin {
    const char* Name;
    QRgb Window, Base, Text, Button, Highlight;
};
// Light skins keep dark text on light surfaces; the dark ones the reverse.
constexpr TSkin Skins[] = {
    {"MoneyTwins", 0xE8EEF5, 0xFFFFFF, 0x1E1E1E, 0xDDE6F0, 0x3C78C8},
    {"Office2010Blue", 0xDCE6F4, 0xFFFFFF, 0x1E395B, 0xD5E1F2, 0x2B579A},
    {"Office2010Silver", 0xE9EDF1, 0xFFFFFF, 0x222222, 0xE1E5EA, 0x5B7FA6},
    {"Office2010Black", 0x3B3B3B, 0x2B2B2B, 0xEEEEEE, 0x4A4A4A, 0xD08C2C},
    {"Office2013White", 0xFFFFFF, 0xFFFFFF, 0x262626, 0xF3F3F3, 0x2B78C5},
    {"DevExpressDarkStyle", 0x2D2D30, 0x1E1E1E, 0xF1F1F1, 0x3E3E42, 0x007ACC},
};

} // namespace

QStringList SkinNames()
{
    QStringList out;
    for (const TSkin& s : Skins)
        out << QString::fromLatin1(s.Name);
    return out;
}

bool ApplySkin(const QString& name)
{
    for (const TSkin& s : Skins) {
        if (name.compare(QLatin1String(s.Name), Qt::CaseInsensitive) != 0)
            continue;
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(style);
        QPalette p;
        p.setColor(QPalette::Window, QColor(s.Window));
        p.setColor(QPalette::Base, QColor(s.Base));
        p.setColor(QPalette::AlternateBase, QColor(s.Button));
        p.setColor(QPalette::Button, QColor(s.Button));
        for (QPalette::ColorRole r :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
            p.setColor(r, QColor(s.Text));
        p.setColor(QPalette::Highlight, QColor(s.Highlight));
        p.setColor(QPalette::HighlightedText, QColor(0xFFFFFF));
        QApplication::setPalette(p);
        return true;
    }
    return false;
}
