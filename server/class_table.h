// The classes of the object map, in map order, with the function that builds each; a
// class whose code is not part of the server has none and answers
// CLASS_E_CLASSNOTAVAILABLE.
#pragma once

#include "module.h"

namespace zo {

struct ClassDefinition {
    const CLSID* clsid;
    const char* progId;
    const char* versionIndependentProgId;
    CreateFunction create;
    // Builds the class's singleton when the module is built (the matrix factory, the kernel).
    void (*buildSingleton)();
};

extern const ClassDefinition kClassDefinitions[kClassCount];

}  // namespace zo
