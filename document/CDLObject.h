#pragma once
// One contour line of an add-on module: its pieces collected in a ghost at the line's elevation,
// then made as one undo step by Commit.

#include "document/ICDLObject.h"
#include "document/PlugInObject.h"
#include "platform/cadengine/CadTypes.h"
#include "platform/cadengine/GhostPLine.h"

#include <memory>

class CDocument;
struct SContourStyle;

class CCDLObject final : public TPlugInObject<ICDLObject> {
public:
    CCDLObject(CDocument* document, gcUNIQUEID model, int32_t kind, double elevation, SContourStyle* ordinary,
               SContourStyle* index);

    HRESULT BeginPart() override;
    HRESULT AddVertex(double x, double y) override;
    HRESULT IsValid() override;
    HRESULT Commit() override;
    HRESULT SetClosed(int32_t closed) override;

    const CGhostPLine* GetGhost() const { return m_Ghost.get(); }

private:
    CDocument* m_Document;
    gcUNIQUEID m_Model;
    int32_t m_Kind;
    double m_Elevation;
    std::unique_ptr<CGhostPLine> m_Ghost;
    bool m_Closed = false;
    SContourStyle* m_Ordinary;
    SContourStyle* m_Index;
};
