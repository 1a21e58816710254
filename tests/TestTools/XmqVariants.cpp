// Small modules that a careful host must refuse or read with care, one per XMQ_VARIANT:
// 1 needs a newer program (version 2001); 2 refuses in its entry point; 3 has no information
// export; 4 is 8-bit only; 5 declares 2000 tools with texts that fill their fields without an end,
// and a positive enable rule without conditions; 6 declares tools without a record pointer;
// 7 throws in its tool, its command and its save.

#include "app/XmqInterface.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {
[[maybe_unused]] int32_t g_Version = XMQ_VARIANT == 1 ? 2001 : 2000;
}

GEMRA_EXPORT void XmqGetAppVersion(int32_t* version)
{
    *version = g_Version;
}

#if XMQ_VARIANT == 2
GEMRA_EXPORT int32_t XmqEntryPoint(int32_t reason, void*)
{
    return reason == XMQ_ENTRY_LOAD ? -1 : 0;
}
#endif

#if XMQ_VARIANT == 4
namespace {
SXmqToolRecA g_AnsiTools[2] = {};
char g_Folder[512] = {};
} // namespace
GEMRA_EXPORT void XmqSetLang(const char* folder, int32_t)
{
    std::strncpy(g_Folder, folder ? folder : "", sizeof(g_Folder) - 1);
}
GEMRA_EXPORT void GetXMQInfo(SXmqInfoA* info)
{
    info->ModuleValue = 4;
    std::strcpy(info->Name, "Ansi\xC0.xmq"); // Windows-1252 A with grave
    for (int i = 0; i < 2; ++i) {
        SXmqToolRecA& t = g_AnsiTools[i];
        t.ItemKind = 4;
        t.ToolNumber = i + 1;
        std::strcpy(t.Category, "Ansi.Tools");
        std::strcpy(t.Caption, i == 0 ? "Caff\xE8" : "Second");
        t.RecordKind = 1;
        t.EnableRule = -3; // no command name in the 8-bit form
    }
    info->ToolCount = 2;
    info->Tools = g_AnsiTools;
}
GEMRA_EXPORT const char* XmqVariantFolder()
{
    return g_Folder;
}
#elif XMQ_VARIANT == 5 || XMQ_VARIANT == 6 || XMQ_VARIANT == 7
namespace {
std::vector<SXmqToolRec2> g_Tools;
struct TThrowing final : IXMQModuleInterface {
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT SetCommandContext(const SXmqCommandContext*) override { return S_OK; }
    HRESULT ClearCommandContext() override { return S_OK; }
    HRESULT UpdateCommandStates() override { return S_OK; }
    bool ExecuteCommand(int32_t id, intptr_t) override
    {
        if (id == 12345)
            throw std::runtime_error("command failing on purpose");
        return false;
    }
} g_Throwing;
} // namespace
GEMRA_EXPORT void GetXMQInfo2(SXmqInfo2* info)
{
    info->ModuleValue = XMQ_VARIANT;
    const char16_t* name = XMQ_VARIANT == 5 ? u"Big.xmq" : XMQ_VARIANT == 6 ? u"NoRecords.xmq" : u"Throwing.xmq";
    std::memcpy(info->Name, name, (std::char_traits<char16_t>::length(name) + 1) * sizeof(char16_t));
    g_Tools.assign(XMQ_VARIANT == 5 ? 2000 : 1, SXmqToolRec2{});
    for (size_t i = 0; i < g_Tools.size(); ++i) {
        SXmqToolRec2& t = g_Tools[i];
        t.ItemKind = 99;
        t.ToolNumber = int32_t(i);
        t.RecordKind = 1;
        t.EnableRule = XMQ_VARIANT == 5 && i == 0 ? 3 : -2; // three conditions announced, none given
        // Every character of the texts used: no terminating zero anywhere.
        std::fill(std::begin(t.Caption), std::end(t.Caption), u'C');
        std::fill(std::begin(t.Category), std::end(t.Category), u'K');
        std::fill(std::begin(t.Hint), std::end(t.Hint), u'H');
        std::fill(std::begin(t.CommandName), std::end(t.CommandName), u'N');
    }
    info->ToolCount = XMQ_VARIANT == 6 ? 5 : int32_t(g_Tools.size());
    info->Tools = XMQ_VARIANT == 6 ? nullptr : g_Tools.data();
    info->Interface = XMQ_VARIANT == 7 ? &g_Throwing : nullptr;
}
GEMRA_EXPORT int32_t RunTools(IRav3OMain*, IInOutManager*, QWidget*, int32_t)
{
    if (XMQ_VARIANT == 7)
        throw std::runtime_error("tool failing on purpose");
    return 0;
}
GEMRA_EXPORT HRESULT XmqSave(IProject*, IStorage*)
{
    if (XMQ_VARIANT == 7)
        throw std::runtime_error("save failing on purpose");
    return S_OK;
}
#elif XMQ_VARIANT != 3
GEMRA_EXPORT void GetXMQInfo2(SXmqInfo2* info)
{
    std::memcpy(info->Name, u"Variant.xmq", sizeof(u"Variant.xmq"));
}
#endif
