#pragma once
// The selection tool, idle between commands: a click picks the entity under the pointer, a box
// selects what lies wholly inside (dragged rightwards) or what it crosses (leftwards).
// Modes: 1 the pick replaces the selection (Shift adds or toggles), 2 adds, 3 removes.

#include "platform/cadengine/TrackRubberBox.h"

class CTrackSel : public CTrackRubberBox {
public:
    CTrackSel(CDocumentBase* doc, CGCadView* view);
    bool WantSNAP() const override { return false; }
    // Ready again after a double click opened the properties.
    void ResetAfterDblClick() { Abort(); }

protected:
    void OnBox(const T_POINT2D& a, const T_POINT2D& b, bool dragged) override;
    bool OnClick(const T_POINT2D& at) override;
};
