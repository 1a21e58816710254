// A map-extract driver for the tests: it writes every call it gets, one line each, to the file
// named by EMP_TEST_LOG.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct IRav3OMain;

namespace {
void Log(const char* what, const char* row, int32_t kind)
{
    const char* path = std::getenv("EMP_TEST_LOG");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "ab")) {
        std::fprintf(f, "%s %d %s\n", what, int(kind), row ? row : "");
        std::fclose(f);
    }
}
int g_Handle = 0;
} // namespace

extern "C" __attribute__((visibility("default"))) int32_t LoadEMPBegin(IRav3OMain* document, void** handle)
{
    Log("begin", document ? "doc" : "none", 0);
    if (handle)
        *handle = &g_Handle;
    return 0;
}

extern "C" __attribute__((visibility("default"))) int32_t LoadEMPReadLine(void* handle, const char* row, int32_t kind)
{
    Log(handle == &g_Handle ? "row" : "badhandle", row, kind);
    return 0;
}

extern "C" __attribute__((visibility("default"))) int32_t LoadEMPEnd(void* handle)
{
    Log(handle == &g_Handle ? "end" : "badhandle", nullptr, 0);
    return 0;
}
