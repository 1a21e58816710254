#pragma once
// The interfaces and records between a host and an instrument driver plug-in (.drd).
//
// Calling order of a host: load the library, optionally drdSetLang, CreateDriverInterface with
// its IDRHost, ask the driver for its models, open a session on one model with CreateSession,
// call Import / Export / DirectControl on it, release session, models and driver (in that order,
// before unloading the library).

#include "platform/com/Unknown.h"
#include "platform/strings/WideStr.h"

#include <cstddef>
#include <cstdint>

class QWidget;
struct IStream;
struct IDRHost;
struct IDRJob;

// What a model can do, filled by IDRModelInterface::GetCapabilities. Exchanged with its size.
struct TDRModelCapabilities {
    uint32_t Size;          // always 36
    uint32_t Flag1;         // always 1
    uint32_t Flag2;         // always 1
    uint32_t DirectControl; // 1 when the model has a direct control form
    uint32_t Flag4;         // always 0
    uint32_t Flag5;         // per driver and model
    uint32_t Flag6;         // written only by drivers that use it: the caller passes the record cleared
    uint32_t Value7;
    uint32_t Value8;
};
static_assert(sizeof(TDRModelCapabilities) == 36);
static_assert(offsetof(TDRModelCapabilities, DirectControl) == 12);
static_assert(offsetof(TDRModelCapabilities, Flag6) == 24);
static_assert(offsetof(TDRModelCapabilities, Value8) == 32);

// Serial line settings of a model: its defaults, edited by the serial parameter frame and handed
// to DirectControl. Byte-packed, 194 bytes; the texts are zero-ended 8-bit sequences.
#pragma pack(push, 1)
struct TDRSerialSettings {
    uint32_t Size;        // 194; written by the serial parameter frame, not by the defaults
    uint32_t Port;        // 1 = the first serial port
    uint32_t BaudRate;
    uint32_t DataBits;    // 5..8
    uint32_t Parity;      // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint32_t StopBits;    // 0 one, 1 one and a half, 2 two
    uint32_t FlowControl; // 0 none, 1 XON/XOFF, 2 hardware
    uint8_t XOnChar;
    uint8_t XOffChar;
    char BOF[32];
    char BOT[32];
    char EOL[32];
    char EOT[32];
    char EOF_[32];        // "EOF" is a macro of <cstdio>
    uint32_t TimeoutMs;
};
#pragma pack(pop)
static_assert(sizeof(TDRSerialSettings) == 194);
static_assert(offsetof(TDRSerialSettings, XOnChar) == 28);
static_assert(offsetof(TDRSerialSettings, BOF) == 30);
static_assert(offsetof(TDRSerialSettings, BOT) == 62);
static_assert(offsetof(TDRSerialSettings, EOL) == 94);
static_assert(offsetof(TDRSerialSettings, EOT) == 126);
static_assert(offsetof(TDRSerialSettings, EOF_) == 158);
static_assert(offsetof(TDRSerialSettings, TimeoutMs) == 190);

// The host's id of a session: 16 bytes the drivers keep and never look into.
struct SessionId {
    uint8_t Bytes[16];
};
static_assert(sizeof(SessionId) == 16);

// Modes of DirectControl.
inline constexpr int32_t DRD_MODE_UPLOAD = 16;   // send the job to the instrument
inline constexpr int32_t DRD_MODE_DOWNLOAD = 17; // receive from the instrument into the job

// The failure of an import that placed nothing in the job although its reader read to the end:
// the file holds no rows of the model's layout.
inline constexpr HRESULT DRD_E_NOTHING_READ = HResultFromBits(0x8007000Du);

// A session on one model.
struct IDRInterface : IUnknown {
    GEMRA_INTERFACE_ID("{B35A3BBC-F701-4272-96D7-6F4B3B9D7FA8}");
    virtual HRESULT GetTargetFilePath(const char16_t* sourcePath, CLWideStr* target, uint8_t flag) = 0;
    virtual HRESULT Import(QWidget* parent, IStream* source, IDRJob* job, uint32_t reserved) = 0;
    virtual HRESULT Export(QWidget* parent, IStream* target, IDRJob* job, uint32_t flags) = 0;
    virtual HRESULT ComputeChecksum(IStream* source, CLWideStr* checksum) = 0;
    virtual HRESULT DirectControl(QWidget* parent, IDRJob* job, int32_t mode, TDRSerialSettings* settings) = 0;
};

// One instrument model of a driver.
struct IDRModelInterface : IUnknown {
    GEMRA_INTERFACE_ID("{4BF87AB6-F304-492E-8647-9D4AF14000F3}");
    // Parts 0..3 of the model's message text; part 3 is the list of file patterns (';').
    virtual HRESULT GetModelTextPart0(CLWideStr* text) = 0;
    virtual HRESULT GetModelTextPart1(CLWideStr* text) = 0;
    virtual HRESULT GetModelTextPart2(CLWideStr* text) = 0;
    virtual HRESULT GetModelTextPart3(CLWideStr* text) = 0;
    virtual HRESULT GetModelGUID(GUID* guid) = 0;
    virtual HRESULT GetCapabilities(TDRModelCapabilities* caps) = 0;
    virtual HRESULT GetDefaultSerialSettings(TDRSerialSettings* settings) = 0;
    virtual HRESULT CreateSessionEx(QWidget* parent, SessionId id, IDRInterface** session) = 0;
    virtual HRESULT CreateSession(SessionId id, IDRInterface** session) = 0;
};

// The driver: its identity and its list of models.
struct IDRDriverInterface : IUnknown {
    GEMRA_INTERFACE_ID("{413D25D8-2A00-4F0C-8B98-F408B29ACCAE}");
    virtual HRESULT GetFileName(CLWideStr* name) = 0;
    virtual HRESULT GetDriverGUID(GUID* guid) = 0;
    virtual HRESULT GetDefaultModelGUID(GUID* guid) = 0;
    virtual HRESULT GetModelCount(int32_t* count) = 0;
    // The model at a 0-based list index, AddRef'ed; E_INVALIDARG outside 0..count-1.
    virtual HRESULT GetModel(int32_t index, IDRModelInterface** model) = 0;
    // The index of the last model with this GUID; CO_E_SCM_ERROR (index untouched) when none.
    virtual HRESULT FindModelIndex(GUID guid, int32_t* index) = 0;
};

// What the driver is, in the user's words ("Orvik GSI instruments: ..."), from its message file:
// an interface of its own beside IDRDriverInterface, so that a host asks for it with
// QueryInterface and falls back on the file name when a driver does not have it.
struct IDRDriverDescription : IUnknown {
    GEMRA_INTERFACE_ID("{0BB1A390-6CFD-433F-B602-99B3104C5DEA}");
    // S_OK with the text; S_FALSE with an empty text when the driver's message file has none.
    virtual HRESULT GetDescription(CLWideStr* text) = 0;
};

// The exports of every driver library, for hosts resolving them by name.
using TCreateDriverInterfaceFn = HRESULT (*)(IDRHost* host, IDRDriverInterface** driver);
using TDrdSetLangFn = void (*)(const char* folder, int32_t lcid);
inline constexpr const char* DRD_EXPORT_CREATE = "CreateDriverInterface";
inline constexpr const char* DRD_EXPORT_SETLANG = "drdSetLang";
