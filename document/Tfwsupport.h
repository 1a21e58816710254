#pragma once
// World files: the six-line text file beside a raster image that places it in the drawing.
// Its name is the image's with the extension made of a dot, the extension's first and last
// letters and W, upper case (sheet.tif -> sheet.TFW, photo.jpeg -> photo.JGW).

#include <QString>

#include <cstdint>

class CFileManager;

// Fields in record order; the file holds them as A (0), D (2), B (3), E (1), C (4), F (5).
// The project interface hands the same record to add-on modules.
struct SWorldFileParams {
    double Values[6] = {};
};
using STFWParams = SWorldFileParams;

// Flag of IProject::ReadWorldFile and WriteWorldFile: ask nothing.
inline constexpr uint32_t PRJ_WORLDFILE_QUIET = 0x1;

// The world-file path the image's name designs; empty when the image's extension (with its dot)
// is three characters or fewer.
QString WorldFilePathFor(const QString& imagePath);
// The world file present beside the image: the designed name, else a file whose name matches it
// ignoring case; empty when none.
QString FindWorldFile(const QString& imagePath);

// Reads the image's world file into params after asking (message 1300) unless quiet. False when
// there is none, the question is refused, or the file cannot be used (fewer than six numbers, a
// line that is no number or too long, coefficients that cannot place an image: then a message
// unless quiet); params is then left as it was.
bool ReadWorldFile(const QString& imagePath, STFWParams& params, bool quiet);
// Writes the six coefficients after the questions (1302, then 1301 over an existing file) unless
// quiet. The file is replaced whole or not at all: a failure keeps the old one and says so.
bool WriteWorldFile(const QString& imagePath, const STFWParams& params, bool quiet);
// The next line not empty once trimmed, or "**EOF**" at the end of the file.
QString ReadNextNonEmptyLine(CFileManager& file);
