/*
 * Carries out the two serial commands, which need no driver: listing ports or their numbers, and
 * sending one request and printing its reply. RunSerialCommand looks for the command word first
 * and returns false for other commands, so that the caller can parse them itself. For its own
 * commands it checks the options, hands over to Ports or Talk and returns true, with the exit code
 * in result. Replies go to out and messages to err.
 */
#include "tools/drdtool/DrSerial.h"

#include "drivers/framework/SerialDialogue.h"
#include "platform/core/SerialPorts.h"
#include "platform/strings/Cp1252.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char* const kSerialUsage = "usage: drdtool ports [DEVICE...]\n"
                                 "       drdtool [--timeout MS] [--baud N] talk DEVICE REQUEST [EXPECTED]\n";

int Ports(const QStringList& devices, QTextStream& out, QTextStream& err)
{
    if (devices.isEmpty()) {
        for (const TSerialPortInfo& p : SerialListPorts())
            out << p.Number << '\t' << p.Device << '\n';
        return kDone;
    }
    // A bad name does not end the loop: the remaining devices are still printed, and the exit code
    // tells that one of them failed.
    int result = kDone;
    for (const QString& d : devices) {
        const uint32_t n = SerialPortNumberOfDevice(d);
        if (n == 0) {
            err << "drdtool: " << d << ": not a serial device name\n";
            result = kFailed;
            continue;
        }
        out << n << '\t' << d << '\n';
    }
    return result;
}

int Talk(const QStringList& a, uint32_t timeoutMs, uint32_t baud, QTextStream& out, QTextStream& err)
{
    // RunSerialCommand has checked that there are two or three words, so a[0] and a[1] exist.
    const uint32_t port = SerialPortNumberOfDevice(a[0]);
    // Port is set through a 16-bit cast below, so a larger number would be cut to that of another
    // port.
    if (port == 0 || port > 0xFFFF) {
        err << "error\ndrdtool: " << a[0] << ": not a serial device name\n";
        return kFailed;
    }
    TSmartRef<ISerialChannel> channel;
    brvCoreKAllocIntf(ISerialChannel::iid, channel.PutVoid());
    if (!channel) {
        err << "error\ndrdtool: no serial channel\n";
        return kFailed;
    }
    TSerialDialogue dialogue(channel.Get());
    dialogue.SetTimeoutMs(timeoutMs);
    // Starts from the channel's current parameters, so that fields not set here keep their values.
    // Parity 0 and StopBits 0 are the N and the 1 of 8N1.
    const auto apply = [&](ISerialChannel* c) {
        TSerialLineParams p = c->GetLineParameters();
        p.Port = static_cast<uint16_t>(port);
        p.BaudRate = baud;
        p.DataBits = 8;
        p.Parity = 0;
        p.StopBits = 0;
        p.FlowControl = 0;
        c->SetLineParameters(p);
    };
    if (dialogue.Connect(apply) == 0) {
        CLWideStr why;
        channel->GetLastFailure(&why);
        err << "error\ndrdtool: " << why.ToQString() << '\n';
        return kFailed;
    }
    std::string reply;
    const int32_t r = dialogue.SerialRequestEx(QStringToCp1252(a[1]).toStdString(), true, &reply);
    // Taken before Disconnect, so that the reason reported is that of the request.
    const QString why = QStringFromCp1252(dialogue.FailureReason());
    dialogue.Disconnect();
    channel->ReleaseChannel();
    channel.Detach();
    if (r != SR_OK) {
        err << (r == SR_TIMEOUT ? "time-out" : "error") << "\ndrdtool: " << why << '\n';
        return kFailed;
    }
    out << QStringFromCp1252(reply) << '\n';
    // Compared as CP1252 bytes, the form the reply arrives in. The reply is already printed, so
    // after a mismatch the user sees both texts.
    if (a.size() > 2 && QStringToCp1252(a[2]).toStdString() != reply) {
        err << "error\ndrdtool: the answer is not \"" << a[2] << "\"\n";
        return kFailed;
    }
    return kDone;
}

// Both limits are allowed values. *v is left alone on failure, and empty text fails, which is how
// an option without its value is caught.
bool ParseNumber(const QString& text, uint32_t low, uint32_t high, uint32_t* v)
{
    bool ok = false;
    const uint32_t n = text.toUInt(&ok);
    if (!ok || n < low || n > high)
        return false;
    *v = n;
    return true;
}

} // namespace

bool RunSerialCommand(const QStringList& args, QTextStream& out, QTextStream& err, int* result)
{
    // The command word is the first word that is neither an option nor an option's value.
    qsizetype at = 0;
    // Each option is taken to have a value: in "--baud 9600 talk DEVICE REQUEST" at ends as 2. It
    // may run past the end, where value() gives an empty word that is no serial command.
    while (at < args.size() && args[at].startsWith(QLatin1String("--")))
        at += 2;
    const QString cmd = args.value(at);
    if (cmd != QLatin1String("ports") && cmd != QLatin1String("talk"))
        return false;
    uint32_t timeoutMs = 10000, baud = 19200;
    for (qsizetype i = 0; i < at; i += 2) {
        const QString value = args.value(i + 1);
        const bool ok = args[i] == QLatin1String("--timeout")
                            ? ParseNumber(value, 1, 3600000, &timeoutMs)
                            : args[i] == QLatin1String("--baud") && ParseNumber(value, 1, 4000000, &baud);
        if (!ok) {
            err << "drdtool: bad option " << args[i] << ' ' << value << "\n" << kSerialUsage;
            *result = kUsage;
            return true;
        }
    }
    const QStringList rest = args.mid(at + 1);
    if (cmd == QLatin1String("ports"))
        *result = Ports(rest, out, err);
    else if (rest.size() < 2 || rest.size() > 3) {
        err << kSerialUsage;
        *result = kUsage;
    } else
        *result = Talk(rest, timeoutMs, baud, out, err);
    return true;
}
