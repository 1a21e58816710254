/*
 * Ties each model number to its GUID, its serial defaults and its file reader or writer. Import
 * picks the reader by model, lets it fill the job from the stream, then hands the host the count
 * of rows it could not place. Export writes model 4 only. The numbers in ModelNumbers, the GUID
 * table and the switch in Import must agree.
 */
#include "drivers/Others/OthersDriver.h"

#include "drivers/Others/ObservationFiles.h"
#include "drivers/Others/PitagoraJob.h"
#include "drivers/framework/DriverMessages.h"
#include "drivers/framework/DriverQuestions.h"

namespace {

// Entry 0 belongs to no model; entry n to model n.
constexpr GUID kModelGuids[OTHERS_MODEL_COUNT + 1] = {
    GUID_NULL,
    MakeGuid("{66F65691-63D1-45C7-B1AB-AA8B1C10C3C0}"),
    MakeGuid("{523E7185-078D-4396-A7ED-B97899028FED}"),
    MakeGuid("{F16CB5CE-85C8-46BD-BCA5-B6CC1406FA25}"),
    MakeGuid("{3E326E4A-3F3F-4968-B1CA-661A26A9AC8D}"),
    MakeGuid("{10CE33F3-3A7A-4014-A802-E5A69F88037A}"),
};

constexpr int32_t kPitagoraModel = 4;

} // namespace

const TDRDriverDefinition& DriverDefinition()
{
    static const TOthersDefinition definition;
    return definition;
}

std::vector<int32_t> TOthersDefinition::ModelNumbers() const
{
    return {1, 2, 3, 4, 5};
}

GUID TOthersDefinition::ModelGuid(int32_t model) const
{
    // The table has six entries, so 5 is the last valid index; 0, 6 or a negative model gives
    // GUID_NULL without reading the table.
    return model >= 1 && model <= OTHERS_MODEL_COUNT ? kModelGuids[model] : GUID_NULL;
}

void TOthersDefinition::FillSerialSettings(int32_t model, TDRSerialSettings& s) const
{
    TDRDriverDefinition::FillSerialSettings(model, s);
    // Runs after the base class has filled the settings, so its values stand where both write the
    // same field.
    SetFileDriverSerialDefaults(s, 2400, 0, "", model == kPitagoraModel ? "END\r\n" : "");
}

HRESULT TOthersDefinition::Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const
{
    int64_t unread = 0;
    HRESULT hr = CO_E_SCM_ERROR;
    switch (model) {
    case 1:
        hr = Import_SalmoiraghiOVD(job, model, 0, source, &unread);
        break;
    case 2:
        hr = Import_HiTargetZTS120(job, model, 0, source, &unread);
        break;
    case 3:
        hr = Import_CSVFromCorvanto(job, model, 0, source, &unread);
        break;
    case 4:
        hr = Import_Pitagora(job, model, 0, source, &unread);
        break;
    case 5:
        hr = Import_ZeissEltaRX5(job, model, 0, source, &unread);
        break;
    default:
        // No reader ran, so there is no count to report.
        return DriverRefuseImport(host, CO_E_SCM_ERROR);
    }
    // Reached on failure too: a reader that returns E_POINTER leaves unread at 0.
    DriverReportUnread(host, kUnreadableRows, unread);
    return hr;
}

HRESULT TOthersDefinition::Export(IDRJob* job, int32_t model, IStream* target, uint32_t flags) const
{
    if (model != kPitagoraModel)
        return CO_E_SCM_ERROR;
    const QString name = DriverAskJobName(OTHERS_MSG_JOB_NAME, OTHERS_MSG_JOB_CAPTION, OTHERS_MSG_JOB_PROMPT);
    // The name must outlive this call, because utf16() points into its buffer.
    return WritePitagoraJob(job, model, reinterpret_cast<const char16_t*>(name.utf16()), target, flags);
}
