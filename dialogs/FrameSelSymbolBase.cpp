/*
 * Fills a combo box from one of the drawing's object lists and resolves its rows back to symbols
 * through the manager. A derived frame sets m_Manager and then calls Fill; without a manager the
 * list is just emptied and lookups give null. Selecting, reading and drawing all rely on the EUID
 * that Fill stored in each row.
 */
#include "dialogs/FrameSelSymbolBase.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadSymbol.h"
#include "platform/cadengine/PickerPainter.h"
#include "platform/ui/BrvComboBox.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>

TFrameSelSymbolBase::TFrameSelSymbolBase(QWidget* parent, EObjectList list, ECadObjType type,
                                         const QString& frameName, const QString& comboName)
    : QWidget(parent), m_List(list), m_Type(type)
{
    setObjectName(frameName);
    m_Combo = new TBrvComboBox(this);
    m_Combo->setObjectName(comboName);
    m_Combo->SetItemHeight(kItemHeight);
    m_Combo->OnDrawItem = [this](QPainter& p, int index, const QRect& r, bool selected) {
        DrawItem(p, index, r, selected);
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_Combo, 1);
}

int TFrameSelSymbolBase::Fill(const std::function<bool(const CCadSymbol*)>& keep, const QString& select)
{
    int chosen = -1;
    {
        // The blocker covers everything up to the final selection, so listeners never see a partly
        // filled list.
        const QSignalBlocker quiet(m_Combo);
        m_Combo->clear();
        if (m_Manager) {
            const int n = m_Manager->GetObjectCount(m_List);
            for (int i = 0; i < n; ++i) {
                CBaseEntity* o = m_Manager->GetObjectPtr(m_List, i);
                // The type is checked before the cast, since the list may hold other objects.
                if (!o || o->GetObjectID() != m_Type)
                    continue;
                const auto* s = static_cast<const CCadSymbol*>(o);
                if (keep && !keep(s))
                    continue;
                m_Combo->addItem(s->GetName(), QVariant::fromValue(s->GetEUID()));
                // The first match wins. The combo's own count gives the row, because skipped
                // objects shift it: if objects 0 and 1 are skipped, object 2 is row 0.
                if (chosen < 0 && !select.isEmpty() && s->GetName().compare(select, Qt::CaseInsensitive) == 0)
                    chosen = m_Combo->count() - 1;
            }
        }
        // Adding to an empty combo selects row 0 by itself, so the index is set even when it is
        // -1.
        m_Combo->setCurrentIndex(chosen);
    }
    return chosen;
}

CCadSymbol* TFrameSelSymbolBase::SymbolAt(int index) const
{
    if (!m_Manager || index < 0 || index >= m_Combo->count())
        return nullptr;
    CBaseEntity* o = m_Manager->FindEntityByEUID(m_Combo->itemData(index).toUInt());
    return o && o->GetObjectID() == m_Type ? static_cast<CCadSymbol*>(o) : nullptr;
}

void TFrameSelSymbolBase::SelectSymbol(const CCadSymbol* symbol)
{
    if (!m_Manager)
        return;
    // findData gives -1 for an unlisted symbol, which clears the selection.
    m_Combo->setCurrentIndex(symbol ? m_Combo->findData(QVariant::fromValue(symbol->GetEUID())) : -1);
}

CCadSymbol* TFrameSelSymbolBase::SelectedSymbol() const
{
    return SymbolAt(m_Combo->currentIndex());
}

void TFrameSelSymbolBase::DrawItem(QPainter& p, int index, const QRect& r, bool selected) const
{
    const QPalette& pal = palette();
    // The background comes before the checks, so a row that cannot be drawn is still painted over.
    p.fillRect(r, selected ? pal.highlight() : pal.base());
    if (!m_Manager || index < 0 || index >= m_Combo->count())
        return;
    p.setPen(selected ? pal.highlightedText().color() : pal.text().color());
    const QRgb preview = selected ? qRgb(255, 255, 0) : qRgb(0, 0, 0);
    CPickerPainter::DrawSymbolItem(p, SymbolAt(index), r, preview, m_Combo->itemText(index), m_FitPatterns);
}
