#include "dialogs/FrameSelPointSymbol.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/PickerPainter.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/ui/BrvComboBox.h"

#include <QHBoxLayout>
#include <QPainter>

TFrameSelPointSymbol::TFrameSelPointSymbol(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameSelPointSymbol"));
    cbSymbol = new TBrvComboBox(this);
    cbSymbol->setObjectName(QStringLiteral("cbSymbol"));
    cbSymbol->SetItemHeight(20);
    cbSymbol->OnDrawItem = [this](QPainter& p, int index, const QRect& r, bool selected) {
        DrawItem(p, index, r, selected);
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cbSymbol);
}

void TFrameSelPointSymbol::SetCadManager(CCadManager* manager)
{
    m_Manager = manager;
    cbSymbol->clear();
    if (!manager)
        return;
    const int n = manager->GetObjectCount(EObjectList::PointSymbols);
    for (int i = 0; i < n; ++i) {
        auto* s = static_cast<CPointSymbol*>(manager->GetObjectPtr(EObjectList::PointSymbols, i));
        if (s)
            cbSymbol->addItem(s->GetName(), QVariant::fromValue(static_cast<void*>(s)));
    }
}

void TFrameSelPointSymbol::SetSymbol(CPointSymbol* symbol)
{
    cbSymbol->setCurrentIndex(symbol ? cbSymbol->findData(QVariant::fromValue(static_cast<void*>(symbol))) : -1);
}

CPointSymbol* TFrameSelPointSymbol::GetSymbol() const
{
    const int i = cbSymbol->currentIndex();
    return i < 0 ? nullptr : static_cast<CPointSymbol*>(cbSymbol->itemData(i).value<void*>());
}

void TFrameSelPointSymbol::DrawItem(QPainter& p, int index, const QRect& r, bool selected) const
{
    const QPalette& pal = palette();
    p.fillRect(r, selected ? pal.highlight() : pal.base());
    if (index < 0 || index >= cbSymbol->count())
        return;
    const QColor ink = selected ? pal.highlightedText().color() : pal.text().color();
    p.setPen(ink);
    CPickerPainter::DrawSymbolItem(p, static_cast<const CPointSymbol*>(cbSymbol->itemData(index).value<void*>()), r,
                                   ink.rgb(), cbSymbol->itemText(index));
}
