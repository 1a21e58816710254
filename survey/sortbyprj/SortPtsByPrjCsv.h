#pragma once
// The CSV of the sorted points: a header of the shown field names and one line per row, in the
// locale's list and decimal separators, through the core text-file writer.

#include "survey/sortbyprj/OutputFieldTable.h"
#include "survey/sortbyprj/SortPtsByPrjCalc.h"

QString SortPtsCsvHeader(const TOutputFieldDefs& defs, const QLocale& locale = QLocale());
QString SortPtsCsvLine(const SSortPtsByPrjRow& row, int rowIndex, const TOutputFieldDefs& defs,
                       const SSortPtsValueContext& ctx, const QLocale& locale = QLocale());

// Writes into a temporary file beside the chosen one and puts it in that one's place only when
// every line was written, so a failure leaves an older file whole. False on failure, with the
// reason in *error.
bool WriteSortPtsCsv(const QString& path, const std::vector<SSortPtsByPrjRow*>& rows, const TOutputFieldDefs& defs,
                     const SSortPtsValueContext& ctx, QString* error = nullptr, const QLocale& locale = QLocale());
