/*
 * Translates between 16-bit shortcut codes and Qt key sequences. Both directions split off the
 * modifier bits and map the key through a range rule or the NamedKeys table, where 0 means no
 * match and ends the conversion with an empty result. The code 0x6053, for example, is 0x53 (S)
 * with 0x2000 and 0x4000, so Ctrl+Shift+S.
 */
#include "platform/ui/ShortcutCodes.h"

namespace {

struct TKeyPair {
    uint8_t Vk;
    Qt::Key Key;
};
// Keys other than letters, digits and function keys.
constexpr TKeyPair NamedKeys[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},    {0x0D, Qt::Key_Return},   {0x1B, Qt::Key_Escape},
    {0x20, Qt::Key_Space},     {0x21, Qt::Key_PageUp}, {0x22, Qt::Key_PageDown}, {0x23, Qt::Key_End},
    {0x24, Qt::Key_Home},      {0x25, Qt::Key_Left},   {0x26, Qt::Key_Up},       {0x27, Qt::Key_Right},
    {0x28, Qt::Key_Down},      {0x2D, Qt::Key_Insert}, {0x2E, Qt::Key_Delete},   {0x6A, Qt::Key_Asterisk},
    {0x6B, Qt::Key_Plus},      {0x6D, Qt::Key_Minus},  {0xBB, Qt::Key_Equal},    {0xBC, Qt::Key_Comma},
    {0xBE, Qt::Key_Period},    {0xBF, Qt::Key_Slash},  {0xC0, Qt::Key_QuoteLeft}};

int QtKeyOf(uint8_t vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk; // Qt's letter and digit keys are their ASCII codes
    // The range covers F1 to F24 in sequence: 0x74 is 4 past 0x70 and gives F5.
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + (vk - 0x70);
    for (const TKeyPair& p : NamedKeys)
        if (p.Vk == vk)
            return p.Key;
    return 0;
}

uint8_t VkOf(int key)
{
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return uint8_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return uint8_t(0x70 + (key - Qt::Key_F1));
    // Qt tells the keypad's Enter from Return, but the codes do not; converted back, 0x0D becomes
    // Return.
    if (key == Qt::Key_Enter)
        return 0x0D;
    for (const TKeyPair& p : NamedKeys)
        if (p.Key == key)
            return p.Vk;
    return 0;
}

} // namespace

QKeySequence ShortCutToKeySequence(TShortCut code)
{
    const int key = QtKeyOf(uint8_t(code & 0xFF));
    if (!key)
        return {};
    int mods = 0;
    if (code & scShift)
        mods |= Qt::SHIFT;
    if (code & scCtrl)
        mods |= Qt::CTRL;
    if (code & scAlt)
        mods |= Qt::ALT;
    return QKeySequence(key | mods);
}

TShortCut KeySequenceToShortCut(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return 0;
    // Only the first chord fits into a code; further ones are dropped.
    const QKeyCombination c = keys[0];
    const uint8_t vk = VkOf(c.key());
    if (!vk)
        return 0;
    TShortCut code = vk;
    const Qt::KeyboardModifiers m = c.keyboardModifiers();
    if (m & Qt::ShiftModifier)
        code |= scShift;
    if (m & Qt::ControlModifier)
        code |= scCtrl;
    if (m & Qt::AltModifier)
        code |= scAlt;
    return code;
}

QString ShortCutToText(TShortCut code)
{
    return ShortCutToKeySequence(code).toString(QKeySequence::NativeText);
}
