// One slide: its series of points, its style, its view of the data and the state of the
// user's work on it (active, highlighted and selected points, the drag under way, the
// drawing under way).
#pragma once

#include "quenby.h"
#include "zrd_syntax.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quenby {

struct ChartPoint {
    double x = 0;
    double y = 0;
    std::string label;
    bool selected = false;
};

// Few points carry a command, so commands stand beside the points, by point index.
struct ChartSeries {
    std::string name;
    std::vector<ChartPoint> points;
    std::unordered_map<std::size_t, std::string> commands;
};

// A point by its keys: series number and point number, both counted from 1.
struct PointKey {
    int32_t series = 0;
    int32_t point = 0;
    bool valid() const { return series > 0 && point > 0; }
    bool operator==(const PointKey&) const = default;
};

enum class LabelMode { Never, Selected, Always };
enum class Justify { Left, Center, Right };

struct SlideStyle {
    Syntax syntax;
    LabelMode labels = LabelMode::Selected;
    Justify titleJustify = Justify::Center;
    uint32_t background = 0xFFFFFF; // 0xBBGGRR
    int border = 1;
    uint32_t borderColor = 0x000000;
    int extraY = 5; // percent of the data height added above and below
    bool statusVisible = true;
    bool selectOutside = false;
    int selectMode = 1;
    int selectShape = 1;
};

struct LoadedFile {
    std::string path;
    std::time_t modified = 0;
    bool included = false;
};

// Where a step-wise drawing stands.
struct DrawProgress {
    enum class Phase { Idle, Frame, Series, Labels, Marks, Status, Done };
    Phase phase = Phase::Idle;
    std::size_t series = 0;
    std::size_t point = 0;
    bool overlayOnly = false;
    bool buffered = false; // a buffer step came since the full drawing began
};

struct DragState {
    bool pressed = false;
    bool dragging = false;
    bool doubleHandled = false;
    int32_t buttons = 0;
    QPoint start;
    QPoint current;
};

// Data coordinates to pixels, worked out once for many points.
struct PixelMap {
    double x0, y0, sx, sy, left, bottom;
    QPointF operator()(double x, double y) const { return QPointF(left + (x - x0) * sx, bottom - (y - y0) * sy); }
};

// The narrowest zoom, as a part of the data's width and height.
inline constexpr double kMinZoom = 1e-9;

class Slide {
public:
    int32_t id = 0;
    std::string name;
    std::string title;
    std::string caption; // the last data file read, for the slide change event
    SlideStyle style;
    std::vector<ChartSeries> series;
    std::vector<LoadedFile> files;
    std::vector<int32_t> spawned; // slides that this slide's files created

    TChartCallBack callback = nullptr;
    void* user = nullptr;

    QRect rect{0, 0, 400, 300};
    QRectF view;        // data coordinates shown in the plot area
    bool zoomed = false; // else the view follows the data
    PointKey active;
    PointKey highlighted;
    DragState drag;
    DrawProgress progress;
    PointKey tableCursor;
    std::string scratch; // texts handed out in point records
    std::string statusText;

    void clearData();
    ChartSeries& currentSeries();
    void addPoint(const DataRow& row);
    std::size_t pointCount() const;

    ChartPoint* point(PointKey key);
    const ChartPoint* point(PointKey key) const;
    // The point's command; empty when it has none or there is no such point.
    std::string command(PointKey key) const;

    QRectF dataBounds() const;
    void zoomToData();
    // False when the view would be too narrow to draw.
    bool zoomTo(const QRectF& dataRect);
    // The view when not zoomed follows the data.
    QRectF currentView() const;

    // The area inside the slide rectangle where the data is plotted.
    QRect plotArea() const;
    PixelMap pixelMap() const;
    QPointF toPixel(double x, double y) const { return pixelMap()(x, y); }
    QPointF toData(QPointF pixel) const;

    // The point drawn nearest to `pixel`, within `reach` pixels.
    PointKey nearestPoint(QPoint pixel, double reach) const;

    // Applies the select mode to one point; true when its state changed.
    bool applySelect(ChartPoint& p, int mode) const;

    bool labelShown(const ChartPoint& p) const;
    std::string pointText(PointKey key) const;

private:
    // The smallest and largest x and y of all points, kept until the data changes.
    struct Extent {
        double x0, x1, y0, y1;
    };
    const Extent& extent() const;
    mutable std::optional<Extent> extent_;
};

} // namespace quenby
