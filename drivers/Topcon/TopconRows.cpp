/*
 * Opens a Topcon stream as tokenized text and hands its rows one by one to a callback, which can
 * stop the reading by answering false. The shorter overload wraps its callback and runs through
 * the longer one, so there is a single reading loop.
 */
#include "drivers/Topcon/TopconRows.h"

HRESULT ForEachTopconRow(IStream* source, const TTopconRowLayout& layout,
                         const std::function<bool(std::u16string_view row)>& onRow)
{
    return ForEachTopconRow(
        source, layout,
        std::function<bool(std::u16string_view, bool)>([&onRow](std::u16string_view row, bool) { return onRow(row); }));
}

HRESULT ForEachTopconRow(IStream* source, const TTopconRowLayout& layout,
                         const std::function<bool(std::u16string_view row, bool withoutLineEnd)>& onRow)
{
    TSmartRef<ITTFPerRowDescriptor> descriptor;
    HRESULT hr = StgCreatePerRowDescriptor(descriptor.Put());
    // A rowMode other than 0 wins, and columnA and columnB are then ignored.
    if (SUCCEEDED(hr))
        hr = layout.rowMode ? descriptor->SetRowMode(layout.rowMode)
                            : descriptor->SetColumnLayout(layout.columnA, layout.columnB);
    if (SUCCEEDED(hr) && layout.separator)
        hr = descriptor->SetSeparatorChar(layout.separator);
    TSmartRef<ITokenizedTextStream> rows;
    if (SUCCEEDED(hr))
        hr = StgLinkTokenizedReaderToBinary(source, descriptor.Get(), 0, rows.Put());
    if (FAILED(hr))
        return hr;
    for (;;) {
        uint32_t length = 0;
        const char16_t* row = nullptr;
        hr = rows->ReadRow(&length, &row);
        // Success codes other than S_OK also end the loop as a normal end; rows already handed out
        // before a failure stay with the caller.
        if (hr != S_OK)
            return hr == STG_S_NOMOREROWS || SUCCEEDED(hr) ? S_OK : hr;
        // A stop asked for by the callback also gives S_OK, so a callback that stops on an error
        // must keep that error itself.
        if (!onRow(row ? std::u16string_view(row, length) : std::u16string_view(), rows->RowEndedWithoutLineEnd()))
            return S_OK;
    }
}

// "12 34", EOT, "56" becomes "12 34"; an EOT in front leaves an empty row and still gives true.
// Only the view shrinks, not the text behind it.
bool CutAtEndOfTransfer(std::u16string_view& row)
{
    const size_t eot = row.find(char16_t(0x04));
    if (eot == std::u16string_view::npos)
        return false;
    row = row.substr(0, eot);
    return true;
}
