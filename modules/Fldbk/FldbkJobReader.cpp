/*
 * Drives a loaded instrument driver to fill a host job, either from a file or from the instrument
 * itself. Loading caches the texts and the direct control flag of the models by index, and both
 * ways of reading pick a model by that index, so a successful load has to come first. A read
 * clears the last error, checks the index, fetches the model anew and opens a session that lasts
 * only for that call. Failures come back as false with a message kept for the caller.
 */
#include "modules/Fldbk/FldbkJobReader.h"

#include "modules/Fldbk/FldbkMessages.h"
#include "platform/storage/Stream.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// The pointer goes into the string's own buffer, so it is valid only while that string lives
// unchanged.
const char16_t* W(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

QString Part(HRESULT (IDRModelInterface::*get)(CLWideStr*), IDRModelInterface* m)
{
    CLWideStr s;
    if (FAILED((m->*get)(&s)))
        return QString();
    return s.ToQString();
}

} // namespace

QString FldbkCheckJobFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return FldbkMsg(132).arg(path);
    if (info.size() == 0)
        return FldbkMsg(134).arg(path);
    // A file of exactly 32 MiB passes; one of 34603008 bytes is refused and reported as 33.0
    // against 32.
    if (info.size() > CFldbkJobReader::kMaxFileBytes)
        return FldbkMsg(135)
            .arg(path)
            .arg(double(info.size()) / (1024.0 * 1024.0), 0, 'f', 1)
            .arg(CFldbkJobReader::kMaxFileBytes / (1024 * 1024));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return FldbkMsg(133).arg(path, f.errorString());
    return QString();
}

CFldbkJobReader::CFldbkJobReader() : m_host(TSmartRef<TDRHostImp>::Adopt(new TDRHostImp)) {}

CFldbkJobReader::~CFldbkJobReader()
{
    m_models.clear();
    // Unloading in the destructor's body comes before the members are destroyed, so the host still
    // exists while the driver goes.
    m_loader.Unload();
}

bool CFldbkJobReader::Fail(const QString& error)
{
    m_error = error;
    return false;
}

bool CFldbkJobReader::LoadDriver(const QString& path, const QString& settingsFolder)
{
    // Cleared before loading, so that a failed load leaves no model or name of an earlier driver
    // behind.
    m_models.clear();
    m_driverName.clear();
    m_description.clear();
    m_error.clear();
    if (!settingsFolder.isEmpty())
        m_host->SetFolder(DRH_FOLDER_SETTINGS, settingsFolder);
    m_host->SetFolder(DRH_FOLDER_PROGRAM, QFileInfo(path).absolutePath());
    const QString lang = FldbkLangFolder();
    if (!m_loader.Load(path, m_host.Get(), &lang, FldbkLcid()))
        return Fail(FldbkMsg(130).arg(QFileInfo(path).fileName(), m_loader.Error()));
    IDRDriverInterface* d = m_loader.Driver();
    CLWideStr name;
    if (SUCCEEDED(d->GetFileName(&name)))
        m_driverName = name.ToQString();
    if (m_driverName.isEmpty())
        m_driverName = QFileInfo(path).fileName();
    m_description = DriverDescription(d);
    int32_t count = 0;
    if (FAILED(d->GetModelCount(&count)) || count < 0)
        count = 0;
    for (int32_t i = 0; i < count; ++i) {
        TSmartRef<IDRModelInterface> m;
        if (FAILED(d->GetModel(i, m.Put())) || !m) {
            // An empty entry keeps the positions equal to the driver's own indexes: if model 1 of
            // 3 fails, index 2 still means the driver's model 2.
            m_models.push_back({});
            continue;
        }
        TFldbkModelInfo info;
        info.text[0] = Part(&IDRModelInterface::GetModelTextPart0, m.Get());
        info.text[1] = Part(&IDRModelInterface::GetModelTextPart1, m.Get());
        info.text[2] = Part(&IDRModelInterface::GetModelTextPart2, m.Get());
        info.text[3] = Part(&IDRModelInterface::GetModelTextPart3, m.Get());
        TDRModelCapabilities caps{}; // cleared: not every driver writes every field
        if (SUCCEEDED(m->GetCapabilities(&caps)))
            info.directControl = caps.DirectControl == 1;
        m_models.push_back(std::move(info));
    }
    if (m_models.empty())
        return Fail(FldbkMsg(131).arg(1).arg(0));
    return true;
}

bool CFldbkJobReader::CheckModel(int modelIndex)
{
    if (!m_loader.Driver())
        return Fail(FldbkMsg(130).arg(QString(), QStringLiteral("-")));
    // Indexes count from 0 but the message counts from 1: index 3 with three models is reported as
    // 4 of 3. The negative test comes first because the cast would turn -1 into a huge value.
    if (modelIndex < 0 || size_t(modelIndex) >= m_models.size())
        return Fail(FldbkMsg(131).arg(modelIndex + 1).arg(m_models.size()));
    return true;
}

bool CFldbkJobReader::OpenSession(int modelIndex, TSmartRef<IDRModelInterface>& model, TSmartRef<IDRInterface>& session)
{
    HRESULT hr = m_loader.Driver()->GetModel(modelIndex, model.Put());
    if (FAILED(hr) || !model)
        return Fail(FldbkMsg(131).arg(modelIndex + 1).arg(m_models.size()));
    SessionId id{};
    // Copies the nine characters without their terminator; the other bytes stay zero from the
    // initialisation.
    std::memcpy(id.Bytes, "Fldbk.xmq", 9);
    hr = model->CreateSession(id, session.Put());
    if (FAILED(hr) || !session)
        return Fail(FldbkMsg(142).arg(FldbkFailureText(QString(), hr)));
    return true;
}

bool CFldbkJobReader::ReadFile(int modelIndex, const QString& path, TDRJobImp& job, QWidget* parent)
{
    m_error.clear();
    if (!CheckModel(modelIndex))
        return false;
    if (const QString why = FldbkCheckJobFile(path); !why.isEmpty())
        return Fail(why);
    TSmartRef<IDRModelInterface> model;
    // Declared after the model, so the session is released before it on every return.
    TSmartRef<IDRInterface> session;
    if (!OpenSession(modelIndex, model, session))
        return false;
    TSmartRef<IStream> source;
    HRESULT hr = StgOpenFile(W(path), STGM_READ, 0, source.Put());
    if (FAILED(hr) || !source)
        return Fail(FldbkMsg(133).arg(path, FldbkFailureText(QString(), hr)));
    // Clears older failure text, so that what is reported below belongs to this import.
    m_host->ClearFailure();
    try {
        hr = session->Import(parent, source.Get(), &job, 0);
    } catch (...) {
        return Fail(FldbkMsg(140));
    }
    if (FAILED(hr))
        return Fail(FldbkMsg(136).arg(path, FldbkFailureText(m_host->Failure(), hr)));
    return true;
}

bool CFldbkJobReader::Download(int modelIndex, TDRJobImp& job, QWidget* parent)
{
    m_error.clear();
    if (!CheckModel(modelIndex))
        return false;
    if (!m_models[size_t(modelIndex)].directControl)
        return Fail(FldbkMsg(137).arg(m_models[size_t(modelIndex)].text[0]));
    TSmartRef<IDRModelInterface> model;
    TSmartRef<IDRInterface> session;
    if (!OpenSession(modelIndex, model, session))
        return false;
    TDRSerialSettings settings{};
    model->GetDefaultSerialSettings(&settings);
    // Set after the defaults are fetched, so it replaces whatever size the model wrote.
    settings.Size = sizeof settings;
    HRESULT hr = S_OK;
    m_host->ClearFailure();
    try {
        hr = session->DirectControl(parent, &job, DRD_MODE_DOWNLOAD, &settings);
    } catch (...) {
        return Fail(FldbkMsg(140));
    }
    if (FAILED(hr))
        return Fail(FldbkMsg(138).arg(FldbkFailureText(m_host->Failure(), hr)));
    return true;
}
