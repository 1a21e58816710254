#pragma once
// Line writer over an IStream: the drivers write the instruments' text files one record a line,
// in Windows-1252 with CR LF line ends.

#include "platform/storage/Stream.h"

struct ITextStream : IUnknown {
    GEMRA_INTERFACE_ID("{7B0F3C52-6E1D-4C8A-9A41-2D57E8C0B613}");
    // Writes the text without a line end; a null text writes nothing.
    virtual HRESULT WriteText(const char16_t* text) = 0;
    // Writes the text and a line end: one call, one line of the file.
    virtual HRESULT WriteLine(const char16_t* text) = 0;
    virtual HRESULT EndLine() = 0;
};

inline constexpr uint32_t STG_TEXT_WRITE = 1;

// Links a line writer to the stream (mode STG_TEXT_WRITE; other modes: STG_E_INVALIDPARAMETER).
// The writer holds a reference on the stream. Characters that Windows-1252 cannot hold are
// written as '?'. A write failure of the stream is the result of the writing call.
HRESULT StgLinkTextFile(IStream* stream, uint32_t mode, uint32_t reserved, ITextStream** out);
