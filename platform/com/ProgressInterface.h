#pragma once
// Progress and stop request of a long operation, implemented by the program (a progress dialog) and
// called by the layers. AddRef/Release do not count: the caller owns the object and keeps it alive for
// the whole operation.

#include "platform/com/Unknown.h"

#include <cstdint>

struct IProgressInterface : IUnknown {
    virtual void SetTitle(const char16_t* text) = 0;
    virtual void SetMessageLineCount(int count) = 0;
    virtual void SetMessageLine(int line, const char16_t* text) = 0;
    // Shows the percentage and lets the user ask to stop: the object writes true into *stop then.
    virtual void SetPercent(int percent, bool* stop) = 0;
    // Kinds 1-2 errors, 3 second class, 4-5 third class; at most 128 lines are kept.
    virtual void AddReportLine(int kind, const char16_t* text) = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void SetMarquee(bool on) = 0;
    virtual bool GetMarquee() = 0;
    virtual bool IsHidden() = 0;
    virtual ~IProgressInterface() = default;
};
