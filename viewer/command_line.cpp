/*
 * Reads the program's argument list in two independent passes: one collects window options, the
 * other the ordered list of files, folders and new-slide markers to load. Both passes stop at the
 * first end-of-options argument and match option letters without regard to case. Unknown options
 * are ignored by both passes, and each pass ignores the other's letters.
 */
#include "command_line.h"

namespace {

bool IsOption(const QString& argument) { return argument.startsWith(u'-'); }

// The option letter in upper case; a lone "-" has none.
QChar OptionLetter(const QString& argument)
{
    return argument.size() >= 2 ? argument.at(1).toUpper() : QChar();
}

}  // namespace

// The text after the letter is trimmed and read as an integer; anything unreadable gives 0. For
// example, "-w 800" gives 800 and "-wx" gives 0.
int OptionValue(const QString& argument)
{
    bool ok = false;
    const int value = argument.mid(2).trimmed().toInt(&ok);
    return ok ? value : 0;
}

bool IsEndOfOptions(const QString& argument)
{
    if (!IsOption(argument)) return false;
    const QChar letter = OptionLetter(argument);
    // "-!", "-/" and "-\" end the options; everything after them is ignored.
    return letter == u'!' || letter == u'/' || letter == u'\\';
}

TWindowOptions ReadWindowOptions(const QStringList& arguments)
{
    TWindowOptions options;
    for (const QString& argument : arguments) {
        // A repeated option overwrites the earlier one, so the last value wins; non-option
        // arguments belong to the load steps and are skipped here.
        if (IsEndOfOptions(argument)) break;
        if (!IsOption(argument)) continue;
        switch (OptionLetter(argument).unicode()) {
        case u'B': options.bufferOff = true; break;
        case u'H': options.height = OptionValue(argument); break;
        case u'S': options.statusHidden = true; break;
        case u'W': options.width = OptionValue(argument); break;
        case u'X': options.left = OptionValue(argument); break;
        case u'Y': options.top = OptionValue(argument); break;
        default: break;
        }
    }
    return options;
}

std::vector<TLoadStep> ReadLoadSteps(const QStringList& arguments)
{
    std::vector<TLoadStep> steps;
    for (const QString& argument : arguments) {
        if (IsEndOfOptions(argument)) break;
        if (!IsOption(argument)) {
            // Every non-option argument is a file, loaded in command-line order.
            steps.push_back({TLoadStep::TKind::File, argument});
            continue;
        }
        switch (OptionLetter(argument).unicode()) {
        // The folder is the rest of the argument, not trimmed, so "-D" alone gives an empty
        // folder.
        case u'D': steps.push_back({TLoadStep::TKind::Folder, argument.mid(2)}); break;
        case u'N': steps.push_back({TLoadStep::TKind::NewSlide, QString()}); break;
        default: break;
        }
    }
    return steps;
}
