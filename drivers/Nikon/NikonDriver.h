#pragma once
// tsdrvNikon: the file-only driver of the Nikon total stations and of the Psion, Galileo and
// Tripod field books. Identity, the 24 models, their serial defaults and the dispatch of Import
// and Export to the readers and writers of each model.

#include "drivers/framework/DriverDefinition.h"

inline constexpr const char* NIKON_FILE_NAME = "TSDRVNIKON.DRD";
inline constexpr const char* NIKON_DRIVER_GUID = "{A590E68B-E45D-4BB9-8776-041B6B2740F8}";
inline constexpr const char* NIKON_MESSAGE_BASE = "Nikon_drd";
inline constexpr int32_t NIKON_MAX_MODEL = 30;
// The layout code of the coordinate text file every model but 1 to 6 exports.
inline constexpr int32_t NIKON_COORDINATE_LAYOUT = 13;
// Why the PSN reader stopped with PSN_E_STOPPED, told to the host.
inline constexpr int32_t NIKON_MSG_PSN_STOPPED = 2100;

class TNikonDefinition final : public TDRDriverDefinition {
public:
    const char* FileName() const override { return NIKON_FILE_NAME; }
    const char* DriverGuidText() const override { return NIKON_DRIVER_GUID; }
    const char* MessageBaseName() const override { return NIKON_MESSAGE_BASE; }
    std::vector<int32_t> ModelNumbers() const override;
    GUID ModelGuid(int32_t model) const override;
    void FillSerialSettings(int32_t model, TDRSerialSettings& settings) const override;
    HRESULT Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const override;
    HRESULT Export(IDRJob* job, int32_t model, IStream* target, uint32_t flags) const override;
};
