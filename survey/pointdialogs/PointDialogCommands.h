#pragma once
// What the commands of the point dialogs call: each runs its dialog modally and answers whether
// it ended with OK. (ExecuteCreaPuntiDialog and ExecuteImpostaQuotaDialog are with their
// dialogs.)

#include <QString>

#include <functional>

class QWidget;
class CDocument;
class CCadManager;
struct IInOutManager;

// A computed new point (modes 0 to 5 of SSpecialNewPointParams). After OK with the stake-out box
// checked, the drawing's last point becomes the only selected entity and runByName is called
// with "xmq.fldbk.nogui.stakeout".
bool RunSpecialNewPoint(QWidget* owner, CDocument* document, int mode,
                        const std::function<void(const QString& command)>& runByName);

// The parallels' settings (ParalleleSettings() afterwards); the input object is the command's.
bool ExecuteParalleleDialog(QWidget* owner, CCadManager* manager, IInOutManager* inOut);

// The parallels command: the dialog with an input object of the document's own, then, on OK, the
// document's in-place offset or offset copies with the remembered settings.
bool RunParallels(QWidget* owner, CDocument* document);
