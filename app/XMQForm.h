#pragma once
// The child window that shows a window an add-on module made: the module's widget lives in the
// scroll box ClientSB, kept fitted to it, and the window joins the program's command routing, so
// the module can register its controls as commands and handle commands through its window
// callback. The module reaches the host through IXMQWindowInterface.

#include "CmdExecutors/CommandMDIChildForm.h"
#include "app/XmqInterface.h"

#include <QPointer>

class CDocument;
class QScrollArea;
class IXMQWindowInterfaceImp;

class TXMQForm : public TCommandMDIChildForm {
    Q_OBJECT
public:
    // The owner object is asked for the window callback (it keeps one reference of the form).
    TXMQForm(QWidget* owner, CDocument* document, QWidget* window, IUnknown* ownerObject);
    // The second form: the module gives its callback directly.
    static TXMQForm* CreateWithInterface(QWidget* owner, CDocument* document, QWidget* window,
                                         IXMQWindowCallback* callback);
    ~TXMQForm() override;

    void SetHostedWindow(QWidget* window, bool moveControl);
    QWidget* GetHostedWindow() const { return m_Hosted; }
    void FitHostedWindow();
    // Ends the link with the module; the result of releasing the owner object.
    uint32_t Detach();
    CDocument* GetDocument() const { return m_Document; }
    QScrollArea* ClientSB() const { return m_ClientSB; }
    IXMQWindowInterface* HostInterface() const;
    IXMQWindowCallback* Callback() const { return m_Callback; }

    void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked) override;
    bool DoCommandChange(int32_t id) override;
    bool ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter) override;
    // The command child's own routing (executors, then the main window), past the module.
    bool ExecuteThroughChain(int32_t id, intptr_t parameter);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    explicit TXMQForm(QWidget* owner, CDocument* document);
    void FormDestroy();

    QPointer<QWidget> m_Hosted;
    CDocument* m_Document = nullptr;
    IXMQWindowInterfaceImp* m_HostIntf = nullptr;
    IUnknown* m_OwnerObject = nullptr;
    IXMQWindowCallback* m_Callback = nullptr;
    QScrollArea* m_ClientSB = nullptr;
    bool m_Destroyed = false;
};

// Splits a module window caption at the first "$==": the key before it, the title after it; a
// caption without the marker has an empty key and is the title whole.
void SplitModuleCaption(const QString& caption, QString& key, QString& title);

// Opens a module window for a document (or none) as the document's and the application
// interface's operations do: ownerObject for the first form, callback for the second (ex); an
// "ex" caption beginning with "*modal*:" or "*modalmax*:" shows the window modally. 0, or
// XMQ_E_NOWINDOW when the main window cannot open one now.
HRESULT OpenXmqWindow(CDocument* document, const QString& caption, QWidget* window, IUnknown* ownerObject,
                      IXMQWindowCallback* callback, bool ex);
// Closes the host of that hosted window; XMQ_E_NOWINDOW without main window.
HRESULT CloseXmqWindow(QWidget* window);
