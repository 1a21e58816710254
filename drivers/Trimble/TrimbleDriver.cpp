/*
 * Describes the Trimble models to the driver framework and picks the reader and writer of each
 * from one format kind per model. Import and export share that table and the rule for swapped
 * coordinates, so a point list is read and written in the same order. Import collects the number
 * of rows the reader could not place and reports it to the host after the read. On export only the
 * M5 kind has a writer of its own; the other kinds go through the common coordinate text writer
 * with different arguments.
 */
#include "drivers/Trimble/TrimbleDriver.h"

#include "drivers/Trimble/TrimbleM5.h"
#include "drivers/Trimble/TrimblePointLists.h"
#include "drivers/Trimble/TrimbleTaggedRecords.h"
#include "drivers/framework/CoordinateTextWriter.h"
#include "drivers/framework/DriverQuestions.h"

namespace {

// Entry 0 belongs to no model; entry n to model n.
constexpr GUID kModelGuids[TRIMBLE_MODEL_COUNT + 1] = {
    GUID_NULL,
    MakeGuid("{93DFC787-E9E0-46E7-8082-BF834C0958E3}"),
    MakeGuid("{E7012805-8E77-4172-BD7C-8F9A6E487A56}"),
    MakeGuid("{192A8025-0A70-4D11-BDA6-5D585644E7C5}"),
    MakeGuid("{60067BD7-227D-4132-84B7-EB926830C9E5}"),
    MakeGuid("{AA241AE9-C7BF-409B-8DB4-170E5522B9FE}"),
    MakeGuid("{3AC4C34E-DA13-47D5-B6F4-603681CEB246}"),
    MakeGuid("{0D6566D0-58B2-45AE-9732-9EB1218263E9}"),
    MakeGuid("{776CEE71-814C-4D7F-B494-0495CCC053F9}"),
    MakeGuid("{1CFF5061-2C39-44C7-875A-B35E06E8D61E}"),
    MakeGuid("{355ED563-7F47-4D71-8B1A-F145F57E4FEB}"),
    MakeGuid("{687166FF-7E4B-4A48-B182-D33CDF969F91}"),
    MakeGuid("{D533DE6C-0354-4E06-B393-BC7D3E7F9031}"),
    MakeGuid("{3D6EBE4B-9DF5-4FBE-BEE4-D2588E22AB18}"),
    MakeGuid("{8119FB67-27FB-43F4-A3CC-FBFF155E1339}"),
    MakeGuid("{D058A8AE-DFF3-498B-8E27-8A0A8EE0B468}"),
    MakeGuid("{3AE09778-88FD-4FA0-A80C-BBFAD522F906}"),
    MakeGuid("{AD4A35FE-B654-45D2-A6AA-A50C0897E9B5}"),
    MakeGuid("{6FCAED1F-87B7-42AB-991B-8E9FAD3345FB}"),
    MakeGuid("{2E839164-AD86-4959-801B-28EA2FDBE625}"),
    MakeGuid("{DDDAA572-1852-4F17-8CDE-7C869C1512E1}"),
    MakeGuid("{66184DD9-595B-48FC-820F-C4382B29C892}"),
    MakeGuid("{266A3408-3811-47A3-8070-4BD4A4FD5583}"),
    MakeGuid("{16FDE841-D89C-4251-9484-812B78A0888D}"),
    MakeGuid("{BC0ED51E-DADE-4C7D-876D-03590D99D798}"),
    MakeGuid("{DB32062D-5CE4-4E8F-B098-4C97EC47A04A}"),
    MakeGuid("{F86AB632-3483-4F55-848D-DF1C02033040}"),
    MakeGuid("{44B2E5B8-327B-4E89-A4AB-42509F261A9B}"),
    MakeGuid("{AA2F18A7-1128-4511-8742-64C3BB4356AF}"),
    MakeGuid("{E989BEE2-123A-4F04-B89F-9183A340734D}"),
    MakeGuid("{F2DD2AE1-CA91-4F43-8140-185B11985C73}"),
    MakeGuid("{0F5816D2-0333-43A2-A4A7-D2B59786BE58}"),
    MakeGuid("{69969F64-FC0E-4604-8608-CC4B5B250F26}"),
    MakeGuid("{7302F31B-6D77-4B08-9706-CAE00AC886A7}"),
    MakeGuid("{5B76A95B-8812-4281-A162-EAB2874014C5}"),
};

// M5 rows belong to models 1 to 4 and 22, tagged records to 10 and 18, station books to 19 to 21,
// and point lists to the rest. A new model needs an entry here and in the GUID table; one missing
// at the end would silently become kind 0 and be refused.
constexpr int32_t kFormatKinds[TRIMBLE_MODEL_COUNT + 1] = {0, 2, 2, 2, 2, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1, 1, 1, 1,
                                                           4, 3, 3, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

} // namespace

const TDRDriverDefinition& DriverDefinition()
{
    static const TTrimbleDefinition definition;
    return definition;
}

int32_t TrimbleFormatKind(int32_t model)
{
    // Model 0 may be looked up, since its entry is 0, the same answer as for a number out of
    // range.
    return model >= 0 && model <= TRIMBLE_MODEL_COUNT ? kFormatKinds[model] : TRIMBLE_KIND_NONE;
}

// The models from 23 on are all point lists, the only kind for which Import and Export ask this.
bool TrimbleSwapsCoordinates(int32_t model)
{
    return model >= 23 && model <= TRIMBLE_MODEL_COUNT;
}

std::vector<int32_t> TTrimbleDefinition::ModelNumbers() const
{
    std::vector<int32_t> numbers;
    for (int32_t m = 1; m <= TRIMBLE_MODEL_COUNT; ++m)
        numbers.push_back(m);
    return numbers;
}

GUID TTrimbleDefinition::ModelGuid(int32_t model) const
{
    return model >= 1 && model <= TRIMBLE_MODEL_COUNT ? kModelGuids[model] : GUID_NULL;
}

// Gives the id of the model's name text, with 1000 for a number that is no model.
int32_t TTrimbleDefinition::ModelTextId(int32_t model) const
{
    // model 3 came later and took the last id; the models after it moved down by one
    switch (model) {
    case 1:
        return 1001;
    case 2:
        return 1002;
    case 3:
        return 1034;
    default:
        // Model 4 gives 1003, following on from model 2, and model 34 gives 1033, just below the
        // 1034 of model 3.
        return model >= 4 && model <= TRIMBLE_MODEL_COUNT ? 999 + model : 1000;
    }
}

void TTrimbleDefinition::FillSerialSettings(int32_t model, TDRSerialSettings& s) const
{
    // The base class goes first so that the defaults chosen below are the ones that remain.
    TDRDriverDefinition::FillSerialSettings(model, s);
    // Both are M5 models, and END is the row at which the M5 reader stops. The other M5 models, 1
    // to 3, take the last branch.
    if (model == 4 || model == 22)
        SetFileDriverSerialDefaults(s, 2400, 0, "END\r\n", "END\r\n");
    else if (model == 5)
        SetFileDriverSerialDefaults(s, 9600, 1, "", "\x1A");
    else
        SetFileDriverSerialDefaults(s, 2400, 0, "", "\x1A");
}

// The pointers are not checked here but left to the reader; the M5 reader answers E_POINTER for a
// null job or source.
HRESULT TTrimbleDefinition::Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const
{
    // what the reader could not place, told to the host once it is done
    int64_t unread = 0;
    HRESULT hr = S_OK;
    switch (TrimbleFormatKind(model)) {
    case TRIMBLE_KIND_POINT_LIST:
        // The swap flag must match the one given to the writer in Export, or a list written for
        // models 23 to 34 would come back with its coordinates exchanged.
        hr = Import_TrimblePointList(job, model, 2, source, 0, TrimbleSwapsCoordinates(model) ? 1 : 0, &unread);
        break;
    case TRIMBLE_KIND_M5:
        hr = Import_Trimble_FmtM5(job, model, 0, source, &unread);
        break;
    case TRIMBLE_KIND_STATION_BOOK:
        hr = Import_TrimbleStationBook(job, model, 0, source, &unread);
        break;
    case TRIMBLE_KIND_TAGGED:
        hr = Import_TrimbleTaggedRecords(job, model, 0, source, &unread);
        break;
    // Only a number outside 1 to 34 lands here, as each model in the table has a kind from 1 to 4.
    // It returns at once, so the reports below are skipped.
    default:
        return DriverRefuseImport(host, CO_E_SCM_ERROR);
    }
    // the readers refuse a file whose rows are not of the model's layout: said in words
    if (hr == CO_E_SCM_ERROR)
        DriverReportFailure(host, u"a row not of this model's layout");
    // Also runs after a failed read: the M5 reader, for one, stores its count whatever its result.
    DriverReportUnread(host, kUnreadableRows, unread);
    return hr;
}

HRESULT TTrimbleDefinition::Export(IDRJob* job, int32_t model, IStream* target, uint32_t) const
{
    switch (TrimbleFormatKind(model)) {
    case TRIMBLE_KIND_M5:
        return Export_TrimbleM5(job, model, 0, target);
    case TRIMBLE_KIND_POINT_LIST: {
        // These four lists are written with the same value 2 as the station books and tagged
        // records; the other lists pass 0.
        const bool endSeparator = model == 7 || model == 14 || model == 15 || model == 17;
        return WriteCoordinateTextFile(job, model, endSeparator ? 2 : 0, target, 0,
                                       TrimbleSwapsCoordinates(model) ? 1 : 0);
    }
    case TRIMBLE_KIND_STATION_BOOK:
    case TRIMBLE_KIND_TAGGED:
        // The swap argument can be a fixed 0, because no model of these two kinds lies in the
        // swapped range from 23 on.
        return WriteCoordinateTextFile(job, model, 2, target, 0, 0);
    default:
        return CO_E_SCM_ERROR;
    }
}
