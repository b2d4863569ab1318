// The viewer's command line: window options that every window reads, and the load steps
// (folder, new slide, files) that only the first window carries out.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The number after an option's letter ("-w800" gives 800); text that is no number gives 0.
int OptionValue(const QString& argument);

// True for "-!", "-/" and "-\", which end the scan of options.
bool IsEndOfOptions(const QString& argument);

struct TWindowOptions {
    bool bufferOff = false;
    bool statusHidden = false;
    std::optional<int> height;
    std::optional<int> width;
    std::optional<int> left;
    std::optional<int> top;
};

// Options B, H, S, W, X and Y up to the end marker; other options and file names are skipped.
TWindowOptions ReadWindowOptions(const QStringList& arguments);

struct TLoadStep {
    enum class TKind { Folder, NewSlide, File };
    TKind kind;
    QString text;  // the folder or the file name

    bool operator==(const TLoadStep&) const = default;
};

// Options D and N and the file names, in order, up to the end marker.
std::vector<TLoadStep> ReadLoadSteps(const QStringList& arguments);
