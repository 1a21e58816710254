#pragma once
// The rows of a Topcon file as every reader of the driver opens them: each line whole.

#include "platform/com/SmartRef.h"
#include "platform/storage/TokenizedReader.h"

#include <functional>
#include <string_view>

// How the descriptor is set before the reader is linked (the settings the file kind names).
struct TTopconRowLayout {
    int32_t rowMode = 1; // 0: set the column layout instead
    int32_t columnA = 0;
    int32_t columnB = 1;
    char16_t separator = 0; // 0: none set
};

// Hands every row to onRow until it answers false. The result is the descriptor's or link's
// failure, the stream's failure, or S_OK at the end of the rows.
HRESULT ForEachTopconRow(IStream* source, const TTopconRowLayout& layout,
                         const std::function<bool(std::u16string_view row)>& onRow);
// The same, telling onRow also whether the row ran into the end of the stream without a line end:
// the last row of a file that lacks its final line end, or one a broken transfer cut short.
HRESULT ForEachTopconRow(IStream* source, const TTopconRowLayout& layout,
                         const std::function<bool(std::u16string_view row, bool withoutLineEnd)>& onRow);

// The EOT that ends a transfer: the row is cut before it and true is given, so that the reader
// reads what came before it and stops (the byte is taken before any trim: a control byte is no
// blank).
bool CutAtEndOfTransfer(std::u16string_view& row);
