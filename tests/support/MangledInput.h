#pragma once
// The table of mangled input every reader of outside files must survive: the fixture cut after
// each byte, with each kind of line end, and noise (an empty file, a 1 MB line, bytes 0x80-0xFF,
// random bytes, NUL bytes). A reader gives its result or a clear failure, never a crash or a
// hang; the checks of what it keeps are the caller's.

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

struct TMangledInput {
    QString label;
    QByteArray bytes;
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
// - a NUL and a letter for a number's first and for its last digit (<NUL>01.789, 101.78x), and
//   "a NUL at the start of a field" (<NUL>101.789), in such a number that is no GSI word index;
// - "a NUL in a name": the middle character of a name or code (P1<NUL>2 for P102, TR<NUL>E);
// - "a damaged label": a NUL after a label's first character (E<NUL> 1000.000, 3<NUL>8=1.5), or
//   for a GSI word index's second digit.
// A fixture without such a place gives fewer cases (none without any). A reader gives the clean
// file's job for each, or tells the row; it never reads a value, a name or a label as its part
// around the fault.
std::vector<TMangledInput> DamagedNumberInputs(const QByteArray& fixture);
// Calls check with every case of the table.
void ForEachMangledInput(const QByteArray& fixture, const std::function<void(const TMangledInput&)>& check);
