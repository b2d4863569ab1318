// Chart files: reading them line by line, their includes, and reading them again.
#include "context.h"

#include <sys/stat.h>

#include <filesystem>

namespace quenby {
namespace {

// Gives 0 when stat fails, so a file that has gone missing since it was recorded compares as
// modified in reload.
std::time_t modifiedTime(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}

std::string readableName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Reads a whole file of at most kMaxFileBytes.
int32_t readWholeFile(const std::string& path, std::string& content)
{
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return QB_E_FILE;
    struct stat info {};
    // Only regular files pass. A directory or device fails with QB_E_FILE before its size is
    // trusted.
    if (::fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
        return QB_E_FILE;
    // The limit is kMaxFileBytes (256 MiB). If fread returns fewer bytes, the content is simply
    // cut to what was read, and the result is still QB_OK.
    if (info.st_size > kMaxFileBytes)
        return QB_E_TOO_BIG;
    content.resize(std::size_t(info.st_size));
    std::size_t got = std::fread(content.data(), 1, content.size(), file.get());
    content.resize(got);
    return QB_OK;
}

} // namespace

int32_t Context::runFile(LineRun& run, const std::string& name)
{
    // Each Include adds one level. At kMaxIncludeDepth (8), any further include fails with
    // QB_E_DEPTH, which also ends include cycles.
    if (run.depth >= kMaxIncludeDepth)
        return QB_E_DEPTH;
    std::filesystem::path path(name);
    // A relative name is first tried beside the including file. If it is not found there, it stays
    // relative to the working directory. A top-level call has an empty folder, so it skips this
    // step.
    if (path.is_relative() && !run.folder.empty()) {
        std::error_code error;
        auto beside = std::filesystem::path(run.folder) / path;
        if (std::filesystem::exists(beside, error))
            path = beside;
    }
    std::string content;
    if (int32_t result = readWholeFile(path.string(), content); result < 0)
        return result;
    // The file is recorded on the slide that is current when it starts, marked as included when
    // nested. Only a top-level file sets the caption.
    if (Slide* target = slide(*run.slide)) {
        target->files.push_back(LoadedFile{path.string(), modifiedTime(path.string()), run.depth > 0});
        if (run.depth == 0)
            target->caption = path.string();
    }

    // The caller's position is saved here and restored after the loop. Without this, the log and
    // any later relative Include in the outer file would use the inner file's folder and line
    // numbers.
    const int depth = run.depth;
    const std::string outerFolder = run.folder, outerSource = run.source;
    const std::size_t outerNumber = run.lineNumber;
    run.depth = depth + 1;
    run.folder = path.parent_path().string();
    run.source = readableName(path.string());
    std::string_view rest = content;
    std::size_t number = 0;
    int32_t result = QB_OK;
    // A final line without a newline still runs, and a trailing newline adds no empty line.
    while (!rest.empty()) {
        auto cut = rest.find('\n');
        std::string_view line = rest.substr(0, cut);
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
        run.lineNumber = ++number;
        int32_t lineResult = runLine(run, line);
        // All lines run even after a failure. The file reports its first negative line result, and
        // positive results such as 1 are not kept.
        if (lineResult < 0 && result >= 0)
            result = lineResult;
    }
    run.depth = depth;
    run.folder = outerFolder;
    run.source = outerSource;
    run.lineNumber = outerNumber;
    return result;
}

int32_t Context::dataLine(int32_t* slideId, const char* line)
{
    if (!slideId || !line)
        return QB_E_ARGUMENT;
    std::string_view text(line);
    CommandLine command = splitCommand(text);
    // Each non-echo line is copied to the echo file before it runs. Echo and EchoFile lines are
    // not copied.
    bool isEcho = !trim(text).empty() && trim(text).front() == '#' &&
                  (equalsNoCase(command.name, "EchoFile") || equalsNoCase(command.name, "Echo"));
    if (!isEcho)
        echo(text);
    LineRun run;
    run.slide = slideId;
    int32_t before = *slideId;
    // The line runs at depth 0 with source "line", so its log entry has no line number.
    int32_t result = runLine(run, text);
    finishRun(run, before);
    return result;
}

int32_t Context::dataFile(int32_t* slideId, const char* fileName)
{
    if (!slideId || !fileName || !*fileName)
        return QB_E_ARGUMENT;
    // A slide id of 0 is allowed. The file must then make a slide with NewSlide before any slide
    // command or data row can succeed.
    if (*slideId != 0 && !slide(*slideId))
        return QB_E_SLIDE;
    std::error_code error;
    auto absolute = std::filesystem::absolute(fileName, error);
    echo("#Include " + (error ? std::string(fileName) : absolute.string()));
    LineRun run;
    run.slide = slideId;
    // Setting owner makes every slide the file creates go into that slide's spawned list, which
    // reload uses later.
    run.owner = *slideId;
    int32_t before = *slideId;
    int32_t result = runFile(run, fileName);
    // runFile has restored depth 0, so this summary log entry reads "file" followed by the file
    // name.
    run.source = "file";
    log(result, run, fileName);
    finishRun(run, before);
    return result;
}

void Context::finishRun(LineRun& run, int32_t slideBefore)
{
    // Only slides from the earlier read that NewSlide did not claim again are still in reuse, and
    // they are deleted here.
    for (int32_t id : run.reuse)
        deleteSlide(id);
    for (int32_t id : run.dataChanged)
        raise(id, ChartEvent{QB_EV_DATA_CHANGED, {}, {}, 0});
    // A slide with changed data gets only the data-changed event, never a second redraw event.
    for (int32_t id : run.redraw)
        if (!run.dataChanged.count(id))
            raise(id, ChartEvent{QB_EV_REDRAW, {}, {}, 0});
    int32_t now = *run.slide;
    // A slide-changed event fires only when the current id differs from the one at the start. Its
    // text is the caption, or the name when there is no caption.
    if (now != slideBefore)
        if (Slide* current = slide(now)) {
            std::string text = current->caption.empty() ? current->name : current->caption;
            raise(now, ChartEvent{QB_EV_SLIDE_CHANGED, text, {}, 0});
        }
}

int32_t Context::reload(int32_t id)
{
    Slide* target = slide(id);
    if (!target)
        return QB_E_SLIDE;
    bool changed = false;
    // Any recorded file whose time now differs triggers a full read, including a file that has
    // gone missing. The method returns 0 when nothing changed and 1 after a reread.
    for (const auto& file : target->files)
        changed |= modifiedTime(file.path) != file.modified;
    if (!changed)
        return 0;
    // Only top-level files are run again, since included files come back through their Include
    // lines.
    std::vector<std::string> paths;
    for (const auto& file : target->files)
        if (!file.included)
            paths.push_back(file.path);
    bool zoomed = target->zoomed;
    QRectF view = target->view;
    std::string caption = target->caption;
    LineRun run;
    int32_t current = id;
    run.slide = &current;
    run.owner = id;
    // The slides the earlier read created become the reuse queue, so each NewSlide refills the
    // same id in the same order.
    run.reuse = std::move(target->spawned);
    target->clearData();
    run.dataChanged.insert(id);
    for (const auto& path : paths) {
        // Each top-level file starts from the reloaded slide, just as it did on the first read.
        current = id;
        runFile(run, path);
    }
    // The slide is looked up again because the files may have deleted it. The saved caption is
    // restored only when the reread left the caption empty.
    if (Slide* again = slide(id)) {
        again->zoomed = zoomed;
        again->view = view;
        if (again->caption.empty())
            again->caption = caption;
    }
    current = id;
    finishRun(run, id);
    return 1;
}

} // namespace quenby
