#pragma once
// The Geodimeter label rows: a job (stations and their observations) or an area (known points),
// one "label=value" item a line as written, several items a line accepted when read. P20
// station-establishment blocks are handed to the host as free stations.

#include "platform/com/Unknown.h"

#include <cstdint>
#include <string>
#include <vector>

struct IDRJob;
struct IStream;

struct GeodimeterItem {
    int32_t label = 0;
    std::u16string value;
};
using GeodimeterItemList = std::vector<GeodimeterItem>;

// The items of one row: one item, or, when the row holds more than one '=', one for each piece
// between blanks. Pieces without '=' or with a label outside 0..255 give nothing. unread, when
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
