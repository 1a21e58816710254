/*
 * Converts UTF-16 text to Windows-1252 and passes each call's bytes straight to the linked stream,
 * keeping nothing buffered between calls.
 */
#include "platform/storage/TextStream.h"

#include "platform/strings/Cp1252.h"

#include <string>

namespace {

class CTextStream : public TComObject<ITextStream> {
public:
    explicit CTextStream(IStream* stream) : m_stream(stream) {}

    HRESULT WriteText(const char16_t* text) override
    {
        if (!text || !*text)
            return S_OK;
        return Put(U16ToCp1252(text));
    }
    HRESULT WriteLine(const char16_t* text) override
    {
        // A null text still gives a bare line end; otherwise text and line end go out together, so
        // "è" becomes the bytes E8 0D 0A.
        std::string bytes = text ? U16ToCp1252(text) : std::string();
        bytes += "\r\n";
        return Put(bytes);
    }
    HRESULT EndLine() override { return Put("\r\n"); }

private:
    HRESULT Put(const std::string& bytes)
    {
        // Other success codes are folded into S_OK, so callers get S_OK or the stream's failure.
        const HRESULT hr = StreamWriteAll(m_stream.Get(), bytes.data(), uint32_t(bytes.size()));
        return FAILED(hr) ? hr : S_OK;
    }
    TSmartRef<IStream> m_stream;
};

} // namespace

HRESULT StgLinkTextFile(IStream* stream, uint32_t mode, uint32_t reserved, ITextStream** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    // From here on, a failure leaves *out null.
    if (!stream)
        return STG_E_INVALIDPOINTER;
    if (mode != STG_TEXT_WRITE)
        return STG_E_INVALIDPARAMETER;
    *out = new CTextStream(stream);
    return S_OK;
}
