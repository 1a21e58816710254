#include "survey/sortbyprj/SortPtsByPrjCsv.h"

#include "platform/com/SmartRef.h"
#include "platform/core/TextFileWriter.h"
#include "survey/sortbyprj/SortPtsCsvCells.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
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

namespace {
// The file's UTF-8 made straight into one buffer, handed to the writer a block at a time: the
// cells as PutCsvCell tells them, localised as the UTF-16 line would be as a whole (a double quote
// inside a text leaves the rest of its line as it stands) and converted as the writer converts.
class TCsvUtf8 {
public:
    static constexpr size_t kBlock = 256 * 1024; // bytes handed to the writer at a time
    static constexpr size_t kGroup = 32;         // rows whose data are fetched together

    TCsvUtf8(const QLocale& locale, const SCsvNumberForms& forms)
        : m_Separators(CsvSeparators(locale)), m_Forms(forms),
          m_Localise(m_Separators.List != u',' || m_Separators.Decimal != u'.')
    {
        const char16_t decimal = m_Separators.Decimal;
        m_DecimalEnd = TextFileUtf8To(std::u16string_view(&decimal, 1), m_Decimal);
        m_Buffer.resize(2 * kBlock);
        m_At = m_Buffer.data();
        m_End = m_At + m_Buffer.size();
    }

    // A line written as it stands (the header, localised already).
    void Line(QStringView text)
    {
        Room(3 * size_t(text.size()) + 1);
        m_At = TextFileUtf8To(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())),
                              m_At);
        *m_At++ = TEXTFILE_LINE_END;
    }
    // The rows' lines, handed to the writer a block at a time; false when one was not written.
    bool Rows(const std::vector<SSortPtsByPrjRow*>& rows, const TOutputFieldDefs& defs, const SSortPtsValueContext& ctx,
              IBrvTextFileWriterUtf8* writer)
    {
        for (size_t from = 0; from < rows.size(); from += kGroup) {
            const size_t n = std::min(kGroup, rows.size() - from);
            // rows in chainage order, their points and texts lie anywhere in memory: a short loop
            // over a group reaches them all at once, where the lines would wait for each in turn
            for (size_t k = 0; k < n; ++k) {
                const SSortPtsByPrjRow* row = rows[from + k];
                __builtin_prefetch(reinterpret_cast<const char*>(row) + 64);
                __builtin_prefetch(reinterpret_cast<const char*>(row) + sizeof(SSortPtsByPrjRow) - 1);
                m_Codes[k] = row->point ? row->point->GetCodeView() : QStringView();
                m_Comments[k] = PointCommentView(row->point);
                __builtin_prefetch(m_Codes[k].data());
                __builtin_prefetch(m_Comments[k].data());
            }
            for (size_t k = 0; k < n; ++k) {
                m_Row = k;
                Row(*rows[from + k], int(from + k), defs, ctx);
            }
            if (Size() >= kBlock && !Hand(writer))
                return false;
        }
        return true;
    }

    size_t Size() const { return size_t(m_At - m_Buffer.data()); }
    // Hands what is made to the writer and starts afresh.
    bool Hand(IBrvTextFileWriterUtf8* writer)
    {
        const bool ok = writer->WriteUtf8(m_Buffer.data(), Size()) == S_OK;
        m_At = m_Buffer.data();
        return ok;
    }

    // the sink of PutCsvCell
    void Integer(int64_t v) { m_At = std::to_chars(m_At, m_At + 24, v).ptr; }
    void Number(const SNumRealTextForm& form, double v)
    {
        const char16_t* symbol = nullptr;
        char* const start = m_At;
        m_At = NumRealDigitsTo(form, v, m_At, &symbol);
        if (m_Localise && !m_Quoted && m_Separators.Decimal != u'.')
            LocaliseDecimal(start);
        if (symbol) {
            *m_At++ = ' ';
            Text(QStringView(symbol));
        }
    }
    void Nan()
    {
        std::memcpy(m_At, "NAN", 3);
        m_At += 3;
    }
    void Code(const SSortPtsByPrjRow&)
    {
        *m_At++ = '"';
        m_Quoted = !m_Quoted;
        Text(m_Codes[m_Row]);
        Room(1);
        *m_At++ = '"';
        m_Quoted = !m_Quoted;
    }
    void Comment(const SSortPtsByPrjRow&) { Text(m_Comments[m_Row]); }

private:
    void Text(QStringView text)
    {
        Room(3 * size_t(text.size()) + 8);
        std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
        if (m_Localise) {
            m_Scratch.assign(units);
            LocaliseCsvSeparators(m_Scratch.data(), m_Scratch.data() + m_Scratch.size(), true, true, m_Separators,
                                  &m_Quoted);
            units = m_Scratch;
        }
        m_At = TextFileUtf8To(units, m_At);
    }

    void Row(const SSortPtsByPrjRow& row, int rowIndex, const TOutputFieldDefs& defs, const SSortPtsValueContext& ctx)
    {
        m_Quoted = false;
        bool first = true;
        for (const SOutputFieldDef& f : defs.Fields) {
            if (!f.Shown)
                continue;
            Room(NUM_REAL_DIGITS_ROOM + 8);
            if (!first)
                *m_At++ = m_Localise && !m_Quoted ? char(m_Separators.List) : ',';
            first = false;
            PutCsvCell(*this, row, rowIndex, f.FieldId, ctx, m_Forms);
        }
        *m_At++ = TEXTFILE_LINE_END;
    }
    void Room(size_t n)
    {
        if (size_t(m_End - m_At) < n) [[unlikely]]
            Grow(n);
    }
    [[gnu::noinline]] void Grow(size_t n)
    {
        const size_t used = Size();
        m_Buffer.resize(std::max(2 * m_Buffer.size(), used + n));
        m_At = m_Buffer.data() + used;
        m_End = m_Buffer.data() + m_Buffer.size();
    }
    // A number's '.' (it has one at most) as the locale writes it.
    void LocaliseDecimal(char* start)
    {
        char* dot = static_cast<char*>(std::memchr(start, '.', size_t(m_At - start)));
        if (!dot)
            return;
        const size_t n = size_t(m_DecimalEnd - m_Decimal);
        std::memmove(dot + n, dot + 1, size_t(m_At - dot - 1));
        std::memcpy(dot, m_Decimal, n);
        m_At += n - 1;
    }

    SCsvSeparators m_Separators;
    SCsvNumberForms m_Forms;
    bool m_Localise;
    bool m_Quoted = false;
    char m_Decimal[8];
    char* m_DecimalEnd;
    std::string m_Buffer;
    char* m_At;
    char* m_End;
    std::u16string m_Scratch;
    std::array<QStringView, kGroup> m_Codes, m_Comments; // the texts of a group of rows
    size_t m_Row = 0;                                    // the row of the group being written
};
} // namespace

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
        const TSmartRef<IBrvTextFileWriterUtf8> utf8 =
            writer ? writer.As<IBrvTextFileWriterUtf8>() : TSmartRef<IBrvTextFileWriterUtf8>();
        ok = ok && buffered && utf8 && writer->SetLogMode(LOGMODE_FRESH) == S_OK &&
             writer->OpenLogFile(reinterpret_cast<const char16_t*>(tempPath.utf16())) == S_OK &&
             buffered->SetBuffered(true) == S_OK;
        TCsvUtf8 out(locale, CsvNumberForms());
        out.Line(SortPtsCsvHeader(defs, locale));
        ok = ok && out.Rows(rows, defs, ctx, utf8.Get());
        ok = ok && out.Hand(utf8.Get());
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
