#pragma once
// Windows-1252, the one 8-bit code page of every "ANSI" text (driver files, old ini files).
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control characters of the same value and back, as Windows converts them, so any byte
// sequence survives a round trip.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

char16_t Cp1252ToUnicode(uint8_t byte);
// The byte of a UTF-16 unit, or -1 when the code page cannot hold it.
int UnicodeToCp1252(char16_t unit);

// Characters the code page cannot hold become '?'.
QByteArray QStringToCp1252(const QString& text);
QString QStringFromCp1252(const QByteArray& bytes);
QString QStringFromCp1252(std::string_view bytes);
std::string U16ToCp1252(std::u16string_view text);
std::u16string Cp1252ToU16(std::string_view bytes);
// The same added to the end of out (readers that convert row after row keep its buffer).
void AppendCp1252ToU16(std::string_view bytes, std::u16string& out);

// UTF-8 added to the end of out as UTF-16. A byte that does not begin a well-formed sequence is
// read as the code page reads it, one byte one character, so no byte is lost.
void AppendUtf8ToU16(std::string_view bytes, std::u16string& out);

// Whether the bytes begin with the byte-order mark a text editor puts in front of a file it saves
// as UTF-8: no instrument writes one, and read in this code page it would be three letters.
inline bool StartsWithUtf8ByteOrderMark(std::string_view bytes)
{
    return bytes.starts_with("\xEF\xBB\xBF");
}
