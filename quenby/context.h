// The library's one context: every slide, film, drawer, the echo file and the debug log.
// Each entry point locks it; the callback arrives inside the call, on the same thread,
// and may call the library again. Slides and drawers that go away during a call are
// kept until the outermost call returns, so that no caller up the stack is left with a
// dangling one. The command language is in chart_commands.cpp, the reading of chart files
// in chart_files.cpp.
#pragma once

#include "drawer.h"
#include "film_book.h"
#include "slide.h"
#include "slide_input.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quenby {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// What one QB_DataLine or QB_DataFile call carries along its lines.
struct LineRun {
    int32_t* slide = nullptr;
    int depth = 0;                     // nested files
    std::string folder;                // of the file being read
    std::string source = "line";       // for the log: the file being read, or "line"
    std::size_t lineNumber = 0;
    int32_t owner = 0;                 // the slide whose file is being read
    std::vector<int32_t> reuse;        // slides to fill again when a file is read again
    std::set<int32_t> dataChanged;
    int32_t lastChanged = 0;
    std::set<int32_t> redraw;
};

class Context {
public:
    static Context& instance();

    std::recursive_mutex& mutex() { return mutex_; }
    void enter() { ++depth_; }
    void leave();

    int32_t workStart();
    int32_t workFinish();
    int32_t workDebug(const char* logName);

    int32_t dataLine(int32_t* slide, const char* line);
    int32_t dataFile(int32_t* slide, const char* fileName);

    int32_t drawerCreate(const TChartDrawerInfo* info);
    int32_t drawerUse(int32_t id);
    int32_t drawerUpdate(const TChartDrawerInfo* info);
    int32_t drawerSave();
    int32_t drawerDelete(int32_t id);
    Drawer* currentDrawer();

    Slide* slide(int32_t id);
    int32_t reload(int32_t id);
    void raise(int32_t slideId, const ChartEvent& event);
    void raise(int32_t slideId, const ChartEvents& events);

private:
    // Runs one line; below 0 on failure.
    int32_t runLine(LineRun& run, std::string_view line);
    int32_t runCommand(LineRun& run, std::string_view line);
    int32_t runFile(LineRun& run, const std::string& path);
    int32_t runDataRow(LineRun& run, std::string_view line);
    void finishRun(LineRun& run, int32_t slideBefore);

    int32_t newSlide(LineRun& run, std::string_view name);
    int32_t deleteSlide(int32_t id);
    int32_t gotoSlide(LineRun& run, std::string_view argument);
    int32_t setFilm(Slide& slide, std::string_view argument);
    // Both give nothing for a name that is not theirs.
    std::optional<int32_t> designCommand(Slide& slide, std::string_view name, std::string_view argument, LineRun& run);
    std::optional<int32_t> viewCommand(Slide& slide, std::string_view name, std::string_view argument, LineRun& run);
    int32_t echoFile(std::string_view name);
    int32_t fontsDir(std::string_view folder);

    void log(int32_t result, const LineRun& run, std::string_view line);
    void echo(std::string_view line);
    void releaseAll();

    std::recursive_mutex mutex_;
    int depth_ = 0;
    int starts_ = 0;
    int32_t lastSlideId_ = 0;
    std::map<int32_t, std::unique_ptr<Slide>> slides_;
    FilmBook films_;
    int32_t lastDrawerId_ = 0;
    int32_t currentDrawer_ = 0;
    std::map<int32_t, std::unique_ptr<Drawer>> drawers_;
    std::vector<std::unique_ptr<Slide>> deadSlides_;
    std::vector<std::unique_ptr<Drawer>> deadDrawers_;
    FileHandle echo_;
    FileHandle log_;
    std::string about_;
    std::string fontsDir_;
};

// Holds the context for one entry point.
class CallScope {
public:
    CallScope() : context_(Context::instance()), lock_(context_.mutex()) { context_.enter(); }
    ~CallScope() { context_.leave(); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    Context* operator->() { return &context_; }
    Context& operator*() { return context_; }

private:
    Context& context_;
    std::lock_guard<std::recursive_mutex> lock_;
};

inline constexpr int kMaxIncludeDepth = 8;
inline constexpr long long kMaxFileBytes = 256LL << 20;

} // namespace quenby
