/*
 * Answers message boxes without needing widgets: brvMsgBox asks the installed hook first, then the
 * installed dialog, and with neither prints the text and gives the default button. The hook, the
 * dialog and the button texts are process-wide state, created on first use and replaced through
 * the setters.
 */
#include "platform/ui/MessageBox.h"

#include <atomic>
#include <cstdio>
#include <new>

namespace {
// Never destroyed: a plug-in released during static destruction still restores the hook it set.
TMsgBoxHook& Hook()
{
    alignas(TMsgBoxHook) static unsigned char storage[sizeof(TMsgBoxHook)];
    static TMsgBoxHook* const hook = new (storage) TMsgBoxHook;
    return *hook;
}
TMsgBoxButtonText& ButtonText()
{
    alignas(TMsgBoxButtonText) static unsigned char storage[sizeof(TMsgBoxButtonText)];
    static TMsgBoxButtonText* const text = new (storage) TMsgBoxButtonText;
    return *text;
}
std::atomic<TMsgBoxDialog>& Dialog()
{
    static std::atomic<TMsgBoxDialog> dialog{nullptr};
    return dialog;
}
} // namespace

std::vector<int> MsgBoxButtons(unsigned flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int MsgBoxDefaultResult(unsigned flags)
{
    // MB_YESNOCANCEL with MB_DEFBUTTON2 is 0x103: the low nibble gives Yes, No, Cancel and the
    // third nibble index 1, so the answer is IDNO. An index past the end, such as MB_DEFBUTTON3
    // with two buttons, falls back to the first.
    const std::vector<int> buttons = MsgBoxButtons(flags);
    const size_t def = (flags >> 8) & 0xF;
    return def < buttons.size() ? buttons[def] : buttons.front();
}

TMsgBoxHook SetMsgBoxHook(TMsgBoxHook hook)
{
    TMsgBoxHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

void SetMsgBoxButtonText(TMsgBoxButtonText text)
{
    ButtonText() = std::move(text);
}

QString MsgBoxButtonText(int id)
{
    return ButtonText() ? ButtonText()(id) : QString();
}

TMsgBoxDialog SetMsgBoxDialog(TMsgBoxDialog dialog)
{
    return Dialog().exchange(dialog);
}

int MsgBoxAnswerWithoutDisplay(const QString& text, const QString& caption, unsigned flags)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    return MsgBoxDefaultResult(flags);
}

int brvMsgBox(QObject* owner, const QString& text, const QString& caption, unsigned flags)
{
    if (Hook())
        return Hook()(text, caption, flags);
    // Loaded once, so the pointer tested is the one called even if SetMsgBoxDialog swaps it in
    // between.
    if (TMsgBoxDialog dialog = Dialog().load())
        return dialog(owner, text, caption, flags);
    return MsgBoxAnswerWithoutDisplay(text, caption, flags);
}
