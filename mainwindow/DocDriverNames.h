#pragma once
// The file names of the document drivers the main window names itself: the selectors of the
// dropped file types, the drivers an import redirects to the project's current document, and
// the field-book driver. Only the table-data driver is installed with the program today.

#include <QString>
#include <QStringList>

namespace DocDriverNames {

inline const QString TableData = QStringLiteral("tabdrv.dvq");
inline const QString LandXML = QStringLiteral("landxmldrv.dvq");
inline const QString CadDrawing = QStringLiteral("caddwgdrv.dvq");
inline const QString Adf = QStringLiteral("adfdrv.dvq");
inline const QString Cxf = QStringLiteral("cxfdrv.dvq");
inline const QString Kml = QStringLiteral("kmldrv.dvq");
inline const QString Gps1 = QStringLiteral("gpsdrv.dvq");
inline const QString Gps2 = QStringLiteral("gpsrinexdrv.dvq");
inline const QString FieldBook = QStringLiteral("fbkdrv.dvq");
inline const QString GpsReceiverA = QStringLiteral("gpsrecadrv.dvq");
inline const QString GpsReceiverB = QStringLiteral("gpsrecbdrv.dvq");
inline const QString MachineControl = QStringLiteral("machctrldrv.dvq");
inline const QString MapExtract = QStringLiteral("emp.dvq");
inline const QString CoordinateFiles = QStringLiteral("coorddrv.dvq");
inline const QString Dgn = QStringLiteral("dgndrv.dvq");
inline const QString AsciiConfig = QStringLiteral("asciicfgdrv.dvq");
inline const QString MobileJob = QStringLiteral("mobilejobdrv.dvq");

inline const QString MatchExtPrefix = QStringLiteral("matchext:");

// "matchext:" + the driver's file name.
inline QString Selector(const QString& driver)
{
    return MatchExtPrefix + driver;
}

} // namespace DocDriverNames
