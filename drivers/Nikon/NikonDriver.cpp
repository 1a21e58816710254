/*
 * Maps a Nikon model number to its identity, serial defaults and file format, and hands the stream
 * to the reader or writer of that format. One constant table drives the model list, the GUIDs, the
 * serial settings and the choice of reader, while export picks its writer from the number itself.
 * An import looks up the model, runs one reader on the job, then tells the host how many rows
 * could not be placed. The table is constant and the definition holds no state of its own, so the
 * calls need no particular order.
 */
#include "drivers/Nikon/NikonDriver.h"

#include "drivers/Nikon/BlockFileImport.h"
#include "drivers/Nikon/FieldBookRecordFiles.h"
#include "drivers/Nikon/GalileoPsionImport.h"
#include "drivers/Nikon/NikonPsiImport.h"
#include "drivers/Nikon/NikonRawImport.h"
#include "drivers/Nikon/PsionPsnImport.h"
#include "drivers/Nikon/TripodRawImport.h"
#include "drivers/framework/CoordinateTextWriter.h"
#include "drivers/framework/DriverMessages.h"
#include "drivers/framework/DriverQuestions.h"

namespace {

enum class TNikonReader { None, GalileoPsion, PsionPsn, StationBook, NomeRecord, NikonPsi, NikonRaw, TripodRaw, Block };

// Several models may share a reader; the reader is also given the model number, by which it can
// tell their layouts apart, as the Galileo Psion one does for 1 to 3.
struct TNikonModel {
    int32_t number;
    GUID guid;
    TNikonReader reader;
    uint32_t baud;
    bool eofByte; // EOF is 0x1A, else empty
};

// The numbers jump from 6 to 13, so a position here is not a model number: model 13 sits at index
// 6. Rows are therefore found by number, and each number must appear once, since the search stops
// at the first match.
constexpr TNikonModel kModels[] = {
    {1, MakeGuid("{0CBE542C-DEE8-438E-ACFF-87158F5D553B}"), TNikonReader::GalileoPsion, 2400, false},
    {2, MakeGuid("{16A8BDEA-D0A5-4BE7-88E9-85D34372FE64}"), TNikonReader::GalileoPsion, 2400, false},
    {3, MakeGuid("{C58B686E-2627-4089-9359-FFE3A6F6B849}"), TNikonReader::GalileoPsion, 2400, false},
    {4, MakeGuid("{0A284B84-C5F6-44D2-9B43-E1C57B60D3D0}"), TNikonReader::PsionPsn, 2400, false},
    {5, MakeGuid("{59D1F7F1-DD55-4580-9CAA-A50B4B77E482}"), TNikonReader::StationBook, 2400, false},
    {6, MakeGuid("{8EE68690-7C12-4333-9A71-B874C5ECA4F4}"), TNikonReader::NomeRecord, 2400, false},
    {13, MakeGuid("{B4DC87BE-2997-4917-8C36-9885B34A7F0A}"), TNikonReader::NikonPsi, 2400, true},
    {14, MakeGuid("{73520D7D-6F21-4843-B457-26C9DB49D7FA}"), TNikonReader::NikonRaw, 2400, true},
    {15, MakeGuid("{236A5FF5-901C-4D91-B798-0C0034BBDA3B}"), TNikonReader::NikonRaw, 2400, true},
    {16, MakeGuid("{6063B34F-F064-41BA-9F29-9D1C5452731A}"), TNikonReader::TripodRaw, 2400, false},
    {17, MakeGuid("{450EE0B8-5713-40C1-849A-7F1CF105D66C}"), TNikonReader::TripodRaw, 2400, false},
    {18, MakeGuid("{E8E2ADF0-C98D-42B3-8230-113C1D88F8D6}"), TNikonReader::NikonRaw, 2400, false},
    {19, MakeGuid("{CE43C29C-2977-42AF-9EFE-8ABA7E4FF6A9}"), TNikonReader::NikonRaw, 2400, false},
    {20, MakeGuid("{93E284AC-E379-4C67-AAF9-3BEC7B5F9759}"), TNikonReader::NikonRaw, 2400, false},
    {21, MakeGuid("{FDD67317-FDB0-4812-84C6-E8ABB9928DE3}"), TNikonReader::NikonRaw, 2400, false},
    {22, MakeGuid("{B950B1FB-418C-450C-A44A-C33C66929D6A}"), TNikonReader::NikonRaw, 2400, false},
    {23, MakeGuid("{E7C8DD58-4E89-40C4-832C-153D8BE45DDF}"), TNikonReader::TripodRaw, 2400, true},
    {24, MakeGuid("{7C5A0F48-0A3C-4B27-82FD-1EDFC67B0DB7}"), TNikonReader::TripodRaw, 2400, true},
    {25, MakeGuid("{9BF44DB6-F612-49EE-AEDE-3B7D4C64FDF0}"), TNikonReader::TripodRaw, 2400, true},
    {26, MakeGuid("{ED9E5C22-A14B-4D06-BEE1-519F848FA412}"), TNikonReader::TripodRaw, 9600, true},
    {27, MakeGuid("{6FB24E56-D5F6-4F18-A2A1-6DBF39C838B1}"), TNikonReader::TripodRaw, 9600, true},
    {28, MakeGuid("{67AA272B-FC3D-498B-B3AD-55935036DCF9}"), TNikonReader::Block, 2400, false},
    {29, MakeGuid("{5462C82D-DB91-4160-9630-2723DECAD9DB}"), TNikonReader::TripodRaw, 9600, true},
    {30, MakeGuid("{F3FC1D17-44EC-4DEE-B337-110E0980DB05}"), TNikonReader::NikonRaw, 2400, true},
};

// The pointer goes into the constant table, so callers may keep it and must not free it; null
// means an unknown number.
const TNikonModel* FindModel(int32_t number)
{
    for (const TNikonModel& m : kModels)
        if (m.number == number)
            return &m;
    return nullptr;
}

} // namespace

const TDRDriverDefinition& DriverDefinition()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good between calls.
    static const TNikonDefinition definition;
    return definition;
}

std::vector<int32_t> TNikonDefinition::ModelNumbers() const
{
    std::vector<int32_t> numbers;
    for (const TNikonModel& m : kModels)
        numbers.push_back(m.number);
    return numbers;
}

GUID TNikonDefinition::ModelGuid(int32_t model) const
{
    const TNikonModel* m = FindModel(model);
    return m ? m->guid : GUID_NULL;
}

void TNikonDefinition::FillSerialSettings(int32_t model, TDRSerialSettings& s) const
{
    // The base class fills the settings first, so that the file driver's defaults are applied
    // after it.
    TDRDriverDefinition::FillSerialSettings(model, s);
    const TNikonModel* m = FindModel(model);
    // An unknown model still gets settings: 2400 baud and an empty EOF text. Model 26 gets 9600
    // and the 0x1A byte.
    SetFileDriverSerialDefaults(s, m ? m->baud : 2400, 0, "", m && m->eofByte ? "\x1A" : "");
}

HRESULT TNikonDefinition::Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const
{
    const TNikonModel* m = FindModel(model);
    // The unknown model is decided first: it is refused through the host even when job or source
    // is null. E_POINTER is left for a known model and is returned without telling the host.
    if (!m || !job || !source)
        return m ? E_POINTER : DriverRefuseImport(host, CO_E_SCM_ERROR);
    // what the reader could not place, told to the host once it is done
    int64_t unread = 0;
    HRESULT hr = CO_E_SCM_ERROR;
    switch (m->reader) {
    case TNikonReader::GalileoPsion:
        hr = Import_GalileoPsion(job, model, 0, source, &unread);
        break;
    case TNikonReader::PsionPsn:
        hr = Import_NikonPsionPSN(job, model, 0, source, &unread);
        // The message only explains the stop; hr keeps PSN_E_STOPPED for the caller, and the
        // unread rows are still reported below.
        if (hr == PSN_E_STOPPED)
            DriverReportFailure(host, GetDriverMessage(NIKON_MSG_PSN_STOPPED).c_str());
        break;
    case TNikonReader::StationBook:
    case TNikonReader::NomeRecord:
        // Both readers return CO_E_SCM_ERROR for a malformed or cut record, so one message serves
        // the two; a failing stream read keeps its own code and gets no message here.
        hr = m->reader == TNikonReader::StationBook ? ReadStationBookFile(job, model, 0, source, &unread)
                                                    : ReadNomeRecordFile(job, model, 0, source, &unread);
        // the record files refuse at the first record that is not of their layout
        if (hr == CO_E_SCM_ERROR)
            DriverReportFailure(host, u"a record not of this layout, or cut short");
        break;
    case TNikonReader::NikonPsi:
        hr = Import_NikonPSI(job, model, 0, source, &unread);
        break;
    case TNikonReader::NikonRaw:
        hr = Import_NikonRAW(job, model, 0, source, &unread);
        break;
    case TNikonReader::TripodRaw:
        hr = Import_TripodRAW(job, model, 0, source, &unread);
        break;
    case TNikonReader::Block:
        hr = ReadBlockFile(job, model, 0, source, &unread);
        break;
    case TNikonReader::None:
        return DriverRefuseImport(host, CO_E_SCM_ERROR);
    }
    // Reached after a failed read as well, so rows skipped before the failure are still told; the
    // reader's result is returned unchanged.
    DriverReportUnread(host, kUnreadableRows, unread);
    return hr;
}

HRESULT TNikonDefinition::Export(IDRJob* job, int32_t model, IStream* target, uint32_t) const
{
    // Tested before the pointers, so models 1 to 4, which have no writer, give this answer even
    // for a null job or target.
    if (model >= 1 && model <= 4)
        return CO_E_SCM_ERROR;
    if (!job || !target)
        return E_POINTER;
    if (model == 5)
        return WriteStationBookFile(job, model, 0, target);
    if (model == 6)
        return WriteNomeRecordFile(job, model, 0, target);
    return WriteCoordinateTextFile(job, NIKON_COORDINATE_LAYOUT, 0, target, 0, 0);
}
