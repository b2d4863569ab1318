/*
 * Turns a registry tree into its text and back. SerializeRegistry writes the header, then each key
 * depth first as a section with its full path followed by its quoted values. ParseRegistry reads
 * line by line into a fresh tree: a section line creates its key and makes it current, and a value
 * line sets a value on that key. The first bad line ends the parse and leaves *tree untouched.
 */
#include "registry_format.h"

namespace zo {

namespace {

constexpr char kHeader[] = "; UlvorinZO class registry\n";

// Only these five characters are escaped; every other byte, UTF-8 included, is copied as it is.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    out += '"';
}

void AppendKey(std::string& out, const RegistryKey& key, const std::string& path) {
    out += '[';
    out += path;
    out += "]\n";
    key.ForEachValue([&](const std::string& name, const std::string& value) {
        if (name.empty())
            out += '@';
        else
            AppendQuoted(out, name);
        out += '=';
        AppendQuoted(out, value);
        out += '\n';
    });
    // Each key is written before its subkeys, so parents precede children, and siblings follow the
    // case-insensitive map order.
    key.ForEachSubkey([&](const RegistryKey& sub) { AppendKey(out, sub, path + '\\' + sub.Name()); });
}

// Reads a quoted text at the front of line, consuming it; false when malformed.
bool ReadQuoted(std::string_view& line, std::string* text) {
    if (line.empty() || line.front() != '"') return false;
    text->clear();
    // The first unescaped quote closes the text, so "a\"b" reads as a"b and the line resumes after
    // the closing quote.
    for (size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            line.remove_prefix(i + 1);
            return true;
        }
        if (c != '\\') {
            *text += c;
            continue;
        }
        // A backslash at the very end of the line is malformed.
        if (++i == line.size()) return false;
        switch (line[i]) {
            case '\\': *text += '\\'; break;
            case '"': *text += '"'; break;
            case 'n': *text += '\n'; break;
            case 'r': *text += '\r'; break;
            case 't': *text += '\t'; break;
            default: return false;
        }
    }
    return false;
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool ParseValueLine(std::string_view line, RegistryKey* key) {
    std::string name;
    // '@' and the quoted empty name "" both address the default value.
    if (!line.empty() && line.front() == '@')
        line.remove_prefix(1);
    else if (!ReadQuoted(line, &name))
        return false;
    if (line.empty() || line.front() != '=') return false;
    line.remove_prefix(1);
    std::string value;
    // Spaces and tabs may trail the value; a value line before any section has no key and fails.
    if (!ReadQuoted(line, &value) || !IsBlank(line) || !key) return false;
    key->SetValue(name, std::move(value));
    return true;
}

bool ParseSectionLine(std::string_view line, RegistryTree* tree, RegistryKey** key) {
    // The last ']' closes the path because key names may hold ']', so "[A]B]" names the key A]B. A
    // repeated section reopens the same key and merges its values.
    const size_t close = line.rfind(']');
    if (close == std::string_view::npos || !IsBlank(line.substr(close + 1))) return false;
    const std::string_view path = line.substr(1, close - 1);
    if (!IsValidKeyPath(path)) return false;
    *key = &tree->Create(path);
    return true;
}

}  // namespace

HRESULT ParseRegistry(std::string_view text, RegistryTree* tree) {
    RegistryTree parsed;
    RegistryKey* current = nullptr;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Comment markers count only in the first column; an indented ';' line is parsed as a
        // value line and fails.
        if (IsBlank(line) || line.front() == ';' || line.front() == '#') continue;
        const bool ok = line.front() == '[' ? ParseSectionLine(line, &parsed, &current)
                                            : ParseValueLine(line, current);
        if (!ok) return REGDB_E_READREGDB;
    }
    *tree = std::move(parsed);
    return S_OK;
}

std::string SerializeRegistry(const RegistryTree& tree) {
    std::string out = kHeader;
    tree.Root().ForEachSubkey([&](const RegistryKey& key) { AppendKey(out, key, key.Name()); });
    return out;
}

}  // namespace zo
