#pragma once
// A command-driven child window with what long-lived tool windows need: named pages (themselves
// attachable forms) with one current page, activation and deactivation reported to an owner
// through a state callback, a text callback, redraw locking nested with the parent form, a modal
// loop that leaves the other windows usable, three options, three texts and a pair of integers
// kept for its users. It runs as an MDI child or modally, never inside another control.

#include "CmdExecutors/CommandMDIChildForm.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class QEventLoop;

class TAttachableForm : public TCommandMDIChildForm {
    Q_OBJECT
public:
    // state: 0 shown or activated, 1 hidden or deactivated, 2 being destroyed.
    using TStateCallback = std::function<void(int state, TAttachableForm* form, int reserved)>;
    using TTextCallback = std::function<void(TAttachableForm* form, const QString& text, intptr_t value)>;
    struct SUserPair {
        int32_t First = 0;
        int32_t Second = 0;
    };
    static constexpr int ModalResultCancel = 2;

    TAttachableForm(QWidget* owner, const QString& pageName = QString());
    ~TAttachableForm() override;

    const QString& GetPageName() const { return m_PageName; }

    virtual void MaximizeToWorkArea();
    virtual void ActivateForm();
    virtual void DeactivateForm();
    virtual void RefreshState() {}
    virtual int PageQuery(intptr_t a, intptr_t b);
    virtual int BroadcastToChildren(intptr_t a, intptr_t b, intptr_t c);
    // A modal run that neither shows the form nor disables the other windows: it ends when the
    // modal result is set (or the application quits: Cancel).
    virtual int RunModalLoop();
    virtual bool IsInModalLoop() const { return m_InModalLoop; }
    virtual bool GetOption(int index) const;
    virtual void SetOption(int index, bool value);
    virtual QString GetOptionText(int index) const;
    virtual void SetOptionText(int index, const QString& text);
    virtual SUserPair GetUserPair() const { return m_UserPair; }
    virtual void SetUserPair(SUserPair pair) { m_UserPair = pair; }
    virtual void SetStateCallback(TStateCallback callback) { m_StateCallback = std::move(callback); }
    virtual void SetTextCallback(TTextCallback callback) { m_TextCallback = std::move(callback); }
    virtual void OnActivated(bool) {}
    // Runs once, on creation or on the first activation; marks the form initialised.
    virtual void OnFirstActivate() { m_Initialised = true; }
    virtual void SendText(const QString& text, intptr_t value);
    virtual void OnIdleHook() {}
    virtual void AddPage(TAttachableForm* form, const QString& name);
    virtual TAttachableForm* FindPage(const QString& name) const;
    virtual bool SelectPage(const QString& name);
    virtual bool SelectPageForm(TAttachableForm* form);
    virtual TAttachableForm* GetCurrentPage() const { return FindPage(m_CurrentPage); }

    // Shows the form modally as the main window's current command form.
    int ShowModal();
    // The result a modal run ends with; setting it (not 0) ends RunModalLoop.
    void SetModalResult(int result);
    int GetModalResult() const { return m_ModalResult; }

    // Redraw lock, nested with the parent form's.
    void BeginUpdate() override;
    void EndUpdate() override;
    int GetRedrawLockDepth() const { return m_RedrawDepth; }
    // Counts the repaints a redraw-lock end asks for (tests and the bench watch it).
    int GetRedrawCount() const { return m_RedrawCount; }
    bool IsInitialised() const { return m_Initialised; }
    bool IsHiddenByDeactivation() const { return m_HiddenByDeactivation; }

protected:
    // Runs the first-activation hook once the form exists (derived forms override the hook).
    void RunFirstActivateOnce();
    void FireState(int state);

private:
    QString m_PageName;
    QList<QPair<QString, QPointer<TAttachableForm>>> m_Pages;
    QString m_CurrentPage;
    TStateCallback m_StateCallback;
    TTextCallback m_TextCallback;
    bool m_Options[3] = {false, false, false};
    QString m_OptionTexts[3];
    SUserPair m_UserPair;
    int m_RedrawDepth = 0;
    int m_RedrawCount = 0;
    bool m_Initialised = false;
    bool m_HiddenByDeactivation = false;
    bool m_InModalLoop = false;
    bool m_FirstActivateDone = false;
    int m_ModalResult = 0;
    QEventLoop* m_Loop = nullptr;
};
