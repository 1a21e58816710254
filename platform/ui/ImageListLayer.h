#pragma once
// The 16 x 16 icons of the layer and font lists: layer visible 1 / hidden 0, frozen 2 / not
// frozen 3, printable 5 / not printable 4; font style flags set / clear: first 7 / 6, third
// 9 / 8, second 11 / 10.

#include <QPixmap>

class ImageListLayer {
public:
    static constexpr int kCount = 12;
    static constexpr int kSize = 16;
    // The icon of that index; a null pixmap outside 0..11.
    static const QPixmap& Get(int index);
};
