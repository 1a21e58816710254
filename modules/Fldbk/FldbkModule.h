#pragma once
// The field-book module as the program loads it ("Fldbk.xmq"): one named command,
// "xmq.fldbk.datarec.load", that loads an instrument job into the active drawing; the module's
// record of the jobs imported into the project; the project's field books (the module interface
// answers IFBProject), whose header and map-extract rows are saved with the project.

#include "app/XmqInterface.h"
#include "modules/Fldbk/FldbkBooks.h"
#include "modules/Fldbk/FldbkImportLog.h"
#include "platform/com/SmartRef.h"

class QWidget;

inline constexpr const char16_t* kFldbkModuleName = u"Fldbk.xmq";
inline constexpr const char16_t* kFldbkDataRecLoad = u"xmq.fldbk.datarec.load";
inline constexpr int32_t kFldbkDataRecLoadTool = 1;

class TFldbkModuleInterface final : public TComObject<IXMQModuleInterface, IFBProject> {
public:
    HRESULT GetDocument(int32_t index, IFBDocument** out) override;
    HRESULT SetCommandContext(const SXmqCommandContext* context) override;
    HRESULT ClearCommandContext() override;
    HRESULT UpdateCommandStates() override;
    bool ExecuteCommand(int32_t id, intptr_t parameter) override;

private:
    SXmqCommandContext m_context{};
    bool m_hasContext = false;
};

// The module's state: what the program handed it and the project's imports.
struct TFldbkModuleState {
    IGemraAppInterface* app = nullptr;
    QWidget* mainWindow = nullptr;
    CFldbkImportLog log;
    CFldbkBooks books;
    TSmartRef<TFldbkModuleInterface> moduleInterface;
};
TFldbkModuleState& FldbkModule();

// The command's id in the program, -1 when the program does not know the name (yet).
int32_t FldbkDataRecLoadId();
// Whether the command can run on the document: it has a CAD manager.
bool FldbkCanLoadInto(IRav3OMain* document);
// The command: the dialog, the import, the report; nothing without a document.
void FldbkRunDataRecLoad(IRav3OMain* document, QWidget* parent);
