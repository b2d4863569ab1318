/*
 * Builds the key tree on std::map ordered by NoCaseLess, whose is_transparent lets lookups take a
 * string_view without building a string. ForEachName splits paths at backslashes. Find walks down
 * until a name is missing, Create makes each missing key, and Delete removes one leaf key from its
 * parent. Values sit in a second map on each key under the same ordering.
 */
#include "registry_tree.h"

#include <utility>

#include "case_fold.h"

namespace zo {

bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
    // Folding follows CompareNoCaseUtf8, so "clsid" and "CLSID" are one name.
    return CompareNoCaseUtf8(a, b) < 0;
}

bool IsValidKeyName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 names are accepted.
        if (c == '\\' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

namespace {

// Calls visit for each name of a path; stops and returns false when visit does.
template <typename Visit>
bool ForEachName(std::string_view path, Visit visit) {
    while (true) {
        const size_t slash = path.find('\\');
        // substr with npos yields the rest: "A\B" visits "A" and then "B", while "A\" ends with an
        // empty name.
        if (!visit(path.substr(0, slash))) return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

}  // namespace

bool IsValidKeyPath(std::string_view path) {
    // An empty path or a doubled backslash produces an empty name and is rejected.
    return ForEachName(path, [](std::string_view name) { return IsValidKeyName(name); });
}

const RegistryKey* RegistryKey::FindSubkey(std::string_view name) const {
    const auto it = subkeys_.find(name);
    return it == subkeys_.end() ? nullptr : it->second.get();
}

RegistryKey* RegistryKey::FindSubkey(std::string_view name) {
    const auto it = subkeys_.find(name);
    return it == subkeys_.end() ? nullptr : it->second.get();
}

RegistryKey& RegistryKey::CreateSubkey(std::string_view name) {
    // Creating "clsid" beside "CLSID" returns the existing key.
    if (RegistryKey* existing = FindSubkey(name)) return *existing;
    auto key = std::make_unique<RegistryKey>(std::string(name));
    RegistryKey& created = *key;
    subkeys_.emplace(std::string(name), std::move(key));
    return created;
}

void RegistryKey::RemoveSubkey(std::string_view name) {
    const auto it = subkeys_.find(name);
    // Erasing the unique_ptr destroys the key with its whole subtree; a missing name is ignored.
    if (it != subkeys_.end()) subkeys_.erase(it);
}

void RegistryKey::ForEachSubkey(const std::function<void(const RegistryKey&)>& visit) const {
    for (const auto& [name, key] : subkeys_) visit(*key);
}

const std::string* RegistryKey::FindValue(std::string_view name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

void RegistryKey::SetValue(std::string_view name, std::string value) {
    const auto it = values_.find(name);
    // Replacing a value keeps the map's first spelling of its name.
    if (it != values_.end())
        it->second = std::move(value);
    else
        values_.emplace(std::string(name), std::move(value));
}

void RegistryKey::ForEachValue(
    const std::function<void(const std::string& name, const std::string& value)>& visit) const {
    for (const auto& [name, value] : values_) visit(name, value);
}

const RegistryKey* RegistryTree::Find(std::string_view path) const {
    const RegistryKey* key = &root_;
    ForEachName(path, [&](std::string_view name) {
        // The walk stops at the first missing name and leaves null.
        key = key->FindSubkey(name);
        return key != nullptr;
    });
    return key;
}

RegistryKey* RegistryTree::Find(std::string_view path) {
    return const_cast<RegistryKey*>(std::as_const(*this).Find(path));
}

RegistryKey& RegistryTree::Create(std::string_view path) {
    RegistryKey* key = &root_;
    ForEachName(path, [&](std::string_view name) {
        key = &key->CreateSubkey(name);
        return true;
    });
    return *key;
}

HRESULT RegistryTree::Delete(std::string_view path) {
    const size_t slash = path.rfind('\\');
    // The parent is everything before the last backslash, or the root for a single name:
    // "CLSID\{x}" gives parent CLSID and leaf {x}.
    RegistryKey* parent = slash == std::string_view::npos ? &root_ : Find(path.substr(0, slash));
    const std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const RegistryKey* key = parent ? parent->FindSubkey(leaf) : nullptr;
    if (!key) return REGDB_E_KEYMISSING;
    // Only leaf keys are removed, so a caller deletes children first.
    if (key->HasSubkeys()) return E_ACCESSDENIED;
    parent->RemoveSubkey(leaf);
    return S_OK;
}

}  // namespace zo
