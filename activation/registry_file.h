// The registry file shared by every process of the user: where it lives, a cached parsed
// copy that is re-read only when the file changes, and atomic changes under a file lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "registry_tree.h"

namespace zo {

// ZO_REGISTRY, else $XDG_CONFIG_HOME/ulvorinzo/registry, else ~/.config/ulvorinzo/registry;
// empty when not even a home folder is known.
std::string ResolveRegistryPath();

struct RegistrySnapshot {
    std::shared_ptr<const RegistryTree> tree;
    uint64_t generation = 0;  // changes whenever the tree may have changed
};

// The current registry: the path is resolved again and the file checked with one stat; it
// is parsed only when it is new or has changed. A missing file is an empty registry.
HRESULT ReadRegistry(RegistrySnapshot* snapshot);

// One atomic change: under an exclusive lock on the file beside the registry, the current
// file is read, changed, written to a temporary file, synced and renamed over the registry.
// Nothing is written when change fails (its result is returned) or returns S_FALSE.
HRESULT ChangeRegistry(const std::function<HRESULT(RegistryTree&)>& change);

// Raised by every change and re-read of this process; lets caches built on a snapshot see
// at the cost of one load that they may be stale.
uint64_t RegistryGeneration();

}  // namespace zo
