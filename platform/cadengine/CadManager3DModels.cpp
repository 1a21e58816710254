// The CAD manager's 3D models: the model list, the drawing order among models and the points of
// the clouds in their own storages.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/com/SmartRef.h"
#include "platform/storage/VirtualFileSystem.h"

#include <QStringList>

#include <algorithm>
#include <unordered_set>

namespace {

// A null entity, or one of any other kind, gives null, so callers can use the result both as the
// test and as the model. The returns convert from the concrete class, so the pointer is the
// I3DModel part of the entity.
I3DModel* AsModel(CCadEntity* e)
{
    if (auto* t = dynamic_cast<CEntityTriangles*>(e))
        return t;
    if (auto* c = dynamic_cast<CEntityPointCloud*>(e))
        return c;
    return nullptr;
}

// The drawing's point clouds in drawing order. The walk stops at the last one and a drawing of
// a million points without any is not walked at all.
std::vector<CEntityPointCloud*> PointClouds(const CCadManager& m)
{
    std::vector<CEntityPointCloud*> clouds;
    // The count bounds the walk: with 2 clouds among a million entities it ends right after the
    // second one. If the count were higher than what the list holds, the end of the list stops it
    // instead.
    const size_t total = size_t(m.GetEntityCountByType(ECadObjType::PointCloud));
    for (CCadEntity* e = total ? m.FirstEntityObj() : nullptr; e && clouds.size() < total; e = m.NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::PointCloud)
            clouds.push_back(static_cast<CEntityPointCloud*>(e));
    return clouds;
}

void ShowProgressTexts(IProgressInterface* progress, const QString& caption, const QString& message)
{
    if (progress) {
        // the window comes up when it is not up: a project's save writes the clouds before its
        // drawing
        if (progress->IsHidden())
            progress->Begin();
        progress->SetTitle(reinterpret_cast<const char16_t*>(caption.utf16()));
        progress->SetMessageLine(0, reinterpret_cast<const char16_t*>(message.utf16()));
    }
}

// The decimal text of the unique ID, so ID 42 gives the storage name "42". Saving and loading both
// build the name here: a cloud finds its points again only if it has the same ID at both times.
std::u16string CloudStorageName(const CEntityPointCloud* c)
{
    return QString::number(c->GetGCADUniqueID()).toStdU16String();
}

} // namespace

// Triangles win when both a triangle model and a cloud are active; the cloud is answered only if
// there are no active triangles.
I3DModel* CCadManager::GetActive3DModel() const
{
    if (CEntityTriangles* t = GetActiveTriangles())
        return t;
    if (CEntityPointCloud* c = GetActivePointCloud())
        return c;
    return nullptr;
}

// Counts with the same AsModel test that I3DModelsList_GetModelByIndex uses, so the valid indexes
// there are 0 to this count minus 1. Each call walks the whole drawing.
int32_t CCadManager::I3DModelsList_GetCount() const
{
    int32_t n = 0;
    for (CCadEntity* e = FirstEntityObj(); e; e = NextEntityObj(e))
        if (AsModel(e))
            ++n;
    return n;
}

// The index counts models only, in drawing order. For a drawing of point, triangles, point, cloud,
// index 0 is the triangles and index 1 the cloud. An index past the last model gives null with the
// flag false.
I3DModel* CCadManager::I3DModelsList_GetModelByIndex(int32_t index, bool* active) const
{
    if (active)
        *active = false;
    if (index < 0)
        return nullptr;
    const I3DModel* current = GetActive3DModel();
    // The index drops only when a model is met, so the model that finds it at 0 is the one asked
    // for.
    for (CCadEntity* e = FirstEntityObj(); e; e = NextEntityObj(e))
        if (I3DModel* m = AsModel(e))
            if (index-- == 0) {
                if (active)
                    *active = m == current;
                return m;
            }
    return nullptr;
}

// Null leaves neither kind active. A model that belongs to another manager is refused before
// anything is set.
bool CCadManager::I3DModelsList_SetActiveModel(I3DModel* model)
{
    if (!model) {
        SetActiveTriangles(nullptr);
        SetActivePointCloud(nullptr);
        return true;
    }
    if (CEntityTriangles* t = model->I3DModel_CastToTriangles()) {
        if (t->GetCadManager() != this)
            return false;
        SetActiveTriangles(t);
        return true;
    }
    if (CEntityPointCloud* c = model->I3DModel_CastToPointCloud()) {
        if (c->GetCadManager() != this)
            return false;
        SetActivePointCloud(c);
        return true;
    }
    return false;
}

// Reorders the listed entities among the places they already hold; the others stay where they are.
// With the drawing A B C D, entities {A, C, D} and numbers {3, 1, 2}, the sorted order is C, D, A
// and the drawing becomes C B D A.
bool CCadManager::AdjustEntitiesRelOrder(int32_t count, CCadEntity* const* entities, const int32_t* numbers)
{
    if (count <= 0)
        return count == 0;
    if (!entities || !numbers)
        return false;
    // A repeated entity is refused because the refill below needs one place per listed entry:
    // otherwise one entity would land in two places and another would drop out. All checks come
    // before the first change, so a refused call leaves the drawing as it was.
    std::unordered_set<const CCadEntity*> listed;
    for (int32_t i = 0; i < count; ++i)
        if (!entities[i] || entities[i]->GetCadManager() != this || !listed.insert(entities[i]).second)
            return false;
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        order[size_t(i)] = i;
    // Indexes are sorted rather than the caller's arrays, which stay untouched. Entities with
    // equal numbers keep their order in the entities array, which need not be their drawing order.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return numbers[a] < numbers[b]; });
    // the places the listed entities hold, in drawing order, refilled in the new order
    std::vector<CCadEntity*> all;
    // A copy of the list is needed, since reinserting entities while walking their links would
    // upset the walk.
    for (CCadEntity* e = FirstEntityObj(); e; e = NextEntityObj(e))
        all.push_back(e);
    size_t k = 0;
    // The test looks at the old holder of the place before it is overwritten, and k moves on only
    // at listed places.
    for (CCadEntity*& e : all)
        if (listed.count(e))
            e = entities[order[k++]];
    // Every entity is reinserted in turn, not just the listed ones, so that the whole list follows
    // the new sequence.
    for (CCadEntity* e : all)
        InsertBefore(e, nullptr);
    return true;
}

// The first cloud that fails ends the save with its error, and the clouds written before it stay
// in the storage. A drawing without clouds is a success.
HRESULT CCadManager::SavePointCloudsToStorage(IStorage* storage, const QString& caption, const QString& message,
                                              IProgressInterface* progress)
{
    if (!storage)
        return E_POINTER;
    ShowProgressTexts(progress, caption, message);
    const std::vector<CEntityPointCloud*> clouds = PointClouds(*this);
    const int total = int(clouds.size());
    int done = 0;
    for (CEntityPointCloud* c : clouds) {
        TSmartRef<IStorage> sub;
        // SavePoints runs only once the sub-storage exists, and hr ends up holding the error of
        // whichever step failed.
        HRESULT hr = storage->CreateStorage(CloudStorageName(c).c_str(), STGM_CREATE_WRITE_EXCLUSIVE, sub.Put());
        if (FAILED(hr) || FAILED(hr = c->SavePoints(sub.Get())))
            return hr;
        if (progress) {
            bool stop = false;
            // The total cannot be 0 inside the loop. Three clouds report 33, 66 and 100 percent.
            progress->SetPercent(++done * 100 / total, &stop);
        }
    }
    return S_OK;
}

// Unlike the save, one bad cloud does not stop the rest. The result is then S_FALSE, which
// SUCCEEDED accepts, so a caller that cares must compare with S_OK or look at the errors.
HRESULT CCadManager::LoadPointCloudsFromStorage(IStorage* storage, const QString& caption, const QString& message,
                                                IProgressInterface* progress, QStringList* errors)
{
    if (!storage)
        return E_POINTER;
    ShowProgressTexts(progress, caption, message);
    const std::vector<CEntityPointCloud*> clouds = PointClouds(*this);
    const int total = int(clouds.size());
    int done = 0;
    HRESULT result = S_OK;
    for (CEntityPointCloud* c : clouds) {
        TSmartRef<IStorage> sub;
        QString why;
        if (FAILED(storage->OpenStorage(CloudStorageName(c).c_str(), STGM_READ_EXCLUSIVE, sub.Put())))
            why = QStringLiteral("no points saved");
        else if (FAILED(c->LoadPoints(sub.Get(), &why)) && why.isEmpty())
            why = QStringLiteral("unreadable points");
        // The text decides, not the HRESULT: a reason given by LoadPoints is kept, and the general
        // wording above only fills in when it failed without one.
        if (!why.isEmpty()) {
            result = S_FALSE;
            // Both texts go into one arg call, so a cloud name that itself contains "%2" is not
            // taken for a placeholder.
            const QString line = QStringLiteral("%1: %2").arg(c->GetName(), why);
            if (errors)
                errors->append(line);
            if (progress)
                progress->AddReportLine(2, reinterpret_cast<const char16_t*>(line.utf16()));
        }
        if (progress) {
            bool stop = false;
            progress->SetPercent(++done * 100 / total, &stop);
        }
    }
    return result;
}
