#pragma once
// What the 3D view object asks of the window that shows it: rebuilding and repainting the scene,
// the window's selection and walk options, and the model list.

#include "platform/scene3d/Scene3DTypes.h"

class IView3DHost {
public:
    virtual ~IView3DHost() = default;
    // Rebuilds the lists of the set (with zoom: first fits the unit box in the view).
    virtual void UpdateDisplayLists(bool zoom, TBrvGLDisplayListsSet set) = 0;
    // Rebuilds every list but the selectable and highlight ones.
    virtual void RegenerateScene(bool zoom) = 0;
    virtual void RepaintScene() = 0;
    virtual void FillModelsList() = 0;
    // The paper colour changed: the scene's background follows.
    virtual void PaperColorChanged(const TBrvGLColor& background) = 0;

    virtual bool CanSelectPolylines() const = 0;
    virtual bool CanSelectPoints() const = 0;
    virtual bool CanSelectContourLines() const = 0;
    virtual bool SelectionOnTop() const = 0;
};
