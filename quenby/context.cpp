/*
 * Holds the single shared context and carries out the work behind each entry point: counted work
 * start and finish, the debug log, the echo file, font folders, slides and films, and drawers.
 * Slides and drawers live in maps keyed by ids that only grow and are never reused. Anything
 * removed is moved into a dead list instead of being destroyed, and leave() empties those lists
 * once the outermost call returns. Events go to a slide's callback synchronously, so a callback
 * may re-enter and remove objects whose pointers callers up the stack still hold.
 */
#include "context.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>

namespace quenby {
namespace {

bool isMove(std::string_view text) { return text == "<" || text == ">" || text == "<<" || text == ">>"; }

} // namespace

Context& Context::instance()
{
    // A function-local static, built on the first call and shared by every entry point.
    static Context context;
    return context;
}

void Context::leave()
{
    // Only the outermost call frees the dead slides and drawers. A re-entrant call from a callback
    // leaves them, because the calls below it may still hold their pointers.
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
    // A finish without a matching start returns 1 and changes nothing. Because starts are counted,
    // only the last finish releases everything.
    if (starts_ == 0)
        return 1;
    if (--starts_ == 0)
        releaseAll();
    return QB_OK;
}

void Context::releaseAll()
{
    // Everything is moved to the dead lists rather than destroyed. The echo file is closed and the
    // debug log stays open.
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
    // Any open log is closed first, and a null or empty name leaves logging off.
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
    // Lines read from a file log as "name:number". Direct lines and the final summary, both at
    // depth 0, show only the source.
    if (run.depth > 0) {
        where += ':';
        where += std::to_string(run.lineNumber);
    }
    // Each entry is the result, the place and the line text, separated by tabs.
    std::fprintf(log_.get(), "%d\t%s\t%.*s\n", result, where.c_str(), int(line.size()), line.data());
    std::fflush(log_.get());
}

void Context::echo(std::string_view line)
{
    if (!echo_)
        return;
    std::fwrite(line.data(), 1, line.size(), echo_.get());
    // Each echoed line ends with CR LF, whatever line ending the input used.
    std::fputs("\r\n", echo_.get());
    std::fflush(echo_.get());
}

int32_t Context::echoFile(std::string_view name)
{
    // Any earlier echo file is closed first, and an empty name just stops echoing. Opening with
    // "wb" empties an existing file.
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
    // Only .ttf and .otf files directly inside the folder are added, not those in subfolders.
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
    // Events for a slide with no callback are dropped. The text pointer is valid only during the
    // callback.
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
    // A nonzero current id whose slide is gone fails. An id of 0 means the new slide starts a film
    // of its own.
    Slide* from = *run.slide ? slide(*run.slide) : nullptr;
    if (*run.slide && !from)
        return QB_E_SLIDE;
    // Reading a file again fills the slides it made the first time, so numbers hold.
    while (!run.reuse.empty()) {
        // Ids are taken in their original order. An id whose slide was deleted meanwhile is
        // skipped, and the loop tries the next one.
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
    // A new slide copies the current slide's style, callback, user data and rect and goes after it
    // in its film. Without a current slide, it starts a new film.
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
    // The dead list keeps the slide alive until the outermost call returns.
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
        // A step that returns the same id means the film's end: the method returns 1 and the
        // current slide stays where it was.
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
    // For example, "<< @ Sales" looks for "Sales" in the current film only. A "<<" without "@" is
    // QB_E_COMMAND.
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
    // The search across all slides goes in ascending id order, since slides_ is a map keyed by id.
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

// ---- drawers ---------------------------------------------------------------------------

int32_t Context::drawerCreate(const TChartDrawerInfo* info)
{
    if (!info)
        return QB_E_ARGUMENT;
    if (int32_t result = Drawer::check(*info); result < 0)
        return result;
    // The new drawer becomes the current one, and its positive id is returned instead of QB_OK.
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
    // Clearing the current drawer makes later update and save calls fail with QB_E_DRAWER until
    // drawerUse picks another.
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
