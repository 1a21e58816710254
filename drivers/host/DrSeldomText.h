#pragma once
// A text of a job object that few objects ever get (the alternative text, the remark): no handle
// until it is first given a text, so that the hundred thousand points of a job that have none
// carry four bytes for it, not the room of an empty string or a pointer. It reads as a CLWideStr
// does.

#include "drivers/host/DrHandleTable.h"
#include "platform/strings/WideStr.h"

#include <cstdint>
#include <string>
#include <string_view>

class TDRSeldomText {
public:
    TDRSeldomText() = default;
    TDRSeldomText(const TDRSeldomText& other) { *this = other; }
    TDRSeldomText(TDRSeldomText&& other) noexcept : m_handle(other.m_handle) { other.m_handle = 0; }
    TDRSeldomText& operator=(const TDRSeldomText& other)
    {
        if (this != &other)
            Assign(other.Str());
        return *this;
    }
    TDRSeldomText& operator=(TDRSeldomText&& other) noexcept
    {
        if (this != &other) {
            Clear();
            m_handle = other.m_handle;
            other.m_handle = 0;
        }
        return *this;
    }
    ~TDRSeldomText() { Clear(); }

    // An empty text gives back the room of the one before.
    void Assign(std::u16string_view text)
    {
        if (text.empty()) {
            Clear();
            return;
        }
        if (!m_handle)
            m_handle = Table().Take();
        Table().At(m_handle).Assign(text);
    }
    void Clear()
    {
        Table().Give(m_handle);
        m_handle = 0;
    }

    const std::u16string& Str() const { return m_handle ? Table().At(m_handle).Str() : Empty().Str(); }
    // Zero-ended text; never null.
    const char16_t* c_str() const { return Str().c_str(); }
    size_t Length() const { return Str().size(); }
    bool IsEmpty() const { return !m_handle || Table().At(m_handle).IsEmpty(); }
    QString ToQString() const { return QString::fromStdU16String(Str()); }
    operator const CLWideStr&() const { return m_handle ? Table().At(m_handle) : Empty(); }
    operator std::u16string_view() const { return Str(); }

    friend bool operator==(const TDRSeldomText& a, const TDRSeldomText& b) { return a.Str() == b.Str(); }

private:
    static TDRHandleTable<CLWideStr>& Table() { return TDRHandleTable<CLWideStr>::Instance(); }
    static const CLWideStr& Empty()
    {
        static const CLWideStr none;
        return none;
    }
    uint32_t m_handle = 0;
};
