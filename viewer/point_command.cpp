/*
 * Turns a chart point's command text into a TPointCommand. ReadPointCommand trims the text and
 * sends anything that begins with the word start to DocumentCommand; everything else goes to
 * ProgramCommand, which splits off the program and hands the rest to SplitCommandArguments. A
 * result whose target ends up empty keeps the kind None.
 */
#include "point_command.h"

namespace {

const QString kStartWord = QStringLiteral("start");

// "start" counts only as a word of its own: "startup.exe" names a program.
bool BeginsWithStartWord(const QString& text)
{
    if (!text.startsWith(kStartWord, Qt::CaseInsensitive)) return false;
    // Both "start" and "start x" pass; "starter" fails because the character after the word is not
    // a blank.
    return text.size() == kStartWord.size() || text.at(kStartWord.size()).isSpace();
}

QString WithoutEnclosingQuotes(const QString& text)
{
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.mid(1, text.size() - 2);
    return text;
}

TPointCommand DocumentCommand(const QString& rest)
{
    TPointCommand command;
    command.target = WithoutEnclosingQuotes(rest.trimmed());
    // A bare "start" leaves an empty target, so the command stays None.
    if (!command.target.isEmpty()) command.kind = TPointCommand::TKind::Document;
    return command;
}

TPointCommand ProgramCommand(const QString& text)
{
    TPointCommand command;
    qsizetype programEnd = 0;
    if (text.startsWith(u'"')) {
        const qsizetype closing = text.indexOf(u'"', 1);
        // For the text "a b" x the closing quote is at 4, so the program is a b and splitting
        // resumes at index 5. Without a closing quote the whole rest becomes the program and no
        // arguments remain.
        programEnd = closing < 0 ? text.size() : closing + 1;
        command.target = text.mid(1, (closing < 0 ? text.size() : closing) - 1);
    } else {
        programEnd = 0;
        while (programEnd < text.size() && !text.at(programEnd).isSpace()) ++programEnd;
        command.target = text.left(programEnd);
    }
    command.target = command.target.trimmed();
    command.arguments = SplitCommandArguments(text.mid(programEnd));
    if (!command.target.isEmpty()) command.kind = TPointCommand::TKind::Program;
    return command;
}

}  // namespace

QStringList SplitCommandArguments(const QString& text)
{
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool inArgument = false;
    for (const QChar c : text) {
        if (c == u'"') {
            inQuotes = !inQuotes;
            inArgument = true;
        } else if (c.isSpace() && !inQuotes) {
            if (inArgument) arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current.append(c);
            inArgument = true;
        }
    }
    if (inArgument) arguments.append(current);
    return arguments;
}

TPointCommand ReadPointCommand(const QString& text)
{
    const QString command = text.trimmed();
    if (command.isEmpty()) return {};
    if (BeginsWithStartWord(command)) return DocumentCommand(command.mid(kStartWord.size()));
    return ProgramCommand(command);
}
