/*
 * Ties the numbered Orvik models to the driver framework: a model number selects a GUID and one of
 * three importers, while export writes GSI points whatever the model. Import passes the chosen
 * importer's result back to the caller and tells the host separately about rows left unread.
 */
#include "drivers/Orvik/OrvikDriver.h"

#include "drivers/Orvik/OrvikGsiImport.h"
#include "drivers/Orvik/OrvikStakeoutImport.h"
#include "drivers/framework/DriverQuestions.h"
#include "drivers/framework/GsiPointWriter.h"

namespace {

// Entry 0 belongs to no model; entry n to model n.
constexpr GUID kModelGuids[ORVIK_MODEL_COUNT + 1] = {
    GUID_NULL,
    MakeGuid("{D4B3EB73-B590-4521-B5F1-81EDBF098684}"),
    MakeGuid("{8FB87613-955C-43F2-BBBF-22D32F4C6F1C}"),
    MakeGuid("{F1029830-1071-46EA-B67F-4C096DB80A42}"),
    MakeGuid("{14F3883E-8B90-4302-82D6-CA0216D4F43A}"),
    MakeGuid("{8946BE4E-E939-4060-871B-2180364BC50A}"),
    MakeGuid("{A060D64D-E036-4F51-957A-1BE78436CB83}"),
    MakeGuid("{F07C1A08-7520-4613-BF2D-805286BD988E}"),
    MakeGuid("{30E6B77E-328B-445C-9EC7-F0BAF22430C6}"),
    MakeGuid("{50A0C8E8-8688-47F9-9C9F-E16E34362A13}"),
    MakeGuid("{6ACD0563-901D-4E5B-B9E2-67D756D288A3}"),
};

} // namespace

// The function-local static is built on the first call and shared by every later one, so callers
// hold a reference to the same object.
const TDRDriverDefinition& DriverDefinition()
{
    static const TOrvikDefinition definition;
    return definition;
}

std::vector<int32_t> TOrvikDefinition::ModelNumbers() const
{
    return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
}

GUID TOrvikDefinition::ModelGuid(int32_t model) const
{
    // The range test comes before the lookup, so 0, -1 or a number above the count yields
    // GUID_NULL and never indexes outside the table.
    return model >= 1 && model <= ORVIK_MODEL_COUNT ? kModelGuids[model] : GUID_NULL;
}

void TOrvikDefinition::FillSerialSettings(int32_t model, TDRSerialSettings& s) const
{
    TDRDriverDefinition::FillSerialSettings(model, s);
    // Runs after the base call, so its values win wherever both set the same field.
    SetFileDriverSerialDefaults(s, 2400, 1, "\x1A", "\x1A");
}

HRESULT TOrvikDefinition::Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const
{
    int64_t unread = 0;
    HRESULT hr = S_OK;
    switch (model) {
    case 6:
        hr = ImportOrvikStakeout(job, model, 0, source, &unread);
        // The importer's code for a missing header; the host gets a readable message, and the code
        // itself is still returned.
        if (hr == CO_E_SCM_ERROR)
            DriverReportFailure(host, u"the first row is not the stake-out header");
        break;
    case 10:
        hr = ImportFalcoRecorderJob(job, model, 0, source, &unread);
        break;
    // Takes every number but 6 and 10, unknown ones included.
    default:
        hr = ImportOrvikGsiJob(job, model, 0, source, &unread);
        break;
    }
    // Reached after a failed import too, with the count as the importer left it.
    DriverReportUnread(host, kUnreadableRows, unread);
    return hr;
}

HRESULT TOrvikDefinition::Export(IDRJob* job, int32_t, IStream* target, uint32_t) const
{
    return ExportGsiPoints(job, target);
}
