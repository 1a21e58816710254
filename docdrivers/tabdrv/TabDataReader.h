#pragma once
// Reading points from table text (".TXT", ".CSV"): one point a row, code, east, north, then an
// optional elevation and description. The separator is the first of comma, semicolon or tab
// found in the first data row, blanks otherwise; a first row whose east or north is not a
// number is a header. Blank lines and lines starting with "#" are skipped. A row that cannot be
// placed is reported with its line number while the other rows load; a file with binary content
// or a line past a sane length is refused whole.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

struct STabPoint {
    QString Code;
    double East = 0, North = 0, Elevation = 0;
    bool HasElevation = false;
    QString Description;
};

struct STabReadResult {
    bool Refused = false; // nothing was loaded
    QString Error;        // why the file was refused
    int Loaded = 0;       // rows handed to the sink
    QStringList BadRows;  // "line N: why" of the rows left out
    bool Cancelled = false;
};

// The texts of the reader's report, in the program's language. The driver takes them from its
// message file (Lang/DVQ/tabdrv.*) by the ids below; the English ones stand in where no message
// file answers.
struct STabTexts {
    enum Id : int {
        IdRowLine = 3, // "line %1: %2"
        IdMoreRows,    // "... and %1 more rows"
        IdTooFewFields,
        IdBadEast,
        IdBadNorth,
        IdBadElevation,
        IdEmptyCode,
        IdCannotRead, // "the file cannot be read (%1)"
        IdBinary,
        IdLineTooLong, // "line %1 is longer than %2 characters..."
    };
    QString RowLine = QStringLiteral("line %1: %2");
    QString MoreRows = QStringLiteral("... and %1 more rows");
    QString TooFewFields = QStringLiteral("fewer than three fields (code, east, north)");
    QString BadEast = QStringLiteral("the east coordinate is not a number");
    QString BadNorth = QStringLiteral("the north coordinate is not a number");
    QString BadElevation = QStringLiteral("the elevation is not a number");
    QString EmptyCode = QStringLiteral("the point has no code");
    QString CannotRead = QStringLiteral("the file cannot be read (%1)");
    QString Binary = QStringLiteral("the file is not a text table (it holds binary data)");
    QString LineTooLong = QStringLiteral("line %1 is longer than %2 characters: the file is not a text table");

    // Each text that text(id) gives (an empty answer keeps the one there is).
    void Take(const std::function<QString(int)>& text);
};

class TTabDataReader {
public:
    static constexpr int MaxLineLength = 64 * 1024;
    static constexpr int MaxBadRowsListed = 100;

    enum class ERowError { None, TooFewFields, BadEast, BadNorth, BadElevation, EmptyCode };

    // Called for each row placed; answers false to stop the read.
    using TSink = std::function<bool(const STabPoint&)>;
    // Called now and then with the share of the text read (0-100); answers false to stop.
    using TProgress = std::function<bool(int)>;

    static STabReadResult ReadFile(const QString& path, const TSink& sink, const TProgress& progress = {},
                                   const STabTexts& texts = {});
    static STabReadResult ReadText(const QByteArray& text, const TSink& sink, const TProgress& progress = {},
                                   const STabTexts& texts = {});

    // The separator a data row shows: ',', ';', '\t', or ' ' for blanks.
    static char DetectSeparator(QByteArrayView line);
    // Splits a row at the separator (blanks: any run of blanks and tabs); fields trimmed.
    static void SplitRow(QByteArrayView line, char sep, QList<QByteArrayView>& fields);
    static ERowError ParseRow(const QList<QByteArrayView>& fields, STabPoint& out);
    static QString RowErrorText(ERowError e, const STabTexts& texts = {});
};
