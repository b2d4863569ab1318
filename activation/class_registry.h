// Which server's DllGetClassObject answers for a class, as the registry names it under
// CLSID\{clsid}\InprocServer32. Answers are kept per class, so that activating a class of
// a loaded server costs one hash lookup; the registry file is checked again at most every
// 100 ms (and at once after a change made by this process), and on every class not yet
// known.
#pragma once

#include "zoactivation.h"

namespace zo {

// REGDB_E_CLASSNOTREG when the class has no in-process server, the errors of
// LoadServerEntry and of reading the registry otherwise.
HRESULT FindClassEntry(const CLSID& clsid, PFN_DllGetClassObject* entry);

}  // namespace zo
