#pragma once
// Reads a comma-separated point list whose eighth line with text names the columns (Name, Memo, Meas.x,
// Meas.y, Meas.z, Visible), so the columns may come in any order.

#include "drivers/framework/HostInterface.h"

#include <cstdint>
#include <string>

struct IStream;

// unread, when given, gets the point line that ended the read with nothing of it placed: one
// without the Visible or the Name text, one under a header without either column, or a last line
// without its line end that stops inside a coordinate (cut by a broken transfer).
HRESULT ReadTaggedPointList(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream, int64_t* unread = nullptr);

// The next field of rest, trimmed; false when rest is empty.
bool NextTrimmedCommaField(std::u16string_view& rest, std::u16string_view& field);
// The 0-based place of the first field equal to name, -1 when none is.
int32_t FindColumnIndex(std::u16string_view name, std::u16string_view header);
// Whether the field at index exists and is not empty.
bool GetColumnText(int32_t index, std::u16string_view line, std::u16string& text);
