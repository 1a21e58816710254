#pragma once
// tsdrvOrvik: the driver of the first Orvik instruments and their recorders. It reads GSI jobs,
// the stake-out data block and the recorder's rows, and writes the known points as GSI rows; it
// has no control form. Each model object keeps a reference on the host.

#include "drivers/framework/DriverDefinition.h"

inline constexpr const char* ORVIK_FILE_NAME = "TSDRVORVIK.DRD";
inline constexpr const char* ORVIK_DRIVER_GUID = "{DF521A35-4EA0-4BFB-9CF5-9C60BE998C91}";
inline constexpr const char* ORVIK_MESSAGE_BASE = "Orvik_drd";
inline constexpr int32_t ORVIK_MODEL_COUNT = 10;

class TOrvikDefinition final : public TDRDriverDefinition {
public:
    const char* FileName() const override { return ORVIK_FILE_NAME; }
    const char* DriverGuidText() const override { return ORVIK_DRIVER_GUID; }
    const char* MessageBaseName() const override { return ORVIK_MESSAGE_BASE; }
    std::vector<int32_t> ModelNumbers() const override;
    GUID ModelGuid(int32_t model) const override;
    bool ModelsHoldHost() const override { return true; }
    void FillSerialSettings(int32_t model, TDRSerialSettings& settings) const override;
    HRESULT Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const override;
    HRESULT Export(IDRJob* job, int32_t model, IStream* target, uint32_t flags) const override;
};
