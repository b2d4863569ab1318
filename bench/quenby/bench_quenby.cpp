// The chart library against plain C++: reading a large chart file against only splitting
// it into lines and fields, and drawing a slide of many points in steps.
#include "quenby.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kLoadPoints = 500000;
constexpr int kDrawPoints = 100000;

// A chart file of `points` rows in two series, about 20 bytes a row.
std::filesystem::path makeChartFile(int points)
{
    auto path = std::filesystem::temp_directory_path() / ("bench-quenby-" + std::to_string(points) + ".zrd");
    std::ofstream out(path, std::ios::binary);
    out << "#Title Benchmark\n#Series first\n";
    char row[64];
    for (int i = 0; i < points; ++i) {
        if (i == points / 2)
            out << "#Series second\n";
        int n = std::snprintf(row, sizeof row, "%d\t%.3f\tp%d\n", i, (i * 7919 % 100003) / 97.0, i);
        out.write(row, n);
    }
    return path;
}

const std::filesystem::path& loadFile()
{
    static const auto path = makeChartFile(kLoadPoints);
    return path;
}

// The baseline: the same file read and cut into lines and tab-separated fields.
void BM_SplitLinesAndFields(benchmark::State& state)
{
    const auto& path = loadFile();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string_view> fields;
        std::size_t lines = 0;
        std::string_view rest = content;
        while (!rest.empty()) {
            auto cut = rest.find('\n');
            std::string_view line = rest.substr(0, cut);
            rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
            fields.clear();
            for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1))
                fields.push_back(line.substr(0, tab));
            fields.push_back(line);
            benchmark::DoNotOptimize(fields.data());
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_SplitLinesAndFields)->Unit(benchmark::kMillisecond);

void BM_LoadChartFile(benchmark::State& state)
{
    const auto& path = loadFile();
    for (auto _ : state) {
        int32_t slide = 0;
        QB_DataLine(&slide, "#NewSlide");
        if (QB_DataFile(&slide, path.c_str()) != 0)
            state.SkipWithError("the chart file did not load");
        state.PauseTiming();
        QB_DataLine(&slide, "#DeleteSlide");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadChartFile)->Unit(benchmark::kMillisecond);

// A full drawing of a slide of 100,000 points into a 1920x1080 image, step by step;
// "longest_step_ms" is the longest single step seen once Qt's fonts are set up.
void BM_DrawSlideInSteps(benchmark::State& state)
{
    static const auto path = makeChartFile(kDrawPoints);
    int32_t slide = 0;
    QB_DataLine(&slide, "#NewSlide");
    QB_DataFile(&slide, path.c_str());
    QB_SlideSetRect(slide, 0, 0, 1919, 1079);
    QImage image(1920, 1080, QImage::Format_RGB32);
    TChartDrawerInfo info{};
    info.kind = QB_DRAWER_DEVICE;
    info.width = image.width();
    info.height = image.height();
    info.dc = &image;
    int32_t drawer = QB_DrawerCreate(&info);
    // The first drawing of the process also sets up Qt's fonts; it is left out.
    QB_SlideDraw(slide);
    double longest = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        QB_SlideBeginDraw(slide, QB_BEGIN_FULL);
        int32_t more = 1;
        while (more == 1) {
            QElapsedTimer clock;
            clock.start();
            more = QB_SlideContinueDraw(slide, QB_STEP_ALL);
            longest = std::max(longest, clock.nsecsElapsed() / 1e6);
            ++steps;
        }
    }
    state.counters["longest_step_ms"] = longest;
    state.counters["steps_per_draw"] = double(steps) / double(state.iterations());
    QB_DrawerDelete(drawer);
    QB_DataLine(&slide, "#DeleteSlide");
}
BENCHMARK(BM_DrawSlideInSteps)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove(loadFile(), error);
    return 0;
}
