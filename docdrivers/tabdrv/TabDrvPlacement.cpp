#include "docdrivers/tabdrv/TabDrvPlacement.h"

#include "document/Rav3OMain.h"
#include "platform/cadengine/ICadManager.h"

TTabPlacement::TTabPlacement(IRav3OMain* document) : m_document(document)
{
    if (m_document && m_document->GetCadManager(&m_cad) == S_OK && m_cad) {
        m_ready = true;
        m_cad->ILockUpdate(); // the views redraw once, after the last point
    }
}

TTabPlacement::~TTabPlacement()
{
    Finish();
}

namespace {
// The program's undefined value: a point without elevation is not a point at elevation 0 (a
// terrain model would take it as one).
constexpr double kNoElevation = -1e100;
} // namespace

bool TTabPlacement::Place(const STabPoint& point)
{
    if (!m_ready)
        return false;
    // A QString's text ends with a NUL: handed over without a copy.
    const auto* code = reinterpret_cast<const char16_t*>(point.Code.utf16());
    const auto* name = reinterpret_cast<const char16_t*>(point.Description.utf16());
    const HRESULT hr = m_cad->IAddPoint(point.East, point.North, point.HasElevation ? point.Elevation : kNoElevation, code,
                                        point.Description.isEmpty() ? nullptr : name, nullptr);
    if (FAILED(hr)) {
        m_failed = true;
        m_failedCode = point.Code;
        return false;
    }
    ++m_placed;
    return true;
}

void TTabPlacement::Finish()
{
    if (m_ready && m_cad) {
        m_cad->IUnlockUpdate();
        m_cad = nullptr;
    }
}
