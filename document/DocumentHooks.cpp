/*
 * Holds the one hook table of the process, made with empty hooks on the first call and lent by
 * reference.
 */
#include "document/DocumentHooks.h"

TDocumentHooks& DocumentHooks()
{
    static TDocumentHooks hooks;
    return hooks;
}
