#pragma once
// The rows of a driver's text file as the readers take them: each line whole, from the stream's
// current position, through the storage layer's row reader.

#include "platform/com/SmartRef.h"
#include "platform/storage/TokenizedReader.h"

#include <functional>
#include <string_view>

class TTextRows {
public:
    // The descriptor's or the link's failure, else S_OK.
    HRESULT Open(IStream* stream);
    // S_OK with the next line (valid until the next call), STG_S_NOMOREROWS at the end, or the
    // stream's failure.
    HRESULT Next(std::u16string_view& line);

private:
    TSmartRef<ITTFPerRowDescriptor> m_descriptor;
    TSmartRef<ITokenizedTextStream> m_reader;
};

// The result of a read that stopped at row: the end of the rows is a success.
inline HRESULT TextRowsEndResult(HRESULT row)
{
    return row == STG_S_NOMOREROWS || SUCCEEDED(row) ? S_OK : row;
}

// Hands every row of the stream, from its current position, to row: S_OK goes on, S_FALSE ends
// the read with success, a failure ends it with that failure. The failures of the descriptor,
// the link and the rows are given back as they are.
HRESULT ForEachTextRow(IStream* stream, const std::function<HRESULT(std::u16string_view)>& row);

// A name cut from fixed columns that holds a column separator ('|', ';', ',' or a tab) was cut
// from a row of another layout: a separated listing read at the wrong columns.
bool HasColumnSeparator(std::u16string_view name);
