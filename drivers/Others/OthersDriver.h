#pragma once
// tsdrvOthers: the file-only driver of the instruments and field programs without a driver of
// their own: four observation files read only, and the Pitagora job both ways.

#include "drivers/framework/DriverDefinition.h"

inline constexpr const char* OTHERS_FILE_NAME = "TSDRVOTHERS.DRD";
inline constexpr const char* OTHERS_DRIVER_GUID = "{353B627C-6E28-47DA-9DB4-A4C40F95A2AE}";
inline constexpr const char* OTHERS_MESSAGE_BASE = "Others_drd";
inline constexpr int32_t OTHERS_MODEL_COUNT = 5;

// Messages of the job-name question of the Pitagora export.
inline constexpr int32_t OTHERS_MSG_JOB_NAME = 2000;
inline constexpr int32_t OTHERS_MSG_JOB_CAPTION = 2001;
inline constexpr int32_t OTHERS_MSG_JOB_PROMPT = 2002;

class TOthersDefinition final : public TDRDriverDefinition {
public:
    const char* FileName() const override { return OTHERS_FILE_NAME; }
    const char* DriverGuidText() const override { return OTHERS_DRIVER_GUID; }
    const char* MessageBaseName() const override { return OTHERS_MESSAGE_BASE; }
    std::vector<int32_t> ModelNumbers() const override;
    GUID ModelGuid(int32_t model) const override;
    void FillSerialSettings(int32_t model, TDRSerialSettings& settings) const override;
    HRESULT Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const override;
    HRESULT Export(IDRJob* job, int32_t model, IStream* target, uint32_t flags) const override;
};
