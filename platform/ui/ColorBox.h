#pragma once
// A colour drop-down: a swatch and the name of each standard colour, the colour set from outside
// when it is none of them, and a last entry "..." that asks for any colour (QColorDialog).

#include <QComboBox>
#include <QRgb>

#include <functional>

class TColorBox : public QComboBox {
public:
    explicit TColorBox(QWidget* parent = nullptr);

    // Shows the colour: its standard entry, else a custom entry of its own.
    void SetColor(QRgb rgb);
    QRgb GetColor() const { return m_Color; }
    // Told when the user chose a colour (not when SetColor sets one).
    std::function<void()> OnChange;

    // Asks for any colour; true with the colour on OK. Tests put a double here.
    using TAsk = std::function<bool(QWidget* owner, QRgb& rgb)>;
    static TAsk& AskColor();

private:
    void Chosen(int index);
    void AddSwatch(QRgb rgb, const QString& name);
    int m_CustomRow = -1;
    QRgb m_Color = 0;
};
