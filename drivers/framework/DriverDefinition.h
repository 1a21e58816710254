#pragma once
// The points at which a driver plugs its own values into the framework: identity, models, their
// capabilities and serial defaults, and where Import, Export and DirectControl lead. Every driver
// library defines DriverDefinition() once; the framework's objects ask it.

#include "drivers/framework/DriverInterface.h"

#include <cstdint>
#include <vector>

struct IDRHost;
struct IDRJob;
struct IStream;
class QWidget;

class TDRDriverDefinition {
public:
    virtual ~TDRDriverDefinition() = default;

    // Module file name in upper case, e.g. "TSDRVORVIKB.DRD".
    virtual const char* FileName() const = 0;
    // The driver's GUID in its text form.
    virtual const char* DriverGuidText() const = 0;
    // Base name of the message files, e.g. "OrvikB_drd".
    virtual const char* MessageBaseName() const = 0;
    // Model numbers in the order of the driver's model list.
    virtual std::vector<int32_t> ModelNumbers() const = 0;
    // The model's entry of the GUID table; GUID_NULL for a number of no model.
    virtual GUID ModelGuid(int32_t model) const = 0;
    // Message id of the model's text ("part0|part1|part2|patterns").
    virtual int32_t ModelTextId(int32_t model) const { return 1000 + model; }
    // Message id of the driver's description (IDRDriverDescription).
    virtual int32_t DescriptionTextId() const { return 1000; }
    // Whether each model object keeps a reference on the host for its whole life.
    virtual bool ModelsHoldHost() const { return false; }

    // Fills every field but Flag6, which only drivers that use it write. The default: Size 36,
    // Flag1 1, Flag2 1 and the rest 0.
    virtual void FillCapabilities(int32_t model, TDRModelCapabilities& caps) const;
    // Fills every field but Size. The default: all zero.
    virtual void FillSerialSettings(int32_t model, TDRSerialSettings& settings) const;

    // The dispatches of a session; results pass through to the host unchanged.
    // Without an import of its own a model refuses with CO_E_SCM_ERROR, told to the host in words.
    virtual HRESULT Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const;
    virtual HRESULT Export(IDRJob* job, int32_t model, IStream* target, uint32_t flags) const { return CO_E_SCM_ERROR; }
    // Opens the driver's control form modally; patterns is part 3 of the model's text.
    virtual HRESULT DirectControl(QWidget* parent, IDRHost* host, IDRJob* job, int32_t mode, int32_t model,
                                  TDRSerialSettings* settings, const CLWideStr& patterns) const
    {
        return CO_E_SCM_ERROR;
    }
    virtual HRESULT GetTargetFilePath(int32_t model, const char16_t* sourcePath, CLWideStr* target, uint8_t flag) const
    {
        return E_NOTIMPL;
    }
    virtual HRESULT ComputeChecksum(int32_t model, IStream* source, CLWideStr* checksum) const
    {
        return CO_E_SCM_ERROR;
    }
};

// Defined by each driver library.
const TDRDriverDefinition& DriverDefinition();

// Copies an 8-bit sequence into a zero-ended text field of TDRSerialSettings (cut to fit).
template <size_t N> void SetSerialText(char (&field)[N], const char* text)
{
    size_t i = 0;
    for (; text && text[i] && i + 1 < N; ++i)
        field[i] = text[i];
    field[i] = 0;
}

// The serial defaults most file drivers report: port 1, 8 data bits, no parity, one stop bit,
// XON 17 and XOFF 19, no BOF or BOT, CR LF line ends, 10 s time-out, and the given speed, flow
// control and end texts. Size is not written.
void SetFileDriverSerialDefaults(TDRSerialSettings& settings, uint32_t baudRate, uint32_t flowControl, const char* eot,
                                 const char* eof);
