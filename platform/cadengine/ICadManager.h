#pragma once
// The CAD manager as add-on modules and document drivers see it (IRav3OMain::GetCadManager). Not
// reference counted: it lives as long as the document's CAD manager, and AddRef and Release
// answer 1. Plug-ins compile against this header alone. Operations are only ever appended after
// the last one: plug-ins call them by their place in the table.

#include "platform/com/Unknown.h"
#include "platform/strings/WideStr.h"

#include <cstdint>

struct IGCADEntity;

struct ICadManager : IUnknown {
    GEMRA_INTERFACE_ID("{3917FAD4-A0F7-4131-9E29-469C84780968}");
    // Counts by pick mask: 1 points, 2 texts, 4 polylines, 8 arcs, 16 the remaining kinds (sums
    // allowed, 31 all).
    virtual int32_t IGetSelEntityCount(int32_t mask) = 0;
    virtual int32_t IGetEntityCount(int32_t mask) = 0;
    virtual int32_t IGetFontCount() = 0;
    virtual int32_t IGetLayerCount() = 0;
    virtual int32_t IGetVisibleEntityCount() = 0;
    // Brackets many changes: the views redraw once after the last unlock. Nested.
    virtual HRESULT ILockUpdate() = 0;
    virtual HRESULT IUnlockUpdate() = 0;
    // The entity of an EUID; null and E_FAIL when none has it, E_POINTER for a null out pointer.
    virtual HRESULT IFindEntityByEUID(uint32_t euid, IGCADEntity** entity) = 0;
    // A new point at x, y, z with its code and its name (null: none) on the selected layer, as a
    // document driver brings it: while the import's duplicate list is open a code a point of
    // the drawing had before the import, or one an earlier imported point has, is replaced by the
    // next free one once all are in (at IGetDuplicateCount or IEndDuplicateList), and a point met
    // in the drawing is listed with the new one. euid (may be null) receives its
    // EUID. E_INVALIDARG for a null or empty code or a coordinate that is not finite.
    virtual HRESULT IAddPoint(double x, double y, double z, const char16_t* code, const char16_t* name,
                              uint32_t* euid) = 0;
    // IAddPoint with the point's code value (its typology, property 2001; null or empty: none).
    virtual HRESULT IAddPointWithValue(double x, double y, double z, const char16_t* code, const char16_t* name,
                                       const char16_t* codeValue, uint32_t* euid) = 0;
    // Opens the import's duplicate list of IAddPoint (emptied) and closes it again (emptied).
    virtual HRESULT IBeginDuplicateList() = 0;
    virtual HRESULT IEndDuplicateList() = 0;
    // The pairs listed since the list was opened: the code of the point met and the code the new
    // point took instead (the count first gives the waiting points their codes). E_INVALIDARG for an index out of range, E_FAIL when a point is gone.
    virtual int32_t IGetDuplicateCount() = 0;
    virtual HRESULT IGetDuplicate(int32_t index, CLWideStr* existingCode, CLWideStr* newCode) = 0;
    // Destroys an entity without an undo step: an import takes back what it placed when it cannot
    // place all. E_FAIL when no entity has that EUID.
    virtual HRESULT IRemoveEntity(uint32_t euid) = 0;

protected:
    ~ICadManager() = default;
};
