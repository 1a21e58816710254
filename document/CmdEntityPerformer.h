#pragma once
// An undoable step that works on one entity of the CAD engine.

#include "document/CommandPerformer.h"

#include <cstdint>

class CCmdEntityPerformer : public TCommandPerformer {
public:
    using TCommandPerformer::TCommandPerformer;
    // The EUID of the entity the command works on; 0 for none.
    virtual uint32_t GetEntity() const { return 0; }
};
