#pragma once
// Base of the CAD views a manager lists (object list 9, found by name). A view is told what
// changed in the drawing and asks for its own repaint.

#include "platform/cadengine/CadTypes.h"
#include "platform/cadengine/SpatialIndex.h"

#include <QString>

#include <vector>

class CCadManager;

class CViewObject {
public:
    // Registers with the manager (which may be null: a view of nothing).
    CViewObject(CCadManager* mgr, const QString& name);
    virtual ~CViewObject();
    CViewObject(const CViewObject&) = delete;
    CViewObject& operator=(const CViewObject&) = delete;

    CCadManager* GetCadManager() const { return m_Mgr; }
    const QString& GetName() const { return m_Name; }
    void SetName(const QString& name) { m_Name = name; }
    static constexpr int kObjectList = 9;

    // The drawing changed: everything (`full`), or inside the given boxes; `selection` when the
    // selection changed. Called by the manager's repaint.
    virtual void OnDrawingChanged(bool full, const std::vector<SCadBox>& boxes, bool selection) = 0;
    // The manager goes away: the view keeps no pointer to it.
    virtual void OnManagerGone() { m_Mgr = nullptr; }
    // The manager's drawing colours (plain RGB colours) reached every view; the base keeps them
    // for the views that draw with them.
    virtual int32_t SetPaperColor(const tagCOLORSTRUCT& background, const tagCOLORSTRUCT& foreground,
                                  uint32_t tolerance)
    {
        m_PaperColor = background;
        m_ContrastColor = foreground;
        m_ColorTolerance = tolerance;
        return 0;
    }
    const tagCOLORSTRUCT& GetPaperColor() const { return m_PaperColor; }
    const tagCOLORSTRUCT& GetContrastColor() const { return m_ContrastColor; }
    uint32_t GetColorTolerance() const { return m_ColorTolerance; }

    // The view's own update lock (nested); a view is also locked while its manager is.
    void LockUpdate() { ++m_LockDepth; }
    void UnlockUpdate()
    {
        if (m_LockDepth > 0)
            --m_LockDepth;
    }
    bool IsLockUpdate() const;

protected:
    CCadManager* m_Mgr;
    QString m_Name;
    tagCOLORSTRUCT m_PaperColor = tagCOLORSTRUCT::Rgb(255, 255, 255);
    tagCOLORSTRUCT m_ContrastColor = tagCOLORSTRUCT::Rgb(0, 0, 0);
    uint32_t m_ColorTolerance = 48;
    int m_LockDepth = 0;
};
