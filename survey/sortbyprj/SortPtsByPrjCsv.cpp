#include "survey/sortbyprj/SortPtsByPrjCsv.h"

#include "platform/com/SmartRef.h"
#include "platform/core/TextFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
template <class Cell> QString JoinShown(const TOutputFieldDefs& defs, Cell cell)
{
    QString line;
    bool first = true;
    for (const SOutputFieldDef& f : defs.Fields) {
        if (!f.Shown)
            continue;
        if (!first)
            line += QLatin1Char(',');
        first = false;
        line += cell(f);
    }
    return line;
}
} // namespace

QString SortPtsCsvHeader(const TOutputFieldDefs& defs, const QLocale& locale)
{
    return LocaliseCsvSeparators(JoinShown(defs, [](const SOutputFieldDef& f) { return f.Name; }), false, true, locale);
}

namespace {
// A row's line built in place: the shown cells joined by ',', then localised as a whole.
void BuildCsvLine(std::u16string& line, const SSortPtsByPrjRow& row, int rowIndex, const TOutputFieldDefs& defs,
                  const SSortPtsValueContext& ctx, SCsvSeparators separators, const SCsvNumberForms& forms)
{
    line.clear();
    bool first = true;
    for (const SOutputFieldDef& f : defs.Fields) {
        if (!f.Shown)
            continue;
        if (!first)
            line += u',';
        first = false;
        AppendCsvCell(line, row, rowIndex, f.FieldId, ctx, forms);
    }
    LocaliseCsvSeparators(line.data(), line.data() + line.size(), true, true, separators);
}
} // namespace

QString SortPtsCsvLine(const SSortPtsByPrjRow& row, int rowIndex, const TOutputFieldDefs& defs,
                       const SSortPtsValueContext& ctx, const QLocale& locale)
{
    std::u16string line;
    BuildCsvLine(line, row, rowIndex, defs, ctx, CsvSeparators(locale), CsvNumberForms());
    return QString::fromStdU16String(line);
}

bool WriteSortPtsCsv(const QString& path, const std::vector<SSortPtsByPrjRow*>& rows, const TOutputFieldDefs& defs,
                     const SSortPtsValueContext& ctx, QString* error, const QLocale& locale)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo target(path);
    QString tempPath;
    {
        QTemporaryFile temp(target.absolutePath() + QLatin1Char('/') + target.fileName() +
                            QStringLiteral(".XXXXXX.tmp"));
        temp.setAutoRemove(false);
        if (!temp.open())
            return fail(temp.errorString());
        tempPath = temp.fileName();
    }
    bool ok = true;
    {
        TSmartRef<IBrvTextFileWriter> writer;
        if (FAILED(brvCoreKAllocIntf(IBrvTextFileWriter::iid, reinterpret_cast<void**>(writer.Put()))) || !writer)
            ok = false;
        // the file is renamed over the target only when whole, so lines need no flush each
        const TSmartRef<IBrvTextFileWriterBuffered> buffered =
            writer ? writer.As<IBrvTextFileWriterBuffered>() : TSmartRef<IBrvTextFileWriterBuffered>();
        ok = ok && buffered && writer->SetLogMode(LOGMODE_FRESH) == S_OK &&
             writer->OpenLogFile(reinterpret_cast<const char16_t*>(tempPath.utf16())) == S_OK &&
             buffered->SetBuffered(true) == S_OK;
        auto write = [&](const QString& line) {
            ok = ok && writer->WriteLogLine(reinterpret_cast<const char16_t*>(line.utf16())) == S_OK;
        };
        write(SortPtsCsvHeader(defs, locale));
        const SCsvSeparators separators = CsvSeparators(locale);
        const SCsvNumberForms forms = CsvNumberForms();
        std::u16string line; // one buffer for every line
        for (size_t i = 0; ok && i < rows.size(); ++i) {
            // rows in chainage order lie anywhere in memory: ask for the next ones while this is written
            if (i + 2 < rows.size())
                __builtin_prefetch(rows[i + 2]);
            if (i + 1 < rows.size())
                __builtin_prefetch(rows[i + 1]->point);
            BuildCsvLine(line, *rows[i], int(i), defs, ctx, separators, forms);
            ok = ok && writer->WriteLogLine(line.c_str()) == S_OK;
        }
        ok = ok && buffered->Flush() == S_OK;
    } // the writer closes the file here
    if (!ok) {
        QFile::remove(tempPath);
        return fail(QStringLiteral("write error"));
    }
    // a new file reads like any other the user makes; a replaced one keeps its permissions
    QFile::setPermissions(tempPath, target.exists()
                                        ? QFile::permissions(path)
                                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tempPath);
        return fail(why);
    }
    return true;
}
