/*
 * Gives the framework what differs between the Geotronics models (GUID, capabilities, serial
 * defaults) and passes the real work on. Import and Export go to the Geodimeter job reader and
 * writer, DirectControl to the modal form, each with the model's rule on whether codes come before
 * points. The two paths that can read data, Import and DirectControl, report the rows that could
 * not be placed through the host. The definition holds no state: each call gets its model number
 * and works from that alone.
 */
#include "drivers/Geotronics/GeotronicsDriver.h"

#include "drivers/Geotronics/GeodimeterJob.h"
#include "drivers/Geotronics/GeotronicsControlForm.h"
#include "drivers/framework/DriverQuestions.h"

namespace {

// Entry 0 belongs to no model; entry n to model n.
constexpr GUID kModelGuids[GEOTRONICS_MODEL_COUNT + 1] = {
    GUID_NULL,
    MakeGuid("{BB12D985-4994-4DAF-AC00-E38EFE2395BD}"),
    MakeGuid("{DAA32C52-57CD-48F2-A669-1CF6ECF1131F}"),
    MakeGuid("{25D575D1-A13D-4632-9FF7-071EBF844BD8}"),
    MakeGuid("{FC13013F-5F55-4673-A1EA-FBF2B6BFE1CA}"),
    MakeGuid("{D703CD42-133D-4CF5-9799-EB64CE584AFF}"),
    MakeGuid("{1C779505-B896-4D64-96BC-BAEBC4CDBE65}"),
    MakeGuid("{4E87773A-D710-4B2C-831D-5D3E39231DB3}"),
    MakeGuid("{0B9AD966-2254-4CD5-A907-77E2ECD50CB7}"),
    MakeGuid("{AE4C3AC6-EF43-4FB3-BF12-C72C26FBD846}"),
    MakeGuid("{5C8974D0-8C94-41B4-8408-8BB1BE48E296}"),
    MakeGuid("{81DCD5FD-7693-40C0-B47D-20D134450579}"),
    MakeGuid("{0F54A5A4-9BF8-49DE-83C6-2B2D63349A8B}"),
    MakeGuid("{B8F5CCCB-A5F4-438D-9A97-EC9A60955B0C}"),
    MakeGuid("{D3FC5BFE-2448-4B4C-BB9F-1AC47FEB219B}"),
    MakeGuid("{75DDA990-12D9-4100-9D87-DE7B57070817}"),
};

// Serial group B: 1200 baud, 7 data bits, even parity, two stop bits, XON/XOFF.
bool IsGroupB(int32_t model)
{
    return model == 3 || model == 5 || model == 7 || model == 8 || model == 11 || model == 12;
}

// Models 6 and 13 report no control form.
bool ReportsControlForm(int32_t model)
{
    return model >= 1 && model <= GEOTRONICS_MODEL_COUNT && model != 6 && model != 13;
}

} // namespace

// The one definition is built on the first call and lives until the program ends, so callers may
// keep the reference.
const TDRDriverDefinition& DriverDefinition()
{
    static const TGeotronicsDefinition definition;
    return definition;
}

std::vector<int32_t> TGeotronicsDefinition::ModelNumbers() const
{
    std::vector<int32_t> numbers;
    for (int32_t m = 1; m <= GEOTRONICS_MODEL_COUNT; ++m)
        numbers.push_back(m);
    return numbers;
}

// The range test comes before the table lookup, so 0, a negative number or 16 gives GUID_NULL
// instead of reading outside the 16 entries.
GUID TGeotronicsDefinition::ModelGuid(int32_t model) const
{
    return model >= 1 && model <= GEOTRONICS_MODEL_COUNT ? kModelGuids[model] : GUID_NULL;
}

void TGeotronicsDefinition::FillCapabilities(int32_t model, TDRModelCapabilities& caps) const
{
    // The base class fills the record first; the lines after it replace only what differs here, so
    // this call must stay on top.
    TDRDriverDefinition::FillCapabilities(model, caps);
    caps.DirectControl = ReportsControlForm(model) ? 1 : 0;
    caps.Flag4 = 0;
    // Derived from DirectControl, so it must follow that line: models 6 and 13 get DirectControl 0
    // and Flag5 1, the others 1 and 0.
    caps.Flag5 = caps.DirectControl ? 0 : 1;
    caps.Value7 = 0;
    caps.Value8 = 0;
}

void TGeotronicsDefinition::FillSerialSettings(int32_t model, TDRSerialSettings& s) const
{
    TDRDriverDefinition::FillSerialSettings(model, s);
    s.Port = 1;
    s.TimeoutMs = 15000;
    s.XOnChar = 17;
    s.XOffChar = 19;
    SetSerialText(s.BOF, "");
    SetSerialText(s.BOT, "");
    if (IsGroupB(model)) {
        s.BaudRate = 1200;
        s.DataBits = 7;
        s.Parity = 2;
        s.StopBits = 2;
        s.FlowControl = 1;
    } else {
        // Also taken by a model number out of range. Model 14, for example, gets 9600 baud, 8 data
        // bits and flow control 1, model 1 the same with flow control 0.
        s.BaudRate = 9600;
        s.DataBits = 8;
        s.Parity = 0;
        s.StopBits = 0;
        s.FlowControl = model == 14 || model == 15 ? 1 : 0;
    }
    // An unknown model keeps the line end and end marks that the base class gave it.
    if (model < 1 || model > GEOTRONICS_MODEL_COUNT)
        return;
    SetSerialText(s.EOL, "\r");
    SetSerialText(s.EOT, model == 7 ? "$\r" : ">");
    SetSerialText(s.EOF_, model == 7 ? "$\r" : ">");
}

HRESULT TGeotronicsDefinition::Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const
{
    if (!job || !source)
        return E_POINTER;
    // Starts at zero and is reported even when the read fails, so rows lost before the failure are
    // still told.
    int64_t unread = 0;
    const HRESULT hr = ReadGeodimeterJob(job, model, GeotronicsCodesPrecedePoints(model), source, &unread);
    DriverReportUnread(host, kUnreadableRows, unread);
    return hr;
}

HRESULT TGeotronicsDefinition::Export(IDRJob* job, int32_t model, IStream* target, uint32_t) const
{
    if (!job || !target)
        return E_POINTER;
    // Uses the same code order as Import, so a file written for model 7 is read back with its
    // codes on the right points.
    return WriteGeodimeterJob(job, model, GeotronicsCodesPrecedePoints(model), target);
}

HRESULT TGeotronicsDefinition::DirectControl(QWidget* parent, IDRHost* host, IDRJob* job, int32_t mode, int32_t model,
                                             TDRSerialSettings* settings, const CLWideStr& patterns) const
{
    // every model gets the form, also the two that report none
    int64_t unread = 0;
    // The job is not tested for null here, unlike in Import and Export, since the form also has a
    // mode that works with files only.
    const HRESULT hr = RunGeotronicsControlForm(parent, job, mode, model, GeotronicsCodesPrecedePoints(model),
                                                settings, patterns.ToQString(), &unread);
    DriverReportUnread(host, kUnreadableRows, unread);
    return hr;
}
