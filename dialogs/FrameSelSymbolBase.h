#pragma once
// What the point, pen and brush symbol picker frames share: an owner-drawn drop-down of one of a
// drawing's symbol lists, each item a preview of the symbol (black, yellow when selected) with
// its name. Items hold the symbol's EUID and look it up when read, so a symbol gone since the
// list was filled reads as none, and the list's other objects never shift the items.

#include "platform/cadengine/CadTypes.h"

#include <QWidget>

#include <functional>

class CCadManager;
class CCadSymbol;
class TBrvComboBox;
class QPainter;

class TFrameSelSymbolBase : public QWidget {
public:
    // Item height of the combo boxes.
    static constexpr int kItemHeight = 22;

    // The manager bound (null until set).
    CCadManager* GetCadManager() const { return m_Manager; }
    // The combo box of the frame.
    TBrvComboBox* Combo() const { return m_Combo; }

protected:
    TFrameSelSymbolBase(QWidget* parent, EObjectList list, ECadObjType type, const QString& frameName,
                        const QString& comboName);

    // Clears the list and adds, in list order, each object of the frame's list and type that
    // `keep` accepts (all when empty). Selects the first whose name equals `select` ignoring
    // case (none when empty or not found); returns the selected item or -1.
    int Fill(const std::function<bool(const CCadSymbol*)>& keep, const QString& select);
    // The symbol of an item; null for no item, or when its symbol is gone or is no longer one.
    CCadSymbol* SymbolAt(int index) const;
    // Selects the item of the symbol; none when it is not listed (or null).
    void SelectSymbol(const CCadSymbol* symbol);
    CCadSymbol* SelectedSymbol() const;

    CCadManager* m_Manager = nullptr;
    TBrvComboBox* m_Combo = nullptr;
    // Brush previews fitted to their hatch pattern.
    bool m_FitPatterns = false;

private:
    void DrawItem(QPainter& p, int index, const QRect& r, bool selected) const;

    EObjectList m_List;
    ECadObjType m_Type;
};
