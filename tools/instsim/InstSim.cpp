/*
 * Plays a list of steps against whichever client opens the pseudo-terminal that Open makes.
 * AddScript and AddReply fill the list and Run works through it in order on the calling thread,
 * stopping at the first step that fails. Client bytes enter through Pump, which appends them to
 * m_in, and the expects take them from its front, so input that comes early during a delay or a
 * send waits there for a later step. Waits are deadlines on the steady clock, and a byte in the
 * stop pipe ends them from another thread. The received bytes and the transcript are the state
 * shared under the mutex.
 */
#include "tools/instsim/InstSim.h"

#include "platform/core/SerialPorts.h"

#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// One hour (60 * 60 * 1000). It bounds the times of a script; a limit given to AddReply is not
// checked against it.
constexpr uint32_t kLongestWaitMs = 3600000;

// Steady time does not jump when the system clock is set, so a deadline computed from it stays
// right. The value has meaning only against another NowMs.
uint64_t NowMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Takes 0 to kLongestWaitMs with blanks around it, and leaves *ms alone on failure. Zero passes
// here, so a caller that cannot use it must refuse it.
bool ParseMs(const QString& text, uint32_t* ms)
{
    bool ok = false;
    const uint32_t v = text.trimmed().toUInt(&ok);
    if (!ok || v > kLongestWaitMs)
        return false;
    *ms = v;
    return true;
}

} // namespace

TInstSim::TInstSim()
{
    // Non-blocking, so Stop cannot hang on a full pipe. Without a pipe both ends are -1: Pump then
    // polls the terminal alone and Stop does nothing.
    if (::pipe2(m_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        m_stopPipe[0] = m_stopPipe[1] = -1;
    m_start = NowMs();
}

TInstSim::~TInstSim()
{
    // Ends still at -1 were never opened, so this also cleans up after an Open that failed
    // halfway.
    for (int fd : {m_slave, m_master, m_stopPipe[0], m_stopPipe[1]})
        if (fd >= 0)
            ::close(fd);
}

bool TInstSim::Open(QString* why)
{
    // Reads errno, so it must be called directly after the call that failed.
    auto fail = [&](const char* what) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
        return false;
    };
    // O_NOCTTY keeps the terminal from becoming the controlling one of this process. O_NONBLOCK
    // lets WriteAll keep its deadline when the client does not read.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0)
        return fail("posix_openpt");
    // The slave cannot be opened before the master has been granted and unlocked.
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail("unlockpt");
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname");
    // Held open so clients can close and reopen the device without hanging up the line.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slave < 0)
        return fail("open");
    termios t{};
    // Raw mode stops the terminal layer from echoing what is sent, translating CR and LF or
    // holding bytes back until a line is complete. CLOCAL ignores the modem lines, which a
    // pseudo-terminal lacks. A failure here does not fail Open.
    if (::tcgetattr(m_slave, &t) == 0) {
        ::cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(m_slave, TCSANOW, &t);
    }
    // Set last, so the path stays empty until everything before it has worked.
    m_device = QString::fromLocal8Bit(name);
    return true;
}

uint32_t TInstSim::PortNumber() const
{
    return SerialPortNumberOfDevice(m_device);
}

// The result is plain printable ASCII that DecodeText turns back into the same bytes.
std::string TInstSim::EscapeText(const std::string& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        // Unsigned, because a plain char may be negative and would then index before the digit
        // table. Byte 0x1B gives hex[1] and hex[11], so \x1B.
        const auto b = static_cast<uint8_t>(c);
        switch (b) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (b < 32 || b > 126) {
                out += "\\x";
                out += hex[b >> 4];
                out += hex[b & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}

// Needs both pointers. On failure *bytes holds what was decoded before the bad place.
bool TInstSim::DecodeText(const QString& text, std::string* bytes, QString* why)
{
    bytes->clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\') {
            // A character up to U+00FF stands for the one byte of that value, not for its UTF-8
            // form: U+00E9 becomes the byte E9.
            if (c.unicode() > 0xFF) {
                *why = QStringLiteral("character %1 is not a byte (write it as \\xHH)").arg(c);
                return false;
            }
            bytes->push_back(static_cast<char>(c.unicode()));
            continue;
        }
        // Steps on to the letter of the escape; a backslash that ends the text has none.
        if (++i >= text.size()) {
            *why = QStringLiteral("a lone \\ at the end");
            return false;
        }
        switch (text[i].unicode()) {
        case 'r':
            bytes->push_back('\r');
            break;
        case 'n':
            bytes->push_back('\n');
            break;
        case 't':
            bytes->push_back('\t');
            break;
        case '\\':
            bytes->push_back('\\');
            break;
        case 'x': {
            const QString hh = text.mid(i + 1, 2);
            // toUInt alone would also accept a sign or a blank, as in "+5". The test against 128
            // keeps the argument of isxdigit in its range.
            const bool digits = hh.size() == 2 && std::all_of(hh.begin(), hh.end(), [](QChar h) {
                                    return h.unicode() < 128 && std::isxdigit(h.unicode());
                                });
            const uint v = hh.toUInt(nullptr, 16);
            if (!digits) {
                *why = QStringLiteral("\\x needs two hex digits");
                return false;
            }
            bytes->push_back(static_cast<char>(v));
            // Leaves i on the second digit and the loop moves on from there: \x0DA gives the byte
            // 0D and then the letter A.
            i += 2;
            break;
        }
        default:
            *why = QStringLiteral("unknown escape \\%1").arg(text[i]);
            return false;
        }
    }
    return true;
}

bool TInstSim::AddScript(const QString& script, int* badLine, QString* why)
{
    // Steps are gathered here and reach m_steps only after the last line has passed, so a bad line
    // leaves the earlier steps as they were.
    std::vector<TInstSimStep> steps;
    TInstSimStep pending; // drop, garble and split wait here for their send
    // The line of the first drop, garble or split still waiting, or 0 when none waits. It is the
    // line reported when no send follows.
    int pendingLine = 0;
    QString reason;
    int lineNo = 0;
    auto bad = [&](int line, const QString& r) {
        if (badLine)
            *badLine = line;
        if (why)
            *why = r;
        return false;
    };
    const QStringList lines = script.split(u'\n');
    for (QString raw : lines) {
        ++lineNo;
        // Accepts files with CR LF line ends. Other blanks at the end of a line stay and belong to
        // the text.
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        qsizetype b = 0;
        while (b < raw.size() && (raw[b] == u' ' || raw[b] == u'\t'))
            ++b;
        const QString line = raw.mid(b);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // One space ends the command and the rest is kept as it is: "send", two spaces and "A"
        // sends a blank and an A. A tab does not separate.
        const qsizetype sp = line.indexOf(u' ');
        const QString cmd = sp < 0 ? line : line.left(sp);
        const QString rest = sp < 0 ? QString() : line.mid(sp + 1);
        TInstSimStep step;
        step.line = lineNo;
        step.source = line;
        if (cmd == QLatin1String("timeout") || cmd == QLatin1String("delay")) {
            step.kind = cmd == QLatin1String("timeout") ? TInstSimStep::Timeout : TInstSimStep::Delay;
            // A delay may be 0, a timeout may not.
            if (!ParseMs(rest, &step.ms) || (step.kind == TInstSimStep::Timeout && step.ms == 0))
                return bad(lineNo, QStringLiteral("%1 needs milliseconds (1 to %2)").arg(cmd).arg(kLongestWaitMs));
        } else if (cmd == QLatin1String("expect") || cmd == QLatin1String("expect-line") ||
                   cmd == QLatin1String("send")) {
            step.kind = cmd == QLatin1String("send")     ? TInstSimStep::Send
                        : cmd == QLatin1String("expect") ? TInstSimStep::Expect
                                                         : TInstSimStep::ExpectLine;
            if (!DecodeText(rest, &step.text, &reason))
                return bad(lineNo, reason);
            // An expect-line without text is allowed: it waits for an empty line.
            if (step.text.empty() && step.kind != TInstSimStep::ExpectLine)
                return bad(lineNo, QStringLiteral("%1 needs a text").arg(cmd));
            // The send takes over what was waiting and pending starts afresh, so the changes apply
            // to this one send.
            if (step.kind == TInstSimStep::Send) {
                step.drops = std::move(pending.drops);
                step.garbles = std::move(pending.garbles);
                step.splitCount = pending.splitCount;
                step.splitMs = pending.splitMs;
                pending = TInstSimStep();
                pendingLine = 0;
            }
        } else if (cmd == QLatin1String("drop")) {
            const QStringList ij = rest.split(u',');
            bool ok1 = false, ok2 = false;
            // value() gives an empty string for a part that is not there, which toUInt refuses;
            // the size test catches parts too many.
            const uint32_t i = ij.value(0).trimmed().toUInt(&ok1);
            const uint32_t j = ij.value(1).trimmed().toUInt(&ok2);
            if (ij.size() != 2 || !ok1 || !ok2 || i > j)
                return bad(lineNo, QStringLiteral("drop needs I,J with I <= J"));
            pending.drops.emplace_back(i, j);
            pendingLine = pendingLine ? pendingLine : lineNo;
            continue;
        } else if (cmd == QLatin1String("garble")) {
            const QStringList ih = rest.split(u'=');
            bool ok1 = false, ok2 = false;
            const uint32_t i = ih.value(0).trimmed().toUInt(&ok1);
            const QString hh = ih.value(1).trimmed();
            const uint v = hh.toUInt(&ok2, 16);
            // At most two digits keep the value within a byte; one digit will do, so "2=F" sets
            // byte 2 to 0F. Signs are refused here because toUInt would take them.
            if (ih.size() != 2 || !ok1 || !ok2 || hh.size() > 2 || hh.startsWith(u'+') || hh.startsWith(u'-'))
                return bad(lineNo, QStringLiteral("garble needs I=HH"));
            pending.garbles.emplace_back(i, static_cast<uint8_t>(v));
            pendingLine = pendingLine ? pendingLine : lineNo;
            continue;
        } else if (cmd == QLatin1String("split")) {
            const QStringList nm = rest.simplified().split(u' ');
            bool ok1 = false;
            const uint32_t n = nm.value(0).toUInt(&ok1);
            uint32_t ms = 0;
            if (nm.size() != 2 || !ok1 || n < 1 || n > 65536 || !ParseMs(nm.value(1), &ms))
                return bad(lineNo, QStringLiteral("split needs N MS"));
            // A second split before the same send replaces the first, while drops and garbles add
            // up.
            pending.splitCount = n;
            pending.splitMs = ms;
            pendingLine = pendingLine ? pendingLine : lineNo;
            continue;
        } else {
            return bad(lineNo, QStringLiteral("unknown step \"%1\"").arg(cmd));
        }
        steps.push_back(std::move(step));
    }
    if (pendingLine)
        return bad(pendingLine, QStringLiteral("no send follows"));
    for (TInstSimStep& s : steps)
        m_steps.push_back(std::move(s));
    return true;
}

// A timeoutMs of 0 means the limit in force when the step is played, which an earlier timeout step
// may have set.
void TInstSim::AddReply(std::function<std::string(const std::string&)> reply, uint32_t timeoutMs)
{
    TInstSimStep step;
    step.kind = TInstSimStep::Reply;
    step.source = QStringLiteral("(computed reply)");
    step.reply = std::move(reply);
    step.ms = timeoutMs;
    m_steps.push_back(std::move(step));
}

// Polls the unread count of the slave about every 10 ms, with Pump as the pause so that client
// bytes are still taken. A count that cannot be read is treated as drained. If no unread byte is
// ever seen, it returns true after 300 ms, or after ms if that is shorter.
bool TInstSim::WaitDrained(uint32_t ms)
{
    const uint64_t start = NowMs();
    const uint64_t deadline = start + ms;
    // The kernel hands written bytes to the slave side a moment later: an empty queue right
    // after a send may only mean the answer has not arrived there yet, so an empty queue counts
    // once the answer was seen in it or after a short settling time.
    constexpr uint64_t kSettleMs = 300;
    bool seen = false;
    for (;;) {
        int unread = 0;
        if (m_slave < 0 || ::ioctl(m_slave, FIONREAD, &unread) != 0)
            return true;
        if (unread > 0)
            seen = true;
        else if (seen || NowMs() >= start + std::min<uint64_t>(kSettleMs, ms))
            return true;
        if (NowMs() >= deadline || !Pump(std::min(deadline, NowMs() + 10), false))
            return false;
    }
}

// The byte is never read back, so the stop lasts: a later Pump fails as well, even when Stop came
// before Run. A step that finds its input already in m_in needs no Pump and still passes.
void TInstSim::Stop()
{
    if (m_stopPipe[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stopPipe[1], &c, 1);
    }
}

std::string TInstSim::Received() const
{
    // The copy is made under the lock because Log may be appending in the thread of Run.
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::string TInstSim::Transcript() const
{
    std::lock_guard lock(m_mutex);
    return m_transcript;
}

void TInstSim::Log(const char* dir, const std::string& bytes)
{
    std::lock_guard lock(m_mutex);
    if (dir[0] == '<')
        m_received += bytes;
    // The time counts from the construction of the simulator, not from Run. A line reads like 250
    // <- AB\r.
    m_transcript += std::to_string(NowMs() - m_start) + ' ' + dir + ' ' + EscapeText(bytes) + '\n';
}

bool TInstSim::Run()
{
    m_failure = TInstSimFailure();
    if (m_master < 0) {
        m_failure.reason = QStringLiteral("no device");
        return false;
    }
    for (const TInstSimStep& step : m_steps)
        if (!RunStep(step))
            return false;
    return true;
}

// Returns false so that a step can return its result directly. It records all input not yet taken,
// so it has to run before m_in changes.
bool TInstSim::Fail(const TInstSimStep& step, const QString& reason)
{
    m_failure.line = step.line;
    m_failure.step = step.source;
    m_failure.reason = reason;
    m_failure.came = m_in;
    return false;
}

// True means neither stopped nor failed, not that data came: with untilData it is also returned at
// the deadline, so callers look at m_in again.
bool TInstSim::Pump(uint64_t deadline, bool untilData)
{
    for (;;) {
        const uint64_t now = NowMs();
        pollfd p[2] = {{m_master, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        // A passed deadline still polls once with 0, which picks up bytes already there. Slices of
        // one second keep the value small enough for poll's int.
        const int wait = now >= deadline ? 0 : static_cast<int>(std::min<uint64_t>(deadline - now, 1000));
        const int ready = ::poll(p, m_stopPipe[0] >= 0 ? 2 : 1, wait);
        if (ready < 0 && errno != EINTR)
            return false;
        // Looked at before the data, so a stop wins over a client that keeps sending.
        if (ready > 0 && (p[1].revents & POLLIN))
            return false;
        if (ready > 0 && (p[0].revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                const std::string got(buf, static_cast<size_t>(n));
                m_in += got;
                Log("<-", got);
                if (untilData)
                    return true;
                continue;
            }
        }
        if (NowMs() >= deadline)
            return true;
    }
}

bool TInstSim::RunStep(const TInstSimStep& step)
{
    switch (step.kind) {
    case TInstSimStep::Timeout:
        // Holds for all later steps until another timeout step changes it.
        m_timeoutMs = step.ms;
        return true;
    case TInstSimStep::Delay:
        if (!Pump(NowMs() + step.ms, false))
            return Fail(step, QStringLiteral("stopped"));
        return true;
    case TInstSimStep::Expect:
        return Expect(step);
    case TInstSimStep::ExpectLine: {
        std::string line;
        return ExpectLine(step, &line);
    }
    case TInstSimStep::Send:
        return Send(step, step.text);
    case TInstSimStep::Reply: {
        std::string line;
        if (!ExpectLine(step, &line))
            return false;
        // The function gets the line without its line end. With no function the answer is empty,
        // and an empty answer is a success that sends nothing.
        const std::string answer = step.reply ? step.reply(line) : std::string();
        return answer.empty() || Send(step, answer);
    }
    }
    return true;
}

bool TInstSim::Expect(const TInstSimStep& step)
{
    const uint64_t deadline = NowMs() + m_timeoutMs;
    for (;;) {
        // Compares as much as has come, so a wrong byte fails at once instead of at the time-out.
        // For "OK\r", an input of "OX" fails with n = 2, while "OK" matches so far and waits for
        // the third byte. Nothing is taken from m_in before the whole text is there.
        const size_t n = std::min(m_in.size(), step.text.size());
        if (m_in.compare(0, n, step.text, 0, n) != 0)
            return Fail(step, QStringLiteral("expected \"%1\"").arg(QString::fromStdString(EscapeText(step.text))));
        if (n == step.text.size()) {
            m_in.erase(0, n);
            // The input is now past the place where the LF of an earlier CR could stand.
            m_skipLf = false;
            return true;
        }
        if (NowMs() >= deadline)
            return Fail(
                step, QStringLiteral("time-out waiting for \"%1\"").arg(QString::fromStdString(EscapeText(step.text))));
        if (!Pump(deadline, true))
            return Fail(step, QStringLiteral("stopped"));
    }
}

bool TInstSim::ExpectLine(const TInstSimStep& step, std::string* line)
{
    const uint64_t deadline = NowMs() + (step.kind == TInstSimStep::Reply && step.ms ? step.ms : m_timeoutMs);
    for (;;) {
        // Drops the LF of a line whose CR came alone. After "A\r" and then "\nB\r\n" the second
        // call returns "B", not an empty line.
        if (m_skipLf && !m_in.empty()) {
            if (m_in[0] == '\n')
                m_in.erase(0, 1);
            m_skipLf = false;
        }
        const size_t end = m_in.find_first_of("\r\n");
        if (end != std::string::npos) {
            *line = m_in.substr(0, end);
            // Counts the bytes of the line and its end: for "AB\r\nC" end is 2 and used becomes 4,
            // which leaves "C" for the next step.
            size_t used = end + 1;
            if (m_in[end] == '\r') {
                if (end + 1 < m_in.size()) {
                    if (m_in[end + 1] == '\n')
                        ++used;
                } else {
                    m_skipLf = true; // its LF may still be on the way
                }
            }
            m_in.erase(0, used);
            if (step.kind == TInstSimStep::ExpectLine && step.text != "*" && *line != step.text) {
                const std::string came = *line;
                Fail(step,
                     QStringLiteral("expected the line \"%1\"").arg(QString::fromStdString(EscapeText(step.text))));
                // The line has already left m_in, so what Fail recorded is the input after it; the
                // report needs the line itself.
                m_failure.came = came;
                return false;
            }
            return true;
        }
        if (NowMs() >= deadline)
            return Fail(step, QStringLiteral("time-out waiting for a line"));
        if (!Pump(deadline, true))
            return Fail(step, QStringLiteral("stopped"));
    }
}

bool TInstSim::WriteAll(const std::string& bytes, uint64_t deadline)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // A non-blocking write may take only a part. Each part taken is logged by itself, so one
        // send can fill several transcript lines.
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            Log("->", bytes.substr(done, static_cast<size_t>(n)));
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // The client does not read: keep reading its side meanwhile, within the limit.
        if (NowMs() >= deadline || !Pump(std::min(deadline, NowMs() + 10), false))
            return false;
    }
    return true;
}

bool TInstSim::Send(const TInstSimStep& step, const std::string& text)
{
    std::string bytes = text;
    // Garbles come before drops so that both count positions in the text as written. "ABCDE" with
    // byte 1 set to 58 and bytes 2 to 3 dropped goes out as "AXE". Positions past the end have no
    // effect.
    for (const auto& [i, v] : step.garbles)
        if (i < bytes.size())
            bytes[i] = static_cast<char>(v);
    if (!step.drops.empty()) {
        std::string kept;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const bool dropped = std::any_of(step.drops.begin(), step.drops.end(),
                                             [i](const auto& d) { return i >= d.first && i <= d.second; });
            if (!dropped)
                kept.push_back(bytes[i]);
        }
        bytes = std::move(kept);
    }
    // No split (0) gives one piece, and there are never more pieces than bytes, so no pause is
    // spent on an empty one.
    const size_t pieces = std::max<size_t>(1, std::min<size_t>(step.splitCount, bytes.size()));
    size_t at = 0;
    for (size_t k = 0; k < pieces; ++k) {
        // Shares what is left among the pieces left: 10 bytes in 3 pieces go as 3, 3 and 4.
        const size_t len = (bytes.size() - at) / (pieces - k);
        if (k > 0 && !Pump(NowMs() + step.splitMs, false))
            return Fail(step, QStringLiteral("stopped"));
        // Each piece has the full time limit for itself.
        if (!WriteAll(bytes.substr(at, len), NowMs() + m_timeoutMs))
            return Fail(step, QStringLiteral("the client does not take what is sent"));
        at += len;
    }
    return true;
}
