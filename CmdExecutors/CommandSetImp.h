/*
 * Keeps the bits inside the object, so its size does not depend on how many ids it holds, and a
 * new set is empty.
 */
#pragma once
// The command set object; it starts with one reference, owned by its creator.

#include "CmdExecutors/CommandSet.h"

#include <array>

class ICommandSetImp : public TComObject<ICommandSet> {
public:
    ICommandSetImp();

    // Hands out the live buffer: writing through the pointer changes the set at once, without the
    // range check.
    uint8_t* GetData() override { return m_bits.data(); }
    HRESULT Assign(ICommandSet* other) override;
    void Clear() override;
    bool Add(int32_t id) override;
    bool Remove(int32_t id) override;
    bool Contains(int32_t id) override;
    bool Union(ICommandSet* other) override;
    bool Subtract(ICommandSet* other) override;
    bool IsEmpty() override;
    bool IsEqual(ICommandSet* other) override;
    int32_t GetCommandId(const char16_t* name) override;
    CLWideStr GetCommandName(int32_t id) override;

private:
    // 8192 * 8 is 65536, so 65535 is the last id accepted.
    static bool InRange(int32_t id) { return id >= 0 && uint32_t(id) < CommandSetMemSize * 8; }
    void WriteBit(uint32_t id, bool on);

    std::array<uint8_t, CommandSetMemSize> m_bits{};
};
