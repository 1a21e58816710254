// The serial channel over real pseudo-terminals, with a simulated instrument in a thread.

#include "platform/com/SmartRef.h"
#include "platform/core/SerialChannel.h"
#include "platform/core/SerialPorts.h"
#include "tests/support/SimThread.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <termios.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Creates the channel by its interface id through the factory. EXPECT is used because ASSERT needs
// a function that returns void, so after a failure the caller may get an empty reference.
TSmartRef<ISerialChannel> NewChannel()
{
    TSmartRef<ISerialChannel> c;
    EXPECT_EQ(brvCoreKAllocIntf(u"{B9696DA3-92C0-48C0-A085-AA6DE561620A}", c.PutVoid()), S_OK);
    return c;
}

TSerialLineParams Params(uint16_t port, uint32_t baud = 19200)
{
    TSerialLineParams p;
    p.Port = port;
    p.BaudRate = baud;
    return p;
}

// The parameters go in first, since OpenPort takes no port of its own. Starting from -1 keeps an
// OpenPort that writes no result from passing as success.
int32_t Open(ISerialChannel* c, const TSerialLineParams& p)
{
    c->SetLineParameters(p);
    int32_t res = -1;
    c->OpenPort(&res);
    return res;
}

// Reads until want bytes came or the bound passed.
std::string ReadFor(ISerialChannel* c, size_t want, int boundMs = 2000)
{
    std::string got;
    const auto end = Clock::now() + std::chrono::milliseconds(boundMs);
    // Each pass asks for a wait of at most 100 ms, so the bound can be overrun by about one such
    // wait. An error ends the loop early and the caller compares whatever came.
    while (got.size() < want && Clock::now() < end) {
        uint8_t buf[4096];
        uint16_t n = 0;
        int32_t res = 0;
        c->ReadWaiting(&res, buf, 4095, 100, &n);
        if (res != 0)
            break;
        got.append(reinterpret_cast<char*>(buf), n);
    }
    return got;
}

uint32_t OutLeft(ISerialChannel* c)
{
    int32_t res = 0;
    TSerialQueueStatus st;
    c->GetQueueStatus(&res, &st);
    EXPECT_EQ(res, 0);
    return st.OutLeft;
}

// The termios the other side of the pseudo-terminal sees.
termios LineTermios(const TSimThread& sim)
{
    termios t{};
    // O_NOCTTY keeps this terminal from becoming the test's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting for a carrier.
    const int fd = ::open(QFile::encodeName(sim.sim.DevicePath()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    ::tcgetattr(fd, &t);
    ::close(fd);
    return t;
}

} // namespace

TEST(SerialPorts, NumbersAreFixedByDeviceName)
{
    const struct {
        uint32_t port;
        const char* device;
    } table[] = {{1, "/dev/ttyS0"},     {64, "/dev/ttyS63"},   {101, "/dev/ttyUSB0"},
                 {105, "/dev/ttyUSB4"}, {201, "/dev/ttyACM0"}, {301, "/dev/ttyAMA0"},
                 {401, "/dev/rfcomm0"}, {1000, "/dev/pts/0"},  {1017, "/dev/pts/17"}};
    // A number is the base of its device family plus the device's own number: ttyUSB4 is 101 + 4 =
    // 105 and pts/17 is 1000 + 17 = 1017. The ttyS family ends at ttyS63, so 65 has no device and
    // ttyS64 no number.
    for (const auto& row : table) {
        EXPECT_EQ(SerialPortDevicePath(row.port), QLatin1String(row.device)) << row.port;
        EXPECT_EQ(SerialPortNumberOfDevice(QLatin1String(row.device)), row.port) << row.device;
    }
    // 0 is the answer for a device without a number, so it must not name a port itself; the others
    // lie in the gaps between families.
    for (uint32_t none : {0u, 65u, 100u, 200u, 500u, 999u})
        EXPECT_TRUE(SerialPortDevicePath(none).isEmpty()) << none;
    for (const char* bad : {"/dev/null", "/dev/ttyS64", "/dev/ttyUSB", "/dev/ttyUSB-1", "/tmp/ttyUSB0", "/dev/pts/x"})
        EXPECT_EQ(SerialPortNumberOfDevice(QLatin1String(bad)), 0u) << bad;
}

TEST(SerialPorts, LinksResolveToTheirDevice)
{
    TSimThread sim;
    const QString link = TestHome() + QStringLiteral("/by-id-adapter");
    // The link's own name fits no device family, so a number can come only from following it to
    // the pseudo-terminal.
    ASSERT_TRUE(QFile::link(sim.sim.DevicePath(), link));
    EXPECT_EQ(SerialPortNumberOfDevice(link), sim.sim.PortNumber());
    EXPECT_GE(sim.sim.PortNumber(), 1000u);
}

TEST(SerialPorts, ListSkipsLegacyPortsWithoutUart)
{
    const QString dev = TestHome() + QStringLiteral("/dev"), sys = TestHome() + QStringLiteral("/sys");
    for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0", "ttyACM2", "rfcomm1", "ttyAMA0", "tty1", "null"}) {
        QDir().mkpath(dev);
        QFile f(dev + u'/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // These files imitate the type entries of sysfs, where 0 means that no UART was recognised. So
    // ttyS1 is left out and ttyS0 is listed, while USB, ACM, AMA and rfcomm devices need no such
    // entry.
    QDir().mkpath(sys + QStringLiteral("/ttyS0"));
    QDir().mkpath(sys + QStringLiteral("/ttyS1"));
    QFile t0(sys + QStringLiteral("/ttyS0/type")), t1(sys + QStringLiteral("/ttyS1/type"));
    ASSERT_TRUE(t0.open(QIODevice::WriteOnly) && t1.open(QIODevice::WriteOnly));
    t0.write("4\n");
    t1.write("0\n");
    t0.close();
    t1.close();
    QStringList got;
    for (const TSerialPortInfo& p : SerialListPorts(dev, sys))
        got << QStringLiteral("%1 %2").arg(p.Number).arg(p.Device);
    // The entries come in order of port number, not of creation, and name the device under /dev
    // although another folder was listed.
    EXPECT_EQ(got, QStringList({QStringLiteral("1 /dev/ttyS0"), QStringLiteral("101 /dev/ttyUSB0"),
                                QStringLiteral("203 /dev/ttyACM2"), QStringLiteral("301 /dev/ttyAMA0"),
                                QStringLiteral("402 /dev/rfcomm1")}));
}

// A pseudo-terminal forces 8 bits without parity, so the record's bits and parity are checked
// on the termios the channel builds.
TEST(SerialTermios, RecordToTermios)
{
    // Parity runs 0 none, 1 odd, 2 even, 3 mark, 4 space. Mark and space add CMSPAR for a fixed
    // parity bit, and PARODD then tells mark from space. Only the stop value 2 sets CSTOPB; 0 and
    // 1 leave it clear.
    const struct {
        uint16_t bits, parity, stop, flow;
        tcflag_t size, parityFlags;
    } table[] = {
        {8, 0, 0, 0, CS8, 0},
        {7, 1, 0, 0, CS7, PARENB | PARODD},
        {7, 2, 2, 0, CS7, PARENB},
        {5, 3, 0, 0, CS5, PARENB | PARODD | CMSPAR},
        {6, 4, 1, 0, CS6, PARENB | CMSPAR},
    };
    for (const auto& row : table) {
        TSerialLineParams p = Params(1000, 9600);
        p.DataBits = row.bits;
        p.Parity = row.parity;
        p.StopBits = row.stop;
        termios t{};
        // The reason starts as an error to show that success overwrites it with SERIAL_OK; the
        // table of bad records starts from SERIAL_OK for the same purpose.
        TSerialFailure f = SERIAL_E_IO;
        ASSERT_TRUE(SerialParamsToTermios(p, t, &f)) << row.bits;
        EXPECT_EQ(f, SERIAL_OK);
        EXPECT_EQ(t.c_cflag & CSIZE, row.size);
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), row.parityFlags);
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), row.stop == 2);
        // CLOCAL makes the line ignore modem control signals, so a cable without a carrier doesn't
        // block or hang up the port.
        EXPECT_TRUE(t.c_cflag & CLOCAL);
        EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    }
    // The bad values lie just outside the accepted ones: 4 and 9 data bits round 5 to 8, parity 5
    // after 4, flow control 3 after 2. In termios a speed of 0 asks for a hang-up, so it's refused
    // like 14400.
    const struct {
        uint32_t baud;
        uint16_t bits, parity, flow;
        TSerialFailure failure;
    } bad[] = {{14400, 8, 0, 0, SERIAL_E_SPEED}, {0, 8, 0, 0, SERIAL_E_SPEED},     {9600, 4, 0, 0, SERIAL_E_PARAMS},
               {9600, 9, 0, 0, SERIAL_E_PARAMS}, {9600, 8, 5, 0, SERIAL_E_PARAMS}, {9600, 8, 0, 3, SERIAL_E_PARAMS}};
    for (const auto& row : bad) {
        TSerialLineParams p = Params(1000, row.baud);
        p.DataBits = row.bits;
        p.Parity = row.parity;
        p.FlowControl = row.flow;
        termios t{};
        TSerialFailure f = SERIAL_OK;
        EXPECT_FALSE(SerialParamsToTermios(p, t, &f)) << row.baud << " " << row.bits;
        EXPECT_EQ(f, row.failure);
    }
}

TEST(SerialTermios, FailureReasons)
{
    EXPECT_EQ(SerialFailureOfErrno(ENOENT), SERIAL_E_NODEVICE);
    EXPECT_EQ(SerialFailureOfErrno(EACCES), SERIAL_E_PERMISSION);
    EXPECT_EQ(SerialFailureOfErrno(EBUSY), SERIAL_E_INUSE);
    EXPECT_EQ(SerialFailureOfErrno(ENOTTY), SERIAL_E_NOTTY);
    EXPECT_TRUE(
        SerialFailureText(SERIAL_E_PERMISSION, QStringLiteral("/dev/ttyUSB0")).contains(QLatin1String("dialout")));
    EXPECT_TRUE(
        SerialFailureText(SERIAL_E_SPEED, QStringLiteral("/dev/ttyUSB0"), 14400).contains(QLatin1String("14400")));
}

TEST(SerialChannel, LineShowsSpeedStopBitsAndFlow)
{
    TSimThread sim;
    auto c = NewChannel();
    TSerialLineParams p = Params(sim.Port(), 4800);
    p.StopBits = 2;
    p.FlowControl = 1;
    p.XOnChar = 0xFF11; // signed characters come as 16-bit values: the low byte counts
    p.XOffChar = 0x0093;
    ASSERT_EQ(Open(c.Get(), p), 0);
    termios t = LineTermios(sim);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_iflag & IXON);
    EXPECT_TRUE(t.c_iflag & IXOFF);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x93);

    // New parameters on an open port apply at once.
    p.FlowControl = 2;
    p.StopBits = 0;
    p.BaudRate = 115200;
    c->SetLineParameters(p);
    t = LineTermios(sim);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & IXON);
    c->ReleaseChannel();
    // Detach drops the pointer without releasing it, so the destructor of c doesn't touch the
    // channel after ReleaseChannel.
    c.Detach();
}

TEST(SerialChannel, BytesCountsAndPurge)
{
    // The simulator answers the line c, then three raw bytes, with a byte above 0x7F in its second
    // answer. It sends the line to be purged unasked, but the line to be kept only after go, so
    // the purge can't race with bytes that must survive.
    TSimThread sim(
        QStringLiteral("timeout 3000\nexpect-line c\nsend ?\\r\\n\nexpect \\x02\\xE9\\xFF\nsend AB\\xE9\\r\\n\n"
                       "delay 300\nsend dropped\\r\\n\nexpect-line go\nsend kept\\r\\n\n"));
    sim.Start();
    auto c = NewChannel();
    ASSERT_EQ(Open(c.Get(), Params(sim.Port())), 0);
    EXPECT_EQ(c->IsPortOpen(), 1);
    int32_t res = -1;
    c->SendText(&res, u"c\r\n");
    EXPECT_EQ(res, 0);
    EXPECT_EQ(ReadFor(c.Get(), 3), "?\r\n");
    const uint8_t raw[] = {0x02, 0xE9, 0xFF};
    c->WriteBytes(&res, raw, 3);
    EXPECT_EQ(res, 0);
    // The text is Windows-1252 both ways: é is 0xE9.
    EXPECT_EQ(ReadFor(c.Get(), 5), "AB\xE9\r\n");
    const auto until = Clock::now() + std::chrono::seconds(2);
    TSerialQueueStatus st;
    // The word dropped and its line end make 9 bytes. A purge made before all of them are queued
    // would miss the late ones, and they would turn up in front of the kept line.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c->GetQueueStatus(&res, &st);
    } while (st.InWaiting < 9 && Clock::now() < until);
    EXPECT_EQ(st.InWaiting, 9u);
    EXPECT_EQ(st.OutLeft, 0u);
    c->Purge(&res, 8);
    EXPECT_EQ(res, 0);
    c->GetQueueStatus(&res, &st);
    EXPECT_EQ(st.InWaiting, 0u);
    c->SendText(&res, u"go\r\n");
    uint8_t buf[256];
    uint32_t n = 0;
    std::string got;
    // Polls up to 100 times with 20 ms between, about two seconds, because one ReadBytes may
    // return before the whole line has come.
    for (int i = 0; i < 100 && got.size() < 6; ++i) {
        c->ReadBytes(&res, buf, sizeof buf, &n);
        got.append(reinterpret_cast<char*>(buf), n);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(got, "kept\r\n");
    c->Purge(&res, 12);
    EXPECT_EQ(res, 0);
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    c->ClosePort(&res);
    EXPECT_EQ(res, 0);
    EXPECT_EQ(c->IsPortOpen(), 0);
    c->SendText(&res, u"x");
    EXPECT_EQ(res, SERIAL_E_NOTOPEN);
}

TEST(SerialChannel, XoffHeldOutputIsCountedAndSentAfterXon)
{
    TSimThread sim(QStringLiteral("timeout 3000\nsend \\x13held\\r\\n\ndelay 400\nsend \\x11\nexpect-line ABC\n"));
    auto c = NewChannel();
    TSerialLineParams p = Params(sim.Port());
    p.FlowControl = 1;
    ASSERT_EQ(Open(c.Get(), p), 0);
    // The simulator starts only after the port is open with software flow control, so the XOFF
    // meets a line that already obeys it.
    sim.Start();
    // The XOFF went in before the line, so once the line came the output is held.
    EXPECT_EQ(ReadFor(c.Get(), 6), "held\r\n");
    int32_t res = -1;
    c->SendText(&res, u"ABC\r\n");
    EXPECT_EQ(res, 0);
    // ABC and its line end are 5 bytes, accepted with success though none has left. The XON, about
    // 400 ms after the XOFF, lets them go and the count falls to 0.
    EXPECT_EQ(OutLeft(c.Get()), 5u);
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (OutLeft(c.Get()) != 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(OutLeft(c.Get()), 0u);
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    c->ClosePort(&res);
}

TEST(SerialChannel, CloseWithHeldOutputReturnsAtOnce)
{
    // No XON follows this XOFF and the simulator lingers for 3 seconds, so a close that waited for
    // the output to drain would miss the one second bound below.
    TSimThread sim(QStringLiteral("timeout 3000\nexpect-line go\nsend \\x13held\\r\\n\ndelay 3000\n"));
    sim.Start();
    auto c = NewChannel();
    TSerialLineParams p = Params(sim.Port());
    p.FlowControl = 1;
    ASSERT_EQ(Open(c.Get(), p), 0);
    int32_t res = -1;
    c->SendText(&res, u"go\r\n");
    EXPECT_EQ(ReadFor(c.Get(), 6), "held\r\n");
    const std::u16string big(100000, u'x');
    const auto start = Clock::now();
    // SendText has to take the whole text while the line is held. Each x is one byte in
    // Windows-1252, so OutLeft must show 100000.
    c->SendText(&res, big.c_str());
    EXPECT_EQ(res, 0);
    EXPECT_EQ(OutLeft(c.Get()), 100000u);
    c->ClosePort(&res);
    EXPECT_EQ(res, 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    // The device opens again at once: the exclusive flag and the lock went with the close.
    EXPECT_EQ(Open(c.Get(), p), 0);
    c->ClosePort(&res);
}

TEST(SerialChannel, MissingInUseAndVanishingDevices)
{
    auto c = NewChannel();
    EXPECT_EQ(Open(c.Get(), Params(1999)), SERIAL_E_NODEVICE);
    CLWideStr why;
    EXPECT_EQ(c->GetLastFailure(&why), SERIAL_E_NODEVICE);
    EXPECT_TRUE(why.ToQString().contains(QLatin1String("/dev/pts/999"))) << why.ToQString().toStdString();
    EXPECT_EQ(Open(c.Get(), Params(0)), SERIAL_E_NOPORT);
    EXPECT_EQ(c->IsPortOpen(), 0);

    // Held by a pointer so that the device can vanish in the middle of the test while c still has
    // it open.
    auto sim = std::make_unique<TSimThread>();
    // A failed open leaves the channel closed but usable: the same object is refused for its speed
    // and then opens the same device.
    EXPECT_EQ(Open(c.Get(), Params(sim->Port(), 14400)), SERIAL_E_SPEED);
    EXPECT_EQ(c->IsPortOpen(), 0);
    ASSERT_EQ(Open(c.Get(), Params(sim->Port())), 0);
    auto other = NewChannel();
    // The refusal holds even between two channels of one process.
    EXPECT_EQ(Open(other.Get(), Params(sim->Port())), SERIAL_E_INUSE);
    other->GetLastFailure(&why);
    EXPECT_TRUE(why.ToQString().contains(QLatin1String("in use")));

    sim.reset(); // the instrument goes away
    int32_t res = 0;
    TSerialQueueStatus st;
    c->GetQueueStatus(&res, &st);
    EXPECT_EQ(res, SERIAL_E_GONE);
    c->SendText(&res, u"c\r\n");
    EXPECT_EQ(res, SERIAL_E_GONE);
    uint8_t buf[16];
    // The count starts at 7 to show that a failed read still sets it to 0, so a caller doesn't
    // take stale buffer contents for data.
    uint16_t n = 7;
    c->ReadWaiting(&res, buf, sizeof buf, 100, &n);
    EXPECT_EQ(res, SERIAL_E_GONE);
    EXPECT_EQ(n, 0);
    c->ClosePort(&res);
    EXPECT_EQ(res, 0);
}

TEST(SerialChannel, ReadWaitingWaitsAtMostItsBound)
{
    TSimThread sim;
    auto c = NewChannel();
    ASSERT_EQ(Open(c.Get(), Params(sim.Port())), 0);
    uint8_t buf[16];
    uint16_t n = 9;
    int32_t res = -1;
    const auto start = Clock::now();
    c->ReadWaiting(&res, buf, sizeof buf, 100, &n);
    const auto took = Clock::now() - start;
    EXPECT_EQ(res, 0);
    EXPECT_EQ(n, 0);
    // A wait that runs out is no error: the result and the count are both 0. The lower bound of 90
    // ms leaves room for a wait that ends slightly early, the upper one for a loaded machine.
    EXPECT_GE(took, std::chrono::milliseconds(90));
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    c->ClosePort(&res);
}
