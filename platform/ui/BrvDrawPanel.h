#pragma once
// An owner-drawn panel: a raster QWidget that paints itself whole on every paint (Qt's backing
// store double-buffers it), with hooks for the owner before and after painting and on resize.

#include <QWidget>

class TBrvDrawPanel : public QWidget {
public:
    explicit TBrvDrawPanel(QWidget* parent = nullptr);

protected:
    // Paints the whole panel; the base fills it with the palette's window colour.
    virtual void DoPaint(QPainter& p);
    virtual void SelfBeforePaint() {}
    virtual void SelfAfterPaint(QPainter&) {}
    virtual void SelfResize() {}

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};
