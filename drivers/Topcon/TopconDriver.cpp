/*
 * Describes the Topcon models to the driver framework and sends each import or export to the
 * reader or writer of the model's format. The choice rests on two tables indexed by model number,
 * one for import and one for export, so a model can be readable and still have no writer. Import
 * hands the reader a counter for the rows it could not place, then turns two known failure codes
 * into messages for the host and passes the count on. Export has no host to tell, so a refusal
 * there is only a result code.
 */
#include "drivers/Topcon/TopconDriver.h"

#include "drivers/Topcon/Gts6RawImport.h"
#include "drivers/Topcon/Gts7RawImport.h"
#include "drivers/Topcon/TopconCoordinateLists.h"
#include "drivers/framework/DriverMessages.h"
#include "drivers/framework/DriverQuestions.h"

namespace {

// Entry 0 belongs to no model; entry n to model n.
constexpr GUID kModelGuids[TOPCON_MODEL_COUNT + 1] = {
    GUID_NULL,
    MakeGuid("{BAC4CAF8-0755-4496-A480-3ED879EE71D6}"),
    MakeGuid("{10381408-1228-4F62-A20F-79AE3BBD5B96}"),
    MakeGuid("{4BE90BCC-7557-4354-ABC3-66009B8BA4A2}"),
    MakeGuid("{6EE5B9EB-E7C8-4847-95E2-BFB337048E55}"),
    MakeGuid("{D5094833-BD1E-4b0b-8612-2167A0CA04AA}"),
    MakeGuid("{32DEF750-202A-4C83-9416-B66F2155D2C8}"),
    MakeGuid("{7B41C698-D3B6-4BAE-BDF8-06A5B2A7985E}"),
    MakeGuid("{1EAEFC50-B30D-4B16-80FB-D095F342A7AC}"),
    MakeGuid("{D582BAA0-47A2-4907-A482-0B3F82134AD0}"),
    MakeGuid("{0A0783C0-1B57-47B0-B252-DABEEE2DA433}"),
    MakeGuid("{6E61BC61-9430-44D4-B721-1D8B1F129A4C}"),
    MakeGuid("{E9547753-878A-4F18-8390-2E4C243C9F35}"),
    MakeGuid("{D691885F-79D6-4363-96DA-E50450347089}"),
    MakeGuid("{560227AB-C078-473D-8331-6B70C706609A}"),
    MakeGuid("{AB953692-1B5C-4AE4-B6A4-D2BA75FFF63E}"),
    MakeGuid("{12655074-EB76-46EB-823C-0EC5FA02D614}"),
    MakeGuid("{1EE87DA4-EAF7-460F-B67E-A9348F66E7BB}"),
};

// Must stay in step with TOPCON_MODEL_COUNT: an entry left out at the end becomes 0 without a
// compile error, and that model would then be refused. Models 2 and 3 are the only ones of kinds 4
// and 3.
constexpr int32_t kImportKinds[TOPCON_MODEL_COUNT + 1] = {0, 1, 4, 3, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1, 1};
// Only models 3 to 6 can be written. Kinds 0 and 1 get the same refusal in Export.
constexpr int32_t kExportKinds[TOPCON_MODEL_COUNT + 1] = {0, 1, 1, 3, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1};

// Guards the unchecked indexing of the tables above; model 0 is turned away although it has an
// entry.
bool IsModel(int32_t model)
{
    return model >= 1 && model <= TOPCON_MODEL_COUNT;
}

} // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const TDRDriverDefinition& DriverDefinition()
{
    static const TTopconDefinition definition;
    return definition;
}

int32_t TopconImportKind(int32_t model)
{
    return IsModel(model) ? kImportKinds[model] : 0;
}

int32_t TopconExportKind(int32_t model)
{
    return IsModel(model) ? kExportKinds[model] : 0;
}

// Asked only for models of import kind 2: model 8 is read with mode 1, model 7 with mode 0.
int32_t TopconCoordinateMode(int32_t model)
{
    return model == 8 || model == 12 || model == 13 || model == 15 ? 1 : 0;
}

std::vector<int32_t> TTopconDefinition::ModelNumbers() const
{
    std::vector<int32_t> numbers;
    for (int32_t m = 1; m <= TOPCON_MODEL_COUNT; ++m)
        numbers.push_back(m);
    return numbers;
}

GUID TTopconDefinition::ModelGuid(int32_t model) const
{
    return IsModel(model) ? kModelGuids[model] : GUID_NULL;
}

void TTopconDefinition::FillCapabilities(int32_t model, TDRModelCapabilities& caps) const
{
    // The base class fills the structure first; called later, it could overwrite the values set
    // here.
    TDRDriverDefinition::FillCapabilities(model, caps);
    caps.DirectControl = 0;
    caps.Flag4 = 0;
    caps.Flag5 = model == 3 ? 0 : 1;
    caps.Value7 = 0;
    caps.Value8 = 0;
}

void TTopconDefinition::FillSerialSettings(int32_t model, TDRSerialSettings& s) const
{
    TDRDriverDefinition::FillSerialSettings(model, s);
    // 0x04 is the end-of-transfer byte that CutAtEndOfTransfer looks for in a row.
    const char* end = model == 6                                                              ? "\r\n"
                      : model == 7 || model == 8 || model == 14 || model == 15 || model == 16 ? "\x04"
                                                                                              : "";
    SetFileDriverSerialDefaults(s, 2400, 0, end, end);
}

HRESULT TTopconDefinition::Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const
{
    // The model is checked before the pointers, so an unknown model is refused in words even when
    // job or source is null.
    const int32_t kind = TopconImportKind(model);
    if (kind == 0)
        return DriverRefuseImport(host, CO_E_SCM_ERROR);
    if (!job || !source)
        return E_POINTER;
    // what the reader could not place, told to the host once it is done
    int64_t unread = 0;
    HRESULT hr = S_OK;
    switch (kind) {
    case 1:
        hr = Import_TopconGTS7Raw(job, model, 0, source, &unread);
        break;
    case 2:
        hr = Import_TopconGTS6Raw(job, model, TopconCoordinateMode(model), source, 0, &unread);
        // the only refusal of the GTS-6 reader: a framed block whose checksum does not match
        if (hr == CO_E_SCM_ERROR)
            DriverReportFailure(host, GetDriverMessage(TOPCON_MSG_BAD_CHECKSUM).c_str());
        break;
    case 3:
        hr = Import_TopconFixedColumns(job, model, 0, source, &unread);
        break;
    // Kind 4, as 0 has already returned.
    default:
        hr = Import_TopconGroupSeparated(job, model, 0, source, &unread);
        break;
    }
    // the group-separated reader refuses a file whose first row is no record: said in words
    if (hr == TOPCON_E_BADRECORD)
        DriverReportFailure(host, GetDriverMessage(TOPCON_MSG_BAD_FIRST_RECORD).c_str());
    // Reached after a failed read too; the result of the reader is returned unchanged.
    DriverReportUnread(host, kUnreadableRows, unread);
    return hr;
}

HRESULT TTopconDefinition::Export(IDRJob* job, int32_t model, IStream* target, uint32_t) const
{
    const int32_t kind = TopconExportKind(model);
    if (kind != 2 && kind != 3)
        return CO_E_SCM_ERROR;
    if (!job || !target)
        return E_POINTER;
    // Only kinds 2 and 3 get this far.
    return kind == 2 ? Export_TopconGTS6Coordinates(job, model, 0, target)
                     : Export_TopconFixedColumns(job, model, 0, target);
}
