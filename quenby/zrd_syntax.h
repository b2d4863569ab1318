// Reading the parts of a chart data line: the command name and its argument, the fields of
// a data row and the numbers in them, under the separators that "#Syntax" sets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenby {

struct Syntax {
    char field = '\t';
    char decimal = '.';
    char time = ':';
    char date = '/';
};

struct CommandLine {
    std::string_view name;     // without the leading '#'
    std::string_view argument; // trimmed; after a blank or '='
};

struct DataRow {
    double x = 0;
    double y = 0;
    std::string_view label;
    std::string_view command;
};

std::string_view trim(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWith(std::string_view text, std::string_view prefix); // without regard to case

// A decimal integer, or a hexadecimal one after "0x" or "$".
std::optional<long long> parseInteger(std::string_view text);
// "on" or "1", "off" or "0".
std::optional<bool> parseSwitch(std::string_view text);

// A line that starts with '#': splits it into name and argument.
CommandLine splitCommand(std::string_view line);

// Parses "F{x} N{x} T{x} D{x}" (any order, any subset) over `syntax`; false when malformed.
bool parseSyntax(std::string_view argument, Syntax& syntax);

// A number, a time "h:m[:s]" (seconds since midnight) or a date "y/m/d[ h:m[:s]]"
// (seconds since 1970-01-01 UTC).
std::optional<double> parseValue(std::string_view text, const Syntax& syntax);

// "x F y [F label [F command]]"; with the tab as field separator a row without tabs is
// also read as blank-separated "x y [label]".
std::optional<DataRow> parseDataRow(std::string_view line, const Syntax& syntax);

} // namespace quenby
