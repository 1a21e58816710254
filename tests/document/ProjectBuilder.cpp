#include "tests/document/ProjectBuilder.h"

#include "app/LangSupport.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/EntityPoint.h"

TProjectBuilder::TProjectBuilder(const QString& langFolder)
{
    LoadMessageFile(langFolder, 1040);
    Renew();
}

CB3DProject* TProjectBuilder::Renew()
{
    project.reset();
    project = std::make_unique<CB3DProject>(nullptr, nullptr, nullptr);
    project->SetMainWindow(mainWindow.get());
    return project.get();
}

SPrjToken* TProjectBuilder::AddDocument(int kind, const QString& title, int points, double offset)
{
    SPrjToken* token = project->New(kind, title, true, false, QStringLiteral("Grafica"));
    if (!token)
        return nullptr;
    CCadManager* cad = token->Document->GetCadManager();
    cad->LockUpdate();
    for (int i = 0; i < points; ++i) {
        auto* p = new CEntityPoint(cad);
        p->SetXYZ(offset + i * 0.5, 1000.0 + i, 12.5);
        p->SetCode(QString::number(i + 1));
        p->AutoCreateEUID();
    }
    cad->UnlockUpdate();
    return token;
}

int PointCount(const CDocument* doc)
{
    return doc && doc->GetCadManager() ? doc->GetCadManager()->GetEntityCountByType(ECadObjType::Point) : -1;
}
