#pragma once
// The table of mangled input every reader of outside files must survive: the fixture cut after
// each byte, with each kind of line end, and noise (an empty file, a 1 MB line, bytes 0x80-0xFF,
// random bytes, NUL bytes). A reader gives its result or a clear failure, never a crash or a
// hang; the checks of what it keeps are the caller's.

#include "tests/support/JobPart.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

struct TMangledInput {
    QString label;
    QByteArray bytes;
    QString place = {}; // where the damage stands, for a message (row and text)
};

// The fixture with every line end (CR LF, LF or a lone CR) replaced by eol.
QByteArray WithLineEnds(const QByteArray& fixture, const QByteArray& eol);
// The fixture with CR LF, LF and CR line ends: the same job each time.
std::vector<TMangledInput> LineEndVariants(const QByteArray& fixture);
// Every case of the table, in a fixed order (the noise is the same from run to run).
std::vector<TMangledInput> MangledInputs(const QByteArray& fixture);
// Files of other layouts (listings separated by '|', a coordinate listing, other drivers'
// fixtures): a reader of fixed columns or fields given one either places nothing of a row and
// counts it as unreadable, or reads it cleanly; it never makes a name cut across a column
// separator.
std::vector<TMangledInput> ForeignLayoutInputs();
// Whether a name holds a column separator ('|', ';', ',' or a tab).
bool NameHasColumnSeparator(const QString& name);
// The fixture with one byte damaged as a cable or a card damages it, one case a kind, each in the
// row nearest to the file's middle that holds what it damages:
// - "a letter for the decimal point" (1.550 becomes 1x550) and "a NUL in a number" (a NUL after
//   the first digit: 101.789 becomes 1<NUL>01.789), in the number nearest to that row's middle
//   that has a decimal point (else a run of three digits);
// - a NUL, a letter and a control byte (the digit with its bit 5 flipped, 0x10-0x19) for a
//   number's first and for its last digit (<NUL>01.789, 101.78x, <0x11>01.789), and "a NUL at the
//   start of a field" (<NUL>101.789), in such a number that is no GSI word index;
// - "a NUL in a name": the middle character of a name or code (P1<NUL>2 for P102, TR<NUL>E);
// - "a damaged label": a NUL after a label's first character (E<NUL> 1000.000, 3<NUL>8=1.5), or
//   for a GSI word index's second digit.
// A fixture without such a place gives fewer cases (none without any). A reader gives the clean
// file's job for each, or tells the row; it never reads a value, a name or a label as its part
// around the fault.
std::vector<TMangledInput> DamagedNumberInputs(const QByteArray& fixture);
// The names and codes of a job (the clean file's, as its reader gave them) damaged at the places
// they stand in the fixture, each place a case of each kind: "a NUL in a name or code" (its
// middle character), "a control byte for a name's or code's first character" and "... last
// character" (the character with a bit cleared or flipped into 0x01-0x1F, never a blank, a line
// end, ^Z or a separator byte). A place is a whole word of the file (a GSI word's padding zeros in
// front of it allowed), never a part of a number. At most perKind places a kind are taken, but
// always one of each sort of place (what the text names, the record it stands in, the field of
// the record), then a place of every text, then places spread over the rest.
std::vector<TMangledInput> DamagedNameInputs(const QByteArray& fixture, const std::vector<TJobText>& texts,
                                             size_t perKind);
// The fixture with what a memory card or a transfer leaves after the data (64 NULs; a ^Z; NULs,
// blanks, line ends and ^Z mixed) after its last line end, and a ^Z after its last row without
// it. Each gives the job of clean (the fixture with or without its last line end), nothing told.
// (NULs right after the last row's data are no fill: they may stand for its last digits.)
struct TPaddedInput {
    TMangledInput padded;
    QByteArray clean;
};
std::vector<TPaddedInput> PaddedInputs(const QByteArray& fixture);
// The fixture with a row of NULs between its first two rows: damage, told.
TMangledInput NulRowInside(const QByteArray& fixture);
// The fixture with a NUL for its last letter or digit (the last byte before its closing line end
// or ^Z): damage, told, never taken for the fill after the data. The fixture as it is when it
// ends otherwise.
TMangledInput NulForTheLastCharacter(const QByteArray& fixture);
// Calls check with every case of the table.
void ForEachMangledInput(const QByteArray& fixture, const std::function<void(const TMangledInput&)>& check);
