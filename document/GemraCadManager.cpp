/*
 * Answers the engine's callbacks for one document. Property reads and writes on a point entity
 * pass to its field-book point, which is looked up again by UID on each call, so nothing is cached
 * between them. Coordinate conversions go from the document to the field-book project, its
 * document and a converter, and stop at the first step that fails. The document is held as a plain
 * pointer and has to stay alive while the manager uses it.
 */
#include "document/GemraCadManager.h"

#include "app/core/DebugLogSink.h"
#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QObject>

#include <cassert>

namespace {
constexpr int TypeOfPoint = 10;

// The field-book point of a point entity, when it is linked to a usable one.
TSmartRef<IFBPoint> UsableFieldBookPoint(const CEntityPoint* p)
{
    // A status other than 0 counts as no point at all, so callers need just one null test.
    TSmartRef<IFBPoint> fb = fbPointFromUID(uint32_t(p->GetFieldBookUID()));
    if (!fb || fb->GetStatus() != 0)
        return {};
    return fb;
}

// The CAD entity of a field-book point property: a point, for an id of the field-book range.
CEntityPoint* FieldBookTarget(CBaseEntity* e, int32_t id)
{
    // The type test is what makes the static_cast below valid. Null tells the callers that the
    // property is not theirs.
    if (id < gcPROP_FB_FIRST || id > gcPROP_FB_LAST || !e || int(e->GetObjectID()) != TypeOfPoint)
        return nullptr;
    return static_cast<CEntityPoint*>(e);
}
} // namespace

CGemraCadManager::CGemraCadManager(CDocument* document, QObject* owner) : m_Document(document), m_Owner(owner)
{
    IRav3OMain* doc = nullptr;
    // A virtual call in a constructor runs this class's own version, even for an object of a
    // derived class.
    GetDocument(&doc);
    if (doc) {
        // The engine's own lines and ours reach the program's debug log once it is running.
        SetDebugLogSink(
            [](char level, const QString& source, const QString& text) { AppDebugLog(level, source, text); });
    }
}

CGemraCadManager::~CGemraCadManager() = default;

void CGemraCadManager::Log(char level, const char* text)
{
    DebugLog(level, QString::fromLatin1(LogSource), QString::fromLatin1(text));
}

double CGemraCadManager::GetTextConversionScale()
{
    // 1000 is both the value offered to the hook and the answer when no hook is set.
    const auto& ask = DocumentHooks().AskTextScale;
    return ask ? ask(m_Owner.data(), 1000.0) : 1000.0;
}

bool CGemraCadManager::ConfirmEntityEdit(const QString& a, const QString& b)
{
    // Edits made while the property dialog is closed go through without a question.
    if (!m_PropertyEdit)
        return true;
    const QString text = FormatLangString(1305, a, b);
    // Any answer but Yes refuses the edit. The owner is a QPointer, so it reads as null once the
    // window has been destroyed.
    return brvMsgBox(m_Owner.data(), text, QCoreApplication::applicationName(), MB_YESNO | MB_TOPMOST) == IDYES;
}

// Returns false for whatever is not answered here: another entity type, an id outside the range,
// or a point without a usable field-book point.
bool CGemraCadManager::GetEntityProperty(CBaseEntity* e, int32_t id, SPropertyValue& out)
{
    CEntityPoint* point = FieldBookTarget(e, id);
    if (!point)
        return false;
    // The code value is kept on the entity, so it is answered before the field-book lookup and
    // works for points with no link.
    if (id == gcPROP_FB_TYPOLOGY) {
        out = SPropertyValue::FromString(point->GetPCodeValue());
        return true;
    }
    TSmartRef<IFBPoint> fb = UsableFieldBookPoint(point);
    if (!fb)
        return false;
    switch (id) {
    case gcPROP_FB_QUALITY:
        out = SPropertyValue::FromInt(fb->GetQuality());
        return true;
    case gcPROP_FB_FLAGS:
        out = SPropertyValue::FromInt(int32_t(fb->GetFlags()));
        return true;
    case gcPROP_FB_PLANI_E:
    case gcPROP_FB_PLANI_N: {
        // East and north come from one call, and the id picks which of the two is returned.
        double east = 0, north = 0;
        fb->GetPlaniFiducial(&east, &north);
        out = SPropertyValue::FromDouble(id == gcPROP_FB_PLANI_E ? east : north);
        return true;
    }
    case gcPROP_FB_ALTI_Z:
        out = SPropertyValue::FromDouble(fb->GetAltiFiducial());
        return true;
    case gcPROP_FB_PLANI_REL:
        out = SPropertyValue::FromInt(fb->GetPlaniReliability());
        return true;
    case gcPROP_FB_ALTI_REL:
        out = SPropertyValue::FromInt(fb->GetAltiReliability());
        return true;
    case gcPROP_FB_COMMENT: {
        // The wide string receives the comment from the interface and is converted before it goes
        // out of scope.
        CLWideStr text;
        fb->GetComment(&text);
        out = SPropertyValue::FromString(text.ToQString());
        return true;
    }
    default:
        return false;
    }
}

// True means the property was dealt with, not that it changed. A value of the wrong kind is
// dropped without a write or a notice: text sent for the quality returns true and leaves the
// quality as it was.
bool CGemraCadManager::SetEntityProperty(CBaseEntity* e, int32_t id, const SPropertyValue& v)
{
    CEntityPoint* point = FieldBookTarget(e, id);
    if (!point)
        return false;
    if (id == gcPROP_FB_TYPOLOGY) {
        if (v.Kind == gcPVK_TEXT) {
            point->SetPCodeValue(v.Text);
            // The notice follows the write, so whoever handles it reads the new value.
            Notify(gcNOTIFY_FB_TYPOLOGY, point, 1);
        }
        return true;
    }
    TSmartRef<IFBPoint> fb = UsableFieldBookPoint(point);
    if (!fb)
        return false;
    // Shared ending of the field-book cases; call it only after the value has been written.
    auto changed = [&](uint32_t code) {
        Notify(code, point, 1);
        return true;
    };
    switch (id) {
    case gcPROP_FB_QUALITY:
        if (v.Kind != gcPVK_INT)
            return true;
        fb->SetQuality(v.Int);
        return changed(gcNOTIFY_FB_QUALITY);
    case gcPROP_FB_FLAGS:
        if (v.Kind != gcPVK_INT)
            return true;
        fb->SetFlags(uint32_t(v.Int), 0xFFFF);
        return changed(gcNOTIFY_FB_FLAGS);
    case gcPROP_FB_PLANI_E:
    case gcPROP_FB_PLANI_N: {
        if (v.Kind != gcPVK_DOUBLE)
            return true;
        double east = 0, north = 0;
        // The setter takes both coordinates, so the one not being edited is read first and written
        // back. For a point at east 100, north 200, setting north to 250 writes 100 and 250.
        fb->GetPlaniFiducial(&east, &north);
        if (id == gcPROP_FB_PLANI_E)
            fb->SetPlaniFiducial(v.Double, north);
        else
            fb->SetPlaniFiducial(east, v.Double);
        return changed(id == gcPROP_FB_PLANI_E ? gcNOTIFY_FB_PLANI_E : gcNOTIFY_FB_PLANI_N);
    }
    case gcPROP_FB_ALTI_Z:
        if (v.Kind != gcPVK_DOUBLE)
            return true;
        fb->SetAltiFiducial(v.Double);
        return changed(gcNOTIFY_FB_ALTI_Z);
    case gcPROP_FB_PLANI_REL:
        if (v.Kind != gcPVK_INT)
            return true;
        fb->SetPlaniReliability(v.Int);
        return changed(gcNOTIFY_FB_PLANI_REL);
    case gcPROP_FB_ALTI_REL:
        if (v.Kind != gcPVK_INT)
            return true;
        fb->SetAltiReliability(v.Int);
        return changed(gcNOTIFY_FB_ALTI_REL);
    case gcPROP_FB_COMMENT:
        // The comment is written without a notice; the engine is told it was not handled.
        if (v.Kind == gcPVK_TEXT)
            fb->SetComment(reinterpret_cast<const char16_t*>(v.Text.utf16()));
        return false;
    default:
        return false;
    }
}

int CGemraCadManager::ChooseOverlappingEntity(const SOverlappingEntities* list)
{
    // Without a CAD window to ask in, the first entity stands.
    if (!list || list->Count <= 1)
        return 0;
    return 0;
}

bool CGemraCadManager::OnIrreversibleChange(bool ask)
{
    // Without a document there is nobody to ask and the change is allowed.
    return m_Document ? m_Document->OnIrreversibleChangeAsk(ask) : true;
}

// An empty result covers all three failures: no document, no project, or a project that does not
// give its document. Only the missing project is logged, and only on request.
TSmartRef<IFBDocument> CGemraCadManager::FieldBookDocument(bool log)
{
    if (!m_Document)
        return {};
    TSmartRef<IFBProject> project = m_Document->GetFieldBookProject();
    if (!project) {
        if (log)
            Log('E', "IGetXmqInterfaceSmartRef(\"Fldbk.Xmq\") fallito");
        return {};
    }
    TSmartRef<IFBDocument> doc;
    if (FAILED(project->GetDocument(0, doc.Put())))
        return {};
    return doc;
}

namespace {
// Gives the converter the points, runs it and, when it succeeds, reads the converted points.
HRESULT Convert(IFBConverter* conv, int count, const double* in, double* out)
{
    // Points are packed as three doubles each, so point 2 is in[6] to in[8], and both arrays must
    // hold 3 * count values.
    for (int i = 0; i < count; ++i)
        conv->AddPoint(in[3 * i], in[3 * i + 1], in[3 * i + 2], 0, 0);
    const HRESULT hr = conv->DoConvert();
    // Returns before out is touched, so a failed conversion leaves the caller's array as it was.
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < count; ++i)
        conv->GetPoint(i, &out[3 * i], &out[3 * i + 1], &out[3 * i + 2]);
    return hr;
}
} // namespace

HRESULT CGemraCadManager::IConvertGridToGPS(int count, const double* in, double* out)
{
    assert(m_Document != nullptr && "pDocument != NULL");
    // Tested before any field-book object is fetched, since Convert reads and writes both arrays
    // unchecked.
    if (!in || !out) {
        Log('E', "CGemraCadManager::IConvertGridToGPS() ingresso con parametri non validi");
        return E_INVALIDARG;
    }
    Log('I', "CGemraCadManager::IConvertGridToGPS() ingresso con parametri validi");
    TSmartRef<IFBDocument> doc = FieldBookDocument(true);
    if (!doc)
        return E_FAIL;
    TSmartRef<IFBConverter> conv;
    // A success code without a converter is treated as a failure too, because Convert uses the
    // pointer directly.
    if (FAILED(doc->CreateLocalToGPSConverter(conv.Put())) || !conv) {
        Log('E', "IFBDocument::CreateLocalToGPSConverter() fallito");
        return E_FAIL;
    }
    // Convert only borrows the pointer; conv holds the reference until this method returns.
    const HRESULT hr = Convert(conv.Get(), count, in, out);
    if (FAILED(hr)) {
        Log('E', "IFBDocument::DoConvert() fallito");
        return hr;
    }
    Log('I', "IFBDocument::DoConvert() eseguito");
    // Any success code of the converter becomes S_OK here, while IConvertGPSToGrid passes the code
    // on as it is.
    return S_OK;
}

HRESULT CGemraCadManager::IConvertGPSToGrid(int count, const double* in, double* out)
{
    if (!in || !out)
        return E_INVALIDARG;
    // The same route as the other direction, but without log lines.
    TSmartRef<IFBDocument> doc = FieldBookDocument(false);
    TSmartRef<IFBConverter> conv;
    // The order matters: doc is tested before it is used, and conv only after the call that fills
    // it.
    if (!doc || FAILED(doc->CreateGPSToLocalConverter(conv.Put())) || !conv)
        return E_FAIL;
    return Convert(conv.Get(), count, in, out);
}

HRESULT CGemraCadManager::IForwardToFieldBookDocument(void* a, void* b, void* c)
{
    // One of the first two arguments is enough; the third is passed on unchecked.
    if (!a && !b)
        return E_INVALIDARG;
    TSmartRef<IFBDocument> doc = FieldBookDocument(false);
    return doc ? doc->ForwardOperation(a, b, c) : E_FAIL;
}

// Returns true in every case, even with no document or a null out, so callers must test the
// pointer they receive. No reference is added to it here.
bool CGemraCadManager::GetDocument(IRav3OMain** out)
{
    if (out)
        *out = m_Document ? static_cast<IRav3OMain*>(m_Document) : nullptr;
    return true;
}
