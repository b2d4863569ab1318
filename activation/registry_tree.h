// The class registry held in memory: a tree of keys whose names compare without regard to
// case, each with string values by name; the empty name is the key's default value.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "zoactivation.h"

namespace zo {

struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// A key name is not empty and holds neither a backslash nor a control character.
bool IsValidKeyName(std::string_view name);
// Names joined by single backslashes: no empty name, no leading or trailing backslash.
bool IsValidKeyPath(std::string_view path);

class RegistryKey {
public:
    explicit RegistryKey(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }

    const RegistryKey* FindSubkey(std::string_view name) const;
    RegistryKey* FindSubkey(std::string_view name);
    // Keeps the spelling of the first creation.
    RegistryKey& CreateSubkey(std::string_view name);
    bool HasSubkeys() const { return !subkeys_.empty(); }
    void RemoveSubkey(std::string_view name);
    void ForEachSubkey(const std::function<void(const RegistryKey&)>& visit) const;

    const std::string* FindValue(std::string_view name) const;
    void SetValue(std::string_view name, std::string value);
    void ForEachValue(const std::function<void(const std::string& name, const std::string& value)>& visit) const;

private:
    std::string name_;
    std::map<std::string, std::unique_ptr<RegistryKey>, NoCaseLess> subkeys_;
    std::map<std::string, std::string, NoCaseLess> values_;
};

class RegistryTree {
public:
    // Paths must be valid key paths (IsValidKeyPath); the root itself is not addressable.
    const RegistryKey* Find(std::string_view path) const;
    RegistryKey* Find(std::string_view path);
    // Creates the missing keys along the path.
    RegistryKey& Create(std::string_view path);
    // REGDB_E_KEYMISSING when absent, E_ACCESSDENIED when the key still has subkeys.
    HRESULT Delete(std::string_view path);

    const RegistryKey& Root() const { return root_; }

private:
    RegistryKey root_{std::string()};
};

}  // namespace zo
