// Writing and removing the registry keys of the server's classes and its type library.
#pragma once

#include "module.h"

namespace zo {

bool RegisterClassEntry(const ClassEntry& entry, const std::string& modulePath);
void UnregisterClassEntry(const ClassEntry& entry);
void RegisterTypeLibrary(const zoModule& module);
void UnregisterTypeLibrary(const zoModule& module);

}  // namespace zo
