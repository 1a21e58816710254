#pragma once
// tsdrvSokkia: the file-only driver of the Sokkia total stations and data collectors and of a few
// related field-book formats. Identity, the seventeen models, their capabilities and serial
// defaults, the format kinds that choose reader and writer, and the stream checksum.

#include "drivers/framework/DriverDefinition.h"

inline constexpr const char* SOKKIA_FILE_NAME = "TSDRVSOKKIA.DRD";
inline constexpr const char* SOKKIA_DRIVER_GUID = "{E7DDD289-D7B0-49B8-9163-62470069A096}";
inline constexpr const char* SOKKIA_MESSAGE_BASE = "Sokkia_drd";
inline constexpr int32_t SOKKIA_MODEL_COUNT = 17;

// Messages of the job-name question of Export.
inline constexpr int32_t SOKKIA_MSG_JOB_NAME = 2000;
inline constexpr int32_t SOKKIA_MSG_JOB_CAPTION = 2001;
inline constexpr int32_t SOKKIA_MSG_JOB_PROMPT = 2002;
// Why a reader stopped with SOKKIA_E_INCOMPLETE, told to the host.
inline constexpr int32_t SOKKIA_MSG_INCOMPLETE = 2100;

// The format kind of a model: it alone chooses the reader and the writer; 0 for no model.
int32_t SokkiaFormatKind(int32_t model);

// The checksum text of the stream from its position on: the bytes but CR and LF summed, the low
// 16 bits as "%05d"; the stream is put back where it was. A failing read gives "00000\r\n".
HRESULT SokkiaComputeChecksum(IStream* stream, CLWideStr* checksum);

class TSokkiaDefinition final : public TDRDriverDefinition {
public:
    const char* FileName() const override { return SOKKIA_FILE_NAME; }
    const char* DriverGuidText() const override { return SOKKIA_DRIVER_GUID; }
    const char* MessageBaseName() const override { return SOKKIA_MESSAGE_BASE; }
    std::vector<int32_t> ModelNumbers() const override;
    GUID ModelGuid(int32_t model) const override;
    void FillCapabilities(int32_t model, TDRModelCapabilities& caps) const override;
    void FillSerialSettings(int32_t model, TDRSerialSettings& settings) const override;
    HRESULT Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const override;
    HRESULT Export(IDRJob* job, int32_t model, IStream* target, uint32_t flags) const override;
    HRESULT ComputeChecksum(int32_t model, IStream* source, CLWideStr* checksum) const override;
};
