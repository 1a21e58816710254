/*
 * Answers the host's questions about fifteen models and hands each session on to import, export or
 * the control form. DriverDefinition gives out one shared object; its methods are const and keep
 * no state, so a model number passes through them unchanged. The capability and serial methods let
 * the base class fill the structure first and then overwrite a few fields, an order that must
 * stay.
 */
#include "drivers/OrvikB/OrvikBDriver.h"

#include "drivers/OrvikB/GsiJobExport.h"
#include "drivers/OrvikB/GsiJobImport.h"
#include "drivers/OrvikB/OrvikControlForm.h"

namespace {

// Entry 0 belongs to no model; entry n to model n.
constexpr GUID kModelGuids[ORVIKB_MODEL_COUNT + 1] = {
    GUID_NULL,
    MakeGuid("{6984A19D-0E17-4ba8-9ED6-22B2E19CA368}"),
    MakeGuid("{31EEED01-BAB0-4ab0-ADF5-969210C8F458}"),
    MakeGuid("{29902FFA-DC17-4505-9DFA-8308048CB198}"),
    MakeGuid("{6AA0EED3-C399-4e12-A424-0971B72F5EFA}"),
    MakeGuid("{F4D44C11-4839-4937-91A6-4871C5AA1C03}"),
    MakeGuid("{08C46318-E405-4A3D-927A-55DF50D746A5}"),
    MakeGuid("{85F9B79A-E1E8-47B3-9F2A-2376D1FA2CC5}"),
    MakeGuid("{E562496E-29C0-4754-B16E-FE4692F48C1F}"),
    MakeGuid("{39D76DB0-298B-443B-BF66-FE7D6EEFC65C}"),
    MakeGuid("{94BF8051-3A9D-408C-8ED0-CDE931C28976}"),
    MakeGuid("{53803D3B-20F4-4E87-B4B7-C67C2329B876}"),
    MakeGuid("{8FD78EFE-B46E-492E-982B-7F00949EE5DD}"),
    MakeGuid("{4FBD7028-9962-4D98-846E-8349A9D07588}"),
    MakeGuid("{91564EA8-1EF9-49ED-BF0C-ACBFC171FA56}"),
    MakeGuid("{28D33E11-B5CD-4E02-98D2-799383071C47}"),
};

} // namespace

const TDRDriverDefinition& DriverDefinition()
{
    // Built on the first call and kept until the program ends, so the reference stays valid; C++
    // lets only one thread build it.
    static const TOrvikBDefinition definition;
    return definition;
}

std::vector<int32_t> TOrvikBDefinition::ModelNumbers() const
{
    std::vector<int32_t> numbers;
    for (int32_t n = 1; n <= ORVIKB_MODEL_COUNT; ++n)
        numbers.push_back(n);
    return numbers;
}

GUID TOrvikBDefinition::ModelGuid(int32_t model) const
{
    // The range test comes before the index: 15 reads the last entry, while 16 or -1 gives
    // GUID_NULL instead of reading outside the table.
    return model >= 1 && model <= ORVIKB_MODEL_COUNT ? kModelGuids[model] : GUID_NULL;
}

void TOrvikBDefinition::FillCapabilities(int32_t model, TDRModelCapabilities& caps) const
{
    TDRDriverDefinition::FillCapabilities(model, caps);
    caps.DirectControl = 1;
    // Models 1 to 15 get 0 here, a number outside that range gets 1.
    caps.Flag5 = model >= 1 && model <= ORVIKB_MODEL_COUNT ? 0 : 1;
}

void TOrvikBDefinition::FillSerialSettings(int32_t model, TDRSerialSettings& s) const
{
    TDRDriverDefinition::FillSerialSettings(model, s);
    SetFileDriverSerialDefaults(s, 19200, 1, "\x1A", "\x1A");
    s.TimeoutMs = 2000;
}

HRESULT TOrvikBDefinition::Import(IDRHost* host, IDRJob* job, int32_t model, IStream* source) const
{
    return ImportOrvikB(host, job, model, source);
}

HRESULT TOrvikBDefinition::Export(IDRJob* job, int32_t model, IStream* target, uint32_t) const
{
    return ExportOrvikB(job, model, target);
}

HRESULT TOrvikBDefinition::DirectControl(QWidget* parent, IDRHost* host, IDRJob* job, int32_t mode, int32_t model,
                                         TDRSerialSettings* settings, const CLWideStr& patterns) const
{
    return RunControlForm(parent, host, job, patterns.ToQString(), settings, model, mode);
}
