#pragma once
// The contour-line parameters of a document's active 3D model for add-on modules: elevations,
// steps, minimum length and area, and the contour lines themselves. Borrows the document's two
// contour-line styles, so it must not outlive the document.

#include "document/CDLOptionValues.h"
#include "document/ICDLManager.h"
#include "document/PlugInObject.h"
#include "platform/cadengine/CadTypes.h"

class CDocument;
struct SContourStyle;

class CCDLManager final : public TPlugInObject<ICDLManager> {
public:
    CCDLManager(CDocument* document, gcUNIQUEID model, SContourStyle* ordinary, SContourStyle* index);

    HRESULT ShowOptions() override;
    HRESULT GetMinElevation(double* value) override { return Get(value, m_Values.MinElevation); }
    HRESULT GetMaxElevation(double* value) override { return Get(value, m_Values.MaxElevation); }
    HRESULT GetOrdinaryStep(double* value) override { return Get(value, m_Values.OrdinaryStep); }
    HRESULT GetIndexStep(double* value) override { return Get(value, m_Values.IndexStep); }
    HRESULT SetMinElevation(double value) override { return Set(m_Values.MinElevation, value); }
    HRESULT SetMaxElevation(double value) override { return Set(m_Values.MaxElevation, value); }
    HRESULT SetOrdinaryStep(double value) override { return Set(m_Values.OrdinaryStep, value); }
    HRESULT SetIndexStep(double value) override { return Set(m_Values.IndexStep, value); }
    HRESULT CreateContourLine(int32_t kind, double elevation, ICDLObject** line) override;
    HRESULT GetMinLength(double* value) override { return Get(value, m_Values.MinLength); }
    HRESULT SetMinLength(double value) override;
    HRESULT GetMinArea(double* value) override { return Get(value, m_Values.MinArea); }
    HRESULT SetMinArea(double value) override;
    HRESULT GetFillGaps(int32_t* fill) override;
    HRESULT SetFillGaps(int32_t fill) override;

    gcUNIQUEID GetModelID() const { return m_Model; }
    const SCDLOptionValues& Values() const { return m_Values; }

private:
    static HRESULT Get(double* out, double v)
    {
        if (!out)
            return E_POINTER;
        *out = v;
        return S_OK;
    }
    static HRESULT Set(double& field, double v)
    {
        field = v;
        return S_OK;
    }
    // Deletes the contour lines made earlier from this manager's model, as one undo step.
    void DeleteOldContourLines();

    CDocument* m_Document;
    gcUNIQUEID m_Model;
    SContourStyle* m_Ordinary;
    SContourStyle* m_Index;
    SCDLOptionValues m_Values;
};
