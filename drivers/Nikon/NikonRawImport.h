#pragma once
// Nikon RAW data files: comma-separated records with two-letter codes. Coordinate records become
// known points, station records stations, observation records measured points of the current
// station; comments carry the units, the coordinate order, the meaning of the backsight reading
// and the start of a resection. Each record is read on its own, as its row comes.

#include "drivers/Nikon/ParsedFileCache.h"

struct IDRJob;

enum TNikonRawCode : int32_t {
    NRAW_CO = 0,
    NRAW_UP = 1,
    NRAW_MP = 2,
    NRAW_CC = 3,
    NRAW_RE = 4,
    NRAW_ST = 5,
    NRAW_CP = 6,
    NRAW_SS = 7,
    NRAW_SO = 8,
    NRAW_F1 = 9,
    NRAW_F2 = 10,
};

int32_t LookupNikonRawCode(std::u16string_view code);

// S_OK when the file was read to its end; a link or read failure leaves the job untouched.
// unread, when given, gets the point records the job could not take (no name, too few fields, or
// a last row without its line end that stops inside a number it places: cut by the transfer).
// A face reading without a name right after its station is no such record: it is the station's
// backsight reading, placed under the name of the backsight the station gives (or none).
// A station record with a back bearing and no backsight point orients its station (the
// station's orientation, as the instrument gives it): bearing of a reading = back bearing +
// reading - the circle reading on the backsight. That circle reading is the record's own, else 0
// under "HA zero to BS" and the bearing itself when the circle was set to azimuths; the station's
// backsight readings are written with it (half a turn on in face 2).
HRESULT Import_NikonRAW(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream, int64_t* unread = nullptr);
