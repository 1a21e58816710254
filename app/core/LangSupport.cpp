/*
 * Keeps the message file of the current language open and turns a text id plus arguments into a
 * user text. The functions share one state: the language id, the extension, the message reader and
 * the routine for a missing file. LoadMessageFile fills it and also switches the toolkit's own
 * translation. Look-ups go through LoadLangString, which loads the Italian file first when there
 * is no reader yet. The raw text then passes either through C printf formatting or through
 * ExpandLangMessage, and the 8-bit variants convert the result to Windows-1252 last.
 */
#include "app/core/LangSupport.h"

#include "app/core/AppFolders.h"

#include "platform/core/MessageLib.h"
#include "platform/ini/IniFile.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Cp1252.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <cmath>
#include <memory>
#include <cstdlib>

namespace {

// Only its address matters: HInstance points here, which gives callers a handle that is not null.
const char kProgramModule = 0;

struct TLangState {
    int langId = -1;
    QString ext;
    TSmartRef<IBrvMessageLib> reader;
    // Null until the first load gets as far as creating it, then reused for later languages;
    // LoadLangString takes null as "nothing loaded yet".
    TMessageFileMissingHandler missing;
};

// The languages the program knows, by the two-letter code of the toolkit's translations.
struct TLangCode {
    const char16_t* code;
    int id;
};
constexpr TLangCode kLangCodes[] = {{u"it", 1040}, {u"en", 1033}, {u"de", 1031}, {u"fr", 1036}, {u"es", 3082}};

// The toolkit's own words (its file dialogs' columns, its standard buttons) in the program's
// language, from the toolkit's translations when they are installed; English without them.
void InstallToolkitTranslation(int langId)
{
    // Owned here, with at most one translator installed at a time.
    static QTranslator* installed = nullptr;
    if (!QCoreApplication::instance())
        return;
    // The old translator goes before the search, so a change to English or to a language without
    // an installed translation falls back to the toolkit's built-in English.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    for (const TLangCode& c : kLangCodes) {
        // English needs no file, as the toolkit's source texts are English already. For 1031 the
        // loop goes on to load "qtbase_de".
        if (c.id != langId || QStringView(c.code) == u"en")
            continue;
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QStringLiteral("qtbase_") + QString::fromUtf16(c.code),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            // Ownership leaves the unique_ptr only after a successful load; a translator that
            // found no file is deleted at the end of the loop body.
            installed = translator.release();
            QCoreApplication::installTranslator(installed);
        }
    }
}

// A local static is built on first use, so the state is ready even for a call made while other
// globals are still being initialised.
TLangState& State()
{
    static TLangState state;
    return state;
}

void EndProcessNoMessageFile()
{
    // As the run time's abort: no clean-up, the exit status Windows gives it.
    std::_Exit(3);
}

// Real and angle texts of the number library; the 8-bit twin uses its 8-bit forms.
constexpr int kNumberTextCapacity = 63;

QString RealText(double value, int decimals, bool ansi)
{
    if (ansi) {
        char buf[kNumberTextCapacity];
        return QStringFromCp1252(std::string_view(_Double2StrDec(value, buf, kNumberTextCapacity, decimals)));
    }
    char16_t buf[kNumberTextCapacity];
    return QString::fromUtf16(_Double2StrDecW(value, buf, kNumberTextCapacity, decimals));
}

QString AngleText(double radians, bool ansi)
{
    if (ansi) {
        char buf[kNumberTextCapacity];
        return QStringFromCp1252(std::string_view(_Angle2Str(radians, buf, kNumberTextCapacity)));
    }
    char16_t buf[kNumberTextCapacity];
    return QString::fromUtf16(_Angle2StrW(radians, buf, kNumberTextCapacity));
}

// A real beyond this magnitude (the undefined real included) prints as "NAN".
bool PrintsAsNan(double v)
{
    return !IsUsableReal(v, USABLE_LIMIT_GEOMETRY);
}

} // namespace

const TModuleHandle HInstance = &kProgramModule;

int GetCurrentLangId()
{
    return State().langId;
}

QString GetCurrentLangExt()
{
    return State().ext;
}

TMessageFileMissingHandler SetMessageFileMissingHandler(TMessageFileMissingHandler handler)
{
    TMessageFileMissingHandler old = std::move(State().missing);
    State().missing = std::move(handler);
    return old;
}

// Resetting the id to -1 lets the same language be loaded again, which LoadMessageFile would
// otherwise skip as current. The missing-file routine and the toolkit's translator stay as they
// are.
void UnloadMessageFile()
{
    TLangState& s = State();
    s.langId = -1;
    s.ext.clear();
    s.reader = {};
}

int LoadMessageFile(const QString& langFolder, int langId)
{
    TLangState& s = State();
    if (langId == -1 || langId == s.langId)
        return 0;
    // Kept for a load that fails while older texts are still in the reader: id and extension must
    // then go on describing those texts.
    const int previousId = s.langId;
    const QString previousExt = s.ext;
    s.langId = langId;

    TFilePath folder(langFolder.isEmpty() ? GetProgramFolder() + QStringLiteral("Lang") : langFolder);
    const QString base = folder.AppendPath(QStringLiteral("BrevantSuite.")).GetPath();
    QString ext = QString::fromLatin1(msglibGetStdFileExtByLCID(langId));
    s.ext = u'.' + ext;
    if (!QFileInfo::exists(base + ext)) {
        ext = QStringLiteral("ENG");
        if (!QFileInfo::exists(base + ext))
            ext = QStringLiteral("ITA");
        if (!QFileInfo::exists(base + ext)) {
            // No message file: the text cannot come from one.
            brvMsgBox(nullptr, QStringLiteral("BrevantSuite : message file not found!"), QStringLiteral("Error"),
                      MB_ICONINFORMATION);
            if (s.missing)
                s.missing();
            else
                EndProcessNoMessageFile();
            return 0;
        }
    }
    // Set again because the fallback may have changed ext: with only the English file present this
    // becomes ".ENG", whatever language was asked for.
    s.ext = u'.' + ext;

    if (!s.reader) {
        if (FAILED(brvCoreKAllocIntf(IBrvMessageLib::iid, s.reader.PutVoid())) || !s.reader)
            return 0;
    }
    // Loading replaces the texts only when the file could be read.
    const std::u16string path = (base + ext).toStdU16String();
    if (FAILED(s.reader->LoadMessages(path.c_str()))) {
        // Asked after the failed load: a count above zero means the texts of an earlier language
        // are still there.
        const bool hadTexts = s.reader->GetMessageCount() > 0;
        // Fixed text: the file that should give the texts is the one that failed.
        brvMsgBox(
            nullptr,
            QStringLiteral("BrevantSuite : message file cannot be read!\n%1").arg(QDir::toNativeSeparators(base + ext)),
            QStringLiteral("Error"), MB_ICONERROR);
        if (hadTexts) {
            // A change of language that failed: the texts of the old language stay.
            s.langId = previousId;
            s.ext = previousExt;
        } else if (s.missing) {
            s.missing();
        } else {
            EndProcessNoMessageFile();
        }
    }
    // Uses s.langId, not the parameter: after a failed change it holds the previous id again, so
    // the toolkit's words stay in the language of the texts.
    InstallToolkitTranslation(s.langId);
    return 0;
}

QString LoadLangString(int id)
{
    TLangState& s = State();
    if (!s.reader)
        LoadMessageFile(QString(), 1040);
    // The load can return without a reader, for example when the missing-file routine returns
    // instead of ending the process.
    if (!s.reader)
        return {};
    CLWideStr text;
    if (s.reader->GetMessageText(id, text) != S_OK)
        return {};
    return text.ToQString();
}

QByteArray LoadLangStringA(int id)
{
    return QStringToCp1252(LoadLangString(id));
}

// The text follows C printf rules here, not the codes of ExpandLangMessage, so "%f:2" means
// something different in the two.
QString FormatLangStringV(int id, std::span<const TLangArg> args)
{
    return FormatPrintf(LoadLangString(id), args);
}

QString ExpandLangMessage(QStringView text, std::span<const TLangArg> args, int maxLen, bool ansi)
{
    // Cuts the template before expansion; a code split by the cut leaves at most a lone '%', or a
    // shortened code, at the end.
    text = text.left(maxLen);
    QString out;
    out.reserve(text.size());
    size_t next = 0;
    // Arguments are used strictly in order, one for each code that prints a value. When they run
    // out, %s adds nothing and the numeric codes print zero.
    auto take = [&]() -> const TLangArg* { return next < args.size() ? &args[next++] : nullptr; };
    auto real = [&]() {
        const TLangArg* a = take();
        return a ? a->AsReal() : 0.0;
    };
    // The value is already taken when this runs, so one printed as "NAN" still uses up its
    // argument and the later codes stay aligned.
    auto realText = [&](double v, auto format) { return PrintsAsNan(v) ? QStringLiteral("NAN") : format(v); };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i + 1 >= n)
            break; // a '%' at the end: nothing
        const QChar code = text[++i];
        if (code == u'%') {
            out += u'%';
        } else if (code == u's') {
            const TLangArg* a = take();
            if (a)
                out += a->AsText();
        } else if (code == u'd') {
            const TLangArg* a = take();
            out += QString::number(static_cast<int32_t>(a ? a->AsInt() : 0));
        } else if (code == u'f') {
            if (i + 1 < n && text[i + 1] == u':') {
                ++i; // the colon
                // A null character stands for the end of the text: "%f:" at the very end prints
                // the number and drops the colon.
                const QChar arg = i + 1 < n ? text[i + 1] : QChar();
                if (arg >= u'0' && arg <= u'7') {
                    ++i;
                    const int decimals = arg.digitValue();
                    out += realText(real(), [&](double v) { return RealText(v, decimals, ansi); });
                } else if (arg == u'a') {
                    ++i;
                    out += realText(real(), [&](double v) { return AngleText(v, ansi); });
                } else {
                    // any other character after the colon is ordinary text
                    out += realText(real(), [&](double v) { return RealText(v, 0, ansi); });
                    // "%f:9" comes here, as 9 is above 7: the number prints with 0 decimals, the
                    // colon is dropped and "9" follows as text.
                    if (!arg.isNull()) {
                        out += arg;
                        ++i;
                    }
                }
            } else {
                out += realText(real(), [&](double v) { return RealText(v, 0, ansi); });
            }
        } else if (code.isDigit() && i + 1 < n && text[i + 1] == u'f') {
            ++i;
            const int decimals = code.digitValue();
            out += realText(real(), [&](double v) { return FormatFixedC(v, decimals); });
        }
        // '%' with any other character: both dropped
    }
    // A second cut is needed because the inserted values can make the result longer than the
    // template.
    out.truncate(maxLen);
    return out;
}

QString LoadLangMessageV(TModuleHandle module, int id, std::span<const TLangArg> args)
{
    // The handle is only tested for null; the text comes from the loaded message file whichever
    // module is passed.
    if (!module)
        return {};
    return ExpandLangMessage(LoadLangString(id), args, LANG_MESSAGE_MAX);
}

QByteArray LoadLangMessageAV(TModuleHandle module, int id, std::span<const TLangArg> args)
{
    if (!module)
        return {};
    // The limit counts characters of the expanded text, before the conversion to Windows-1252.
    return QStringToCp1252(ExpandLangMessage(LoadLangString(id), args, LANG_MESSAGE_MAX_A, true));
}

int LangIdFromCode(const QString& code)
{
    for (const TLangCode& c : kLangCodes)
        if (code.compare(QStringView(c.code), Qt::CaseInsensitive) == 0)
            return c.id;
    return 1040;
}
