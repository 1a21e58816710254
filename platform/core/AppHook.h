#pragma once
// The application hook of the core library: the message pump that long loops call so the window
// stays alive (the Stop button, timers, repaints), and the monotonic millisecond clock of the
// wait loops.

#include <cstdint>

// Hands the application object to the layer (a QCoreApplication*; null withdraws it).
void brvCoreKSetVCLApp(void* app);
// Lets pending events run; source names the caller (kept for tracing), flags are unused (0).
// Does nothing without an application object or off its thread.
void brvCoreKVCLApp_CallProcessMessages(const char16_t* source, int32_t flags);

// Milliseconds of a monotonic clock; wraps like a 32-bit tick counter, so compare by unsigned
// difference.
uint32_t brvCoreKTickCount();
void brvCoreKSleep(uint32_t ms);
