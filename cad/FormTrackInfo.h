#pragma once
// The tracking-information window of a CAD window: the running tool's information text, the
// window growing with the number of its lines.

#include "cad/CadToolWindow.h"

class QLabel;

class TFormTrackInfo : public TCadToolWindow {
public:
    static constexpr unsigned WM_TRACKINFO_CLOSED = 1031;
    explicit TFormTrackInfo(QWidget* cadWindow);

    void SetInfoText(const QString& text);
    int LineHeight() const { return m_LineHeight; }
    // The lines the window is high for a text: 3 more than its line feeds, at least 8.
    static int LinesFor(const QString& text);

    QLabel* StaticText1;

private:
    int m_LineHeight = 17;
};
