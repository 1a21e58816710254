#pragma once
// The program's CAD manager: the engine's drawing model of one document, answering the engine's
// questions through the document, the field-book store and the field-book module.

#include "platform/cadengine/CadManager.h"
#include "platform/fieldbook/FieldBook.h"

#include <QPointer>

class QObject;
class CDocument;

class CGemraCadManager : public CCadManager {
public:
    // owner: the window that owns the manager's questions (the main form).
    CGemraCadManager(CDocument* document, QObject* owner);
    ~CGemraCadManager() override;

    // Around the entity property dialog: while it is open, ConfirmEntityEdit asks the user.
    void BeginPropertyEdit() { m_PropertyEdit = true; }
    void EndPropertyEdit() { m_PropertyEdit = false; }
    bool IsPropertyEditOpen() const { return m_PropertyEdit; }
    CDocument* GetOwnerDocument() const { return m_Document; }

    double GetTextConversionScale() override;
    bool ConfirmEntityEdit(const QString& a, const QString& b) override;
    bool GetEntityProperty(CBaseEntity* e, int32_t id, SPropertyValue& out) override;
    bool SetEntityProperty(CBaseEntity* e, int32_t id, const SPropertyValue& v) override;
    int ChooseOverlappingEntity(const SOverlappingEntities* list) override;
    bool OnIrreversibleChange(bool ask) override;
    HRESULT IConvertGridToGPS(int count, const double* in, double* out) override;
    HRESULT IConvertGPSToGrid(int count, const double* in, double* out) override;
    HRESULT IForwardToFieldBookDocument(void* a, void* b, void* c) override;
    bool GetDocument(IRav3OMain** out) override;

    static constexpr const char* LogSource = "GEMRA.EXE";

private:
    void Log(char level, const char* text);
    // The field-book module's document; logs a missing module when told to.
    TSmartRef<IFBDocument> FieldBookDocument(bool log);

    CDocument* m_Document;
    QPointer<QObject> m_Owner;
    bool m_PropertyEdit = false;
};
