#pragma once
// Typed items over an IStream, for small records that travel beside the drawing (the cadastre
// report data of a project): INTEGER (32-bit signed), BOOL (one byte), STRING and BLOB (a 32-bit
// length, then the bytes). Little-endian. Strings are single-byte Windows-1252 texts; the flag is
// kept for the callers' sake and changes nothing, so a text written with it clear reads back the
// same with it set.
// A read that would go past the end of the stream fails (STG_E_READFAULT) and yields zeros or an
// empty value, without consuming what is left; a length larger than the bytes left fails the same
// way, so a corrupt length never makes the reader allocate or wait for data that is not there.

#include "platform/storage/Stream.h"

#include <QByteArray>

#include <cstdint>

HRESULT _WriteINTEGER(IStream* stream, int32_t value);
HRESULT _WriteBool(IStream* stream, bool value);
HRESULT _WriteSTRING(IStream* stream, const QByteArray& text, bool flag);
HRESULT _WriteBLOB(IStream* stream, const void* data, uint32_t size);

HRESULT _ReadINTEGER(IStream* stream, int32_t& value);
HRESULT _ReadBool(IStream* stream, bool& value);
HRESULT _ReadSTRING(IStream* stream, QByteArray& text, bool flag);
HRESULT _ReadBLOB(IStream* stream, QByteArray& data);

