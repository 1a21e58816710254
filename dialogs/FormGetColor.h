#pragma once
// Modal picker of one colour of a CAD palette: fifteen quick swatches, a grid of the 240 palette
// colours 10..249, a by-layer button and a field where a colour is typed by name or number. The
// result is one palette index, 0 meaning by layer.

#include <QDialog>

class CGCadPalette;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFormGetColorGrid;

class TFormGetColor : public QDialog {
    Q_OBJECT
public:
    explicit TFormGetColor(QWidget* owner);

    // Call before showing: the swatches take the palette's screen colours.
    void SetPalette(const CGCadPalette* palette);
    const CGCadPalette* GetPalette() const { return m_Palette; }
    // The chosen palette index, 0 for by layer; read after the dialog closed with OK.
    int GetColorIndex() const { return m_ColorIndex; }

    // The palette index of a grid cell: rows 0..9 from the top, columns 0..23 from the left;
    // a row outside 0..9 gives 1.
    static int GridCellIndex(int row, int column);
    static constexpr int GridColumns = 24;
    static constexpr int GridRows = 10;
    static constexpr int QuickSwatchCount = 15;
    static int QuickSwatchIndex(int swatch); // 1..15 -> palette index

    // What a click on a swatch or grid cell does: the text field shows the colour's name (or
    // the index) and the index is chosen.
    void ChooseIndex(int index);
    // By layer: the text field becomes "0".
    void ChooseByLayer();

    QLineEdit* ColorIndex = nullptr;
    QFrame* ColorPreview = nullptr;
    QGroupBox* GroupStandard = nullptr;
    QGroupBox* GroupPalette = nullptr;
    QLabel* LabelColorIndex = nullptr;
    TFormGetColorGrid* PaintBoxPal = nullptr;
    QPushButton* BTN_DaLayer = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* QuickSwatch[QuickSwatchCount] = {};

private:
    void TextChanged(const QString& text);
    void SetPreview(int index);

    const CGCadPalette* m_Palette = nullptr;
    int m_ColorIndex = 0;
};

// The 24 x 10 grid of palette colours (a paint box with hints).
class TFormGetColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TFormGetColorGrid(TFormGetColor* form);
    // The cell under a point of the widget, as (row, column); cells are width/24 x height/10.
    QPoint CellAt(const QPoint& pos) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TFormGetColor* m_Form;
};
