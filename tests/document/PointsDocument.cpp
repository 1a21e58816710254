/*
 * Prepares the program's folders, settings and messages for the project tests, and fills new
 * documents with numbered points whose count can be read back.
 */
#include "tests/document/PointsDocument.h"

#include "app/core/AppFolders.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"

void PrepareProjectFolders(const QString& programFolder)
{
    // The silent flag has to be in the record before the folder table is built from it. The ini
    // manager is given no path, so it comes after the table.
    TAppStartupRecord record;
    record.programFolder = programFolder;
    record.flags |= APPFOLDERS_SILENT;
    BuildFolderTable(record);
    InitIniManager();
    LoadMessageFile(programFolder + QStringLiteral("/Lang"), 1040);
}

SPrjToken* AddPointsDocument(CB3DProject* project, int kind, const QString& title, int points, double offset)
{
    SPrjToken* token = project->New(kind, title, true, false, QStringLiteral("Grafica"));
    if (!token)
        return nullptr;
    CCadManager* cad = token->Document->GetCadManager();
    cad->LockUpdate();
    for (int i = 0; i < points; ++i) {
        auto* p = new CEntityPoint(cad);
        // With offset 0 the third point, i = 2, gets code "3" and lies at (1, 1002).
        p->SetXYZ(offset + i * 0.5, 1000.0 + i, 12.5);
        p->SetCode(QString::number(i + 1));
        p->AutoCreateEUID();
    }
    cad->UnlockUpdate();
    return token;
}

int PointCount(const CDocument* doc)
{
    // -1 stands for no document or no manager, which keeps it apart from 0 for an empty drawing.
    return doc && doc->GetCadManager() ? doc->GetCadManager()->GetEntityCountByType(ECadObjType::Point) : -1;
}
