#pragma once
// The engine's entity interface as add-on modules and document drivers see an entity: handed out
// by the document (its active TIN) and by the CAD manager's face. It names the entity by EUID and
// finds it again on every call, so an interface kept past the entity's deletion answers E_FAIL
// (0 for the plain values) instead of touching freed memory. Not reference counted: the CAD
// manager keeps it as long as itself. Plug-ins compile against this header alone.

#include "platform/com/Unknown.h"
#include "platform/strings/WideStr.h"

#include <cstdint>

struct IGCADEntity : IUnknown {
    GEMRA_INTERFACE_ID("{5F140BAD-70DC-46DC-83F9-459AC81996DD}");
    // The entity's 32-bit id within its drawing.
    virtual uint32_t IGetEUID() = 0;
    // Its type number (10 point, 11 polyline, 12 text, 13 arc, 14 TIN, 25 point cloud, ...); 0
    // when the entity is gone.
    virtual int32_t IGetObjectID() = 0;
    // The field-book UID the entity is linked to; 0 for none.
    virtual uint32_t IGetFieldBookUID() = 0;
    // The entity a text is the label of; null (and S_OK) for a free text or another kind.
    virtual HRESULT IGetOwner(IGCADEntity** owner) = 0;
    // The colour: kind byte (0 or 1 RGB, 2 or 3 palette index, 254 by layer, 255 special) and
    // its three value bytes.
    virtual HRESULT IGetColor(uint8_t* kind, uint8_t* value1, uint8_t* value2, uint8_t* value3) = 0;
    virtual HRESULT IGetName(CLWideStr* name) = 0;
    virtual HRESULT IGetCode(CLWideStr* code) = 0;

protected:
    ~IGCADEntity() = default;
};
