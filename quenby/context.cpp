#include "context.h"

#include "slide_painter.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace quenby {
namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::time_t modifiedTime(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}

std::optional<long long> parseInteger(std::string_view text)
{
    text = trim(text);
    int base = 10;
    if (startsWith(text, "0x")) {
        text.remove_prefix(2);
        base = 16;
    } else if (!text.empty() && text.front() == '$') {
        text.remove_prefix(1);
        base = 16;
    }
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<bool> parseSwitch(std::string_view text)
{
    if (equalsNoCase(text, "on") || text == "1")
        return true;
    if (equalsNoCase(text, "off") || text == "0")
        return false;
    return std::nullopt;
}

bool isMove(std::string_view text) { return text == "<" || text == ">" || text == "<<" || text == ">>"; }

std::string readableName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Reads a whole file of at most kMaxFileBytes.
int32_t readWholeFile(const std::string& path, std::string& content)
{
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return QB_E_FILE;
    struct stat info {};
    if (::fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
        return QB_E_FILE;
    if (info.st_size > kMaxFileBytes)
        return QB_E_TOO_BIG;
    content.resize(std::size_t(info.st_size));
    std::size_t got = std::fread(content.data(), 1, content.size(), file.get());
    content.resize(got);
    return QB_OK;
}

} // namespace

Context& Context::instance()
{
    static Context context;
    return context;
}

void Context::leave()
{
    if (--depth_ == 0) {
        deadSlides_.clear();
        deadDrawers_.clear();
    }
}

// ---- work ------------------------------------------------------------------------------

int32_t Context::workStart()
{
    ++starts_;
    return QB_OK;
}

int32_t Context::workFinish()
{
    if (starts_ == 0)
        return 1;
    if (--starts_ == 0)
        releaseAll();
    return QB_OK;
}

void Context::releaseAll()
{
    for (auto& [id, slide] : slides_)
        deadSlides_.push_back(std::move(slide));
    slides_.clear();
    films_.clear();
    for (auto& [id, drawer] : drawers_)
        deadDrawers_.push_back(std::move(drawer));
    drawers_.clear();
    currentDrawer_ = 0;
    echo_.reset();
}

int32_t Context::workDebug(const char* logName)
{
    log_.reset();
    if (!logName || !*logName)
        return QB_OK;
    log_.reset(std::fopen(logName, "w"));
    return log_ ? QB_OK : QB_E_FILE;
}

void Context::log(int32_t result, const LineRun& run, std::string_view line)
{
    if (!log_)
        return;
    std::string where = run.source;
    if (run.depth > 0) {
        where += ':';
        where += std::to_string(run.lineNumber);
    }
    std::fprintf(log_.get(), "%d\t%s\t%.*s\n", result, where.c_str(), int(line.size()), line.data());
    std::fflush(log_.get());
}

void Context::echo(std::string_view line)
{
    if (!echo_)
        return;
    std::fwrite(line.data(), 1, line.size(), echo_.get());
    std::fputs("\r\n", echo_.get());
    std::fflush(echo_.get());
}

int32_t Context::echoFile(std::string_view name)
{
    echo_.reset();
    if (name.empty())
        return QB_OK;
    echo_.reset(std::fopen(std::string(name).c_str(), "wb"));
    return echo_ ? QB_OK : QB_E_FILE;
}

int32_t Context::fontsDir(std::string_view folder)
{
    fontsDir_ = std::string(folder);
    // Fonts can only join a running application; without one the folder is just kept.
    if (fontsDir_.empty() || !QGuiApplication::instance())
        return QB_OK;
    QDir dir(QString::fromStdString(fontsDir_));
    for (const QString& file : dir.entryList({"*.ttf", "*.otf"}, QDir::Files))
        QFontDatabase::addApplicationFont(dir.filePath(file));
    return QB_OK;
}

// ---- slides ----------------------------------------------------------------------------

Slide* Context::slide(int32_t id)
{
    auto found = slides_.find(id);
    return found == slides_.end() ? nullptr : found->second.get();
}

void Context::raise(int32_t slideId, const ChartEvent& event)
{
    Slide* target = slide(slideId);
    if (!target || !target->callback)
        return;
    TChartBackInfo info{};
    info.user = target->user;
    info.code = event.code;
    info.text = event.text.c_str();
    info.key1 = event.key.series;
    info.key2 = event.key.point;
    info.value = event.value;
    target->callback(&info);
}

void Context::raise(int32_t slideId, const ChartEvents& events)
{
    for (const auto& event : events)
        raise(slideId, event);
}

int32_t Context::newSlide(LineRun& run, std::string_view name)
{
    Slide* from = *run.slide ? slide(*run.slide) : nullptr;
    if (*run.slide && !from)
        return QB_E_SLIDE;
    // Reading a file again fills the slides it made the first time, so numbers hold.
    while (!run.reuse.empty()) {
        int32_t id = run.reuse.front();
        run.reuse.erase(run.reuse.begin());
        if (Slide* again = slide(id)) {
            again->clearData();
            again->name = std::string(name);
            if (Slide* owner = slide(run.owner))
                owner->spawned.push_back(id);
            *run.slide = id;
            run.dataChanged.insert(id);
            return QB_OK;
        }
    }
    auto made = std::make_unique<Slide>();
    made->id = ++lastSlideId_;
    made->name = std::string(name);
    if (from) {
        made->style = from->style;
        made->callback = from->callback;
        made->user = from->user;
        made->rect = from->rect;
        films_.insertAfter(from->id, made->id);
    } else {
        films_.startFilm(made->id);
    }
    int32_t id = made->id;
    slides_.emplace(id, std::move(made));
    if (Slide* owner = slide(run.owner))
        owner->spawned.push_back(id);
    *run.slide = id;
    return QB_OK;
}

int32_t Context::deleteSlide(int32_t id)
{
    auto found = slides_.find(id);
    if (found == slides_.end())
        return QB_E_SLIDE;
    films_.remove(id);
    deadSlides_.push_back(std::move(found->second));
    slides_.erase(found);
    return QB_OK;
}

int32_t Context::gotoSlide(LineRun& run, std::string_view argument)
{
    Slide* current = slide(*run.slide);
    if (isMove(argument)) {
        if (!current)
            return QB_E_SLIDE;
        int32_t target = films_.step(current->id, argument);
        if (target == current->id)
            return 1; // at the film's end
        *run.slide = target;
        return QB_OK;
    }
    // "<< @ name": the slide of that name in the film; a bare name: any slide of that name,
    // in the current film first.
    std::string_view name = argument;
    bool inFilmOnly = false;
    if (startsWith(argument, "<<")) {
        auto at = argument.find('@');
        if (at == std::string_view::npos)
            return QB_E_COMMAND;
        name = trim(argument.substr(at + 1));
        inFilmOnly = true;
        if (!current)
            return QB_E_SLIDE;
    }
    if (name.empty())
        return QB_E_COMMAND;
    if (current)
        if (const Film* film = films_.filmOf(current->id))
            for (int32_t id : film->slides)
                if (slide(id)->name == name) {
                    *run.slide = id;
                    return QB_OK;
                }
    if (!inFilmOnly)
        for (auto& [id, s] : slides_)
            if (s->name == name) {
                *run.slide = id;
                return QB_OK;
            }
    return QB_E_SLIDE;
}

int32_t Context::setFilm(Slide& target, std::string_view argument)
{
    if (argument.empty())
        return QB_E_COMMAND;
    films_.setFilm(target.id, std::string(argument));
    return QB_OK;
}

// ---- command lines ---------------------------------------------------------------------

int32_t Context::runLine(LineRun& run, std::string_view line)
{
    if (line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
        static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF)
        line.remove_prefix(3);
    std::string_view text = trim(line);
    int32_t result = QB_OK;
    if (text.empty() || startsWith(text, "##") || text.front() == ';')
        result = QB_OK; // blank and comment lines
    else if (text.front() == '#')
        result = runCommand(run, text);
    else
        result = runDataRow(run, text);
    log(result, run, line);
    return result;
}

int32_t Context::runDataRow(LineRun& run, std::string_view line)
{
    Slide* target = slide(*run.slide);
    if (!target)
        return QB_E_SLIDE;
    auto row = parseDataRow(line, target->style.syntax);
    if (!row)
        return QB_E_COMMAND;
    target->addPoint(*row);
    if (run.lastChanged != target->id) {
        run.dataChanged.insert(target->id);
        run.lastChanged = target->id;
    }
    return QB_OK;
}

int32_t Context::runCommand(LineRun& run, std::string_view line)
{
    CommandLine command = splitCommand(line);
    std::string_view name = command.name;
    std::string_view argument = command.argument;

    // Lines that need no slide.
    if (equalsNoCase(name, "NewSlide"))
        return newSlide(run, argument);
    if (equalsNoCase(name, "EchoFile"))
        return echoFile(argument);
    if (equalsNoCase(name, "Echo")) {
        echo(argument);
        return QB_OK;
    }
    if (equalsNoCase(name, "About")) {
        about_ = std::string(argument);
        return QB_OK;
    }
    if (equalsNoCase(name, "QBFontsDir"))
        return fontsDir(argument);
    if (equalsNoCase(name, "Include")) {
        if (argument.empty())
            return QB_E_COMMAND;
        return runFile(run, std::string(argument));
    }
    if (equalsNoCase(name, "Slide"))
        return gotoSlide(run, argument);

    Slide* target = slide(*run.slide);
    if (!target)
        return QB_E_SLIDE;
    if (equalsNoCase(name, "SetFilm"))
        return setFilm(*target, argument);
    if (equalsNoCase(name, "DeleteFilm") && argument.empty()) {
        for (int32_t id : films_.others(target->id))
            deleteSlide(id);
        return QB_OK;
    }
    if (equalsNoCase(name, "DeleteSlide") && argument.empty()) {
        int32_t next = films_.step(target->id, ">");
        if (next == target->id)
            next = films_.step(target->id, "<");
        deleteSlide(target->id);
        *run.slide = next == target->id ? 0 : next;
        return QB_OK;
    }
    if (equalsNoCase(name, "ClearSlide") && argument.empty()) {
        target->clearData();
        run.dataChanged.insert(target->id);
        return QB_OK;
    }
    if (equalsNoCase(name, "SlideMove"))
        return films_.move(target->id, argument) ? QB_OK : QB_E_COMMAND;
    if (equalsNoCase(name, "Series")) {
        target->series.emplace_back().name = std::string(argument);
        run.dataChanged.insert(target->id);
        return QB_OK;
    }
    if (equalsNoCase(name, "Syntax"))
        return parseSyntax(argument, target->style.syntax) ? QB_OK : QB_E_COMMAND;
    if (auto result = designCommand(*target, name, argument, run))
        return *result;
    return viewCommand(*target, name, argument, run).value_or(QB_E_COMMAND);
}

std::optional<int32_t> Context::designCommand(Slide& target, std::string_view name, std::string_view argument, LineRun& run)
{
    SlideStyle& style = target.style;
    if (equalsNoCase(name, "Title")) {
        target.title = std::string(argument);
    } else if (equalsNoCase(name, "Title.Justify")) {
        if (equalsNoCase(argument, "left"))
            style.titleJustify = Justify::Left;
        else if (equalsNoCase(argument, "center") || equalsNoCase(argument, "centre"))
            style.titleJustify = Justify::Center;
        else if (equalsNoCase(argument, "right"))
            style.titleJustify = Justify::Right;
        else
            return QB_E_COMMAND;
    } else if (equalsNoCase(name, "Slide.Background") || equalsNoCase(name, "Slide.BorderColor")) {
        auto value = parseInteger(argument);
        if (!value || *value < 0 || *value > 0xFFFFFF)
            return QB_E_COMMAND;
        (equalsNoCase(name, "Slide.Background") ? style.background : style.borderColor) = colourFromNumber(*value);
    } else if (equalsNoCase(name, "Slide.Border") || equalsNoCase(name, "ExtraY")) {
        auto value = parseInteger(argument);
        if (!value || *value < 0 || *value > 100)
            return QB_E_COMMAND;
        (equalsNoCase(name, "ExtraY") ? style.extraY : style.border) = int(*value);
    } else {
        return std::nullopt;
    }
    run.redraw.insert(target.id);
    return QB_OK;
}

std::optional<int32_t> Context::viewCommand(Slide& target, std::string_view name, std::string_view argument, LineRun& run)
{
    SlideStyle& style = target.style;
    if (equalsNoCase(name, "ShowTN")) {
        if (equalsNoCase(argument, "never"))
            style.labels = LabelMode::Never;
        else if (equalsNoCase(argument, "select"))
            style.labels = LabelMode::Selected;
        else if (equalsNoCase(argument, "always"))
            style.labels = LabelMode::Always;
        else
            return QB_E_COMMAND;
        run.redraw.insert(target.id);
        return QB_OK;
    }
    if (equalsNoCase(name, "StatusBar.Visible") || equalsNoCase(name, "SelectOutside")) {
        auto on = parseSwitch(argument);
        if (!on)
            return QB_E_COMMAND;
        if (equalsNoCase(name, "SelectOutside")) {
            style.selectOutside = *on;
        } else {
            style.statusVisible = *on;
            run.redraw.insert(target.id);
        }
        return QB_OK;
    }
    if (equalsNoCase(name, "SelectMode") || equalsNoCase(name, "SelectShape")) {
        bool mode = equalsNoCase(name, "SelectMode");
        auto value = parseInteger(argument);
        if (!value || *value < 0 || *value > (mode ? 3 : 4))
            return QB_E_COMMAND;
        (mode ? style.selectMode : style.selectShape) = int(*value);
        return QB_OK;
    }
    return std::nullopt;
}

// ---- files -----------------------------------------------------------------------------

int32_t Context::runFile(LineRun& run, const std::string& name)
{
    if (run.depth >= kMaxIncludeDepth)
        return QB_E_DEPTH;
    std::filesystem::path path(name);
    if (path.is_relative() && !run.folder.empty()) {
        std::error_code error;
        auto beside = std::filesystem::path(run.folder) / path;
        if (std::filesystem::exists(beside, error))
            path = beside;
    }
    std::string content;
    if (int32_t result = readWholeFile(path.string(), content); result < 0)
        return result;
    if (Slide* target = slide(*run.slide)) {
        target->files.push_back(LoadedFile{path.string(), modifiedTime(path.string()), run.depth > 0});
        if (run.depth == 0)
            target->caption = path.string();
    }

    const int depth = run.depth;
    const std::string outerFolder = run.folder, outerSource = run.source;
    const std::size_t outerNumber = run.lineNumber;
    run.depth = depth + 1;
    run.folder = path.parent_path().string();
    run.source = readableName(path.string());
    std::string_view rest = content;
    std::size_t number = 0;
    int32_t result = QB_OK;
    while (!rest.empty()) {
        auto cut = rest.find('\n');
        std::string_view line = rest.substr(0, cut);
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
        run.lineNumber = ++number;
        int32_t lineResult = runLine(run, line);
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
    bool isEcho = !trim(text).empty() && trim(text).front() == '#' &&
                  (equalsNoCase(command.name, "EchoFile") || equalsNoCase(command.name, "Echo"));
    if (!isEcho)
        echo(text);
    LineRun run;
    run.slide = slideId;
    int32_t before = *slideId;
    int32_t result = runLine(run, text);
    finishRun(run, before);
    return result;
}

int32_t Context::dataFile(int32_t* slideId, const char* fileName)
{
    if (!slideId || !fileName || !*fileName)
        return QB_E_ARGUMENT;
    if (*slideId != 0 && !slide(*slideId))
        return QB_E_SLIDE;
    std::error_code error;
    auto absolute = std::filesystem::absolute(fileName, error);
    echo("#Include " + (error ? std::string(fileName) : absolute.string()));
    LineRun run;
    run.slide = slideId;
    run.owner = *slideId;
    int32_t before = *slideId;
    int32_t result = runFile(run, fileName);
    run.source = "file";
    log(result, run, fileName);
    finishRun(run, before);
    return result;
}

void Context::finishRun(LineRun& run, int32_t slideBefore)
{
    for (int32_t id : run.reuse)
        deleteSlide(id);
    for (int32_t id : run.dataChanged)
        raise(id, ChartEvent{QB_EV_DATA_CHANGED, {}, {}, 0});
    for (int32_t id : run.redraw)
        if (!run.dataChanged.count(id))
            raise(id, ChartEvent{QB_EV_REDRAW, {}, {}, 0});
    int32_t now = *run.slide;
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
    for (const auto& file : target->files)
        changed |= modifiedTime(file.path) != file.modified;
    if (!changed)
        return 0;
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
    run.reuse = std::move(target->spawned);
    target->clearData();
    run.dataChanged.insert(id);
    for (const auto& path : paths) {
        current = id;
        runFile(run, path);
    }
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

// ---- drawers ---------------------------------------------------------------------------

int32_t Context::drawerCreate(const TChartDrawerInfo* info)
{
    if (!info)
        return QB_E_ARGUMENT;
    if (int32_t result = Drawer::check(*info); result < 0)
        return result;
    int32_t id = ++lastDrawerId_;
    drawers_.emplace(id, std::make_unique<Drawer>(*info));
    currentDrawer_ = id;
    return id;
}

int32_t Context::drawerUse(int32_t id)
{
    if (!drawers_.count(id))
        return QB_E_DRAWER;
    currentDrawer_ = id;
    return QB_OK;
}

int32_t Context::drawerUpdate(const TChartDrawerInfo* info)
{
    if (!info)
        return QB_E_ARGUMENT;
    Drawer* drawer = currentDrawer();
    return drawer ? drawer->update(*info) : QB_E_DRAWER;
}

int32_t Context::drawerSave()
{
    Drawer* drawer = currentDrawer();
    return drawer ? drawer->save() : QB_E_DRAWER;
}

int32_t Context::drawerDelete(int32_t id)
{
    auto found = drawers_.find(id);
    if (found == drawers_.end())
        return QB_E_DRAWER;
    deadDrawers_.push_back(std::move(found->second));
    drawers_.erase(found);
    if (currentDrawer_ == id)
        currentDrawer_ = 0;
    return QB_OK;
}

Drawer* Context::currentDrawer()
{
    auto found = drawers_.find(currentDrawer_);
    return found == drawers_.end() ? nullptr : found->second.get();
}

} // namespace quenby
