#pragma once
// tsdrvTrimble: the file-only driver of the Trimble total stations and field books. The format
// kind of a model chooses its reader and writer: M5 rows, point lists, station books or tagged
// records; the lists are written as coordinate text files.

#include "drivers/framework/DriverDefinition.h"

inline constexpr const char* TRIMBLE_FILE_NAME = "TSDRVTRIMBLE.DRD";
inline constexpr const char* TRIMBLE_DRIVER_GUID = "{8DA58BDA-0244-4785-9ED3-C1F35E111AD0}";
inline constexpr const char* TRIMBLE_MESSAGE_BASE = "Trimble_drd";
inline constexpr int32_t TRIMBLE_MODEL_COUNT = 34;

enum TTrimbleFormatKind : int32_t {
    TRIMBLE_KIND_NONE = 0,
    TRIMBLE_KIND_POINT_LIST = 1,
    TRIMBLE_KIND_M5 = 2,
    TRIMBLE_KIND_STATION_BOOK = 3,
    TRIMBLE_KIND_TAGGED = 4,
};

// The format kind of a model number; none outside 1..34.
int32_t TrimbleFormatKind(int32_t model);
// Models 23 to 34 give the second coordinate before the first.
bool TrimbleSwapsCoordinates(int32_t model);

class TTrimbleDefinition final : public TDRDriverDefinition {
public:
    const char* FileName() const override { return TRIMBLE_FILE_NAME; }
    const char* DriverGuidText() const override { return TRIMBLE_DRIVER_GUID; }
    const char* MessageBaseName() const override { return TRIMBLE_MESSAGE_BASE; }
    std::vector<int32_t> ModelNumbers() const override;
    GUID ModelGuid(int32_t model) const override;
    int32_t ModelTextId(int32_t model) const override;
    void FillSerialSettings(int32_t model, TDRSerialSettings& settings) const override;
    HRESULT Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const override;
    HRESULT Export(IDRJob* job, int32_t model, IStream* target, uint32_t flags) const override;
};
