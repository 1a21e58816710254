#pragma once
// The serial channel of the core library, over termios. Nothing in it blocks: the port opens
// non-blocking, writes that the line does not take (flow control held) wait in the channel's
// own queue and go out at later calls, and reads wait at most the time they are given.
// Every operation with an out result sets it to 0 on success, else to the TSerialFailure that
// stopped it; GetLastFailure tells the reason in words.

#include "platform/com/Factory.h"
#include "platform/strings/WideStr.h"

#include <cstddef>
#include <cstdint>

struct termios;

// The line parameters, a packed record of 28 bytes.
#pragma pack(push, 1)
struct TSerialLineParams {
    uint16_t Port = 0;        // port number (platform/core/SerialPorts.h)
    uint32_t BaudRate = 9600; // standard speeds only
    uint16_t DataBits = 8;    // 5..8
    uint16_t Parity = 0;      // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint16_t StopBits = 0;    // 2 two, anything else one
    uint16_t FlowControl = 0; // 0 none, 1 XON/XOFF, 2 hardware (RTS/CTS)
    uint16_t XOnChar = 17;    // low byte used
    uint16_t XOffChar = 19;   // low byte used
    uint8_t Reserved[10] = {};
};
#pragma pack(pop)
static_assert(sizeof(TSerialLineParams) == 28);
static_assert(offsetof(TSerialLineParams, BaudRate) == 2);
static_assert(offsetof(TSerialLineParams, XOffChar) == 16);

struct TSerialQueueStatus {
    uint32_t InWaiting = 0; // bytes received, not yet read
    uint32_t OutLeft = 0;   // bytes not yet taken by the line (the channel's queue and the driver's)
};

enum TSerialFailure : int32_t {
    SERIAL_OK = 0,
    SERIAL_E_NOTOPEN = 1,    // the port is not open
    SERIAL_E_NOPORT = 2,     // the port number names no device
    SERIAL_E_NODEVICE = 3,   // the device does not exist
    SERIAL_E_PERMISSION = 4, // no permission (the user is not in the dialout group)
    SERIAL_E_INUSE = 5,      // another program holds the port
    SERIAL_E_NOTTY = 6,      // the device is not a serial line
    SERIAL_E_SPEED = 7,      // not a standard speed
    SERIAL_E_PARAMS = 8,     // data bits, parity or flow control out of range
    SERIAL_E_GONE = 9,       // the device went away while open
    SERIAL_E_IO = 10,        // any other failure of the system
    SERIAL_E_ARG = 11,       // a null buffer or text
};

// Purge flags: 1 and 4 drop output, 2 and 8 drop input.
inline constexpr uint32_t SERIAL_PURGE_TXABORT = 1;
inline constexpr uint32_t SERIAL_PURGE_RXABORT = 2;
inline constexpr uint32_t SERIAL_PURGE_TXCLEAR = 4;
inline constexpr uint32_t SERIAL_PURGE_RXCLEAR = 8;

struct ISerialChannel : IUnknown {
    GEMRA_INTERFACE_ID("{B9696DA3-92C0-48C0-A085-AA6DE561620A}");
    // Parameters take effect at the next OpenPort, or at once on an open port.
    virtual void SetLineParameters(const TSerialLineParams& params) = 0;
    virtual TSerialLineParams GetLineParameters() = 0;
    virtual void OpenPort(int32_t* result) = 0;
    virtual int32_t IsPortOpen() = 0;
    // Drops pending output, so closing never waits for a line held by flow control.
    virtual void ClosePort(int32_t* result) = 0;
    // Reads what is waiting, up to capacity bytes, waiting at most waitMs for a first byte.
    virtual void ReadWaiting(int32_t* result, uint8_t* buffer, uint32_t capacity, uint32_t waitMs, uint16_t* count) = 0;
    // Raw binary read of what is waiting (no wait) and write.
    virtual void ReadBytes(int32_t* result, uint8_t* buffer, uint32_t capacity, uint32_t* count) = 0;
    virtual void WriteBytes(int32_t* result, const uint8_t* bytes, uint16_t length) = 0;
    // Sends the text in Windows-1252 (characters it lacks go out as '?').
    virtual void SendText(int32_t* result, const char16_t* text) = 0;
    // Also pushes out what the channel's queue holds, as far as the line takes it.
    virtual void GetQueueStatus(int32_t* result, TSerialQueueStatus* status) = 0;
    virtual void Purge(int32_t* result, uint32_t flags) = 0;
    // The failure of the last operation that failed (SERIAL_OK when none), and its reason.
    virtual int32_t GetLastFailure(CLWideStr* reason) = 0;
    // Closes the port and gives up the caller's reference.
    virtual void ReleaseChannel() = 0;
};
GEMRA_COM_CREATOR_ANCHOR(SerialChannel);

// The termios of a record, on top of what t held (the raw mode is set here too). False with
// the failure when the record cannot be put on a line.
bool SerialParamsToTermios(const TSerialLineParams& params, termios& t, TSerialFailure* failure);
// The failure a system error of opening or using a port stands for.
TSerialFailure SerialFailureOfErrno(int error);
// A sentence for a failure (English; tools and logs print it), naming the device.
QString SerialFailureText(TSerialFailure failure, const QString& device, uint32_t baud = 0);
