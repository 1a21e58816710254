#pragma once
// tsdrvGeotronics: the driver of the Geodimeter total stations and their field computers. Every
// model reads and writes the Geodimeter label rows; the models differ in their serial defaults,
// in codes that precede their points (model 7) and in the default angle unit (model 15).

#include "drivers/framework/DriverDefinition.h"

inline constexpr const char* GEOTRONICS_FILE_NAME = "TSDRVGEOTRONICS.DRD";
inline constexpr const char* GEOTRONICS_DRIVER_GUID = "{0E9CAE48-6BF4-49AA-8EFD-FDD25E4EF841}";
inline constexpr const char* GEOTRONICS_MESSAGE_BASE = "Geotronics_drd";
inline constexpr int32_t GEOTRONICS_MODEL_COUNT = 15;

// Model 7 records a point's code before the point.
inline bool GeotronicsCodesPrecedePoints(int32_t model)
{
    return model == 7;
}

class TGeotronicsDefinition final : public TDRDriverDefinition {
public:
    const char* FileName() const override { return GEOTRONICS_FILE_NAME; }
    const char* DriverGuidText() const override { return GEOTRONICS_DRIVER_GUID; }
    const char* MessageBaseName() const override { return GEOTRONICS_MESSAGE_BASE; }
    std::vector<int32_t> ModelNumbers() const override;
    GUID ModelGuid(int32_t model) const override;
    void FillCapabilities(int32_t model, TDRModelCapabilities& caps) const override;
    void FillSerialSettings(int32_t model, TDRSerialSettings& settings) const override;
    HRESULT Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const override;
    HRESULT Export(IDRJob* job, int32_t model, IStream* target, uint32_t flags) const override;
    HRESULT DirectControl(QWidget* parent, IDRHost* host, IDRJob* job, int32_t mode, int32_t model,
                          TDRSerialSettings* settings, const CLWideStr& patterns) const override;
};
