#pragma once
// Where the document's TIN operations get their new triangulation managers: the engine's
// GetTDIObject, unless a test wraps it to watch what the document feeds the engine.

#include "platform/tin/ITrgManager.h"

#include <functional>

using TTrgManagerFactory = std::function<HRESULT(ITrgManager** out)>;
// Empty: the engine's own.
TTrgManagerFactory& DocumentTrgManagerFactory();
// A new empty manager with one reference for the caller.
HRESULT NewDocumentTrgManager(ITrgManager** out);
