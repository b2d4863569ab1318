// The registry file's text: UTF-8 lines, one section per key, parents before children.
//
//   ; comment (also #); blank lines are ignored
//   [CLSID\{1FE71100-DF5B-4BD6-93AD-51DF79B64FED}\InprocServer32]
//   @="/usr/lib/libKestrum.so"          the key's default value
//   "ThreadingModel"="Both"             a named value
//
// Inside quotes \\ \" \n \r and \t stand for backslash, quote, LF, CR and tab. A trailing CR
// on a line is ignored. Every key is written as a section, also one without values.
#pragma once

#include <string>
#include <string_view>

#include "registry_tree.h"

namespace zo {

// REGDB_E_READREGDB for any line that is not one of the forms above (nothing is kept then).
HRESULT ParseRegistry(std::string_view text, RegistryTree* tree);
std::string SerializeRegistry(const RegistryTree& tree);

}  // namespace zo
