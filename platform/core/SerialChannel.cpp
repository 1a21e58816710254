/*
 * Drives a serial line through a non-blocking file descriptor and translates line parameters and
 * system errors for it. OpenPort turns the port number into a device, locks it and sets the line
 * up with SerialParamsToTermios; the other operations share that descriptor. Output is appended to
 * m_queue and written as far as the line accepts it, and the rest goes out when a later send, read
 * or status call runs Flush. Failures pass through Fail, which stores code and reason for
 * GetLastFailure, while Done hands the code to the caller.
 */
#include "platform/core/SerialChannel.h"

#include "platform/core/SerialPorts.h"
#include "platform/strings/Cp1252.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct TSpeed {
    uint32_t Baud;
    speed_t Code;
};
// Searched for an exact match, so a rate between two entries is refused, not rounded.
constexpr TSpeed kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},         {200, B200},
    {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},     {2400, B2400},       {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},   {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

class TSerialChannel final : public TComObject<ISerialChannel> {
public:
    ~TSerialChannel() override { CloseNow(); }

    // Gives no result: when an open port refuses the record, only GetLastFailure tells. The record
    // is stored either way, and a changed port number counts only at the next open that starts
    // from a closed port.
    void SetLineParameters(const TSerialLineParams& params) override
    {
        m_params = params;
        if (m_fd >= 0)
            ApplyParams();
    }
    TSerialLineParams GetLineParameters() override { return m_params; }

    void OpenPort(int32_t* result) override
    {
        // Opening an open port succeeds without touching it, even if the port number has changed
        // since.
        if (m_fd >= 0)
            return Done(result, SERIAL_OK);
        m_device = SerialPortDevicePath(m_params.Port);
        if (m_device.isEmpty())
            return Done(result, Fail(SERIAL_E_NOPORT));
        const QByteArray path = QFile::encodeName(m_device);
        // O_NONBLOCK keeps open() from waiting for a carrier signal, O_NOCTTY keeps the line from
        // becoming the controlling terminal of the process, and O_CLOEXEC keeps the descriptor out
        // of programs it starts.
        const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return Done(result, Fail(SerialFailureOfErrno(errno)));
        if (!::isatty(fd)) {
            ::close(fd);
            return Done(result, Fail(SERIAL_E_NOTTY));
        }
        // Two locks: flock keeps out programs that honour it (and other channels of this one),
        // TIOCEXCL every later open() by a user who is not root.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Saved first, because close() may overwrite errno.
            const int e = errno;
            ::close(fd);
            return Done(result, Fail(e == EWOULDBLOCK ? SERIAL_E_INUSE : SerialFailureOfErrno(e)));
        }
        ::ioctl(fd, TIOCEXCL);
        // Set before ApplyParams, which works on m_fd; if the parameters are refused, CloseNow
        // releases the locks and the descriptor again. The failure is already recorded by then, so
        // it goes to Done without another Fail.
        m_fd = fd;
        m_queue.clear();
        if (const TSerialFailure f = ApplyParams(); f != SERIAL_OK) {
            CloseNow();
            return Done(result, f);
        }
        ::tcflush(m_fd, TCIOFLUSH);
        Done(result, SERIAL_OK);
    }
    int32_t IsPortOpen() override { return m_fd >= 0 ? 1 : 0; }
    void ClosePort(int32_t* result) override
    {
        if (m_fd < 0)
            return Done(result, Fail(SERIAL_E_NOTOPEN));
        CloseNow();
        Done(result, SERIAL_OK);
    }

    void ReadWaiting(int32_t* result, uint8_t* buffer, uint32_t capacity, uint32_t waitMs, uint16_t* count) override
    {
        if (count)
            *count = 0;
        uint32_t n = 0;
        // The count handed back has 16 bits, so a capacity of 70000 is cut to 65535 and the cast
        // below loses nothing.
        const TSerialFailure f = Read(buffer, std::min<uint32_t>(capacity, 0xFFFF), waitMs, &n);
        if (count)
            *count = static_cast<uint16_t>(n);
        Done(result, f);
    }
    void ReadBytes(int32_t* result, uint8_t* buffer, uint32_t capacity, uint32_t* count) override
    {
        if (count)
            *count = 0;
        uint32_t n = 0;
        const TSerialFailure f = Read(buffer, capacity, 0, &n);
        if (count)
            *count = n;
        Done(result, f);
    }
    void WriteBytes(int32_t* result, const uint8_t* bytes, uint16_t length) override
    {
        // A null pointer with length 0 passes; Send then adds nothing and only tries to push out
        // what is queued.
        if (!bytes && length)
            return Done(result, Fail(SERIAL_E_ARG));
        Done(result, Send(std::string(reinterpret_cast<const char*>(bytes), length)));
    }
    void SendText(int32_t* result, const char16_t* text) override
    {
        if (!text)
            return Done(result, Fail(SERIAL_E_ARG));
        Done(result, Send(U16ToCp1252(text)));
    }

    void GetQueueStatus(int32_t* result, TSerialQueueStatus* status) override
    {
        TSerialQueueStatus st;
        TSerialFailure f = Usable();
        // Flushing before measuring lets a caller that polls the status until OutLeft is 0 drive
        // the output by that alone.
        if (f == SERIAL_OK)
            f = Flush();
        if (f == SERIAL_OK) {
            int in = 0, out = 0;
            if (::ioctl(m_fd, FIONREAD, &in) != 0 || ::ioctl(m_fd, TIOCOUTQ, &out) != 0)
                f = Fail(SerialFailureOfErrno(errno));
            st.InWaiting = static_cast<uint32_t>(std::max(in, 0));
            // A pseudo-terminal reports 0 here; the channel's own queue is what flow control holds.
            st.OutLeft = static_cast<uint32_t>(std::max(out, 0) + m_queue.size());
        }
        if (status)
            *status = st;
        Done(result, f);
    }
    void Purge(int32_t* result, uint32_t flags) override
    {
        if (m_fd < 0)
            return Done(result, Fail(SERIAL_E_NOTOPEN));
        // The ABORT and CLEAR flags of a direction act alike. Flags 6 (RXABORT and TXCLEAR) select
        // both directions and so TCIOFLUSH; flags 0 select neither, and the call succeeds without
        // dropping anything.
        const bool out = flags & (SERIAL_PURGE_TXABORT | SERIAL_PURGE_TXCLEAR);
        const bool in = flags & (SERIAL_PURGE_RXABORT | SERIAL_PURGE_RXCLEAR);
        if (out)
            m_queue.clear();
        if ((in || out) && ::tcflush(m_fd, in && out ? TCIOFLUSH : in ? TCIFLUSH : TCOFLUSH) != 0)
            return Done(result, Fail(SerialFailureOfErrno(errno)));
        Done(result, SERIAL_OK);
    }
    int32_t GetLastFailure(CLWideStr* reason) override
    {
        // A later success does not reset the stored failure, so use the result of an operation to
        // learn whether that one worked.
        if (reason)
            reason->Assign(m_lastFailure == SERIAL_OK ? QString() : m_lastReason);
        return m_lastFailure;
    }
    void ReleaseChannel() override
    {
        // Closes explicitly because other references may keep the object alive after Release.
        // Release comes last, since it may destroy the object.
        CloseNow();
        Release();
    }

private:
    static void Done(int32_t* result, TSerialFailure f)
    {
        if (result)
            *result = f;
    }
    // Returns its argument, so that a caller can record and return in one statement. The reason is
    // worded now, with the device and baud rate of this moment; before any device is known, the
    // path comes from the port number.
    TSerialFailure Fail(TSerialFailure f)
    {
        m_lastFailure = f;
        m_lastReason = SerialFailureText(f, m_device.isEmpty() ? SerialPortDevicePath(m_params.Port) : m_device,
                                         m_params.BaudRate);
        return f;
    }
    TSerialFailure ApplyParams()
    {
        // Starts from the settings the line has now, since SerialParamsToTermios changes only part
        // of the structure.
        termios t{};
        if (::tcgetattr(m_fd, &t) != 0)
            return Fail(SerialFailureOfErrno(errno));
        TSerialFailure f = SERIAL_OK;
        if (!SerialParamsToTermios(m_params, t, &f))
            return Fail(f);
        if (::tcsetattr(m_fd, TCSANOW, &t) != 0)
            return Fail(errno == EINVAL ? SERIAL_E_SPEED : SerialFailureOfErrno(errno));
        return SERIAL_OK;
    }
    // Open, and still there: a vanished device (an adapter pulled out, the other side of a
    // pseudo-terminal closed) hangs up.
    TSerialFailure Usable()
    {
        if (m_fd < 0)
            return Fail(SERIAL_E_NOTOPEN);
        // The zero timeout makes this a mere look at the state; poll reports hang-up and error
        // whether asked for or not.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) < 0)
            return Fail(SerialFailureOfErrno(errno));
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
            return Fail(SERIAL_E_GONE);
        return SERIAL_OK;
    }
    // Hands the queue to the line as far as it takes it.
    TSerialFailure Flush()
    {
        // The line may take part of the data: of 10 queued bytes it may accept 6, which are
        // erased, and then answer EAGAIN. The other 4 stay queued and the result is still
        // SERIAL_OK.
        while (!m_queue.empty()) {
            const ssize_t n = ::write(m_fd, m_queue.data(), m_queue.size());
            if (n > 0) {
                m_queue.erase(0, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            return Fail(errno == EIO ? SERIAL_E_GONE : SerialFailureOfErrno(errno));
        }
        return SERIAL_OK;
    }
    TSerialFailure Send(std::string bytes)
    {
        // Checked before queueing, so bytes refused here are not sent by a later call. The new
        // bytes go behind those still waiting, which keeps the order, and SERIAL_OK means
        // accepted, not yet transmitted.
        if (const TSerialFailure f = Usable(); f != SERIAL_OK)
            return f;
        m_queue += bytes;
        return Flush();
    }
    TSerialFailure Read(uint8_t* buffer, uint32_t capacity, uint32_t waitMs, uint32_t* count)
    {
        *count = 0;
        if (!buffer && capacity)
            return Fail(SERIAL_E_ARG);
        if (m_fd < 0)
            return Fail(SERIAL_E_NOTOPEN);
        // Lets a caller that only reads still move output held back earlier; a write failure ends
        // the read.
        if (const TSerialFailure f = Flush(); f != SERIAL_OK)
            return f;
        pollfd p{m_fd, POLLIN, 0};
        int ready;
        // The cap of 60000 ms also keeps the cast positive: 0xFFFFFFFF would turn into -1, which
        // poll takes as waiting without limit.
        do
            ready = ::poll(&p, 1, static_cast<int>(std::min<uint32_t>(waitMs, 60000)));
        while (ready < 0 && errno == EINTR);
        if (ready < 0)
            return Fail(SerialFailureOfErrno(errno));
        // Input is looked at before hang-up, so bytes that arrived before the device went away can
        // still be read. No input and no hang-up is a plain timeout: success with a count of 0.
        if (!(p.revents & POLLIN)) {
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
                return Fail(SERIAL_E_GONE);
            return SERIAL_OK;
        }
        if (capacity == 0)
            return SERIAL_OK;
        const ssize_t n = ::read(m_fd, buffer, capacity);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return SERIAL_OK;
            return Fail(errno == EIO ? SERIAL_E_GONE : SerialFailureOfErrno(errno));
        }
        // With VMIN and VTIME at 0 an empty read is normal on a live line; only together with a
        // hang-up or error does it mean the device is gone.
        if (n == 0 && (p.revents & (POLLHUP | POLLERR)))
            return Fail(SERIAL_E_GONE);
        *count = static_cast<uint32_t>(n);
        return SERIAL_OK;
    }
    void CloseNow()
    {
        // Makes a second call harmless, as when the destructor runs after ClosePort. The steps
        // below need the descriptor, so close() comes after them.
        if (m_fd < 0)
            return;
        // Pending output is dropped so close() cannot wait on a line held by XOFF or CTS.
        m_queue.clear();
        ::tcflush(m_fd, TCOFLUSH);
        // A pseudo-terminal whose other side stays open keeps the exclusive flag after close.
        ::ioctl(m_fd, TIOCNXCL);
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }

    TSerialLineParams m_params;
    // Owned by the channel; -1 means closed, and the methods test for that.
    int m_fd = -1;
    // Set by OpenPort and kept after closing, so later failure texts still name the device.
    QString m_device;
    std::string m_queue; // what the line has not taken yet
    TSerialFailure m_lastFailure = SERIAL_OK;
    QString m_lastReason;
};

} // namespace

// Checks every field before it changes t, so a refused record leaves t as it was.
bool SerialParamsToTermios(const TSerialLineParams& params, termios& t, TSerialFailure* failure)
{
    auto fail = [failure](TSerialFailure f) {
        if (failure)
            *failure = f;
        return false;
    };
    speed_t speed = 0;
    bool known = false;
    for (const TSpeed& s : kSpeeds)
        if (s.Baud == params.BaudRate) {
            speed = s.Code;
            known = true;
        }
    if (!known)
        return fail(SERIAL_E_SPEED);
    tcflag_t size = 0;
    switch (params.DataBits) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return fail(SERIAL_E_PARAMS);
    }
    tcflag_t parity = 0;
    switch (params.Parity) {
    case 0:
        break;
    case 1:
        parity = PARENB | PARODD;
        break;
    case 2:
        parity = PARENB;
        break;
    case 3:
        // CMSPAR fixes the parity bit instead of computing it: 1 with PARODD (mark), 0 without it
        // (space).
        parity = PARENB | CMSPAR | PARODD;
        break;
    case 4:
        parity = PARENB | CMSPAR;
        break;
    default:
        return fail(SERIAL_E_PARAMS);
    }
    if (params.FlowControl > 2)
        return fail(SERIAL_E_PARAMS);

    ::cfmakeraw(&t);
    // cfmakeraw has set CS8, so the size bits must be cleared first; otherwise CS7 would merge
    // into CS8 and 7 data bits would go out as 8. Clearing HUPCL keeps close from dropping the
    // modem control lines.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CLOCAL | CREAD | size | parity;
    if (params.StopBits == 2)
        t.c_cflag |= CSTOPB;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (params.FlowControl == 1) {
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = static_cast<cc_t>(params.XOnChar & 0xFF);
        t.c_cc[VSTOP] = static_cast<cc_t>(params.XOffChar & 0xFF);
    } else if (params.FlowControl == 2) {
        t.c_cflag |= CRTSCTS;
    }
    // Makes read() return at once with whatever is there; the waiting is done by poll in the
    // channel.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (failure)
        *failure = SERIAL_OK;
    return true;
}

TSerialFailure SerialFailureOfErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return SERIAL_E_NODEVICE;
    case EACCES:
    case EPERM:
        return SERIAL_E_PERMISSION;
    // An open() refused because of another holder's TIOCEXCL arrives as EBUSY.
    case EBUSY:
    case EWOULDBLOCK:
        return SERIAL_E_INUSE;
    case ENOTTY:
        return SERIAL_E_NOTTY;
    case EIO:
        return SERIAL_E_GONE;
    default:
        return SERIAL_E_IO;
    }
}

// The baud rate appears only in the speed message, so other callers may leave it out.
QString SerialFailureText(TSerialFailure failure, const QString& device, uint32_t baud)
{
    switch (failure) {
    case SERIAL_OK:
        return {};
    case SERIAL_E_NOTOPEN:
        return QStringLiteral("the port is not open");
    case SERIAL_E_NOPORT:
        return QStringLiteral("the port number names no serial device");
    case SERIAL_E_NODEVICE:
        return QStringLiteral("%1: no such device").arg(device);
    case SERIAL_E_PERMISSION:
        return QStringLiteral("%1: permission denied (the user must be in the dialout group)").arg(device);
    case SERIAL_E_INUSE:
        return QStringLiteral("%1: in use by another program").arg(device);
    case SERIAL_E_NOTTY:
        return QStringLiteral("%1: not a serial device").arg(device);
    case SERIAL_E_SPEED:
        return QStringLiteral("%1: %2 baud is not a speed the line offers").arg(device).arg(baud);
    case SERIAL_E_PARAMS:
        return QStringLiteral("%1: data bits, parity or flow control out of range").arg(device);
    case SERIAL_E_GONE:
        return QStringLiteral("%1: the device went away").arg(device);
    case SERIAL_E_IO:
        return QStringLiteral("%1: input/output error").arg(device);
    case SERIAL_E_ARG:
        return QStringLiteral("no data given");
    }
    return {};
}

GEMRA_COM_CREATOR(SerialChannel, ISerialChannel::iid, [](void** out, void*) -> HRESULT {
    *out = static_cast<ISerialChannel*>(new TSerialChannel);
    return S_OK;
});
