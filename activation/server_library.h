// In-process server libraries: each is loaded once, by its registered path, and never
// unloaded, since objects and class factories of it may live until the process ends.
#pragma once

#include <string>

#include "zoactivation.h"

namespace zo {

// CO_E_DLLNOTFOUND when the library cannot be loaded, CO_E_ERRORINDLL when it does not
// export DllGetClassObject.
HRESULT LoadServerEntry(const std::string& path, PFN_DllGetClassObject* entry);

}  // namespace zo
