// Import and export of a document through the document drivers.

#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DriversManager.h"

bool CDocument::ImportFile(QObject* window, int32_t mode, const QString& path, int32_t driverIndex)
{
    CCadManager* cad = GetCadManager();
    if (!m_Drivers || !cad)
        return false;
    cad->LockUpdate();
    m_IsNew = false;
    m_FilePath = path;
    const int32_t kind = mode == 16 ? CDriversManager::dkSymbolLoad : CDriversManager::dkImport;
    m_Drivers->SetSelectedRel(kind, driverIndex);
    m_DriverIndex = m_Drivers->GetSelected();
    if (mode == 1)
        m_DriverId = m_Drivers->GetDrvGUIDByIndex(kind, driverIndex);
    const HRESULT hr = m_Drivers->Load(path, static_cast<IRav3OMain*>(this), window, mode);
    cad->UnlockUpdate();
    NotifyWindows(7);
    return hr == 0;
}

bool CDocument::ExportFile(QObject* window, int32_t mode, const QString& path, int32_t driverIndex)
{
    if (!m_Drivers || !GetCadManager())
        return false;
    const int32_t kind = mode == 32 ? CDriversManager::dkSymbolSave : CDriversManager::dkExport;
    m_Drivers->SetSelectedRel(kind, driverIndex);
    if (m_Drivers->Save(path, static_cast<IRav3OMain*>(this), window, mode) != 0)
        return false;
    // Only a file that was written becomes the document's: after a failed export the document
    // still names the file it came from (or none), not one that does not exist.
    m_IsNew = false;
    m_FilePath = path;
    m_DriverIndex = m_Drivers->GetSelected();
    if (mode == 2)
        m_DriverId = m_Drivers->GetDrvGUIDByIndex(kind, driverIndex);
    return true;
}
