/*
 * Runs the drdtool command line: reads the options, loads a driver, lets one command work with it
 * and returns the exit code. RunDrdTool offers the arguments to RunSerialCommand first, then
 * checks the command, its word count and its options before a driver is loaded. Every command but
 * info goes from the driver to a model and on to a session, through which a job, a file or a
 * checksum passes. Results go to out and messages to err, so a job printed as JSON can be piped
 * on. The host collects the driver's questions, which are listed at the end.
 */
#include "tools/drdtool/DrTool.h"

#include "tools/drdtool/DrControl.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"
#include "tools/drdtool/DrSerial.h"
#include "tools/drdtool/JobJson.h"
#include "platform/core/SerialPorts.h"
#include "platform/storage/Stream.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
// Returned by Import and Control when the call itself succeeded but ReportDrops found something to
// report.
constexpr int kDropped = 3;

const char* const kUsageText =
    "usage: drdtool [--lang DIR] [--lcid N] [--answers FILE] [--folder0 DIR] [--folder1 DIR] COMMAND\n"
    "  info DRIVER\n"
    "  import [--compact] DRIVER MODEL FILE\n"
    "      the job as JSON; --compact without line breaks and indentation\n"
    "  export DRIVER MODEL JOB.json FILE\n"
    "  checksum DRIVER MODEL FILE\n"
    "  control DRIVER MODEL [--port DEVICE] [--timeout MS] [--mode download|upload|files]\n"
    "          [--job JOB.json] [--do \"STEP; STEP...\"]\n"
    "      the driver's control form, its steps played by control name: refresh, type N,\n"
    "      select N, save, add, delete, ok, cancel (a form still open after them is cancelled;\n"
    "      without --do and with a display, the form is left to the user)\n"
    "  ports [DEVICE...]\n"
    "  [--timeout MS] [--baud N] talk DEVICE REQUEST [EXPECTED]\n"
    "  --help, -h: this text\n"
    "exit status: 0 done; 1 the driver or a file failed; 2 wrong command line;\n"
    "  3 imported, but the driver could not read all of the file or the job could not place all\n"
    "    that the driver handed over (see stderr)\n";

// Points into the string's own zero-terminated buffer without a copy, so s must outlive the use
// and stay unchanged meanwhile.
const char16_t* W(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

// Takes the getter as a member pointer, so that one function serves all four GetModelTextPart
// calls.
QString Text(HRESULT (IDRModelInterface::*get)(CLWideStr*), IDRModelInterface* m)
{
    CLWideStr s;
    (m->*get)(&s);
    return s.ToQString();
}

QString GuidText(const GUID& g)
{
    return QString::fromStdString(GuidToString(g));
}

// place counts from 1, as FindModel does on the command line, so the "index" printed here can be
// given back as MODEL.
QJsonObject ModelJson(IDRModelInterface* m, int place)
{
    QJsonObject o;
    o.insert(QStringLiteral("index"), place);
    GUID g{};
    m->GetModelGUID(&g);
    o.insert(QStringLiteral("guid"), GuidText(g));
    o.insert(QStringLiteral("text"),
             QJsonArray{Text(&IDRModelInterface::GetModelTextPart0, m), Text(&IDRModelInterface::GetModelTextPart1, m),
                        Text(&IDRModelInterface::GetModelTextPart2, m),
                        Text(&IDRModelInterface::GetModelTextPart3, m)});
    // Zeroed first, so that a field the driver leaves alone is printed as 0 and not as a random
    // value; the serial settings below are treated the same way.
    TDRModelCapabilities c{};
    m->GetCapabilities(&c);
    o.insert(QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("Size"), int(c.Size)},
                                                         {QStringLiteral("Flag1"), int(c.Flag1)},
                                                         {QStringLiteral("Flag2"), int(c.Flag2)},
                                                         {QStringLiteral("DirectControl"), int(c.DirectControl)},
                                                         {QStringLiteral("Flag4"), int(c.Flag4)},
                                                         {QStringLiteral("Flag5"), int(c.Flag5)},
                                                         {QStringLiteral("Flag6"), int(c.Flag6)},
                                                         {QStringLiteral("Value7"), int(c.Value7)},
                                                         {QStringLiteral("Value8"), int(c.Value8)}});
    TDRSerialSettings s{};
    m->GetDefaultSerialSettings(&s);
    // Prints the field as byte values, since it may hold control characters: CR LF becomes [13,
    // 10]. It stops at the first zero or, in a field filled to the end, at cap. The cast through
    // uint8_t keeps bytes above 127 from turning negative.
    auto bytes = [](const char* field, size_t cap) {
        QJsonArray a;
        for (size_t i = 0; i < cap && field[i]; ++i)
            a.append(int(uint8_t(field[i])));
        return a;
    };
    o.insert(QStringLiteral("serial"), QJsonObject{{QStringLiteral("Port"), int(s.Port)},
                                                   {QStringLiteral("BaudRate"), int(s.BaudRate)},
                                                   {QStringLiteral("DataBits"), int(s.DataBits)},
                                                   {QStringLiteral("Parity"), int(s.Parity)},
                                                   {QStringLiteral("StopBits"), int(s.StopBits)},
                                                   {QStringLiteral("FlowControl"), int(s.FlowControl)},
                                                   {QStringLiteral("XOnChar"), int(s.XOnChar)},
                                                   {QStringLiteral("XOffChar"), int(s.XOffChar)},
                                                   {QStringLiteral("BOF"), bytes(s.BOF, sizeof s.BOF)},
                                                   {QStringLiteral("BOT"), bytes(s.BOT, sizeof s.BOT)},
                                                   {QStringLiteral("EOL"), bytes(s.EOL, sizeof s.EOL)},
                                                   {QStringLiteral("EOT"), bytes(s.EOT, sizeof s.EOT)},
                                                   {QStringLiteral("EOF"), bytes(s.EOF_, sizeof s.EOF_)},
                                                   {QStringLiteral("TimeoutMs"), int(s.TimeoutMs)}});
    return o;
}

// Builds the whole document before printing, so that a model that cannot be opened leaves out
// empty instead of holding half a JSON object.
int Info(IDRDriverInterface* d, QTextStream& out, QTextStream& err)
{
    QJsonObject root;
    CLWideStr name;
    d->GetFileName(&name);
    root.insert(QStringLiteral("file"), name.ToQString());
    root.insert(QStringLiteral("description"), DriverDescription(d));
    GUID g{};
    d->GetDriverGUID(&g);
    root.insert(QStringLiteral("guid"), GuidText(g));
    GUID def{};
    const HRESULT hrDef = d->GetDefaultModelGUID(&def);
    // A driver that names no default model gets null here, so the key is present either way.
    root.insert(QStringLiteral("defaultModel"), SUCCEEDED(hrDef) ? QJsonValue(GuidText(def)) : QJsonValue());
    int32_t count = 0;
    d->GetModelCount(&count);
    root.insert(QStringLiteral("modelCount"), count);
    QJsonArray models;
    for (int32_t i = 0; i < count; ++i) {
        TSmartRef<IDRModelInterface> m;
        const HRESULT hr = d->GetModel(i, m.Put());
        // A success code with a null pointer counts as a failure too, since ModelJson uses the
        // model without a test.
        if (FAILED(hr) || !m) {
            err << "model " << (i + 1) << ": " << HResultReason(hr) << "\n";
            return kFailed;
        }
        models.append(ModelJson(m.Get(), i + 1));
    }
    root.insert(QStringLiteral("models"), models);
    out << QJsonDocument(root).toJson(QJsonDocument::Indented);
    return kDone;
}

// The model named on the command line: its place from 1, or its GUID. code tells a command
// line mistake (kUsage) from a model the driver does not have (kFailed).
TSmartRef<IDRModelInterface> FindModel(IDRDriverInterface* d, const QString& arg, QTextStream& err, int& code)
{
    // Preset for what the driver lacks; only the malformed number below changes it to kUsage.
    code = kFailed;
    int32_t count = 0;
    d->GetModelCount(&count);
    int32_t index = -1;
    // A GUID is tried first, and text that is not one must be a number. Both ways end in an index
    // from 0, which is what GetModel takes.
    if (const auto g = GuidFromString(arg.toStdU16String())) {
        // Compared with S_OK rather than tested with FAILED, so that S_FALSE also means not found.
        if (d->FindModelIndex(*g, &index) != S_OK) {
            err << "drdtool: the driver has no model " << arg << "\n";
            return {};
        }
    } else {
        bool ok = false;
        const int number = arg.toInt(&ok);
        if (!ok || number < 1) {
            err << "drdtool: \"" << arg << "\" is neither a model number (from 1) nor a GUID\n";
            code = kUsage;
            return {};
        }
        // The command line counts from 1: model 3 is index 2. A number above the driver's count is
        // not caught here but by GetModel failing below, whose message names the count.
        index = number - 1;
    }
    TSmartRef<IDRModelInterface> m;
    const HRESULT hr = d->GetModel(index, m.Put());
    if (FAILED(hr) || !m) {
        err << "drdtool: no model " << arg << ": the driver has " << count << " models (" << HResultText(hr) << ")\n";
        return {};
    }
    return m;
}

TSmartRef<IDRInterface> OpenSession(IDRModelInterface* m, QTextStream& err)
{
    SessionId id{};
    // Copies the 15 characters without their terminating zero. The id is the same on every run.
    std::memcpy(id.Bytes, "drdtool-session", 15);
    TSmartRef<IDRInterface> s;
    const HRESULT hr = m->CreateSession(id, s.Put());
    if (FAILED(hr) || !s) {
        err << "drdtool: the model opened no session: " << HResultReason(hr) << "\n";
        return {};
    }
    return s;
}

// Lists what the driver asked and what it was told, so that a user can see which questions came
// up. "(default)" stands where no answer was given.
void ReportQuestions(const TDRHostImp& host, QTextStream& err)
{
    for (const auto& q : host.Questions())
        err << "question (" << q.kind << "): " << q.question << " -> "
            << (q.answered ? q.answer : QStringLiteral("(default)")) << "\n";
}

// The job as JSON, written as it is produced, indented unless compact.
void PrintJob(const TDRJobImp& job, QTextStream& out, bool compact = false)
{
    // The writer below goes straight to the device, past the stream's buffer. Text still waiting
    // in out would otherwise land after the job.
    out.flush();
    QIODevice* device = out.device();
    TJsonWriter w([&](const char* bytes, size_t size) {
        // A stream over a string has no device; the bytes then go through the stream as UTF-8
        // text.
        if (device)
            device->write(bytes, qint64(size));
        else
            out << QString::fromUtf8(bytes, qsizetype(size));
    }, compact);
    WriteJobJson(job, w);
}

// What the driver could not read and what the job could not place, by kind; true when there was
// anything.
bool ReportDrops(const TDRHostImp& host, const TDRDropLog& drops, const QString& file, QTextStream& err)
{
    // Two different losses are kept apart: the host counts what the driver said it could not read,
    // while the job's log counts what the driver did hand over but the job had no place for.
    if (host.UnreadTotal() > 0) {
        err << "drdtool: the driver could not read all of \"" << file << "\":\n";
        for (const auto& [what, n] : host.Unread())
            err << "  " << qint64(n) << " " << what << "\n";
    }
    if (drops.Total() > 0) {
        err << "drdtool: the job could not place all that the driver read from \"" << file << "\":\n";
        // The kinds run from 0 to Count - 1, and those with a count of zero are passed over.
        for (int k = 0; k < int(TDRDropKind::Count); ++k)
            if (const int64_t n = drops.Count(TDRDropKind(k)))
                err << "  " << qint64(n) << " " << TDRDropLog::KindText(TDRDropKind(k)) << "\n";
    }
    return host.UnreadTotal() > 0 || drops.Total() > 0;
}

// The named model and a session of it; kDone, or the exit code of what failed.
struct TModelSession {
    // The model is kept beside the session because Control still asks it for the default serial
    // settings. Members are destroyed in reverse order, so the session is let go before its model.
    TSmartRef<IDRModelInterface> model;
    TSmartRef<IDRInterface> session;
};
int OpenModelSession(IDRDriverInterface* d, const QString& arg, QTextStream& err, TModelSession& ms)
{
    // FindModel decides between kUsage and kFailed; a session that does not open is always
    // kFailed.
    int code = kFailed;
    ms.model = FindModel(d, arg, err, code);
    if (!ms.model)
        return code;
    ms.session = OpenSession(ms.model.Get(), err);
    return ms.session ? kDone : kFailed;
}

// The file a driver reads; false (with the reason on err) when it cannot be opened.
bool OpenSource(const QString& path, QTextStream& err, TSmartRef<IStream>& source)
{
    const HRESULT hr = StgOpenFile(W(path), STGM_READ, 0, source.Put());
    if (FAILED(hr))
        err << "drdtool: cannot open \"" << path << "\": " << HResultReason(hr) << "\n";
    return SUCCEEDED(hr);
}

// a holds MODEL and FILE, their number checked by RunDrdTool. Both the model and the source are
// opened before the driver is asked to read, so a failure there prints no job.
int Import(TDRHostImp& host, IDRDriverInterface* d, const QStringList& a, bool compact, QTextStream& out,
           QTextStream& err)
{
    TModelSession ms;
    if (const int code = OpenModelSession(d, a[0], err, ms); code != kDone)
        return code;
    IDRInterface* session = ms.session.Get();
    TSmartRef<IStream> source;
    if (!OpenSource(a[1], err, source))
        return kFailed;
    HRESULT hr = S_OK;
    // The job lives on this stack frame and is passed as a plain pointer, so it is valid for the
    // driver only until this function returns.
    TDRJobImp job;
    // Forgets a failure text left from loading or from opening the session, so that the message
    // below can only quote the import.
    host.ClearFailure();
    hr = session->Import(nullptr, source.Get(), &job, 0);
    // what was read stays in the job and is printed also after a failure
    PrintJob(job, out, compact);
    if (FAILED(hr)) {
        // the driver's own words when it gave them, else what its code means
        err << "drdtool: import of \"" << a[1] << "\" failed: "
            << (host.Failure().isEmpty() ? HResultReason(hr) : host.Failure() + " (" + HResultText(hr) + ")") << "\n";
        // The losses are listed here too, but their result is ignored: a failed import stays
        // kFailed and does not become kDropped.
        ReportDrops(host, job.Drops(), a[1], err);
        return kFailed;
    }
    return ReportDrops(host, job.Drops(), a[1], err) ? kDropped : kDone;
}

// a holds MODEL, JOB.json and FILE. The model, the job and the session are all obtained before the
// target is created, so a wrong model or an unreadable job leaves FILE untouched.
int Export(IDRDriverInterface* d, const QStringList& a, QTextStream& err)
{
    int code = kFailed;
    const auto m = FindModel(d, a[0], err, code);
    if (!m)
        return code;
    QFile jf(a[1]);
    if (!jf.open(QIODevice::ReadOnly)) {
        err << "drdtool: cannot read \"" << a[1] << "\": " << jf.errorString() << "\n";
        return kFailed;
    }
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(jf.readAll(), &pe);
    TDRJobImp job;
    QString why;
    // Tested before isObject, because a document that failed to parse is null and would be
    // reported as a bare value, without the parser's reason.
    if (pe.error != QJsonParseError::NoError) {
        err << "drdtool: \"" << a[1] << "\" is not a job: " << pe.errorString() << "\n";
        return kFailed;
    }
    if (!doc.isObject()) {
        err << "drdtool: \"" << a[1] << "\" is not a job: a job is one JSON object, not "
            << (doc.isArray() ? "an array" : "a bare value") << "\n";
        return kUsage;
    }
    if (!JobFromJson(doc.object(), job, &why)) {
        err << "drdtool: \"" << a[1] << "\" is not a job: " << why << "\n";
        return kFailed;
    }
    const auto session = OpenSession(m.Get(), err);
    if (!session)
        return kFailed;
    TSmartRef<IStream> target;
    HRESULT hr = StgCreateFile(W(a[2]), STGM_CREATE | STGM_WRITE, 0, target.Put());
    if (FAILED(hr)) {
        err << "drdtool: cannot create \"" << a[2] << "\": " << HResultReason(hr) << "\n";
        return kFailed;
    }
    hr = session->Export(nullptr, target.Get(), &job, 0);
    if (FAILED(hr)) {
        target->Revert(); // the old file stays as it was
        err << "drdtool: export to \"" << a[2] << "\" failed: " << HResultReason(hr) << "\n";
        return kFailed;
    }
    // A write may fail only at this point, so the export counts as done only after the commit has
    // succeeded.
    hr = target->Commit(STGC_DEFAULT);
    if (FAILED(hr)) {
        err << "drdtool: cannot write \"" << a[2] << "\": " << HResultReason(hr) << "\n";
        return kFailed;
    }
    return kDone;
}

// Prints the driver's checksum text of the file.
int Checksum(IDRDriverInterface* d, const QStringList& a, QTextStream& out, QTextStream& err)
{
    TModelSession ms;
    if (const int code = OpenModelSession(d, a[0], err, ms); code != kDone)
        return code;
    IDRInterface* session = ms.session.Get();
    TSmartRef<IStream> source;
    if (!OpenSource(a[1], err, source))
        return kFailed;
    HRESULT hr = S_OK;
    CLWideStr text;
    hr = session->ComputeChecksum(source.Get(), &text);
    // out gets its line only on success, so a script reading it never takes an error for a
    // checksum.
    if (FAILED(hr)) {
        err << "drdtool: no checksum of \"" << a[1] << "\": " << HResultReason(hr) << "\n";
        return kFailed;
    }
    out << text.ToQString() << "\n";
    return kDone;
}

// The options of "control".
struct TControlOptions {
    // Kept as the raw text of the command line, where empty means not given. Control checks the
    // values, so an option with an empty value behaves as if it had been left out.
    QString port, timeout, mode, job, steps;
};

// Reads a job file for an upload session; false with the reason on err.
int ReadJobFile(const QString& path, TDRJobImp& job, QTextStream& err)
{
    // The result is an exit code: kDone with job filled, kFailed for a file that cannot be read or
    // a job that JobFromJson refuses, kUsage for content that is not one JSON object.
    QFile jf(path);
    if (!jf.open(QIODevice::ReadOnly)) {
        err << "drdtool: cannot read \"" << path << "\": " << jf.errorString() << "\n";
        return kFailed;
    }
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(jf.readAll(), &pe);
    QString why;
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        err << "drdtool: \"" << path << "\" is not a job: "
            << (pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("not one JSON object"))
            << "\n";
        return kUsage;
    }
    if (!JobFromJson(doc.object(), job, &why)) {
        err << "drdtool: \"" << path << "\" is not a job: " << why << "\n";
        return kFailed;
    }
    return kDone;
}

// Checks the mode, steps, port, timeout and job before the form opens, so that a mistake is
// reported without one appearing. While DirectControl runs the form, the runner's timer plays the
// steps inside it; problems, job and exit code are dealt with after it returns.
int Control(TDRHostImp& host, IDRDriverInterface* d, const QStringList& a, const TControlOptions& o, QTextStream& out,
            QTextStream& err)
{
    // 0 stands for files and also for no --mode at all. The numbers are compared as text, so "17"
    // is accepted and "017" is not.
    int32_t mode = 0;
    if (o.mode == QLatin1String("download") || o.mode == QLatin1String("17"))
        mode = DRD_MODE_DOWNLOAD;
    else if (o.mode == QLatin1String("upload") || o.mode == QLatin1String("16"))
        mode = DRD_MODE_UPLOAD;
    else if (!o.mode.isEmpty() && o.mode != QLatin1String("files") && o.mode != QLatin1String("0")) {
        err << "drdtool: --mode is download, upload or files (17, 16 or 0), not \"" << o.mode << "\"\n";
        return kUsage;
    }
    QStringList steps;
    QString why;
    if (!TDRControlSteps::Parse(o.steps, &steps, &why)) {
        err << "drdtool: " << why << "\n";
        return kUsage;
    }
    TModelSession ms;
    if (const int code = OpenModelSession(d, a[0], err, ms); code != kDone)
        return code;
    // Starts from the model's own defaults, of which only the port and the time-out can be changed
    // here; the baud rate and the other line settings stay as the driver gave them.
    TDRSerialSettings settings{};
    ms.model->GetDefaultSerialSettings(&settings);
    if (!o.port.isEmpty()) {
        const uint32_t port = SerialPortNumberOfDevice(o.port);
        // 0 means that the name is no serial device. Numbers above 65535 are refused, as in the
        // talk command.
        if (port == 0 || port > 0xFFFF) {
            err << "drdtool: " << o.port << ": not a serial device name\n";
            return kUsage;
        }
        settings.Port = port;
    }
    if (!o.timeout.isEmpty()) {
        bool ok = false;
        // This ms is a number of milliseconds and hides the model session of the same name up to
        // the end of the block. Negative or non-numeric text leaves ok false.
        const uint32_t ms = o.timeout.toUInt(&ok);
        if (!ok || ms == 0) {
            err << "drdtool: --timeout wants milliseconds above 0, not \"" << o.timeout << "\"\n";
            return kUsage;
        }
        settings.TimeoutMs = ms;
    }
    TDRJobImp job;
    // Without --job the job stays empty, whatever the mode.
    if (!o.job.isEmpty())
        if (const int code = ReadJobFile(o.job, job, err); code != kDone)
            return code;
    TDRControlSteps runner(steps);
    // Flushed after each line, so that the monitor can be followed while the form is at work. The
    // sink holds err by reference, which is valid as long as the runner, a local of this call,
    // exists.
    runner.SetMonitorSink([&err](const QString& line) {
        err << line << "\n";
        err.flush();
    });
    // without steps a person at the screen works the form
    const QString platform = QGuiApplication::platformName();
    // On a platform that shows nothing, a form left open would wait for ever. A --do of ";" holds
    // no steps but is not blank, so the form is cancelled as soon as it is idle.
    runner.SetCancelAtEnd(!o.steps.trimmed().isEmpty() || platform == QLatin1String("offscreen") ||
                          platform == QLatin1String("minimal"));
    runner.Start();
    const HRESULT hr = ms.session->DirectControl(nullptr, &job, mode, &settings);
    // Steps that could not be played are only reported; the exit code still depends on how the
    // form ended.
    for (const QString& p : runner.Problems())
        err << "drdtool: step " << p << "\n";
    // Printed before the result is judged, so that what was downloaded is not lost when the form
    // was closed without OK or failed.
    if (mode == DRD_MODE_DOWNLOAD)
        PrintJob(job, out);
    // S_FALSE is a success code that FAILED would let through, so it is tested by value and before
    // the general case.
    if (hr == S_FALSE) {
        err << "drdtool: the control form was closed without OK\n";
        return kFailed;
    }
    if (hr != S_OK) {
        err << "drdtool: the control form ended with " << HResultReason(hr) << "\n";
        return kFailed;
    }
    return ReportDrops(host, job.Drops(), QStringLiteral("the instrument"), err) ? kDropped : kDone;
}

} // namespace

int RunDrdTool(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Must come first: ports and talk read their own options, and --baud would be refused as
    // unknown by the loop below.
    if (int serial = 0; RunSerialCommand(args, out, err, &serial))
        return serial;
    QString lang;
    int32_t lcid = 1040;
    QString answers;
    QString folders[2];
    QStringList rest;
    TControlOptions control;
    bool compact = false;
    // Options may stand before or after the command word; the other words gather in rest in their
    // order. A value is taken with ++i and never looked at as an option, so "--do --help" passes
    // "--help" as the steps. Only two dashes mark an unknown option; a word such as "-x" is kept
    // as a plain one.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << kUsageText;
            return kDone;
        }
        static const QStringList withValue = {"--lang", "--lcid",    "--answers", "--folder0", "--folder1",
                                              "--port", "--timeout", "--mode",    "--job",     "--do"};
        // Because of this test the branches below can read args[++i] without running past the end.
        if (withValue.contains(a) && !hasValue) {
            err << "drdtool: " << a << " needs a value\n" << kUsageText;
            return kUsage;
        }
        if (a == QLatin1String("--lang"))
            lang = args[++i];
        else if (a == QLatin1String("--lcid")) {
            bool ok = false;
            lcid = args[++i].toInt(&ok);
            if (!ok || lcid <= 0) {
                err << "drdtool: --lcid wants a positive locale number such as 1040, not \"" << args[i] << "\"\n";
                return kUsage;
            }
        } else if (a == QLatin1String("--answers") && hasValue)
            answers = args[++i];
        else if (a == QLatin1String("--folder0") && hasValue)
            folders[0] = args[++i];
        else if (a == QLatin1String("--folder1") && hasValue)
            folders[1] = args[++i];
        else if (a == QLatin1String("--port"))
            control.port = args[++i];
        else if (a == QLatin1String("--timeout"))
            control.timeout = args[++i];
        else if (a == QLatin1String("--mode"))
            control.mode = args[++i];
        else if (a == QLatin1String("--job"))
            control.job = args[++i];
        else if (a == QLatin1String("--do"))
            control.steps = args[++i];
        else if (a == QLatin1String("--compact"))
            compact = true;
        else if (a.startsWith(QLatin1String("--"))) {
            err << "drdtool: unknown option " << a << "\n" << kUsageText;
            return kUsage;
        } else
            rest << a;
    }
    const QString cmd = rest.value(0);
    // The count includes the command word: "import DRIVER MODEL FILE" makes 4. An unknown or
    // absent command gives -1 and ends in the usage text.
    const qsizetype need = cmd == QLatin1String("info")       ? 2
                           : cmd == QLatin1String("import")   ? 4
                           : cmd == QLatin1String("export")   ? 5
                           : cmd == QLatin1String("checksum") ? 4
                           : cmd == QLatin1String("control")  ? 3
                                                              : -1;
    if (need < 0 || rest.size() != need) {
        err << kUsageText;
        return kUsage;
    }
    // The five texts are joined only to see whether one of them was given.
    const bool controlOptions =
        !(control.port + control.timeout + control.mode + control.job + control.steps).isEmpty();
    if (controlOptions && cmd != QLatin1String("control")) {
        err << "drdtool: --port, --timeout, --mode, --job and --do belong to the control command\n" << kUsageText;
        return kUsage;
    }
    if (compact && cmd != QLatin1String("import")) {
        err << "drdtool: --compact belongs to the import command\n" << kUsageText;
        return kUsage;
    }

    // Adopt takes over the reference the new object starts with, so no extra one is left to keep
    // the host alive.
    TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    for (int i = 0; i < 2; ++i)
        if (!folders[i].isEmpty())
            host->SetFolder(i, folders[i]);
    QString why;
    // Loaded before the driver, so that the answers are in place for a question asked while it
    // loads.
    if (!answers.isEmpty() && !host->LoadAnswers(answers, &why)) {
        err << "drdtool: " << why << "\n";
        return kFailed;
    }
    int result = kFailed;
    {
        // The block ends the loader's life before the questions are listed and before the host,
        // which the driver was given, is released.
        TDRDriverLoader loader;
        if (!loader.Load(TDRDriverLoader::ResolveDriverPath(rest[1]), host.Get(), &lang, lcid)) {
            err << "drdtool: " << loader.Error() << "\n";
            return kFailed;
        }
        // Drops the command word and DRIVER, so that a[0] is MODEL and a[1] the first file in the
        // commands above.
        const QStringList a = rest.mid(2);
        // The last branch needs no test: only five commands pass the word count check, and export
        // is the one that remains.
        if (cmd == QLatin1String("info"))
            result = Info(loader.Driver(), out, err);
        else if (cmd == QLatin1String("import"))
            result = Import(*host, loader.Driver(), a, compact, out, err);
        else if (cmd == QLatin1String("checksum"))
            result = Checksum(loader.Driver(), a, out, err);
        else if (cmd == QLatin1String("control"))
            result = Control(*host, loader.Driver(), a, control, out, err);
        else
            result = Export(loader.Driver(), a, err);
    }
    ReportQuestions(*host, err);
    return result;
}
