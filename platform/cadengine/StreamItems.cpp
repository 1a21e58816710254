/*
 * Writes and reads typed items on a stream; one 32-bit word serves both for integers and for the
 * lengths of strings and blobs. The items carry no type mark, so they must be read in the order
 * and with the types they were written. Writers answer a null stream with E_POINTER, readers with
 * STG_E_READFAULT.
 */
#include "platform/cadengine/StreamItems.h"

namespace {

HRESULT WriteU32(IStream* s, uint32_t v)
{
    // Shifts fix the byte order whatever the machine: 0x01020304 is written as 04 03 02 01.
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return StreamWriteAll(s, b, 4);
}

HRESULT ReadU32(IStream* s, uint32_t& v)
{
    v = 0;
    if (!s || StreamBytesLeft(s) < 4)
        return STG_E_READFAULT;
    uint8_t b[4] = {};
    if (HRESULT hr = StreamReadExact(s, b, 4); FAILED(hr))
        return hr;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return S_OK;
}

// A length word followed by that many bytes; nothing is consumed past the length when they are
// not all there.
HRESULT ReadSized(IStream* s, QByteArray& out)
{
    out.clear();
    uint32_t n = 0;
    if (HRESULT hr = ReadU32(s, n); FAILED(hr))
        return hr;
    if (n == 0)
        return S_OK;
    // Checked before the allocation, so that a huge false length costs no memory. The length word
    // itself is already consumed.
    if (StreamBytesLeft(s) < n)
        return STG_E_READFAULT;
    QByteArray bytes(qsizetype(n), Qt::Uninitialized);
    if (HRESULT hr = StreamReadExact(s, bytes.data(), n); FAILED(hr))
        return hr;
    out = std::move(bytes);
    return S_OK;
}

} // namespace

HRESULT _WriteINTEGER(IStream* stream, int32_t value)
{
    return stream ? WriteU32(stream, uint32_t(value)) : E_POINTER;
}

HRESULT _WriteBool(IStream* stream, bool value)
{
    const uint8_t b = value ? 1 : 0;
    return stream ? StreamWriteAll(stream, &b, 1) : E_POINTER;
}

HRESULT _WriteSTRING(IStream* stream, const QByteArray& text, bool)
{
    return _WriteBLOB(stream, text.constData(), uint32_t(text.size()));
}

HRESULT _WriteBLOB(IStream* stream, const void* data, uint32_t size)
{
    // Null data is accepted with size 0, which writes just a zero length.
    if (!stream || (!data && size))
        return E_POINTER;
    if (HRESULT hr = WriteU32(stream, size); FAILED(hr))
        return hr;
    return size ? StreamWriteAll(stream, data, size) : S_OK;
}

HRESULT _ReadINTEGER(IStream* stream, int32_t& value)
{
    uint32_t v = 0;
    const HRESULT hr = ReadU32(stream, v);
    // Assigned on failure too: ReadU32 leaves 0 then.
    value = int32_t(v);
    return hr;
}

HRESULT _ReadBool(IStream* stream, bool& value)
{
    value = false;
    if (!stream || StreamBytesLeft(stream) < 1)
        return STG_E_READFAULT;
    uint8_t b = 0;
    if (HRESULT hr = StreamReadExact(stream, &b, 1); FAILED(hr))
        return hr;
    value = b != 0;
    return S_OK;
}

HRESULT _ReadSTRING(IStream* stream, QByteArray& text, bool)
{
    return ReadSized(stream, text);
}

HRESULT _ReadBLOB(IStream* stream, QByteArray& data)
{
    return ReadSized(stream, data);
}
