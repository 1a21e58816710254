#pragma once
// A colour as red, green and blue bytes, made from a COLORREF (0x00BBGGRR) or from bytes.

#include <algorithm>
#include <cstdint>

class TEncodedColor {
public:
    TEncodedColor() = default;
    TEncodedColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) : r_(r), g_(g), b_(b) {}
    static TEncodedColor FromColorRef(std::uint32_t c)
    {
        return {std::uint8_t(c & 0xFF), std::uint8_t((c >> 8) & 0xFF), std::uint8_t((c >> 16) & 0xFF)};
    }
    std::uint32_t ToColorRef() const { return std::uint32_t(r_) | (std::uint32_t(g_) << 8) | (std::uint32_t(b_) << 16); }
    std::uint8_t Red() const { return r_; }
    std::uint8_t Green() const { return g_; }
    std::uint8_t Blue() const { return b_; }
    // Each channel lowered by the step, never below 0.
    TEncodedColor& MakeDarker(int step)
    {
        auto down = [step](std::uint8_t c) { return std::uint8_t(std::clamp(int(c) - step, 0, 255)); };
        r_ = down(r_);
        g_ = down(g_);
        b_ = down(b_);
        return *this;
    }

private:
    std::uint8_t r_ = 0, g_ = 0, b_ = 0;
};
