#pragma once
// Import of the job-file models: comma job files (an optional blank-led header, one-letter
// records) and NM job files (header rows 01NM..05NM, the same records) into known points,
// stations and observations. What the AutoStation reader shares with them is here too: the
// rows of the stream in a list, the record fields, job angles and known points from N, E, Z.
//
// Observation records that arrive before any station are kept: they join the job while no
// station is current, and the host keeps them under its implicit station.

#include "drivers/framework/HostInterface.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "platform/com/SmartRef.h"
#include "platform/core/StringList.h"

#include <string>
#include <string_view>
#include <vector>

struct IStream;

// One import's state: the job, its units, the rows and the objects made last.
struct TPardelReadStatus {
    IDRJob* job = nullptr;
    NumberUnitSettings units;
    TSmartRef<IStringList> rows;
    int32_t rowCount = 0;
    int32_t rowIndex = 0;
    std::u16string row;
    std::vector<std::u16string> fields;
    TSmartRef<IDRKnownPoint> knownPoint;
    TSmartRef<IDRStation> station;
    TSmartRef<IDRMeasuredPoint> observation;
    // rows that held no record of the layout: a record too short or with words for numbers, a
    // row whose field 0 is no record letter, a last record cut inside its numbers
    int64_t unread = 0;
    // the last row of the list ran into the end of the stream without a line end
    bool lastRowWithoutLineEnd = false;
    // the row being read holds a damaged byte (a NUL): told once as it is taken
    bool rowDamaged = false;
    // the numbers of the record being read: a damaged one (a letter, a NUL) is left without a
    // value, and the record is told
    mutable TRowNumbers numbers;
};

// unreadRows, when given, gets the count of rows that held no record of the layout.
HRESULT ImportJobFile(IDRJob* job, IStream* stream, int64_t* unreadRows = nullptr);

// Every row of the stream, whole, into a new list. The stream's failure is returned and the list
// dropped; the end of the rows is a success. lastRowWithoutLineEnd, when given, tells whether the
// last row ran into the end of the stream without a line end.
HRESULT ReadAllRows(IStream* stream, TSmartRef<IStringList>& rows, bool* lastRowWithoutLineEnd = nullptr);
// Row 0 does not begin with "01NM" (any case).
bool IsCommaJobFile(const TPardelReadStatus& status);
// Cuts the status's row (without its trailing blanks) at commas into its fields; fields after
// field 0 are trimmed. False for an empty row, and for a row after the first whose field 0 is
// longer than one character (those rows are not records).
bool SplitCommaRecord(TPardelReadStatus& status, bool trimAll);
// Takes row index of the list into the status; false past its end. A row holding a NUL (a damaged
// byte) is taken marked rowDamaged and counted as unread here, once: its reader leaves out the
// fields that hold one, and a name or record letter that does still opens what it stood for.
bool TakeRow(TPardelReadStatus& status, int32_t index);
// Whether a record's letter field holds a damaged byte: the record cannot be told.
bool RecordLetterLost(const TPardelReadStatus& status);
// A new known point, kept as the current one, with N, E, Z as attributes 42, 41, 43 (unreadable:
// the undefined real). A name that holds a damaged byte opens a damaged point, left out of the
// job with its values and code.
void AddJobKnownPoint(TPardelReadStatus& status, std::u16string_view name, std::u16string_view north,
                      std::u16string_view east, std::u16string_view height);
// A new observation from the job's current station (or, before any, the host's implicit one),
// kept as the current one; a damaged name opens a damaged point, left out with all it takes.
void AddJobObservation(TPardelReadStatus& status, std::u16string_view target);
// A new station, kept as the current one; a damaged name (or none known, for a record that could
// not be read) opens a station without a name, which keeps the observations after it so that
// they never join the station before, and from which nothing is placed.
void AddJobStation(TPardelReadStatus& status, std::u16string_view name);
void AddDamagedJobStation(TPardelReadStatus& status);
// Angle of a job file: a plain number in 1/7200 degree, in radians; 0 when blank, the undefined
// real when damaged (the record is then marked in the status's numbers).
double ScanJobAngle(const TPardelReadStatus& status, std::u16string_view text);
double ScanJobDistance(const TPardelReadStatus& status, std::u16string_view text);
// Sets the code when the text is not empty; a code holding a damaged byte is missing.
void SetCodeIfAny(IDRJobObject* object, std::u16string_view code);
// The import shell of the row readers: all rows into the list (the stream's failure returned,
// nothing made), then read over them when there are any; S_OK.
HRESULT ImportAllRows(IDRJob* job, IStream* stream, void (*read)(TPardelReadStatus& status),
                      int64_t* unreadRows = nullptr);
