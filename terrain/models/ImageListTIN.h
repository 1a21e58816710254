#pragma once
// The 16 x 16 icons of the models manager's display column: 0 the lock of a model that cannot
// be deleted; fast draw on 1 / off 2; edges shown 3 / hidden 4 / not in use 5; constraints
// highlighted 6 / not 7 / not in use 8; shading on 9 / off 10 / not in use 11; copy to the
// clipboard allowed 12 / not 13.

#include <QPixmap>

class ImageListTIN {
public:
    static constexpr int kCount = 14;
    static constexpr int kSize = 16;
    // The icon of that index; a null pixmap outside 0..13.
    static const QPixmap& Get(int index);
};
