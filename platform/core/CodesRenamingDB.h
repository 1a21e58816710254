#pragma once
// The names database: pairs of a name code and an integer id (with its code), bound one to one,
// each with the owner that added it. The command routing keeps command names and ids in it.

#include "platform/com/Factory.h"
#include "platform/com/SmartRef.h"
#include "platform/core/StdCode.h"

#include <cstdint>

struct IBrvCodesRenamingDB : IUnknown {
    GEMRA_INTERFACE_ID("{35EECAFA-F00B-4FFF-AD87-310F8CB091DC}");
    // Adds a pair; E_FAIL (and no change) when the name or the id is already bound, or a code is
    // empty.
    virtual HRESULT AddPair(const CodesDB::TBrvStdCode& name, int32_t id, const CodesDB::TBrvStdCode& idCode,
                            void* owner) = 0;
    // S_OK (0) when bound, S_FALSE when not.
    virtual HRESULT IsNameBound(const CodesDB::TBrvStdCode& name) = 0;
    virtual HRESULT IsIdBound(const CodesDB::TBrvStdCode& idCode) = 0;
    // S_OK (0) when found, S_FALSE (and an empty or unchanged result) when not.
    virtual HRESULT GetIdCodeByName(const CodesDB::TBrvStdCode& name, CodesDB::TBrvStdCode& idCode) = 0;
    virtual HRESULT GetNameByIdCode(const CodesDB::TBrvStdCode& idCode, CodesDB::TBrvStdCode& name) = 0;
    virtual HRESULT GetIdByName(const CodesDB::TBrvStdCode& name, int32_t& id) = 0;
    // The owner stored with an id; null when the id is not bound.
    virtual void* GetOwnerById(const CodesDB::TBrvStdCode& idCode) = 0;
    // S_OK when a pair was removed, S_FALSE when the id was not bound.
    virtual HRESULT RemovePairByIdCode(const CodesDB::TBrvStdCode& idCode) = 0;
};
GEMRA_COM_CREATOR_ANCHOR(CodesRenamingDB);
