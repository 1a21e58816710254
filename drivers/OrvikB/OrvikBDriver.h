#pragma once
// tsdrvOrvikB: the driver of the GSI and GeoCOM total stations of the Orvik family. Identity,
// the fifteen models, their capabilities and serial defaults, and the dispatch of a session.

#include "drivers/framework/DriverDefinition.h"

inline constexpr const char* ORVIKB_FILE_NAME = "TSDRVORVIKB.DRD";
inline constexpr const char* ORVIKB_DRIVER_GUID = "{68B18728-D933-47d3-BA0A-0B434CA7170C}";
inline constexpr const char* ORVIKB_MESSAGE_BASE = "OrvikB_drd";
inline constexpr const char* ORVIKB_OPTION_FILE = "OrvikB.ini";
inline constexpr int32_t ORVIKB_MODEL_COUNT = 15;
// Model 2 reads every point row as a known point; model 15 talks GeoCOM.
inline constexpr int32_t ORVIKB_MODEL_KNOWN_POINTS = 2;
inline constexpr int32_t ORVIKB_MODEL_GEOCOM = 15;

class TOrvikBDefinition final : public TDRDriverDefinition {
public:
    const char* FileName() const override { return ORVIKB_FILE_NAME; }
    const char* DriverGuidText() const override { return ORVIKB_DRIVER_GUID; }
    const char* MessageBaseName() const override { return ORVIKB_MESSAGE_BASE; }
    std::vector<int32_t> ModelNumbers() const override;
    GUID ModelGuid(int32_t model) const override;
    void FillCapabilities(int32_t model, TDRModelCapabilities& caps) const override;
    void FillSerialSettings(int32_t model, TDRSerialSettings& settings) const override;
    HRESULT Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const override;
    HRESULT Export(IDRJob* job, int32_t model, IStream* target, uint32_t flags) const override;
    HRESULT DirectControl(QWidget* parent, IDRHost* host, IDRJob* job, int32_t mode, int32_t model,
                          TDRSerialSettings* settings, const CLWideStr& patterns) const override;
};
