#pragma once
// A text of a job object that few objects ever get (the alternative text, the remark): a null
// pointer until it is first given a text, so that the hundred thousand points of a job that have
// none do not each carry the room of two empty strings. It reads as a CLWideStr does.

#include "platform/strings/WideStr.h"

#include <memory>
#include <string>
#include <string_view>

class TDRSeldomText {
public:
    TDRSeldomText() = default;
    TDRSeldomText(const TDRSeldomText& other) { *this = other; }
    TDRSeldomText(TDRSeldomText&&) noexcept = default;
    TDRSeldomText& operator=(const TDRSeldomText& other)
    {
        if (this != &other)
            Assign(other.Str());
        return *this;
    }
    TDRSeldomText& operator=(TDRSeldomText&&) noexcept = default;

    // An empty text gives back the room of the one before.
    void Assign(std::u16string_view text)
    {
        if (text.empty())
            m_text.reset();
        else if (m_text)
            m_text->Assign(text);
        else
            m_text = std::make_unique<CLWideStr>(text);
    }
    void Clear() { m_text.reset(); }

    const std::u16string& Str() const { return m_text ? m_text->Str() : Empty().Str(); }
    // Zero-ended text; never null.
    const char16_t* c_str() const { return Str().c_str(); }
    size_t Length() const { return Str().size(); }
    bool IsEmpty() const { return !m_text || m_text->IsEmpty(); }
    QString ToQString() const { return QString::fromStdU16String(Str()); }
    operator const CLWideStr&() const { return m_text ? *m_text : Empty(); }
    operator std::u16string_view() const { return Str(); }

    friend bool operator==(const TDRSeldomText& a, const TDRSeldomText& b) { return a.Str() == b.Str(); }

private:
    static const CLWideStr& Empty()
    {
        static const CLWideStr none;
        return none;
    }
    std::unique_ptr<CLWideStr> m_text;
};
