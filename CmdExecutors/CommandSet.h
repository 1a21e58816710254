#pragma once
// A command set: a bit set over the command ids 0 to 65535, in which the main form collects the
// enabled and the checked commands. It is also handed to add-on modules, which fill it for their
// own tools, so its byte layout is part of the interface: id i is bit (i mod 8) of byte (i div 8),
// bit 0 the least significant.

#include "platform/com/Unknown.h"
#include "platform/strings/WideStr.h"

#include <cstdint>

inline constexpr uint32_t CommandSetMemSize = 8192;

struct ICommandSet : IUnknown {
    GEMRA_INTERFACE_ID("{22675CE3-2D69-49A3-96BA-5C8C489CC368}");
    // The CommandSetMemSize bytes of the set.
    virtual uint8_t* GetData() = 0;
    // Copies other's bytes; E_INVALIDARG (and no change) for a null set.
    virtual HRESULT Assign(ICommandSet* other) = 0;
    virtual void Clear() = 0;
    // True when the id was already in the set; an id above 65535 changes nothing (false).
    virtual bool Add(int32_t id) = 0;
    // True when the id was in the set and is now removed.
    virtual bool Remove(int32_t id) = 0;
    virtual bool Contains(int32_t id) = 0;
    // Both answer whether this set changed; other is never null.
    virtual bool Union(ICommandSet* other) = 0;
    virtual bool Subtract(ICommandSet* other) = 0;
    virtual bool IsEmpty() = 0;
    // False for a null set.
    virtual bool IsEqual(ICommandSet* other) = 0;
    // The id bound to a command name by the main form; -1 without a main form or name.
    virtual int32_t GetCommandId(const char16_t* name) = 0;
    // The name bound to an id by the main form; empty without a main form or name.
    virtual CLWideStr GetCommandName(int32_t id) = 0;
};
