#pragma once
// The Geodimeter label rows: a job (stations and their observations) or an area (known points),
// one "label=value" item a line as written, several items a line accepted when read. P20
// station-establishment blocks are handed to the host as free stations.

#include "platform/com/Unknown.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct IDRJob;
struct IStream;

// A value as read: a view of its list's text, zero-ended, valid while the list is not added to.
class GeodimeterValue : public std::u16string_view {
public:
    GeodimeterValue(const char16_t* text, size_t size) : std::u16string_view(text, size) {}
    const char16_t* c_str() const { return data(); }
};

struct GeodimeterItem {
    int32_t label = 0;
    GeodimeterValue value;
};

// The items of a file in the order read. A file holds them by the million: each is kept as its
// place in one text of all the values, not as a string of its own.
class GeodimeterItemList {
public:
    void push_back(int32_t label, std::u16string_view value)
    {
        m_entries.push_back({m_text.size(), uint32_t(value.size()), label});
        m_text.append(value);
        m_text.push_back(u'\0');
    }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    GeodimeterItem operator[](size_t i) const
    {
        const TEntry& e = m_entries[i];
        return {e.label, GeodimeterValue(m_text.data() + e.offset, e.size)};
    }

private:
    struct TEntry {
        size_t offset;
        uint32_t size;
        int32_t label;
    };
    std::vector<TEntry> m_entries;
    std::u16string m_text;
};

// The items of one row: one item, or, when the row holds more than one '=', one for each piece
// between blanks. Pieces without '=' or with a label outside 0..255 give nothing; a label holding
// a damaged byte (a NUL, another control byte) gives an item with a negative label, which the
// reader tells and which keeps what follows off the station or point before. unread, when
// given, is raised for each of those that held something to read: a row without '=' (other than
// the instrument's prompt), a label that does not read, or a label left alone at the end of a row
// of several items, whose '=' and value were cut off.
void AppendGeodimeterItems(std::u16string_view row, GeodimeterItemList& items, int64_t* unread = nullptr);

// The job as an area when it has known points, otherwise as a job. The model and the flag do not
// change the output. The failure of linking the stream is the only one reported.
HRESULT WriteGeodimeterJob(IDRJob* job, int32_t model, bool codesPrecedePoints, IStream* target);

// Model 15 reads angles in degrees unless a units row says otherwise; codesPrecedePoints keeps a
// code row for the point that follows. A stream failure adds nothing; a failed free station or
// a P20 block without its station rows fails the import, what was read stays. unread, when given,
// gets the rows and items of which nothing could be placed: those AppendGeodimeterItems counts,
// and the targets of a P20 block beyond the sixteen its record holds.
HRESULT ReadGeodimeterJob(IDRJob* job, int32_t model, bool codesPrecedePoints, IStream* source,
                          int64_t* unread = nullptr);
