#pragma once
// The core library's text-file writer: one call writes one line (UTF-8, each line flushed, so
// the file holds every line written before a crash). A file written whole in one go (an export
// that is renamed over its target only when complete) asks IBrvTextFileWriterBuffered for
// buffered lines instead: a flush per line costs a system call per line.

#include "platform/com/Factory.h"

#include <cstdint>

// Modes: 0 starts the file afresh (empties what it held), 3 appends.
inline constexpr int32_t LOGMODE_FRESH = 0;
inline constexpr int32_t LOGMODE_APPEND = 3;

struct IBrvTextFileWriter : IUnknown {
    GEMRA_INTERFACE_ID("{45F16CEE-64BA-4474-AAEF-98779682C2D3}");
    // Opens or creates the file (its folder must exist) in the current mode, append by default.
    virtual HRESULT OpenLogFile(const char16_t* path) = 0;
    // Mode 0 also empties an open file.
    virtual HRESULT SetLogMode(int32_t mode) = 0;
    virtual HRESULT WriteLogLine(const char16_t* text) = 0;
    // Empties the file and goes on writing at its start.
    virtual HRESULT TruncateLog() = 0;
};

// The same writer without the flush per line; Flush reports whether every line reached the file.
struct IBrvTextFileWriterBuffered : IUnknown {
    GEMRA_INTERFACE_ID("{8C2B6E1D-3F47-4A90-B5D2-6E0F19A4C7B3}");
    // On: lines are buffered until Flush or the writer's end; off (the default): each is flushed.
    virtual HRESULT SetBuffered(bool on) = 0;
    // Writes out what is buffered; E_FAIL when any line written was lost.
    virtual HRESULT Flush() = 0;
};
GEMRA_COM_CREATOR_ANCHOR(TextFileWriter);
