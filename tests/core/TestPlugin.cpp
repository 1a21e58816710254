// A minimal plug-in with one export and one hidden function, to test module loading.
#include "platform/com/Export.h"

int HiddenHelper()
{
    return 41;
}

GEMRA_EXPORT int TestPluginAnswer()
{
    return HiddenHelper() + 1;
}
