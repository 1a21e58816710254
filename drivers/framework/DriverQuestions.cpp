#include "drivers/framework/DriverQuestions.h"

#include "drivers/framework/AppHandleFixer.h"
#include "drivers/framework/DriverMessages.h"
#include "drivers/framework/HostInterface.h"
#include "platform/com/SmartRef.h"
#include "platform/ui/FileFilter.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>

#include <new>
#include <vector>

namespace {

// The host's answer that stands for the Cancel button of an input box.
constexpr const char* kCancelAnswer = "<cancel>";

struct TAnswerer {
    IDRHost* host;
    TSmartRef<IDRHostAnswers> answers;
};
struct TAnswerers {
    std::vector<TAnswerer> list;
    TMsgBoxHook previousHook; // the hook in place before the first host attached
};
// Never destroyed: a driver released late (by a host kept in a static object, or when its library
// is unloaded at exit) still detaches its host here after this library's own statics are gone. It
// lives in static storage, not on the heap, so nothing is left allocated once every host detached.
TAnswerers& Answerers()
{
    alignas(TAnswerers) static unsigned char storage[sizeof(TAnswerers)];
    static TAnswerers* const answerers = new (storage) TAnswerers;
    return *answerers;
}

const char16_t* W(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

// The answer of the host attached last, if it has one.
bool Ask(const QString& kind, const QString& question, const QString& def, QString& answer)
{
    const auto& list = Answerers().list;
    if (list.empty())
        return false;
    CLWideStr out;
    if (list.back().answers->Answer(W(kind), W(question), W(def), &out) != S_OK)
        return false;
    answer = out.ToQString();
    return true;
}

int ButtonId(const QString& answer)
{
    static const struct {
        const char* name;
        int id;
    } names[] = {{"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
                 {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};
    const QString a = answer.trimmed().toLower();
    for (const auto& n : names)
        if (a == QLatin1String(n.name))
            return n.id;
    bool ok = false;
    const int id = a.toInt(&ok);
    return ok ? id : 0;
}

int AnsweredMsgBox(const QString& text, const QString& caption, unsigned flags)
{
    QString answer;
    if (Ask(QStringLiteral("msgbox"), text, QString(), answer)) {
        if (const int id = ButtonId(answer))
            return id;
    }
    // no answer: the box as it would be shown without the host's answers
    TMsgBoxHook mine = SetMsgBoxHook(Answerers().previousHook);
    const int id = brvMsgBox(nullptr, text, caption, flags);
    SetMsgBoxHook(std::move(mine));
    return id;
}

} // namespace

void DriverQuestionsAttach(IDRHost* host)
{
    if (!host)
        return;
    TSmartRef<IDRHostAnswers> answers;
    if (host->QueryInterface(IDRHostAnswers::iid, answers.PutVoid()) != S_OK || !answers)
        return;
    auto& a = Answerers();
    if (a.list.empty())
        a.previousHook = SetMsgBoxHook(AnsweredMsgBox);
    a.list.push_back({host, std::move(answers)});
}

void DriverQuestionsDetach(IDRHost* host)
{
    auto& a = Answerers();
    for (auto it = a.list.end(); it != a.list.begin();) {
        --it;
        if (it->host == host) {
            a.list.erase(it); // releases the host's answers: the host may go now
            if (a.list.empty()) {
                std::vector<TAnswerer>().swap(a.list); // no buffer left behind when the library unloads
                SetMsgBoxHook(std::move(a.previousHook));
                a.previousHook = nullptr;
            }
            return;
        }
    }
    // a host never attached, or detached already: nothing to do
}

bool DriverHasDisplay()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::platformName() != QLatin1String("offscreen") &&
           QGuiApplication::platformName() != QLatin1String("minimal");
}

bool DriverInputQuery(const QString& caption, const QString& prompt, QString& text)
{
    QString answer;
    if (Ask(QStringLiteral("input"), prompt, text, answer)) {
        if (answer == QLatin1String(kCancelAnswer))
            return false;
        text = answer;
        return true;
    }
    if (!DriverHasDisplay())
        return true; // nobody to ask: the default stands
    bool ok = false;
    const QString got =
        QInputDialog::getText(TAppHandleFixer::MainWindow(), caption, prompt, QLineEdit::Normal, text, &ok);
    if (ok)
        text = got;
    return ok;
}

bool DriverFileDialog(const QString& kind, const QString& caption, const QString& filter, QString& path)
{
    QString answer;
    if (Ask(kind, caption, path, answer)) {
        if (answer == QLatin1String(kCancelAnswer) || answer.isEmpty())
            return false;
        path = answer;
        return true;
    }
    if (!DriverHasDisplay())
        return false; // nobody to choose a file
    const QString qtFilter = VclFilterToQt(filter);
    const QString got = kind == QLatin1String("save")
                            ? QFileDialog::getSaveFileName(TAppHandleFixer::MainWindow(), caption, path, qtFilter)
                            : QFileDialog::getOpenFileName(TAppHandleFixer::MainWindow(), caption, path, qtFilter);
    if (got.isEmpty())
        return false;
    path = got;
    return true;
}

bool DriverHostAnswer(const QString& kind, const QString& question, QString& answer)
{
    return Ask(kind, question, answer, answer);
}

void DriverReportUnread(IDRHost* host, const char16_t* what, int64_t count)
{
    TSmartRef<IDRHostReport> report;
    if (host && count > 0 && host->QueryInterface(IDRHostReport::iid, report.PutVoid()) == S_OK && report)
        report->ReportUnread(what, count);
}

void DriverReportFailure(IDRHost* host, const char16_t* why)
{
    TSmartRef<IDRHostFailure> report;
    if (host && why && host->QueryInterface(IDRHostFailure::iid, report.PutVoid()) == S_OK && report)
        report->ReportFailure(why);
}

HRESULT DriverRefuseImport(IDRHost* host, HRESULT code)
{
    DriverReportFailure(host, u"this model has no file import");
    return code;
}

QString DriverAskJobName(int32_t nameId, int32_t captionId, int32_t promptId)
{
    QString name = DriverMessage(nameId);
    if (!DriverInputQuery(DriverMessage(captionId), DriverMessage(promptId), name))
        name = DriverMessage(nameId);
    return name;
}
