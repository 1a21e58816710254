/*
 * Answers the driver framework's questions about the Pardel models and sends each session to the
 * reader, writer or control form that fits. A model number is first turned into its group, and
 * import, export, direct control and the DirectControl capability follow that group, so they agree
 * with each other. Unread rows are counted by the called reader or form and reported to the host
 * here. Card paths go by model number instead, since not all job-file models have a folder.
 */
#include "drivers/Pardel/PardelDriver.h"

#include "drivers/Pardel/AutoStationImport.h"
#include "drivers/Pardel/GsiObservationImport.h"
#include "drivers/Pardel/JobFileReaders.h"
#include "drivers/Pardel/JobFileWriter.h"
#include "drivers/Pardel/PardelControlForm.h"
#include "drivers/framework/DriverQuestions.h"
#include "drivers/framework/GsiPointWriter.h"
#include "platform/core/FilePath.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

// Entry 0 belongs to no model; entry n to model n.
constexpr GUID kModelGuids[PARDEL_MODEL_COUNT + 1] = {
    GUID_NULL,
    MakeGuid("{13E724CC-F0BD-484c-8A36-3D2244D81E3F}"),
    MakeGuid("{9D1A9E6C-A62B-41E1-BB06-7C9245730895}"),
    MakeGuid("{98323FD6-ED87-4E97-B91C-A27A68ECF496}"),
    MakeGuid("{1A2D3120-0D2D-49CF-BFB9-AA4F5FB08338}"),
    MakeGuid("{2B31A21F-F2B0-45D1-950F-B7FD894EC332}"),
    MakeGuid("{234CF4E1-6D94-41B5-81B9-3E1769F92B41}"),
    MakeGuid("{A92CFE49-77C5-4DC9-A64B-310B62B80BB6}"),
    MakeGuid("{62987FA9-CC28-497A-B7F8-C68FFF4B7116}"),
    MakeGuid("{E1429BFB-26CC-4F81-A696-9A11C00A8396}"),
    MakeGuid("{D46B592D-7C73-488E-A9BF-5ED092BAAB7D}"),
    MakeGuid("{7A275FE0-D9E5-4C63-AFCB-6835DB2DF6C1}"),
    MakeGuid("{562CE042-A8FC-49A1-A7C0-7F5D18D6B9F6}"),
};

QString ToQString(std::u16string_view s)
{
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

// The mount point of the file system holding path (or its nearest existing folder), ending in '/'.
std::u16string MountRoot(std::u16string_view path)
{
    QFileInfo info(ToQString(path));
    QDir dir = info.absoluteDir();
    while (!dir.exists() && !dir.isRoot())
        if (!dir.cdUp())
            break;
    QString root = QStorageInfo(dir.absolutePath()).rootPath();
    if (root.isEmpty())
        root = QStringLiteral("/");
    if (!root.endsWith(u'/'))
        root += u'/';
    return root.toStdU16String();
}

} // namespace

const TDRDriverDefinition& DriverDefinition()
{
    // Built at the first call and shared by all later ones, so a caller may keep the reference.
    static const TPardelDefinition definition;
    return definition;
}

// Numbers outside 1 to 12 fall to None, which refuses import, export and direct control. A new
// model needs its case here as well as a higher PARDEL_MODEL_COUNT and its entry in kModelGuids.
TPardelGroup PardelModelGroup(int32_t model)
{
    switch (model) {
    case 1:
    case 2:
    case 11:
    case 12:
        return TPardelGroup::ObservationRows;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        return TPardelGroup::JobFiles;
    case 9:
    case 10:
        return TPardelGroup::AutoStation;
    default:
        return TPardelGroup::None;
    }
}

std::vector<int32_t> TPardelDefinition::ModelNumbers() const
{
    std::vector<int32_t> numbers;
    for (int32_t n = 1; n <= PARDEL_MODEL_COUNT; ++n)
        numbers.push_back(n);
    return numbers;
}

GUID TPardelDefinition::ModelGuid(int32_t model) const
{
    // The check keeps the index inside the table: 12 reads the last entry, 13 gives GUID_NULL.
    return model >= 1 && model <= PARDEL_MODEL_COUNT ? kModelGuids[model] : GUID_NULL;
}

void TPardelDefinition::FillCapabilities(int32_t model, TDRModelCapabilities& caps) const
{
    TDRDriverDefinition::FillCapabilities(model, caps);
    caps.DirectControl = PardelModelGroup(model) == TPardelGroup::ObservationRows ? 1 : 0;
    caps.Flag5 = model >= 1 && model <= PARDEL_MODEL_COUNT ? 0 : 1;
}

void TPardelDefinition::FillSerialSettings(int32_t model, TDRSerialSettings& s) const
{
    TDRDriverDefinition::FillSerialSettings(model, s);
    // What is set later wins, so the line end and time-out below hold whatever this call or the
    // base puts there.
    SetFileDriverSerialDefaults(s, 19200, 1, "\x1A", "\x1A");
    SetSerialText(s.EOL, "\r"); // the instrument ends its rows with CR alone
    s.TimeoutMs = 2000;
}

HRESULT TPardelDefinition::Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const
{
    int64_t unread = 0;
    HRESULT hr = E_FAIL;
    switch (PardelModelGroup(model)) {
    case TPardelGroup::ObservationRows:
        hr = ImportGsiObservationRows(job, source, &unread);
        break;
    case TPardelGroup::JobFiles:
        hr = ImportJobFile(job, source, &unread);
        break;
    case TPardelGroup::AutoStation:
        hr = ImportAutoStationFile(job, source, &unread);
        break;
    default:
        return DriverRefuseImport(host, E_FAIL);
    }
    // Reached after a failed read too, so rows already counted as unreadable are still told; only
    // a model without a group returns before it.
    DriverReportUnread(host, kUnreadableRows, unread);
    return hr;
}

HRESULT TPardelDefinition::Export(IDRJob* job, int32_t model, IStream* target, uint32_t flags) const
{
    switch (PardelModelGroup(model)) {
    case TPardelGroup::ObservationRows:
        return ExportGsiPoints(job, target);
    case TPardelGroup::JobFiles:
        return ExportJobFiles(job, model, flags, target);
    // The AutoStation models 9 and 10 end here: they can be imported but not exported.
    default:
        return E_FAIL;
    }
}

HRESULT TPardelDefinition::DirectControl(QWidget* parent, IDRHost* host, IDRJob* job, int32_t mode, int32_t model,
                                         TDRSerialSettings* settings, const CLWideStr& patterns) const
{
    // The same condition as for the DirectControl capability, so a host that calls regardless gets
    // an error and no form.
    if (PardelModelGroup(model) != TPardelGroup::ObservationRows)
        return CO_E_SCM_ERROR;
    int64_t unread = 0;
    const HRESULT hr = RunPardelControlForm(parent, job, mode, patterns.ToQString(), settings, model, &unread);
    DriverReportUnread(host, kUnreadableRows, unread);
    return hr;
}

std::u16string PardelCardFilePath(std::u16string_view sourcePath, std::u16string_view folder)
{
    std::u16string base;
    if (!sourcePath.empty() && sourcePath[0] == u'/') {
        // MountRoot ends in '/', so the folder can follow at once: with a card mounted at
        // /media/card, /media/card/x/job.txt and FILE give /media/card/FILE/job.txt.
        base = MountRoot(sourcePath);
        base.append(folder);
        base += u'/';
    } else {
        // The three characters bring their own backslash: E:\data\job.txt and FILE give
        // E:\FILE\job.txt.
        base.assign(sourcePath.substr(0, 3));
        base.append(folder);
        base += u'\\';
    }
    QString dir = ToQString(base);
    // Qt separates folders by '/'; only this copy is changed, and the returned path keeps its
    // backslashes.
    dir.replace(u'\\', u'/');
    QDir().mkpath(dir);
    return base + ExtractFileName(sourcePath);
}

HRESULT TPardelDefinition::GetTargetFilePath(int32_t model, const char16_t* sourcePath, CLWideStr* target,
                                             uint8_t flag) const
{
    if (flag != 0)
        return E_NOTIMPL;
    std::u16string_view folder;
    // Models 3 and 6 are job-file models too, but have no folder here and get E_NOTIMPL.
    if (model == 4 || model == 7)
        folder = u"FILE";
    else if (model == 5 || model == 8)
        folder = u"SDCOPY";
    else
        return E_NOTIMPL;
    if (!target)
        return E_POINTER;
    target->Assign(PardelCardFilePath(sourcePath ? std::u16string_view(sourcePath) : std::u16string_view(), folder));
    return S_OK;
}
