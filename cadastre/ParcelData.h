#pragma once
// The register data of a cadastral parcel, kept with its polyline as auxiliary data in the
// namespace "CATASTO", and the test that keeps a building out of parcel processing.

#include <QString>

#include <cstdint>

class CAuxDataKey;
class CBaseEntity;
class CCadEntity;
class CCadManager;

struct SDatiParticellaCatasto {
    int32_t CLASSE = 0;
    QString QUALITA;
    double SUP_CENS = 0;
    double SUP_CARTO = 0;
    double REDDITO_A = 0;
    double REDDITO_D = 0;
    double AREA = 0;
    QString COD_P_MADRE;
    bool FABBRICATO = false;
    bool ELABORA_FABB = true;
};

inline constexpr char16_t kCatastoNamespace[] = u"CATASTO";

// Fills the record with the defaults, then with every value the entity holds. False only for a
// null record or entity, or an entity without a CAD manager; a parcel without data reads as the
// defaults and true.
bool GetDatiParticellaCatasto(CCadEntity* entity, SDatiParticellaCatasto* record);
// Writes the ten values (keys and the entity's store made when `create`); false when the
// namespace or the store is missing, with nothing written. Not undoable by itself.
bool SetDatiParticellaCatasto(CCadEntity* entity, const SDatiParticellaCatasto* record, bool create);
// Whether the entity holds any of the ten values (a parcel never given data holds none).
bool HasDatiParticellaCatasto(CCadEntity* entity);
// Takes the ten values away (the keys stay with the manager). Not undoable by itself.
void RemoveDatiParticellaCatasto(CCadEntity* entity);
// The manager's key of the building flag, null while no parcel of it was ever given data; looked
// up once for asking many parcels with IsBuildingParcel.
const CAuxDataKey* BuildingFlagKey(CCadManager* m);
// The parcel's data says it is a building (its FABBRICATO, as GetDatiParticellaCatasto reads it);
// `key` from BuildingFlagKey of the parcel's manager.
bool IsBuildingParcel(CCadEntity* entity, const CAuxDataKey* key);
// A continuous-line building (pen 201 or none) whose data says "do not process".
bool IsBuildingExcludedFromProcessing(CCadEntity* entity);

// The class field of the parcel dialog: its leading decimal integer, 0 without one ("12a" -> 12).
int32_t ParseParcelClass(const QString& text);
