// A module of 50 tools whose enable rules ask the drawing: every measure, every comparison.

#include "app/XmqInterface.h"

#include <vector>

namespace {
// Describes 50 tools to the caller, tool i pointing at three entries from index 3i of a shared
// array; both vectors live at namespace scope so the pointers outlast the call.
std::vector<SXmqToolRec2> g_Tools;
std::vector<SXmqCondition> g_Conditions;
} // namespace

GEMRA_EXPORT void GetXMQInfo2(SXmqInfo2* info)
{
    const char16_t name[] = u"BenchTools.xmq";
    std::copy(std::begin(name), std::end(name), info->Name);
    g_Tools.assign(50, SXmqToolRec2{});
    g_Conditions.assign(50 * 3, SXmqCondition{});
    for (int i = 0; i < 50; ++i) {
        SXmqToolRec2& t = g_Tools[size_t(i)];
        t.ItemKind = 4;
        t.ToolNumber = i;
        t.RecordKind = XMQ_RECORD_TOOL;
        t.EnableRule = 3;
        t.Conditions = &g_Conditions[size_t(i) * 3];
        // Tool 0 gets {1, 1, 0, 1}, {2, 2, 1, 2} and {3, 3, 2, 0}.
        for (int c = 0; c < 3; ++c)
            t.Conditions[c] = {1 + (i + c) % 12, 1 + (i + c) % 5, c, c == 2 ? 0 : 1 + (i + c) % 2};
    }
    info->ToolCount = 50;
    info->Tools = g_Tools.data();
}
