/*
 * Maps a model number to a format kind and lets that kind choose the reader on import and the
 * writer on export, so models of the same kind share one code path. Both tables are indexed by the
 * model number itself, and a number outside 1 to 17 falls back to kind 0 or GUID_NULL instead of
 * being looked up. Import passes one count of unplaced records through the chosen reader and
 * reports it to the host afterwards. The checksum works on the stream alone and needs neither job
 * nor format kind.
 */
#include "drivers/Sokkia/SokkiaDriver.h"

#include "drivers/Sokkia/CsvJobReader.h"
#include "drivers/Sokkia/CsvPointWriter.h"
#include "drivers/Sokkia/SdrJobReaders.h"
#include "drivers/Sokkia/SdrJobWriter.h"
#include "drivers/Sokkia/SetCommaJobReader.h"
#include "drivers/Sokkia/StationBlockReader.h"
#include "drivers/Sokkia/StationBookReader.h"
#include "drivers/Sokkia/SokkiaRows.h"
#include "drivers/Sokkia/TaggedPointListReader.h"
#include "drivers/framework/DriverMessages.h"
#include "drivers/framework/DriverQuestions.h"
#include "platform/storage/Stream.h"
#include "platform/strings/Printf.h"

namespace {

// Entry 0 belongs to no model; entry n to model n.
constexpr GUID kModelGuids[SOKKIA_MODEL_COUNT + 1] = {
    GUID_NULL,
    MakeGuid("{947924A7-6193-4182-B772-DE96CE3A8A7C}"),
    MakeGuid("{8C96E5D5-8A28-496A-A553-05ACCB0A1B9D}"),
    MakeGuid("{0F6C8C6B-5868-4A5A-8C8D-47CAA0D742EA}"),
    MakeGuid("{3C8D2FF7-C0C7-4F79-84C8-127D5DF1E788}"),
    MakeGuid("{E635F670-4132-4B63-A23D-378899873A4B}"),
    MakeGuid("{E6846C84-1287-45B4-BAF8-E7C78B6F3D51}"),
    MakeGuid("{C402977F-8603-45AD-BA7D-EE674B57E9BB}"),
    MakeGuid("{9E090E1E-8CC9-412F-992D-1B44E7E7F62C}"),
    MakeGuid("{0CC795F1-748C-45A7-AAA9-E2DD949ACB6B}"),
    MakeGuid("{6CCC0FFB-E7C6-4B36-B768-52D0E0D8EF44}"),
    MakeGuid("{4DD4CB5B-9E9B-4330-8D44-2F9DEED247DD}"),
    MakeGuid("{D7B9BCAB-F17D-419D-9267-0D17ED8D8CDA}"),
    MakeGuid("{10C10008-C805-441C-8820-099BD54D498C}"),
    MakeGuid("{2350933E-10F6-48CF-988F-5A1994257AC9}"),
    MakeGuid("{A18BE414-874B-4C4C-91EC-60DA9115BA54}"),
    MakeGuid("{594B98C6-5E8A-4B58-8163-614B911350DC}"),
    MakeGuid("{5C2E28FD-FAE5-4D82-A91A-F3B82C3DCB30}"),
};

// Format kinds: 1 and 7 SDR jobs, 2 comma-separated, 3 station blocks, 4 station books, 5 SET
// comma jobs, 6 SDR3, 8 tagged point lists, 9 SDR coordinate lists.
constexpr int32_t kFormatKinds[SOKKIA_MODEL_COUNT + 1] = {0, 1, 1, 1, 1, 2, 3, 4, 5, 7, 8, 6, 9, 1, 4, 1, 1, 4};

// Bytes taken per read. The sum runs on across blocks, so this size has no effect on the result.
constexpr uint32_t kChecksumBlock = 1024;

} // namespace

const TDRDriverDefinition& DriverDefinition()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const TSokkiaDefinition definition;
    return definition;
}

int32_t SokkiaFormatKind(int32_t model)
{
    // The range test keeps the index inside the table: model 5 gives kind 2, while 0, -1 or 18
    // give 0, which Import and Export answer in their default branches.
    return model >= 1 && model <= SOKKIA_MODEL_COUNT ? kFormatKinds[model] : 0;
}

std::vector<int32_t> TSokkiaDefinition::ModelNumbers() const
{
    // Not in numeric order: 9 follows 10 and 11. A new model needs its number here, an entry at
    // that index in both tables and a higher SOKKIA_MODEL_COUNT.
    return {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9, 12, 13, 14, 15, 16, 17};
}

GUID TSokkiaDefinition::ModelGuid(int32_t model) const
{
    return model >= 1 && model <= SOKKIA_MODEL_COUNT ? kModelGuids[model] : GUID_NULL;
}

void TSokkiaDefinition::FillCapabilities(int32_t model, TDRModelCapabilities& caps) const
{
    // The base fills the structure first; run after the assignments below, it could overwrite
    // them.
    TDRDriverDefinition::FillCapabilities(model, caps);
    caps.DirectControl = 0;
    caps.Flag4 = 0;
    // Models 9 and 11 are the only ones of format kinds 7 and 6; model 5, singled out in the next
    // line, is the only one of kind 2.
    caps.Flag5 = model == 9 || model == 11 ? 1 : 0;
    caps.Flag6 = model == 5 ? 0 : 1;
    caps.Value7 = 1;
    caps.Value8 = 5;
}

void TSokkiaDefinition::FillSerialSettings(int32_t model, TDRSerialSettings& s) const
{
    TDRDriverDefinition::FillSerialSettings(model, s);
    s.Port = 1;
    s.BaudRate = 9600;
    s.DataBits = 8;
    s.Parity = 0;
    s.StopBits = 0;
    s.FlowControl = 1;
    // 17 and 19 are the ASCII control characters DC1 and DC3, the usual XON and XOFF.
    s.XOnChar = 17;
    s.XOffChar = 19;
    SetSerialText(s.BOF, "");
    SetSerialText(s.EOL, "\r\n");
    SetSerialText(s.EOF_, "");
    s.TimeoutMs = 10000;
    // Only the texts that frame a transfer differ by model; the line settings above hold for all
    // of them. This switch goes by model number, not by format kind, so a model added to the
    // tables gets the default frame unless it is listed here.
    switch (model) {
    case 6:
        SetSerialText(s.BOT, "");
        SetSerialText(s.EOT, "END");
        break;
    case 7:
    case 14:
        SetSerialText(s.BOT, "\x02\r\n");
        SetSerialText(s.EOT, "EOF");
        break;
    case 8:
        SetSerialText(s.BOT, "");
        SetSerialText(s.EOT, "");
        break;
    default:
        SetSerialText(s.BOT, "\x02\r\n");
        SetSerialText(s.EOT, "\x03");
        break;
    }
}

HRESULT TSokkiaDefinition::Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const
{
    // the rows the reader could not place, told to the host once it is done
    int64_t unread = 0;
    HRESULT hr = S_OK;
    switch (SokkiaFormatKind(model)) {
    case 1:
    case 7:
        hr = ReadSdrJob(job, model, 0, source, &unread);
        break;
    case 2:
        hr = ReadCsvJob(job, model, 0, source, &unread);
        break;
    case 3:
        hr = ReadStationBlockJob(job, model, 0, source, &unread);
        break;
    case 4:
        hr = ReadStationBook(job, model, 0, source, &unread);
        break;
    case 5:
        hr = ReadSetCommaJob(job, model, 0, source, &unread);
        break;
    case 6:
        hr = ReadSdr3Job(job, model, 0, source, &unread);
        break;
    case 8:
        hr = ReadTaggedPointList(job, model, 0, source, &unread);
        break;
    case 9:
        hr = ReadSdrCoordinateList(job, model, 0, source, &unread);
        break;
    default:
        return DriverRefuseImport(host, CO_E_SCM_ERROR);
    }
    // a reader that stopped at a record it could not take says why in words
    if (hr == SOKKIA_E_INCOMPLETE)
        DriverReportFailure(host, GetDriverMessage(SOKKIA_MSG_INCOMPLETE).c_str());
    // Runs after a failed read too, so the host hears of the records skipped before the stop; the
    // reader's result is then returned unchanged.
    DriverReportUnread(host, kUnreadableRows, unread);
    return hr;
}

HRESULT TSokkiaDefinition::Export(IDRJob* job, int32_t model, IStream* target, uint32_t) const
{
    switch (SokkiaFormatKind(model)) {
    case 1:
    case 7:
    case 9: {
        // Kept in a local because utf16() points into the string's own buffer, which must live
        // until the writer returns.
        const QString name = DriverAskJobName(SOKKIA_MSG_JOB_NAME, SOKKIA_MSG_JOB_CAPTION, SOKKIA_MSG_JOB_PROMPT);
        return WriteSdrJob(job, model, reinterpret_cast<const char16_t*>(name.utf16()), target, 0);
    }
    case 2:
        return WriteCsvPoints(job, model, 0, target);
    default:
        return CO_E_SCM_ERROR;
    }
}

HRESULT TSokkiaDefinition::ComputeChecksum(int32_t, IStream* source, CLWideStr* checksum) const
{
    return SokkiaComputeChecksum(source, checksum);
}

HRESULT SokkiaComputeChecksum(IStream* stream, CLWideStr* checksum)
{
    if (!stream || !checksum)
        return E_POINTER;
    // A seek by 0 from the current position moves nothing and only yields the offset to return to
    // at the end.
    uint64_t start = 0;
    HRESULT hr = stream->Seek(0, STREAM_SEEK_CUR, &start);
    if (FAILED(hr))
        return hr;
    // Unsigned, so a wrap on a very long stream leaves the low 16 bits right, and only those are
    // used.
    uint32_t sum = 0;
    uint8_t block[kChecksumBlock];
    for (;;) {
        uint32_t got = 0;
        hr = stream->Read(block, kChecksumBlock, &got);
        if (FAILED(hr)) {
            checksum->Assign(u"00000\r\n");
            return hr;
        }
        // Bytes of a short read are still added before the loop ends. The second bound keeps the
        // index inside the block whatever count the stream reports.
        for (uint32_t i = 0; i < got && i < kChecksumBlock; ++i)
            if (block[i] != 13 && block[i] != 10)
                sum += block[i];
        // a short read (S_FALSE) is the end of the stream, like a read of nothing
        if (hr != S_OK || got == 0)
            break;
    }
    // The mask limits the value to 65535, so five digits always suffice: a sum of 70000 gives
    // "04464", and the single byte "A" gives "00065".
    checksum->Assign(FormatPrintf(u"%05d", {int32_t(sum & 0xFFFF)}));
    return stream->Seek(int64_t(start), STREAM_SEEK_SET, nullptr);
}
