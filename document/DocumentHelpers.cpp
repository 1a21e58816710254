// Smaller services of the document for add-on modules and other parts of the program: automatic
// labels and typologies of new entities, proxy settings, the project folder check, layers by
// name, a straight line through two points.

#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "platform/cadengine/LayerLookup.h"
#include "document/CmdEntity/CUCmd_Text_Base.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "document/EntityFileFolder.h"
#include "document/DocumentHooks.h"
#include "document/XmqTipologieInterface.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/com/SmartRef.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {
// Copies at most 63 characters and the terminating zero into a 64-character field.
void CopyField(char16_t (&field)[64], const QString& text)
{
    // Counted in UTF-16 units: a text of 100 gives n = 63 and the zero lands in field[63], the
    // last place; an empty text puts it in field[0].
    const qsizetype n = std::min<qsizetype>(text.size(), 63);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, field);
    field[n] = 0;
}

// The creation step the last undo step holds for an entity, if it is the one that made it.
TCommandPerformerGroup* CreationStepOf(TCommandList* list, uint32_t euid)
{
    // A last step that is not a group, or no list at all, gives null, and the caller then keeps
    // the label out of the history.
    auto* group = list ? dynamic_cast<TCommandPerformerGroup*>(list->GetUndoItem(0)) : nullptr;
    if (!group)
        return nullptr;
    for (int i = 0; i < group->GetCount(); ++i) {
        auto* cmd = dynamic_cast<CCmdEntityPerformer*>(group->GetItem(i));
        if (cmd && cmd->GetEntity() == euid)
            return group;
    }
    return nullptr;
}

uint32_t EuidOfLayer(const CLayer* l)
{
    return l ? l->GetEUID() : 0;
}
} // namespace

// An entity that already has a label is left alone, so calling this twice does not add a second
// one. Failures are silent.
void CDocument::CreateAutoLabel(CCadEntity* entity)
{
    CCadManager* m = GetCadManager();
    if (!m || !entity || entity->GetFirstLabel())
        return;
    // Without the hook the settings keep their defaults. The hook's return value is not looked at
    // here; ApplyAutoLabelAndTypology is where it decides.
    TAutoLabel settings;
    if (DocumentHooks().AutoLabel)
        DocumentHooks().AutoLabel(settings);
    CUCmd_Text_CreateEntity_Params t;
    t.CadManager = m;
    t.Text = settings.Text;
    // The deltas are passed as they are, together with the parent's EUID; the entity's own
    // coordinates are not added here.
    t.X = settings.DeltaX;
    t.Y = settings.DeltaY;
    t.Z = 0;
    t.Color = m->GetDefaultColor();
    t.Escapement = 0;
    // The size is scaled by a million, so 0.002 becomes 2000; zero or a negative size is passed as
    // -1.
    t.FontSize = settings.Size > 0 ? float(settings.Size * 1000000.0) : -1.0f;
    t.Alignment = m->GetDefaultTextAlign();
    t.Font = m->GetFontSelected() ? m->GetFontSelected()->GetEUID() : 0;
    t.Layer = EuidOfLayer(m->GetLayerToAutoLabel());
    t.Parent = entity->GetEUID();
    t.UserValue = m_CreationTag;
    // Run directly rather than through AddCommand, which would make the label an undo step of its
    // own. If Execute fails, the unique_ptr frees the command.
    auto cmd = std::make_unique<CUCmd_Text_CreateEntity>(t);
    if (!cmd->Execute())
        return;
    if (auto* text = dynamic_cast<CCadEntity*>(m->FindEntityByEUID(cmd->GetEntity())))
        text->SetDrawing(m->GetDrawingZero());
    // When the last undo step made the entity, the label joins it: undoing the creation then
    // takes the label away too, instead of leaving a label without parent.
    if (TCommandPerformerGroup* step = CreationStepOf(m_UndoList.get(), entity->GetEUID()))
        step->Add(cmd.release());
    else
        cmd->OnDiscard();
}

bool CDocument::GetAutoTypologies() const
{
    return DocumentHooks().AutoTypologies && DocumentHooks().AutoTypologies();
}

// Returns S_OK even when nothing was done. The AutoLabel hook's answer governs both parts: when it
// is false, no typology is applied either, whatever GetAutoTypologies says.
HRESULT CDocument::ApplyAutoLabelAndTypology(uint32_t euid, intptr_t typology)
{
    CCadManager* m = GetCadManager();
    if (!m || euid == 0 || !DocumentHooks().MainWindow || !DocumentHooks().MainWindow())
        return S_OK;
    TAutoLabel label;
    if (!DocumentHooks().AutoLabel || !DocumentHooks().AutoLabel(label))
        return S_OK;
    auto* e = dynamic_cast<CCadEntity*>(m->FindEntityByEUID(euid));
    if (!e)
        return S_OK;
    CreateAutoLabel(e);
    if (GetAutoTypologies()) {
        // Starts as null and is tested along with the result, so without the module the label
        // stays and the typology is skipped. The interface obtained must be released after use.
        IXmqTipologieInterface* typologies = nullptr;
        if (SUCCEEDED(GetModuleInterface(XMQ_TIPOLOGIE_MODULE, &IXmqTipologieInterface::iid,
                                         reinterpret_cast<void**>(&typologies))) &&
            typologies) {
            typologies->ApplyTypology(m->GetEntityInterface(e), typology);
            typologies->Release();
        }
    }
    return S_OK;
}

// Reports a zero or unknown EUID, unlike ApplyAutoLabelAndTypology. S_OK does not prove a label
// was made, since the overload called returns nothing.
HRESULT CDocument::CreateAutoLabel(uint32_t euid, int32_t)
{
    if (euid == 0)
        return E_INVALIDARG;
    CCadManager* m = GetCadManager();
    auto* e = m ? dynamic_cast<CCadEntity*>(m->FindEntityByEUID(euid)) : nullptr;
    if (!e)
        return E_FAIL;
    CreateAutoLabel(e);
    return S_OK;
}

HRESULT CDocument::GetProxySettings(SRavProxySettings* settings)
{
    if (!settings)
        return E_INVALIDARG;
    *settings = SRavProxySettings{};
    // These values stand when no hook is set: mode 0, port 80, empty texts.
    int mode = 0, port = 80;
    QString address, user, password;
    if (DocumentHooks().ReadProxySettings)
        DocumentHooks().ReadProxySettings(mode, address, port, user, password);
    // Any non-zero mode becomes 1, the value ApplyProxySettings tests for.
    settings->Mode = mode != 0 ? 1 : 0;
    CopyField(settings->AddressHTTP, address);
    // A port outside 1..65535 becomes 80: 0 and 70000 both do, 8080 stays.
    settings->PortHTTP = (port <= 0 || port > 65535) ? 80 : port;
    CopyField(settings->UserID, user);
    CopyField(settings->Password, password);
    return S_OK;
}

HRESULT CDocument::ApplyProxySettings(IProxyClient* first, IProxyClient* second)
{
    SRavProxySettings s;
    const HRESULT hr = GetProxySettings(&s);
    if (FAILED(hr))
        return hr;
    const bool own = s.Mode == 1;
    // Either client may be null and is skipped. With mode 0 the others are still called, with
    // empty values, so that a proxy set earlier is overwritten.
    for (IProxyClient* client : {first, second}) {
        if (!client)
            continue;
        if (own)
            client->SetProxy(s.AddressHTTP, s.PortHTTP, s.UserID, s.Password);
        else
            client->SetProxy(u"", 0, u"", u"");
    }
    return S_OK;
}

// Empty when there is no project or the project has no file name yet; callers take empty as no
// folder.
QString CDocument::GetProjectFolder() const
{
    if (!m_Project || m_Project->GetProjectFileName().isEmpty())
        return QString();
    return QFileInfo(m_Project->GetProjectFileName()).absolutePath();
}

QString GetEntityFileFolder(const CDocument* document)
{
    const QString folder = document ? document->GetProjectFolder() : QString();
    // The closing slash lets a file name be appended directly. An empty folder stays empty, as a
    // lone slash would mean the root.
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

HRESULT CDocument::CheckProjectFolder(const char16_t* caption, const char16_t* prompt)
{
    QString title = caption ? QString::fromUtf16(caption) : QString();
    if (title.isEmpty())
        title = QCoreApplication::applicationName();
    QString folder = GetProjectFolder();
    if (folder.isEmpty()) {
        const QString text = prompt && *prompt ? QString::fromUtf16(prompt)
                                               : LoadLangString(1500) + QStringLiteral("\r\n") + LoadLangString(1501);
        if (brvMsgBox(nullptr, text, title, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
            if (DocumentHooks().ExecuteCommand)
                DocumentHooks().ExecuteCommand(102, 0);
            // Read again whatever the command did: if the project still has no file name, the
            // folder stays empty and the result is S_FALSE.
            folder = GetProjectFolder();
        }
    }
    if (!folder.isEmpty()) {
        // A folder that is missing or not writable is cleared, which turns the result into
        // S_FALSE. The button pressed in this box makes no difference.
        const QFileInfo fi(folder);
        if (!fi.isDir() || !fi.isWritable()) {
            folder.clear();
            brvMsgBox(nullptr, LoadLangString(1502) + QStringLiteral("\r\n") + LoadLangString(1503), title,
                      MB_OKCANCEL | MB_ICONWARNING);
        }
    }
    return folder.isEmpty() ? S_FALSE : S_OK;
}

CLayer* CDocument::GetOrCreateLayer(const QString& name, bool* created)
{
    return FindOrCreateLayer(GetCadManager(), name, created);
}

void CDocument::AddLineThroughPoints(bool extend, const T_POINT2D& first, const T_POINT2D& second)
{
    if (!GetCadManager())
        return;
    T_POINT2D a = first, b = second;
    // If no straight line can be calculated, both ends keep the given points.
    if (extend) {
        T_STRAIGHTLINE line;
        if (lcCalcStraightLine(first, second, line)) {
            // Each end moves outwards past its own point: with (0,0) and (10,0) the line runs from
            // (-100000,0) to (100010,0).
            lcCalcPointCoordsFromP0(line, first, -100000.0, a);
            lcCalcPointCoordsFromP0(line, second, 100000.0, b);
        }
    }
    CGhostPLine ghost(nullptr, 16, 16);
    ghost.AddVertex(a.X, a.Y, UNDEFINED_REAL);
    ghost.AddVertex(b.X, b.Y, UNDEFINED_REAL);
    CreateGuideLineFromGhost(nullptr, &ghost);
}
