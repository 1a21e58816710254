#pragma once
// Raw data files of the Tripod Data Systems field software: comma-separated records with a
// two-letter code, every further field a two-letter tag glued to its value. Two passes as for
// Nikon RAW, since backsight and set-up records look at their neighbours; rounds readings are
// averaged for the record that follows them, and flagged observations make free stations.

#include "drivers/Nikon/ParsedFileCache.h"

struct IDRJob;

int32_t LookupTripodRawCode(std::u16string_view code);
void ParseTripodRawRow(std::u16string_view row, TParsedRow& parsed);
// The index of the first entry with that code from start on (backward: down from start), over at
// most count entries and never past either end; -1 when none.
int32_t FindRecordForward(const TParsedFileCache& cache, int32_t code, int32_t start, int32_t count);
int32_t FindRecordBackward(const TParsedFileCache& cache, int32_t code, int32_t start, int32_t count);
// A valid angle below 0 or above 2 pi brought back by one turn; invalid values pass unchanged.
double NormalizeAngle(double angle);

// S_OK when the file was read to its end; a link or read failure leaves the job untouched.
// unread, when given, gets the point, station and set-up records of which nothing could be placed
// (no name, cut short before their first field, or a last row without its line end that stops
// inside a number it places, inside the tag of its name or inside its record code).
HRESULT Import_TripodRAW(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream, int64_t* unread = nullptr);
