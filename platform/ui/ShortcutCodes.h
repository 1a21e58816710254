#pragma once
// Keyboard shortcuts as stored 16-bit codes: the virtual key in the low byte, 0x2000 Shift,
// 0x4000 Ctrl, 0x8000 Alt; 0 is no shortcut. Converted to and from Qt key sequences.

#include <QKeySequence>
#include <QString>

#include <cstdint>

using TShortCut = uint16_t;

enum : uint16_t { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000 };

// The key sequence of a code; empty for 0 or a key Qt has no name for.
QKeySequence ShortCutToKeySequence(TShortCut code);
// The code of the first chord of a sequence; 0 when its key has no virtual-key code.
TShortCut KeySequenceToShortCut(const QKeySequence& keys);
// The shortcut's text as menus show it ("Ctrl+Shift+S"); empty for 0.
QString ShortCutToText(TShortCut code);
