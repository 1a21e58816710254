// The add-on modules' part of the project: each module's data in its own storage
// "Xmq/<module name>" of the project file, and the project's notices to the modules. Data of a
// module that is not loaded, that was not read, or whose save failed goes back into every save
// unchanged, with its "XMQ_ENTRY", so that no module finds its data gone.

#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/XMQProjectHost.h"
#include "platform/com/ProgressInterface.h"

#include <QSet>

#include <set>

namespace {
std::u16string W16(const QString& text)
{
    return text.toStdU16String();
}
} // namespace

void CB3DProject::NotifyModules(int32_t code)
{
    if (m_Modules)
        m_Modules->NotifyModules(GetInterface(), code, 0, nullptr);
}

int CB3DProject::CountMissingModules(const std::vector<SXmqEntry>& entries) const
{
    int missing = 0;
    for (const SXmqEntry& m : entries)
        if (m.canSave && (!m_Modules || m_Modules->FindModule(m.name) < 0))
            ++missing;
    return missing;
}

void CB3DProject::LoadModulesData(IStorage* root, bool documentsRead)
{
    // Data of modules that did not read it must survive the next save as it is.
    m_ModuleDataUnread = !documentsRead;
    if (!m_Modules || !documentsRead)
        return;
    TSmartRef<IStorage> xmq;
    uint32_t type = 0;
    if (root && root->ElementExists(PRJ_XMQ, &type) == S_OK && type == STGTY_STORAGE)
        root->OpenStorage(PRJ_XMQ, STGM_READ_EXCLUSIVE, xmq.Put());
    for (int i = 0; i < m_Modules->GetModuleCount(); ++i) {
        const std::u16string name = W16(m_Modules->GetModuleName(i));
        TSmartRef<IStorage> own;
        if (xmq && !name.empty() && xmq->ElementExists(name.c_str(), &type) == S_OK && type == STGTY_STORAGE)
            xmq->OpenStorage(name.c_str(), STGM_READ_EXCLUSIVE, own.Put());
        m_Modules->LoadModuleData(i, GetInterface(), own.Get());
    }
}

std::vector<SXmqEntry> CB3DProject::ModuleEntries() const
{
    std::vector<SXmqEntry> entries;
    QSet<QString> loaded;
    for (int i = 0; m_Modules && i < m_Modules->GetModuleCount(); ++i) {
        entries.push_back({m_Modules->GetModuleName(i), m_Modules->ModuleCanSave(i)});
        loaded.insert(m_Modules->GetModuleName(i).toLower());
    }
    // A module that saved data and is not here keeps its entry, so that a later run with it
    // still finds the data its own.
    for (const SXmqEntry& kept : m_KeptModuleEntries)
        if (!loaded.contains(kept.name.toLower())) {
            entries.push_back(kept);
            loaded.insert(kept.name.toLower());
        }
    return entries;
}

HRESULT CB3DProject::SaveModulesData(IStorage* root, SStorageSnapshot& written)
{
    written = SStorageSnapshot{};
    if (!m_Modules && !m_KeptModuleData.valid)
        return S_OK;
    TSmartRef<IStorage> xmq;
    if (HRESULT hr = root->CreateStorage(PRJ_XMQ, STGM_CREATE_WRITE_EXCLUSIVE, xmq.Put()); FAILED(hr))
        return hr;
    std::set<std::u16string> saved; // lower-case names of the storages the modules wrote
    for (int i = 0; m_Modules && i < m_Modules->GetModuleCount(); ++i) {
        const QString moduleName = m_Modules->GetModuleName(i);
        const std::u16string name = W16(moduleName);
        if (name.empty() || !m_Modules->ModuleCanSave(i) || m_ModuleDataUnread)
            continue;
        TSmartRef<IStorage> own;
        HRESULT hr = xmq->CreateStorage(name.c_str(), STGM_CREATE_WRITE_EXCLUSIVE, own.Put());
        if (SUCCEEDED(hr))
            hr = m_Modules->SaveModuleData(i, GetInterface(), own.Get());
        own.Reset();
        if (SUCCEEDED(hr)) {
            saved.insert(W16(moduleName.toLower()));
            continue;
        }
        // What the module half wrote goes; its previous data stays, and the report names it.
        xmq->DestroyElement(name.c_str());
        if (IProgressInterface* p = GetProgress(false))
            p->AddReportLine(1, W16(LoadLangMessage(HInstance, 206660, moduleName)).c_str());
    }
    SStorageSnapshot kept;
    kept.valid = true;
    for (const auto& e : m_KeptModuleData.elements)
        if (!saved.count(W16(QString::fromStdU16String(e.name).toLower())))
            kept.elements.push_back(e);
    if (HRESULT hr = WriteStorageSnapshot(xmq.Get(), kept); FAILED(hr))
        return hr;
    // What went into the file is what a later failed save falls back on; when it cannot be read
    // back, the data the file held before stands in (older, but nothing is lost).
    if (FAILED(TakeStorageSnapshot(xmq.Get(), written)))
        written = m_KeptModuleData;
    return S_OK;
}
