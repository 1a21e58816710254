#pragma once
// The colour picker frame many dialogs carry: a drop-down of a CAD palette's colours with a
// swatch and a name, plus the special entries by layer (2100), the second special colour (2101)
// and other colour (2102), which opens the palette colour picker.

#include "platform/cadengine/CadTypes.h"

#include <QWidget>

#include <functional>
#include <memory>

class CCadManager;
class CGCadPalette;
class TBrvComboBox;
class QPainter;

class TFrameSelColor : public QWidget {
public:
    static constexpr int kObjByLayer = 0;
    static constexpr int kObjSecond = 256;
    static constexpr int kObjOther = 257;

    explicit TFrameSelColor(QWidget* parent = nullptr);
    ~TFrameSelColor() override;

    void Init(CCadManager* manager, bool addByLayer, bool addSecond);
    void SetColor(const tagCOLORSTRUCT& c);
    void SetPaletteIndex(int index);
    void GetColor(tagCOLORSTRUCT& out) const;
    int GetScreenColor(const tagCOLORSTRUCT& c) const;
    CGCadPalette* GetPalette() const { return m_Palette; }

    TBrvComboBox* cbCOLOR;
    // The host's reaction to a choice the user made (after "other colour" has been answered).
    std::function<void()> OnChange;

    // Shows the palette colour picker for a palette; true with the chosen index on OK. Tests
    // put a double here.
    using TPicker = std::function<bool(QWidget* owner, CGCadPalette* palette, int& index)>;
    static TPicker& Picker();

    // The item object (what the item stands for) of a row; -1 outside the list.
    int ItemObject(int row) const;
    void cbCOLORClick();
    void cbCOLORDrawItem(QPainter& p, int index, const QRect& r, bool selected);

private:
    void Fill();
    int FindObject(int obj) const;

    CCadManager* m_Manager = nullptr;
    CGCadPalette* m_Palette = nullptr;
    std::unique_ptr<CGCadPalette> m_Own;
    bool m_AddByLayer = false;
    bool m_AddSecond = false;
};
