/*
 * Parses the text of chart data lines: a command into its name and argument, a "#Syntax" argument
 * into the four separator characters of a Syntax, and a data row into x, y, label and command.
 * Every parser works on string_views of the caller's text without copying, so the views in a
 * CommandLine or DataRow stay valid only as long as that text does. Numbers go through
 * std::from_chars. parseValue tries a plain number first and falls back to a date or a time,
 * depending on which separator the text contains; parseDataRow applies it to the first two fields
 * and refuses coordinates beyond kMaxValue, infinities and NaN.
 */
#include "zrd_syntax.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

namespace quenby {
namespace {

// Values beyond this size are refused, so that ranges and scales stay finite.
constexpr double kMaxValue = 1e100;

// Only space, tab, carriage return and line feed count as blank; trim keeps any other whitespace,
// such as a form feed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Folds ASCII letters only; every other byte, including those of multi-byte UTF-8 characters, is
// compared as it is.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::optional<double> parseNumber(std::string_view text, char decimal)
{
    text = trim(text);
    // The 64-character cap keeps the copy below inside the 65-byte buffer; longer texts are
    // refused rather than cut short.
    if (text.empty() || text.size() > 64)
        return std::nullopt;
    double value = 0;
    // Fast path: with '.' as the decimal mark and no '+' or ',' to rewrite, from_chars reads the
    // text in place. It also accepts "inf" and "nan", which callers filter out with kMaxValue.
    if (decimal == '.' && text.front() != '+' && text.find(',') == std::string_view::npos) {
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }
    char buffer[65];
    std::memcpy(buffer, text.data(), text.size());
    // from_chars takes no leading '+', so parsing starts after it. A comma is always read as a
    // decimal mark here, even when the mark is '.', so "1,5" gives 1.5; with decimal ',' the text
    // "+3,25" is parsed from "3.25".
    std::size_t begin = buffer[0] == '+' ? 1 : 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (buffer[i] == decimal || buffer[i] == ',')
            buffer[i] = '.';
    auto [end, error] = std::from_chars(buffer + begin, buffer + text.size(), value);
    // end must reach the end of the text, so trailing characters such as those in "3.25x" make the
    // whole value fail.
    if (error != std::errc() || end != buffer + text.size())
        return std::nullopt;
    return value;
}

// Splits `text` at `separator` into up to `count` integers; false when any is not one.
bool parseIntegers(std::string_view text, char separator, int* out, int count, int& got)
{
    got = 0;
    // Each pass takes the text up to the next separator, or all of it when none is left. Each part
    // is trimmed and must be a non-empty integer with nothing after it.
    while (got < count) {
        auto cut = text.find(separator);
        auto part = trim(text.substr(0, cut));
        int value = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || error != std::errc() || end != part.data() + part.size())
            return false;
        out[got++] = value;
        if (cut == std::string_view::npos)
            return true;
        text.remove_prefix(cut + 1);
    }
    // Reached only when `count` parts were taken and text still remains: with count 3, "1:2:3:4"
    // stores three values and then returns false.
    return false;
}

std::optional<double> parseTime(std::string_view text, char separator)
{
    // The seconds default to 0 so that "h:m" is accepted; got < 2 rejects a lone hour.
    int parts[3] = {0, 0, 0};
    int got = 0;
    if (!parseIntegers(text, separator, parts, 3, got) || got < 2)
        return std::nullopt;
    // The seconds may be 60 to allow a leap second. Example: "12:30:15" gives 12*3600 + 30*60 + 15
    // = 45015.
    if (parts[0] < 0 || parts[0] > 23 || parts[1] < 0 || parts[1] > 59 || parts[2] < 0 || parts[2] > 60)
        return std::nullopt;
    return parts[0] * 3600.0 + parts[1] * 60.0 + parts[2];
}

std::optional<double> parseDate(std::string_view text, const Syntax& syntax)
{
    std::string_view datePart = text;
    std::optional<double> seconds = 0.0;
    // Only the first space separates the date from the time, and the time is parsed with the time
    // separator. Without a space the time is midnight, and a time that fails makes the whole date
    // fail.
    if (auto blank = text.find(' '); blank != std::string_view::npos) {
        datePart = text.substr(0, blank);
        seconds = parseTime(trim(text.substr(blank + 1)), syntax.time);
    }
    int parts[3];
    int got = 0;
    if (!seconds || !parseIntegers(datePart, syntax.date, parts, 3, got) || got != 3)
        return std::nullopt;
    using namespace std::chrono;
    // Month and day are cast to unsigned, so a negative part becomes a huge value that ok()
    // rejects, as it rejects a day 30 in month 2.
    year_month_day day{year{parts[0]}, month{unsigned(parts[1])}, std::chrono::day{unsigned(parts[2])}};
    if (!day.ok())
        return std::nullopt;
    // Whole days since the epoch times 86400, plus the time's seconds: day count 1 with "0:01"
    // gives 86400 + 60 = 86460.
    return double(sys_days{day}.time_since_epoch().count()) * 86400.0 + *seconds;
}

// The blank-separated form: "x y [label]".
std::optional<DataRow> parseBlankRow(std::string_view line, const Syntax& syntax)
{
    // A row needs at least one blank between x and y, so a lone "5" is refused. Only plain numbers
    // are read here, not dates or times, because a date with a time contains a blank itself.
    auto firstEnd = line.find_first_of(" \t");
    if (firstEnd == std::string_view::npos)
        return std::nullopt;
    // Rest is trimmed, so a run of blanks between x and y counts as one separator. The label is
    // everything after y, trimmed, and may contain further blanks.
    auto rest = trim(line.substr(firstEnd));
    auto secondEnd = rest.find_first_of(" \t");
    auto x = parseNumber(line.substr(0, firstEnd), syntax.decimal);
    auto y = parseNumber(rest.substr(0, secondEnd), syntax.decimal);
    // The negated <= also rejects NaN, for which every comparison is false, as well as infinities.
    if (!x || !y || !(std::abs(*x) <= kMaxValue) || !(std::abs(*y) <= kMaxValue))
        return std::nullopt;
    DataRow row{*x, *y, {}, {}};
    if (secondEnd != std::string_view::npos)
        row.label = trim(rest.substr(secondEnd));
    return row;
}

} // namespace

// Compares without regard to case, so parseInteger accepts "0X1F" as well as "0x1f".
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::optional<long long> parseInteger(std::string_view text)
{
    text = trim(text);
    int base = 10;
    // "$FF" and "0xff" both give 255. Without a prefix the text is read as decimal, so "ff" fails.
    if (startsWith(text, "0x")) {
        text.remove_prefix(2);
        base = 16;
    } else if (!text.empty() && text.front() == '$') {
        text.remove_prefix(1);
        base = 16;
    }
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // A bare "0x" or "$" leaves an empty text and is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<bool> parseSwitch(std::string_view text)
{
    // The text is compared untrimmed, so " on" is refused; the words themselves match in any case.
    if (equalsNoCase(text, "on") || text == "1")
        return true;
    if (equalsNoCase(text, "off") || text == "0")
        return false;
    return std::nullopt;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

CommandLine splitCommand(std::string_view line)
{
    line = trim(line);
    // At most one '#' is removed. The name then runs up to the first blank or '='.
    if (!line.empty() && line.front() == '#')
        line.remove_prefix(1);
    std::size_t end = 0;
    while (end < line.size() && !isBlank(line[end]) && line[end] != '=')
        ++end;
    CommandLine command{line.substr(0, end), trim(line.substr(end))};
    // One '=' after the name is dropped, so "#Syntax = F{;}", "#Syntax=F{;}" and "#Syntax F{;}"
    // all give name "Syntax" and argument "F{;}". A second '=' stays in the argument.
    if (!command.argument.empty() && command.argument.front() == '=')
        command.argument = trim(command.argument.substr(1));
    return command;
}

bool parseSyntax(std::string_view argument, Syntax& syntax)
{
    // Changes go to a copy and reach `syntax` only after the whole argument has parsed, so a
    // malformed argument leaves the caller's separators untouched.
    Syntax result = syntax;
    argument = trim(argument);
    while (!argument.empty()) {
        auto open = argument.find('{');
        auto close = argument.find('}', open == std::string_view::npos ? 0 : open + 1);
        // Each item must be one letter followed at once by '{', and its value runs to the next
        // '}'. Because the value ends at the first '}', '}' itself can never be chosen as a
        // separator.
        if (open != 1 || close == std::string_view::npos)
            return false;
        std::string_view value = argument.substr(2, close - 2);
        char c = 0;
        // Both a backslash followed by t and a literal tab mean tab. Any other value must be a
        // single character other than a line break. Example: "F{;} N{,}" sets the field separator
        // to ';' and the decimal mark to ','.
        if (value == "\\t" || value == "\t")
            c = '\t';
        else if (value.size() == 1 && value[0] != '\n' && value[0] != '\r')
            c = value[0];
        else
            return false;
        // The letters are case-insensitive, and a repeated letter overrides the earlier one.
        switch (lowerAscii(argument[0])) {
        case 'f': result.field = c; break;
        case 'n': result.decimal = c; break;
        case 't': result.time = c; break;
        case 'd': result.date = c; break;
        default: return false;
        }
        argument = trim(argument.substr(close + 1));
    }
    syntax = result;
    return true;
}

std::optional<double> parseValue(std::string_view text, const Syntax& syntax)
{
    text = trim(text);
    // A plain number is tried first. With the defaults, "12:30" is no number and contains no '/',
    // so it is read as a time: 45000 seconds.
    if (auto number = parseNumber(text, syntax.decimal))
        return number;
    // When the date or time separator equals the decimal mark, text that has already failed as a
    // number is not tried again as a date or time. The date is tested before the time because
    // "y/m/d h:m" contains both separators.
    if (syntax.date != syntax.decimal && text.find(syntax.date) != std::string_view::npos)
        return parseDate(text, syntax);
    if (syntax.time != syntax.decimal && text.find(syntax.time) != std::string_view::npos)
        return parseTime(text, syntax.time);
    return std::nullopt;
}

std::optional<DataRow> parseDataRow(std::string_view line, const Syntax& syntax)
{
    line = trim(line);
    if (line.empty())
        return std::nullopt;
    // With the default tab separator, a row without any tab is read as blank-separated; a row that
    // holds a tab is split on tabs only.
    if (syntax.field == '\t' && line.find('\t') == std::string_view::npos)
        return parseBlankRow(line, syntax);
    std::string_view fields[4];
    int count = 0;
    while (count < 4) {
        // The fourth field takes the rest of the line, separators included, so a command may
        // itself contain the field separator.
        auto cut = count == 3 ? std::string_view::npos : line.find(syntax.field);
        fields[count++] = line.substr(0, cut);
        if (cut == std::string_view::npos)
            break;
        line.remove_prefix(cut + 1);
    }
    // Fewer than two fields means there is no y, as in "5" with separator ';'.
    if (count < 2)
        return std::nullopt;
    auto x = parseValue(fields[0], syntax);
    auto y = parseValue(fields[1], syntax);
    if (!x || !y || !(std::abs(*x) <= kMaxValue) || !(std::abs(*y) <= kMaxValue))
        return std::nullopt;
    // Label and command are trimmed views into the caller's line; x and y were already trimmed
    // inside parseValue.
    return DataRow{*x, *y, trim(fields[2]), trim(fields[3])};
}

} // namespace quenby
