/*
 * Stores a parcel's register record on its entity as ten separate auxiliary values, and reads,
 * tests or removes them. Keys belong to the CAD manager and values to the entity's own store, so
 * every access has to find both. Reading and removing never create either; only writing may, when
 * asked to. The remaining functions answer questions about the building flags and turn the text of
 * a class field into a number.
 */
#include "cadastre/ParcelData.h"

#include "platform/cadengine/AuxData.h"
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/PenSymbol.h"

#include <limits>

namespace {

const QString& Ns()
{
    static const QString ns = QString::fromUtf16(kCatastoNamespace);
    return ns;
}

// Null when the key does not exist and create is false, which is why callers test the result
// before using it.
CAuxDataKey* Key(CCadManager* m, const char* name, bool create)
{
    return m->GetAuxDataDNS(Ns(), QString::fromLatin1(name), create);
}

// Reading and writing spell these names out again. A new field has to be added here as well, or
// the presence test and the removal will miss it.
constexpr const char* kKeys[] = {"CLASSE", "QUALITA",     "SUP_CENS",   "SUP_CARTO",   "REDDITO_A",
                                 "REDDITO_D", "AREA", "COD_P_MADRE", "FABBRICATO", "ELABORA_FABB"};

// Calls f with each of the ten keys the manager holds, on an entity's existing store.
template <class F>
void ForEachHeldKey(CCadEntity* entity, F&& f)
{
    CCadManager* m = entity ? entity->GetCadManager() : nullptr;
    CAuxDataInterface* store = entity ? entity->GetAuxDataInt(false) : nullptr;
    if (!m || !store || !m->GetAuxDataDNS(Ns(), false))
        return;
    // The walk goes over the names and not over the store, so the callback may remove values as it
    // goes.
    for (const char* name : kKeys)
        if (CAuxDataKey* k = Key(m, name, false))
            f(*store, k);
}

} // namespace

bool HasDatiParticellaCatasto(CCadEntity* entity)
{
    bool any = false;
    ForEachHeldKey(entity, [&](CAuxDataInterface& store, CAuxDataKey* k) {
        // Keys are compared by address, which works because the manager hands out the key objects.
        for (const auto& item : store.Items())
            any = any || item.Key == k;
    });
    return any;
}

const CAuxDataKey* BuildingFlagKey(CCadManager* m)
{
    return m ? Key(m, "FABBRICATO", false) : nullptr;
}

bool IsBuildingParcel(CCadEntity* entity, const CAuxDataKey* key)
{
    // A null key, an entity without a store and a flag that was never written all read as not a
    // building.
    const CAuxDataInterface* store = entity && key ? entity->GetAuxDataInt(false) : nullptr;
    bool building = false;
    return store && store->GetBool(key, building) && building;
}

void RemoveDatiParticellaCatasto(CCadEntity* entity)
{
    ForEachHeldKey(entity, [](CAuxDataInterface& store, CAuxDataKey* k) { store.Remove(k); });
}

// The record is reset before the entity is looked at, so a call that returns false for the entity
// still leaves defaults and no old values.
bool GetDatiParticellaCatasto(CCadEntity* entity, SDatiParticellaCatasto* record)
{
    if (!record)
        return false;
    *record = SDatiParticellaCatasto{};
    if (!entity || !entity->GetCadManager())
        return false;
    CCadManager* m = entity->GetCadManager();
    CAuxDataInterface* store = entity->GetAuxDataInt(false);
    if (!m->GetAuxDataDNS(Ns(), false) || !store)
        return true;
    auto getD = [&](const char* k, double& v) {
        if (CAuxDataKey* key = Key(m, k, false))
            store->GetDouble(key, v);
    };
    // Read into a temporary, so the default stays when the entity holds no such string.
    auto getS = [&](const char* k, QString& v) {
        QString s;
        if (CAuxDataKey* key = Key(m, k, false); key && store->GetString(key, s))
            v = s;
    };
    auto getB = [&](const char* k, bool& v) {
        if (CAuxDataKey* key = Key(m, k, false))
            store->GetBool(key, v);
    };
    if (CAuxDataKey* key = Key(m, "CLASSE", false))
        store->GetInt32(key, record->CLASSE);
    getS("QUALITA", record->QUALITA);
    getD("SUP_CENS", record->SUP_CENS);
    getD("SUP_CARTO", record->SUP_CARTO);
    getD("REDDITO_A", record->REDDITO_A);
    getD("REDDITO_D", record->REDDITO_D);
    getD("AREA", record->AREA);
    getS("COD_P_MADRE", record->COD_P_MADRE);
    getB("FABBRICATO", record->FABBRICATO);
    getB("ELABORA_FABB", record->ELABORA_FABB);
    return true;
}

bool SetDatiParticellaCatasto(CCadEntity* entity, const SDatiParticellaCatasto* record, bool create)
{
    if (!entity || !record || !entity->GetCadManager())
        return false;
    CCadManager* m = entity->GetCadManager();
    // With create false, a namespace that does not exist yet ends the call here, before the store
    // is asked for.
    if (!m->GetAuxDataDNS(Ns(), create))
        return false;
    CAuxDataInterface* store = entity->GetAuxDataInt(create);
    if (!store)
        return false;
    // With create false, a value whose key is missing is skipped while the others are written, and
    // the result is still true.
    if (CAuxDataKey* k = Key(m, "CLASSE", create))
        store->SetInt32(k, record->CLASSE);
    if (CAuxDataKey* k = Key(m, "QUALITA", create))
        store->SetString(k, record->QUALITA);
    const std::pair<const char*, double> reals[] = {{"SUP_CENS", record->SUP_CENS},
                                                    {"SUP_CARTO", record->SUP_CARTO},
                                                    {"REDDITO_A", record->REDDITO_A},
                                                    {"REDDITO_D", record->REDDITO_D},
                                                    {"AREA", record->AREA}};
    for (const auto& [name, v] : reals)
        if (CAuxDataKey* k = Key(m, name, create))
            store->SetDouble(k, v);
    if (CAuxDataKey* k = Key(m, "COD_P_MADRE", create))
        store->SetString(k, record->COD_P_MADRE);
    if (CAuxDataKey* k = Key(m, "FABBRICATO", create))
        store->SetBool(k, record->FABBRICATO);
    if (CAuxDataKey* k = Key(m, "ELABORA_FABB", create))
        store->SetBool(k, record->ELABORA_FABB);
    return true;
}

bool IsBuildingExcludedFromProcessing(CCadEntity* entity)
{
    if (!entity || !entity->GetCadManager())
        return false;
    CCadManager* m = entity->GetCadManager();
    // Any pen other than 201 settles the answer before the data is read; an entity without a pen
    // goes on.
    if (CPenSymbol* pen = entity->GetPenSymbol(); pen && pen->GetEUID() != 201)
        return false;
    CAuxDataInterface* store = entity->GetAuxDataInt(false);
    if (!m->GetAuxDataDNS(Ns(), false) || !store)
        return false;
    // The same defaults as in the record: an entity holding only a true FABBRICATO is still
    // processed, so the answer is false.
    bool building = false, process = true;
    if (CAuxDataKey* k = Key(m, "FABBRICATO", false))
        store->GetBool(k, building);
    if (CAuxDataKey* k = Key(m, "ELABORA_FABB", false))
        store->GetBool(k, process);
    return building && !process;
}

// Leading and trailing blanks and one sign are accepted, and reading stops at the first other
// character: "-7b" gives -7, while "b7" and "- 7" give 0.
int32_t ParseParcelClass(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    // Wider than the result, so one more digit cannot overflow before the limit is tested. The
    // limit applies before the sign: "2147483648" and "-2147483648" both give 0.
    int64_t v = 0;
    bool any = false;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        any = true;
        v = v * 10 + (t[i].unicode() - u'0');
        if (v > std::numeric_limits<int32_t>::max())
            return 0; // beyond a class number: not a class
    }
    if (!any)
        return 0;
    return int32_t(negative ? -v : v);
}
