/*
 * Holds the command ids as one fixed block of bits and does the set arithmetic a byte at a time.
 * Single ids are range-checked before they reach WriteBit, while operations on two sets read the
 * other set's raw bytes through GetData and so depend only on the shared layout. Names are not
 * stored here: both lookups ask the main form.
 */
#include "CmdExecutors/CommandSetImp.h"

#include "CmdExecutors/CommandMainForm.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

ICommandSetImp::ICommandSetImp() = default;

void ICommandSetImp::WriteBit(uint32_t id, bool on)
{
    // Id 1003 lands in byte 125, bit 3, so its mask is 8.
    const uint32_t iByte = id / 8;
    Q_ASSERT_X(iByte < CommandSetMemSize, "ICommandSetImp", "iByte < CommandSetMemSize");
    // The assertion is compiled out of release builds; this test still keeps the write inside the
    // array.
    if (iByte >= CommandSetMemSize)
        return;
    const uint8_t mask = uint8_t(1u << (id % 8));
    if (on)
        m_bits[iByte] |= mask;
    else
        m_bits[iByte] &= uint8_t(~mask);
}

HRESULT ICommandSetImp::Assign(ICommandSet* other)
{
    if (!other)
        return E_INVALIDARG;
    // memcpy must not get overlapping blocks, so assigning a set to itself copies nothing.
    if (other != this)
        std::memcpy(m_bits.data(), other->GetData(), CommandSetMemSize);
    return S_OK;
}

void ICommandSetImp::Clear()
{
    m_bits.fill(0);
}

bool ICommandSetImp::Add(int32_t id)
{
    if (!InRange(id))
        return false;
    if (Contains(id))
        return true;
    WriteBit(uint32_t(id), true);
    return false;
}

bool ICommandSetImp::Remove(int32_t id)
{
    if (!InRange(id) || !Contains(id))
        return false;
    WriteBit(uint32_t(id), false);
    return true;
}

bool ICommandSetImp::Contains(int32_t id)
{
    if (!InRange(id))
        return false;
    return (m_bits[uint32_t(id) / 8] >> (uint32_t(id) % 8)) & 1u;
}

bool ICommandSetImp::Union(ICommandSet* other)
{
    const uint8_t* o = other->GetData();
    bool changed = false;
    // There is no early exit at the first difference, because the remaining bytes must still be
    // merged. 0x05 with 0x06 gives 0x07, a change; merging 0x06 again gives none.
    for (uint32_t i = 0; i < CommandSetMemSize; ++i) {
        const uint8_t v = m_bits[i] | o[i];
        changed |= v != m_bits[i];
        m_bits[i] = v;
    }
    return changed;
}

bool ICommandSetImp::Subtract(ICommandSet* other)
{
    const uint8_t* o = other->GetData();
    bool changed = false;
    for (uint32_t i = 0; i < CommandSetMemSize; ++i) {
        const uint8_t v = m_bits[i] & uint8_t(~o[i]);
        changed |= v != m_bits[i];
        m_bits[i] = v;
    }
    return changed;
}

bool ICommandSetImp::IsEmpty()
{
    return std::all_of(m_bits.begin(), m_bits.end(), [](uint8_t b) { return b == 0; });
}

bool ICommandSetImp::IsEqual(ICommandSet* other)
{
    return other && std::memcmp(m_bits.data(), other->GetData(), CommandSetMemSize) == 0;
}

int32_t ICommandSetImp::GetCommandId(const char16_t* name)
{
    TCommandMainForm* main = TCommandMainForm::Instance();
    return main && name ? main->GetCommandId(QString::fromUtf16(name)) : -1;
}

CLWideStr ICommandSetImp::GetCommandName(int32_t id)
{
    TCommandMainForm* main = TCommandMainForm::Instance();
    return main ? CLWideStr(main->GetCommandName(id)) : CLWideStr();
}
