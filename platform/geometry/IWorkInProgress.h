#pragma once
// Progress, stop request and report of the advanced calculations; Begin and End nest.

#include "platform/com/Unknown.h"

struct IWorkInProgress : IUnknown {
    GEMRA_INTERFACE_ID("{A7D345F8-6573-4C1E-BB4B-365F3BB53C67}");
    virtual bool Begin(const char16_t* title) = 0;
    virtual bool SetTitle(const char16_t* title) = 0;
    virtual bool End() = 0;
    virtual bool SetText(const char16_t* text) = 0;
    virtual bool SetPercent(int32_t percent) = 0;
    virtual bool IsCancelled(bool* cancelled) = 0;
    // Kinds: 0 note, 1 warning, 2 error, 0x40000003 and 0x80000004 severe errors.
    virtual bool Report(uint32_t kind, const char16_t* text) = 0;
    virtual bool GetInterface(IWorkInProgress** out) = 0;
};
