#pragma once
// The rows the main window registers at construction, in registration order.

#include <cstdint>
#include <span>

struct TMainCommandRow {
    const char* Name;
    int32_t Id;
    const char* Control; // the action or button; empty for a command without a control
    int CaptionId;       // 0: the designed caption stays
    int HintId;          // 0: no hint; -1: the caption; -2: the caption without "..."
    const char16_t* Caption;
};

std::span<const TMainCommandRow> MainCommandRows();
