#pragma once
// The point-symbol picker frame: a drop-down of a drawing's point symbols, each drawn as the
// drawing draws it with its name beside it.

#include <QWidget>

class CCadManager;
class CPointSymbol;
class TBrvComboBox;
class QPainter;

class TFrameSelPointSymbol : public QWidget {
public:
    explicit TFrameSelPointSymbol(QWidget* parent = nullptr);

    // Lists the manager's point symbols (none without a manager).
    void SetCadManager(CCadManager* manager);
    // Chooses a symbol of the list; a symbol not listed (or none) chooses nothing.
    void SetSymbol(CPointSymbol* symbol);
    // The chosen symbol; null when none is chosen.
    CPointSymbol* GetSymbol() const;

    TBrvComboBox* cbSymbol;

private:
    void DrawItem(QPainter& p, int index, const QRect& r, bool selected) const;

    CCadManager* m_Manager = nullptr;
};
