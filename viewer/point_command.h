// What a chart point's command asks for: a document to open ("start readme.txt") or a
// program to run with its arguments. The text is split here, never handed to a shell, so
// nothing in it is interpreted beyond double quotes.
#pragma once

#include <QString>
#include <QStringList>

struct TPointCommand {
    enum class TKind { None, Document, Program };
    TKind kind = TKind::None;
    QString target;         // the document or the program, without quotes
    QStringList arguments;  // the program's arguments, quotes removed
};

TPointCommand ReadPointCommand(const QString& text);

// Splits at blanks outside double quotes; the quotes themselves are dropped, "" is an
// empty argument.
QStringList SplitCommandArguments(const QString& text);
