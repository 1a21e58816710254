#pragma once
// Input from the user in a document's CAD window for code that has no CAD window of its own
// (dialogs that pick in the drawing, the executors, add-on module tools): each pick runs one
// tracker on the window's main panel through the window's modal tracker loop. The creator owns
// the object and deletes it; it keeps no pick state between calls.

#include "document/IInOutManager.h"

#include <QPointer>

class CDocument;
class CCadEntity;
class CTrackerBase;
class QWidget;
class TCadWindowBase;

class CInOutIntObject : public IInOutManager {
public:
    // owner: the form that runs the picks (may be null); the tracker loop closes the CAD window
    // or the main window on a closing request only when it is null or the CAD window itself.
    CInOutIntObject(QWidget* owner, CDocument* document);
    virtual ~CInOutIntObject() = default;
    CInOutIntObject(const CInOutIntObject&) = delete;
    CInOutIntObject& operator=(const CInOutIntObject&) = delete;

    // Set by the module host while a module tool runs; nothing here reads it.
    void SetModuleHandle(void* handle) { m_ModuleHandle = handle; }
    void* GetModuleHandle() const { return m_ModuleHandle; }
    CDocument* GetDocument() const { return m_Document; }

    // The MDI child showing the document; with activate the document's window in the project is
    // shown and activated first (made when the project can make it). Null without main window.
    static TCadWindowBase* FindCadWindow(CDocument* document, bool activate);

    // ---- IUnknown: not reference counted ----
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }

    // ---- IInOutManager ----
    HRESULT ShowMessage(const char16_t* text) override;
    HRESULT ShowPrompt(const char16_t* text) override;
    HRESULT ShowWarning(const char16_t* text) override;
    HRESULT ShowError(const char16_t* text) override;
    HRESULT GetPoint(uint32_t* euid, double* x, double* y, double* z) override;
    HRESULT GetDistance(uint32_t* euid, int32_t slope, double* distance) override;
    HRESULT GetElevation(uint32_t* euid, double* z) override;
    HRESULT GetAzimuth(uint32_t* euid, double* azimuth) override;
    HRESULT GetZenithAngle(uint32_t* euid, double* angle) override;
    HRESULT GetSlopeAngle(uint32_t* euid, double* angle) override;
    HRESULT GetAngle(uint32_t* euid, double* angle) override;
    HRESULT GetChainage(uint32_t* euid, double* first, double* second) override;
    HRESULT GetEntity(uint32_t* euid) override;
    HRESULT GetPointEntity(uint32_t* euid) override;
    HRESULT GetSegment(uint32_t* euid) override;
    HRESULT GetPolyline(uint32_t* euid) override;
    HRESULT GetArc(uint32_t* euid) override;
    HRESULT GetText(uint32_t* euid) override;
    HRESULT GetRectangle(double* x1, double* y1, double* x2, double* y2) override;
    HRESULT SelectParcels() override;
    HRESULT ActivateCadWindow() override;
    HRESULT ShowGraphicCursor(const double* point, int32_t centre) override;
    HRESULT Zoom(double factor) override;
    HRESULT GetFolder(int32_t folderId, char16_t* buffer, int32_t capacity) override;
    HRESULT GetFolderFile(int32_t folderId, const char16_t* fileName, char16_t* buffer, int32_t capacity) override;

private:
    struct SPick {
        double X = -1e100, Y = -1e100, Z = -1e100;
        uint32_t EUID = 0;
        bool XYValid() const;
        bool XYZValid() const;
    };
    // One click with the prompt; false when there is no CAD window or the pick was cancelled.
    bool PickPoint(int prompt, SPick& pick);
    // One entity of the kinds of the mask; null when cancelled, nothing was hit or no window.
    CCadEntity* PickEntity(int prompt, int kindMask);
    // Runs the tracker in the window's loop; the loop's answer.
    int RunTracker(TCadWindowBase* window, CTrackerBase* tracker, int kindMask);
    void Info(const char16_t* text, int kind);
    // A kind-checking pick: picks again (message 4111) until the check holds.
    HRESULT PickChecked(uint32_t* euid, int prompt, int kindMask, bool (*accept)(const CCadEntity*));

    QPointer<QWidget> m_Owner;
    CDocument* m_Document;
    void* m_ModuleHandle = nullptr;
};

// The document's CreateInOutObject and DeleteInOutObject through the main window: objects made
// for a document and destroyed only by that document. Installed by the main window.
void InstallInOutObjectHooks();
