// The driver, model and session objects every driver library shares, and the export
// CreateDriverInterface. The values of one driver come from its DriverDefinition().

#include "drivers/framework/AppHandleFixer.h"
#include "drivers/framework/DriverDefinition.h"
#include "drivers/framework/DriverMessages.h"
#include "drivers/framework/DriverQuestions.h"
#include "drivers/framework/HostInterface.h"
#include "drivers/framework/ImportGuard.h"
#include "platform/com/Export.h"
#include "platform/com/SmartRef.h"

#include <vector>

namespace {

// Binds one model number to a host and passes each call on to DriverDefinition(), so the same
// class serves every driver. The methods that take a parent window create a TAppHandleFixer first,
// and it stays in place until the driver's code has returned.
class TDRSession final : public TComObject<IDRInterface> {
public:
    TDRSession(IDRHost* host, int32_t model, const SessionId& id) : m_host(host), m_model(model), m_id(id) {}

    HRESULT GetTargetFilePath(const char16_t* sourcePath, CLWideStr* target, uint8_t flag) override
    {
        return DriverDefinition().GetTargetFilePath(m_model, sourcePath, target, flag);
    }
    HRESULT Import(QWidget* parent, IStream* source, IDRJob* job, uint32_t) override
    {
        TAppHandleFixer fixer(parent);
        if (!source || !job)
            return E_POINTER;
        // The definition must work with the host and stream that the guard hands to the lambda;
        // passing m_host or source straight on would go round GuardedImport.
        return GuardedImport(m_host.Get(), job, source, [&](IDRHost* host, IStream* text) {
            return DriverDefinition().Import(host, job, m_model, text);
        });
    }
    HRESULT Export(QWidget* parent, IStream* target, IDRJob* job, uint32_t flags) override
    {
        TAppHandleFixer fixer(parent);
        if (!target || !job)
            return E_POINTER;
        return DriverDefinition().Export(job, m_model, target, flags);
    }
    HRESULT ComputeChecksum(IStream* source, CLWideStr* checksum) override
    {
        return DriverDefinition().ComputeChecksum(m_model, source, checksum);
    }
    HRESULT DirectControl(QWidget* parent, IDRJob* job, int32_t mode, TDRSerialSettings* settings) override
    {
        TAppHandleFixer fixer(parent);
        const TDRDriverDefinition& def = DriverDefinition();
        // This is the same part that GetModelTextPart3 gives out; it is empty when the model's
        // text has fewer than four parts.
        const CLWideStr patterns = GetDriverMessagePart(def.ModelTextId(m_model), 3);
        return def.DirectControl(parent, m_host.Get(), job, mode, m_model, settings, patterns);
    }

private:
    TSmartRef<IDRHost> m_host; // a session keeps its host alive
    int32_t m_model;
    SessionId m_id;
};

// Answers for one model by its number. Whether it counts its host is asked once, at construction,
// and kept in m_holdsHost, so the destructor releases exactly what the constructor added.
class TDRModel final : public TComObject<IDRModelInterface> {
public:
    TDRModel(IDRHost* host, int32_t model)
        : m_host(host), m_model(model), m_holdsHost(host && DriverDefinition().ModelsHoldHost())
    {
        if (m_holdsHost)
            m_host->AddRef();
    }
    ~TDRModel() override
    {
        if (m_holdsHost)
            m_host->Release();
    }

    HRESULT GetModelTextPart0(CLWideStr* text) override { return Part(0, text); }
    HRESULT GetModelTextPart1(CLWideStr* text) override { return Part(1, text); }
    HRESULT GetModelTextPart2(CLWideStr* text) override { return Part(2, text); }
    HRESULT GetModelTextPart3(CLWideStr* text) override { return Part(3, text); }
    HRESULT GetModelGUID(GUID* guid) override
    {
        if (!guid)
            return E_POINTER;
        *guid = DriverDefinition().ModelGuid(m_model);
        return S_OK;
    }
    HRESULT GetCapabilities(TDRModelCapabilities* caps) override
    {
        if (!caps)
            return E_POINTER;
        DriverDefinition().FillCapabilities(m_model, *caps);
        return S_OK;
    }
    HRESULT GetDefaultSerialSettings(TDRSerialSettings* settings) override
    {
        if (!settings)
            return E_POINTER;
        DriverDefinition().FillSerialSettings(m_model, *settings);
        return S_OK;
    }
    // Refuses every call and leaves the session pointer as it was; sessions come from
    // CreateSession.
    HRESULT CreateSessionEx(QWidget* parent, SessionId, IDRInterface**) override
    {
        TAppHandleFixer fixer(parent);
        return CO_E_SCM_ERROR;
    }
    // The new session is handed over without a further AddRef, so the caller owns it. It holds the
    // host by a counted reference of its own, even when this model does not.
    HRESULT CreateSession(SessionId id, IDRInterface** session) override
    {
        if (!session)
            return E_POINTER;
        *session = new TDRSession(m_host, m_model, id);
        return S_OK;
    }
    int32_t Number() const { return m_model; }

private:
    // Shared by the four text getters. For a text "A|B", k = 1 gives "B", while k = 3 gives an
    // empty text and still S_OK.
    HRESULT Part(int32_t k, CLWideStr* text)
    {
        if (!text)
            return E_POINTER;
        *text = GetDriverMessagePart(DriverDefinition().ModelTextId(m_model), k);
        return S_OK;
    }
    IDRHost* m_host; // counted only for drivers whose models hold the host
    int32_t m_model;
    bool m_holdsHost;
};

// Builds its models once, in the order of ModelNumbers(). That order fixes the indexes used by
// GetModel and FindModelIndex and decides which model is the default.
class TDRDriver final : public TComObject<IDRDriverInterface, IDRDriverDescription> {
public:
    explicit TDRDriver(IDRHost* host) : m_host(host)
    {
        for (int32_t number : DriverDefinition().ModelNumbers())
            m_models.push_back(TSmartRef<IDRModelInterface>::Adopt(new TDRModel(host, number)));
        // From here until the destructor, questions can go to this host. A null host, or one
        // without IDRHostAnswers, attaches nothing.
        DriverQuestionsAttach(host);
    }
    ~TDRDriver() override
    {
        m_models.clear(); // releases every model; a model the host still holds lives on
        // Takes off one entry for this host, so two drivers made for the same host each remove
        // their own share and the other's stays attached.
        DriverQuestionsDetach(m_host);
    }

    HRESULT GetFileName(CLWideStr* name) override
    {
        if (!name)
            return E_POINTER;
        name->Assign(QString::fromLatin1(DriverDefinition().FileName()));
        return S_OK;
    }
    HRESULT GetDescription(CLWideStr* text) override
    {
        if (!text)
            return E_POINTER;
        *text = GetDriverMessage(DriverDefinition().DescriptionTextId());
        // S_FALSE still passes a SUCCEEDED test; a caller that needs a description has to compare
        // with S_OK.
        return text->IsEmpty() ? S_FALSE : S_OK;
    }
    // A GUID text that cannot be parsed gives GUID_NULL, also with S_OK.
    HRESULT GetDriverGUID(GUID* guid) override
    {
        if (!guid)
            return E_POINTER;
        *guid = GuidFromString(std::string_view(DriverDefinition().DriverGuidText())).value_or(GUID_NULL);
        return S_OK;
    }
    HRESULT GetDefaultModelGUID(GUID* guid) override
    {
        // Without this check front() would be called on an empty vector, which is undefined.
        if (m_models.empty())
            return CO_E_SCM_ERROR;
        return m_models.front()->GetModelGUID(guid);
    }
    HRESULT GetModelCount(int32_t* count) override
    {
        if (!count)
            return E_POINTER;
        *count = int32_t(m_models.size());
        return S_OK;
    }
    // The pointer is cleared before the index is tested, so a bad index leaves null behind. A
    // model handed out carries its own reference, which the caller must release.
    HRESULT GetModel(int32_t index, IDRModelInterface** model) override
    {
        if (!model)
            return E_POINTER;
        *model = nullptr;
        // The negative test has to come first: cast to size_t, -1 would become a huge number.
        if (index < 0 || size_t(index) >= m_models.size())
            return E_INVALIDARG;
        *model = m_models[size_t(index)].Get();
        (*model)->AddRef();
        return S_OK;
    }
    // For models with the GUIDs A, B, A, a search for A tries i = 3 first and answers 2, although
    // GetDefaultModelGUID takes A from index 0. When nothing matches, index is left unchanged.
    HRESULT FindModelIndex(GUID guid, int32_t* index) override
    {
        if (!index)
            return E_POINTER;
        // from the end: where two models share a GUID the later one answers
        for (size_t i = m_models.size(); i > 0; --i) {
            GUID g;
            if (m_models[i - 1]->GetModelGUID(&g) == S_OK && g == guid) {
                *index = int32_t(i - 1);
                return S_OK;
            }
        }
        return CO_E_SCM_ERROR;
    }

private:
    IDRHost* m_host; // not counted: the host outlives the driver
    std::vector<TSmartRef<IDRModelInterface>> m_models;
};

} // namespace

// The default for drivers that read no files: the host is told the reason if it asks for failures,
// and the session's caller gets the code.
HRESULT TDRDriverDefinition::Import(IDRHost* host, IDRJob*, int32_t, IStream*) const
{
    return DriverRefuseImport(host, CO_E_SCM_ERROR);
}

void TDRDriverDefinition::FillCapabilities(int32_t, TDRModelCapabilities& caps) const
{
    // The structure is both input and output: the caller's Flag6 must be saved before the reset
    // wipes it.
    const uint32_t flag6 = caps.Flag6;
    caps = TDRModelCapabilities{};
    caps.Size = sizeof(TDRModelCapabilities);
    caps.Flag1 = 1;
    caps.Flag2 = 1;
    caps.Flag6 = flag6;
}

void TDRDriverDefinition::FillSerialSettings(int32_t, TDRSerialSettings& settings) const
{
    // Here the caller's Size survives, unlike in FillCapabilities, which writes its own.
    const uint32_t size = settings.Size;
    settings = TDRSerialSettings{};
    settings.Size = size;
}

// Fills the settings field by field and leaves Size alone, so it can follow FillSerialSettings
// without losing the caller's value.
void SetFileDriverSerialDefaults(TDRSerialSettings& s, uint32_t baudRate, uint32_t flowControl, const char* eot,
                                 const char* eof)
{
    s.Port = 1;
    s.BaudRate = baudRate;
    s.DataBits = 8;
    s.Parity = 0;
    s.StopBits = 0;
    s.FlowControl = flowControl;
    // 17 and 19 are the ASCII codes DC1 and DC3, the customary XON and XOFF characters.
    s.XOnChar = 17;
    s.XOffChar = 19;
    SetSerialText(s.BOF, "");
    SetSerialText(s.BOT, "");
    SetSerialText(s.EOL, "\r\n");
    SetSerialText(s.EOT, eot);
    SetSerialText(s.EOF_, eof);
    s.TimeoutMs = 10000;
}

// A library linked as a plug-in without being a driver (no definition of its own) makes a driver
// with no models; every real driver defines DriverDefinition() and replaces this one.
namespace {
class TEmptyDefinition final : public TDRDriverDefinition {
public:
    const char* FileName() const override { return ""; }
    const char* DriverGuidText() const override { return "{00000000-0000-0000-0000-000000000000}"; }
    const char* MessageBaseName() const override { return ""; }
    // With no numbers the driver's constructor adds no model, so GetModelCount gives 0 and
    // GetModel refuses every index.
    std::vector<int32_t> ModelNumbers() const override { return {}; }
    GUID ModelGuid(int32_t) const override { return GUID_NULL; }
};
} // namespace

// Being weak, this definition gives way at link time to an ordinary one of the same name. The
// local static is built on the first call and lives until exit, so the reference stays good
// between calls.
__attribute__((weak)) const TDRDriverDefinition& DriverDefinition()
{
    static const TEmptyDefinition definition;
    return definition;
}

// A null host is accepted here: the models then count nothing and no questions are attached. The
// caller owns the driver returned.
GEMRA_EXPORT HRESULT CreateDriverInterface(IDRHost* host, IDRDriverInterface** driver)
{
    if (!driver)
        return E_POINTER;
    *driver = new TDRDriver(host);
    return S_OK;
}
