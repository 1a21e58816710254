#pragma once
// The georeferencing window's image panel: it paints what the window draws and hands its mouse
// on to the window, which keeps all the panel's state.

#include "platform/ui/BrvDrawPanel.h"

#include <QPixmap>

class TFormGeoreferenzia;

class TGeoRefImagePanel : public TBrvDrawPanel {
public:
    TGeoRefImagePanel(QWidget* parent, TFormGeoreferenzia* form);

    // The picture with its markers and figures, drawn again only when invalid.
    QPixmap Cache;
    bool CacheValid = false;

protected:
    void DoPaint(QPainter& p) override;
    void SelfResize() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    TFormGeoreferenzia* m_Form;
};
