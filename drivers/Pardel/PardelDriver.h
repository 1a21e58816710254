#pragma once
// tsdrvPardel: the driver of the Pardel total stations and their field software. Identity, the
// twelve models in three groups (GSI observation rows with a control form, job files, AutoStation
// files), their capabilities and serial defaults, and the dispatch of a session.

#include "drivers/framework/DriverDefinition.h"

#include <string>
#include <string_view>

inline constexpr const char* PARDEL_FILE_NAME = "TSDRVPARDEL.DRD";
inline constexpr const char* PARDEL_DRIVER_GUID = "{A2FCD65E-7CB2-4caf-A339-C82E1C9AAC3E}";
inline constexpr const char* PARDEL_MESSAGE_BASE = "Pardel_drd";
inline constexpr int32_t PARDEL_MODEL_COUNT = 12;

enum class TPardelGroup { None, ObservationRows, JobFiles, AutoStation };
TPardelGroup PardelModelGroup(int32_t model);

class TPardelDefinition final : public TDRDriverDefinition {
public:
    const char* FileName() const override { return PARDEL_FILE_NAME; }
    const char* DriverGuidText() const override { return PARDEL_DRIVER_GUID; }
    const char* MessageBaseName() const override { return PARDEL_MESSAGE_BASE; }
    std::vector<int32_t> ModelNumbers() const override;
    GUID ModelGuid(int32_t model) const override;
    void FillCapabilities(int32_t model, TDRModelCapabilities& caps) const override;
    void FillSerialSettings(int32_t model, TDRSerialSettings& settings) const override;
    HRESULT Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const override;
    HRESULT Export(IDRJob* job, int32_t model, IStream* target, uint32_t flags) const override;
    HRESULT DirectControl(QWidget* parent, IDRHost* host, IDRJob* job, int32_t mode, int32_t model,
                          TDRSerialSettings* settings, const CLWideStr& patterns) const override;
    HRESULT GetTargetFilePath(int32_t model, const char16_t* sourcePath, CLWideStr* target,
                              uint8_t flag) const override;
};

// Where a file of the job-file models belongs on the instrument's card: the medium's root, then
// folder (with its separator), then the file name of the source path. A path not beginning with
// '/' takes its first three characters as the root (a drive such as E:\); an absolute path the
// mount point of its file system. The folder is created; its failure does not fail the call.
std::u16string PardelCardFilePath(std::u16string_view sourcePath, std::u16string_view folder);
