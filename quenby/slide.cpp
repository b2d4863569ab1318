/*
 * Holds a chart slide's data and maps between data values and pixels. Points are appended to the
 * last series, and the data extent is cached in extent_: widened on each added point once it
 * exists, otherwise computed on first use, and dropped by clearData. dataBounds pads that extent,
 * currentView picks it or a zoomed view, and plotArea cuts margins from the slide rectangle;
 * pixelMap, toData and nearestPoint combine the two, so each conversion follows the latest
 * rectangle, data and zoom.
 */
#include "slide.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quenby {
namespace {

constexpr int kMarginLeft = 64;
constexpr int kMarginRight = 16;
constexpr int kMarginTop = 12;
constexpr int kMarginBottom = 32;
constexpr int kTitleHeight = 26;
constexpr int kStatusHeight = 20;

// Keeps a range of one value, or an empty one, drawable.
void widen(double& low, double& high)
{
    if (high > low)
        return;
    // A flat range at 50 becomes 45 to 55; one at 0 becomes -1 to 1, since ten percent of zero
    // would leave it flat.
    double half = low == 0 ? 1.0 : std::abs(low) * 0.1;
    low -= half;
    high += half;
}

} // namespace

void Slide::clearData()
{
    extent_.reset();
    title.clear();
    series.clear();
    files.clear();
    spawned.clear();
    active = {};
    highlighted = {};
    tableCursor = {};
    zoomed = false;
    drag = {};
}

ChartSeries& Slide::currentSeries()
{
    if (series.empty())
        series.push_back(ChartSeries{});
    return series.back();
}

void Slide::addPoint(const DataRow& row)
{
    // The cached extent only widens here; without a cache, extent() scans every point later
    // anyway.
    if (extent_) {
        extent_->x0 = std::min(extent_->x0, row.x);
        extent_->x1 = std::max(extent_->x1, row.x);
        extent_->y0 = std::min(extent_->y0, row.y);
        extent_->y1 = std::max(extent_->y1, row.y);
    }
    ChartSeries& target = currentSeries();
    // Commands are stored under the new point's 0-based index, which is the point count before the
    // push.
    if (!row.command.empty())
        target.commands.emplace(target.points.size(), row.command);
    target.points.push_back(ChartPoint{row.x, row.y, std::string(row.label), false});
}

std::size_t Slide::pointCount() const
{
    std::size_t count = 0;
    for (const auto& s : series)
        count += s.points.size();
    return count;
}

ChartPoint* Slide::point(PointKey key)
{
    return const_cast<ChartPoint*>(static_cast<const Slide*>(this)->point(key));
}

const ChartPoint* Slide::point(PointKey key) const
{
    // Keys are 1-based: {1, 1} is the first point of the first series, so a number equal to the
    // size is still in range and the element read is the one below it.
    if (!key.valid() || std::size_t(key.series) > series.size())
        return nullptr;
    const auto& points = series[std::size_t(key.series) - 1].points;
    if (std::size_t(key.point) > points.size())
        return nullptr;
    return &points[std::size_t(key.point) - 1];
}

const Slide::Extent& Slide::extent() const
{
    if (extent_)
        return *extent_;
    double inf = std::numeric_limits<double>::infinity();
    Extent e{inf, -inf, inf, -inf};
    for (const auto& s : series)
        for (const auto& p : s.points) {
            e.x0 = std::min(e.x0, p.x);
            e.x1 = std::max(e.x1, p.x);
            e.y0 = std::min(e.y0, p.y);
            e.y1 = std::max(e.y1, p.y);
        }
    extent_ = e;
    return *extent_;
}

std::string Slide::command(PointKey key) const
{
    if (!point(key))
        return {};
    const auto& commands = series[std::size_t(key.series) - 1].commands;
    auto found = commands.find(std::size_t(key.point) - 1);
    return found == commands.end() ? std::string() : found->second;
}

QRectF Slide::dataBounds() const
{
    Extent e = extent();
    // With no points the extent stays at +infinity to -infinity, so x0 > x1 marks an empty slide,
    // which then shows 0 to 1 on both axes.
    if (e.x0 > e.x1) {
        e.x0 = e.y0 = 0;
        e.x1 = e.y1 = 1;
    }
    widen(e.x0, e.x1);
    widen(e.y0, e.y1);
    // X gets a fixed 2 percent margin on each side and Y a style-given percentage clamped to 0 to
    // 100: data x from 0 to 10 becomes -0.2 to 10.2.
    double padX = (e.x1 - e.x0) * 0.02;
    double padY = (e.y1 - e.y0) * std::clamp(style.extraY, 0, 100) / 100.0;
    return QRectF(QPointF(e.x0 - padX, e.y0 - padY), QPointF(e.x1 + padX, e.y1 + padY));
}

void Slide::zoomToData()
{
    zoomed = false;
    view = dataBounds();
}

bool Slide::zoomTo(const QRectF& dataRect)
{
    // A view far narrower than the data would put points at pixel positions beyond what
    // a painter handles; such a zoom is refused.
    QRectF wanted = dataRect.normalized();
    QRectF all = dataBounds();
    // The negated comparisons also reject NaN sizes.
    if (!std::isfinite(wanted.width()) || !std::isfinite(wanted.height()) ||
        !(wanted.width() > all.width() * kMinZoom) || !(wanted.height() > all.height() * kMinZoom))
        return false;
    view = wanted;
    zoomed = true;
    return true;
}

QRectF Slide::currentView() const { return zoomed ? view : dataBounds(); }

QRect Slide::plotArea() const
{
    int top = rect.top() + kMarginTop + (title.empty() ? 0 : kTitleHeight);
    int bottom = rect.bottom() - kMarginBottom - (style.statusVisible ? kStatusHeight : 0);
    int left = rect.left() + kMarginLeft;
    int right = rect.right() - kMarginRight;
    // Margins never yield an inverted area: a 100 by 100 rectangle at 0,0 with no title or status
    // gives top 12, bottom 67, left 64 and right 83, and a rectangle too small for the margins
    // still gets right just past left and bottom just past top.
    if (right <= left)
        right = left + 1;
    if (bottom <= top)
        bottom = top + 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

PixelMap Slide::pixelMap() const
{
    QRectF v = currentView();
    QRect area = plotArea();
    // The vertical origin is the area's bottom, so larger y values sit higher on screen; toData
    // applies the inverse of the same scale.
    return PixelMap{v.left(), v.top(), area.width() / v.width(), area.height() / v.height(),
                    double(area.left()), double(area.bottom())};
}

QPointF Slide::toData(QPointF pixel) const
{
    QRectF v = currentView();
    QRect area = plotArea();
    return QPointF(v.left() + (pixel.x() - area.left()) / area.width() * v.width(),
                   v.top() + (area.bottom() - pixel.y()) / area.height() * v.height());
}

PointKey Slide::nearestPoint(QPoint pixel, double reach) const
{
    const PixelMap map = pixelMap();
    // Distances are compared squared to avoid a square root; with <=, a later point at the same
    // distance wins, and an empty key means nothing lay within reach.
    double best = reach * reach;
    PointKey found;
    for (std::size_t s = 0; s < series.size(); ++s) {
        const auto& points = series[s].points;
        for (std::size_t i = 0; i < points.size(); ++i) {
            QPointF at = map(points[i].x, points[i].y);
            double dx = at.x() - pixel.x(), dy = at.y() - pixel.y();
            double d = dx * dx + dy * dy;
            if (d <= best) {
                best = d;
                found = PointKey{int32_t(s + 1), int32_t(i + 1)};
            }
        }
    }
    return found;
}

bool Slide::applySelect(ChartPoint& p, int mode) const
{
    bool before = p.selected;
    switch (mode) {
    case 1: p.selected = true; break;
    case 2: p.selected = false; break;
    case 3: p.selected = !p.selected; break;
    default: break;
    }
    // Mode 1 selects, 2 clears, 3 toggles and any other mode leaves the point unchanged; the
    // result says whether the flag flipped.
    return before != p.selected;
}

bool Slide::labelShown(const ChartPoint& p) const
{
    if (p.label.empty())
        return false;
    return style.labels == LabelMode::Always || (style.labels == LabelMode::Selected && p.selected);
}

std::string Slide::pointText(PointKey key) const
{
    const ChartPoint* p = point(key);
    if (!p)
        return {};
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%g; %g", p->x, p->y);
    const std::string& seriesName = series[std::size_t(key.series) - 1].name;
    // For series "A", label "peak" and point (2, 3.5) the text reads "A: peak (2; 3.5)".
    std::string text = seriesName.empty() ? std::string() : seriesName + ": ";
    if (!p->label.empty())
        text += p->label + " ";
    return text + "(" + numbers + ")";
}

} // namespace quenby
