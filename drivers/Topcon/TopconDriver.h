#pragma once
// tsdrvTopcon: the file-only driver of the Topcon total stations. Identity, the seventeen models,
// their capabilities and serial defaults, and the kind tables that choose each model's reader and
// writer.

#include "drivers/framework/DriverDefinition.h"

inline constexpr const char* TOPCON_FILE_NAME = "TSDRVTOPCON.DRD";
inline constexpr const char* TOPCON_DRIVER_GUID = "{A245CB90-9F34-464D-92E6-577BD10F30EF}";
inline constexpr const char* TOPCON_MESSAGE_BASE = "Topcon_drd";
inline constexpr int32_t TOPCON_MODEL_COUNT = 17;
// Why the group-separated reader refused a file (TOPCON_E_BADRECORD), told to the host.
inline constexpr int32_t TOPCON_MSG_BAD_FIRST_RECORD = 2100;
// Why the GTS-6 reader refused a framed transfer (a block failing its checksum).
inline constexpr int32_t TOPCON_MSG_BAD_CHECKSUM = 2101;

// Import kinds: 0 none, 1 GTS-7, 2 GTS-6, 3 fixed columns, 4 group-separated.
int32_t TopconImportKind(int32_t model);
// Export kinds: 0 and 1 refused, 2 GTS-6 coordinates, 3 fixed columns.
int32_t TopconExportKind(int32_t model);
// 1 when the model's GTS-6 files hold coordinates (read as known points), else 0.
int32_t TopconCoordinateMode(int32_t model);

class TTopconDefinition final : public TDRDriverDefinition {
public:
    const char* FileName() const override { return TOPCON_FILE_NAME; }
    const char* DriverGuidText() const override { return TOPCON_DRIVER_GUID; }
    const char* MessageBaseName() const override { return TOPCON_MESSAGE_BASE; }
    std::vector<int32_t> ModelNumbers() const override;
    GUID ModelGuid(int32_t model) const override;
    void FillCapabilities(int32_t model, TDRModelCapabilities& caps) const override;
    void FillSerialSettings(int32_t model, TDRSerialSettings& settings) const override;
    HRESULT Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const override;
    HRESULT Export(IDRJob* job, int32_t model, IStream* target, uint32_t flags) const override;
};
