// A small driver for the framework's tests: three models (the third shares the first one's GUID),
// and a line format of its own to import and export through the text streams:
//   JOB name | ST name ih | MP name hz v sd th | KP name e n h | SV attribute value (station value)
//   | FAIL why (the import stops with E_FAIL)
// Model 2 also has a control form: a download (mode 17) fills the job from the canned text
// "download.txt" of the host's settings folder, in the same line format, as an instrument would.
// The library is built twice: as testdrv with its message file, and as testdrv_nomsg (NO_MESSAGES)
// whose message file exists nowhere.

#include "drivers/framework/DriverDefinition.h"
#include "drivers/framework/DriverMessages.h"
#include "drivers/framework/HostInterface.h"
#include "platform/storage/Stream.h"
#include "platform/storage/TextStream.h"
#include "platform/storage/TokenizedReader.h"

#include <QString>
#include <QStringList>

namespace {

constexpr GUID kGuidA = MakeGuid("{0A4C1E2B-1111-4A0B-8C0D-000000000001}");
constexpr GUID kGuidB = MakeGuid("{0A4C1E2B-2222-4A0B-8C0D-000000000002}");

const char16_t* W(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

class TTestDefinition final : public TDRDriverDefinition {
public:
#ifdef NO_MESSAGES
    const char* FileName() const override { return "TESTDRV_NOMSG.DRD"; }
    const char* MessageBaseName() const override { return "NoSuchFile_drd"; }
#else
    const char* FileName() const override { return "TESTDRV.DRD"; }
    const char* MessageBaseName() const override { return "TestDrv_drd"; }
#endif
    const char* DriverGuidText() const override { return "{0A4C1E2B-0000-4A0B-8C0D-00000000000F}"; }
    std::vector<int32_t> ModelNumbers() const override { return {1, 2, 3}; }
    GUID ModelGuid(int32_t model) const override { return model == 2 ? kGuidB : model == 1 || model == 3 ? kGuidA : GUID_NULL; }

    HRESULT Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const override
    {
        if (model == 3) // a model without an import of its own
            return TDRDriverDefinition::Import(host, job, model, source);
        TSmartRef<ITTFPerRowDescriptor> desc;
        HRESULT hr = StgCreatePerRowDescriptor(desc.Put());
        if (FAILED(hr))
            return hr;
        desc->SetRowMode(1);
        TSmartRef<ITokenizedTextStream> reader;
        hr = StgLinkTokenizedReaderToBinary(source, desc.Get(), 0, reader.Put());
        if (FAILED(hr))
            return hr;
        const char16_t* row = nullptr;
        while ((hr = reader->ReadRow(nullptr, &row)) == S_OK) {
            const QStringList f = QString::fromUtf16(row).split(u' ', Qt::SkipEmptyParts);
            if (f.size() < 2)
                continue;
            const QString& kind = f[0];
            auto num = [&](int i) { return i < f.size() ? f[i].toDouble() : -1e100; };
            if (kind == u"JOB") {
                job->SetJobName(W(f[1]));
            } else if (kind == u"ST") {
                job->AddStation(W(f[1]), nullptr);
                job->SetInstrumentHeight(num(2));
            } else if (kind == u"MP") {
                if (FAILED(hr = job->AddMeasuredPoint(W(f[1]), nullptr)))
                    return hr;
                job->SetMeasuredPointValue(51, num(2));
                job->SetMeasuredPointValue(52, num(3));
                job->SetMeasuredPointValue(54, num(4));
                job->SetTargetHeight(num(5));
            } else if (kind == u"SV") { // a station value by attribute id
                job->SetStationValue(f[1].toInt(), num(2));
            } else if (kind == u"FAIL") { // a driver that gives up halfway through a job
                return E_FAIL;
            } else if (kind == u"KP") {
                job->AddKnownPoint(W(f[1]), nullptr);
                for (int i = 0; i < 3; ++i)
                    job->SetCurrentPointValue(41 + i, num(2 + i));
            }
        }
        return hr == STG_S_NOMOREROWS ? S_OK : hr;
    }

    void FillCapabilities(int32_t model, TDRModelCapabilities& caps) const override
    {
        TDRDriverDefinition::FillCapabilities(model, caps);
        caps.DirectControl = model == 2 ? 1 : 0;
    }

    HRESULT DirectControl(QWidget*, IDRHost* host, IDRJob* job, int32_t mode, int32_t model, TDRSerialSettings*,
                          const CLWideStr&) const override
    {
        if (model != 2 || mode != DRD_MODE_DOWNLOAD)
            return CO_E_SCM_ERROR;
        CLWideStr folder;
        if (!host || FAILED(host->GetFolder(DRH_FOLDER_SETTINGS, &folder)))
            return E_FAIL;
        const QString canned = folder.ToQString() + QStringLiteral("download.txt");
        TSmartRef<IStream> source;
        const HRESULT hr = StgOpenFile(W(canned), STGM_READ, 0, source.Put());
        if (FAILED(hr))
            return hr;
        return Import(host, job, model, source.Get());
    }

    HRESULT Export(IDRJob* job, int32_t, IStream* target, uint32_t) const override
    {
        TSmartRef<ITextStream> out;
        HRESULT hr = StgLinkTextFile(target, STG_TEXT_WRITE, 0, out.Put());
        if (FAILED(hr))
            return hr;
        CLWideStr name;
        job->GetJobName(&name);
        out->WriteText(u"JOB ");
        out->WriteLine(name.c_str());
        int32_t count = 0;
        job->GetKnownPointCount(&count);
        for (int32_t i = 0; i < count; ++i) {
            TSmartRef<IDRKnownPoint> kp;
            if (FAILED(job->GetKnownPoint(i, kp.Put())))
                continue;
            kp->GetName(&name);
            double v[3];
            for (int k = 0; k < 3; ++k)
                kp->GetValue(41 + k, &v[k]);
            hr = out->WriteLine(W(QStringLiteral("KP %1 %2 %3 %4").arg(name.ToQString()).arg(v[0], 0, 'f', 3).arg(v[1], 0, 'f', 3).arg(v[2], 0, 'f', 3)));
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }
};

} // namespace

const TDRDriverDefinition& DriverDefinition()
{
    static const TTestDefinition definition;
    return definition;
}
