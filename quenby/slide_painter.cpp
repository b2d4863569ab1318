/*
 * Draws a slide with QPainter in pieces, so a large chart can be painted a few milliseconds at a
 * time. DrawProgress holds the phase and the series and point reached. drawPiece draws one piece
 * of the current phase, and advance moves the position, walking the series chunk by chunk in the
 * Series, Labels and Marks phases. drawPieces repeats pieces until a stop test holds or the time
 * budget is spent. drawStep picks that test: a buffer step stops before the overlay, while screen
 * steps go on to the end. beginDrawing must prepare the progress before the first step.
 */
#include "slide_painter.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quenby {
namespace {

using Phase = DrawProgress::Phase;

// Work between two looks at the clock.
constexpr std::size_t kChunk = 2048;
// Markers are squares of twice this size, 4 by 4 pixels, centred on the point.
constexpr double kMarkerHalf = 2.0;

const QColor kSeriesColours[] = {QColor(31, 119, 180), QColor(214, 39, 40), QColor(44, 160, 44),
                                 QColor(148, 103, 189), QColor(255, 127, 14), QColor(23, 190, 207),
                                 QColor(140, 86, 75), QColor(188, 189, 34)};

// Colours repeat every eight series, so series indices 1 and 9 are drawn alike.
QColor seriesColour(std::size_t index) { return kSeriesColours[index % std::size(kSeriesColours)]; }

// The low byte is red, matching the 0xBBGGRR form of the style's colours.
QColor qColour(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// A tick step of 1, 2 or 5 times a power of ten giving about `count` ticks.
double niceStep(double span, int count)
{
    double raw = span / std::max(1, count);
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    double unit = raw / power;
    // Example: a span of 37 over 5 ticks gives raw 7.4, power 1 and unit 7.4, which maps to 5, so
    // ticks fall every 5; a unit of 8 would give 10.
    return power * (unit < 1.5 ? 1 : unit < 3.5 ? 2 : unit < 7.5 ? 5 : 10);
}

QString number(double value) { return QString::number(value, 'g', 6); }

void drawTitle(const Slide& slide, QPainter& painter)
{
    if (slide.title.empty())
        return;
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(12);
    painter.setFont(font);
    QRect area(slide.rect.left() + 8, slide.rect.top() + 6, slide.rect.width() - 16, 24);
    int align = slide.style.titleJustify == Justify::Left    ? Qt::AlignLeft
                : slide.style.titleJustify == Justify::Right ? Qt::AlignRight
                                                             : Qt::AlignHCenter;
    painter.setPen(Qt::black);
    painter.drawText(area, align | Qt::AlignVCenter, QString::fromStdString(slide.title));
    // The default font is put back so the axis labels drawn next are not bold.
    painter.setFont(QFont());
}

void drawAxes(const Slide& slide, QPainter& painter)
{
    const QRect area = slide.plotArea();
    const QRectF view = slide.currentView();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    QFontMetrics metrics(painter.font());
    // Asks for about one tick per 90 pixels of width, and never fewer than 2.
    double stepX = niceStep(view.width(), std::max(2, area.width() / 90));
    // Ticks start at the first multiple of the step inside the view; the tiny tolerance keeps
    // rounding from losing a tick that falls on the right edge.
    for (double x = std::ceil(view.left() / stepX) * stepX; x <= view.right() + stepX * 1e-9; x += stepX) {
        double px = slide.toPixel(x, view.top()).x();
        painter.drawLine(QPointF(px, area.bottom()), QPointF(px, area.bottom() + 4));
        // Rounding can leave a value such as 1e-17 where zero was meant; such a value is printed
        // as 0.
        QString text = number(std::abs(x) < stepX * 1e-9 ? 0.0 : x);
        painter.drawText(QPointF(px - metrics.horizontalAdvance(text) / 2.0, area.bottom() + 6 + metrics.ascent()), text);
    }
    // Asks for about one tick per 50 pixels of height.
    double stepY = niceStep(view.height(), std::max(2, area.height() / 50));
    for (double y = std::ceil(view.top() / stepY) * stepY; y <= view.bottom() + stepY * 1e-9; y += stepY) {
        double py = slide.toPixel(view.left(), y).y();
        painter.drawLine(QPointF(area.left() - 4, py), QPointF(area.left(), py));
        QString text = number(std::abs(y) < stepY * 1e-9 ? 0.0 : y);
        painter.drawText(QPointF(area.left() - 6 - metrics.horizontalAdvance(text), py + metrics.ascent() / 2.0), text);
    }
}

void drawFrame(const Slide& slide, QPainter& painter)
{
    painter.fillRect(slide.rect, qColour(slide.style.background));
    if (slide.style.border > 0) {
        int width = std::min(slide.style.border, 32);
        QPen pen(qColour(slide.style.borderColor), width);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The stroke is centred on its path, so the rectangle is inset by half the width to keep
        // the whole border inside the slide; a width of 4 insets by 2.
        painter.drawRect(QRectF(slide.rect).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
    }
    drawTitle(slide, painter);
    drawAxes(slide, painter);
}

// Draws one chunk of the current series: the line through its points and their markers.
void drawSeriesChunk(const Slide& slide, QPainter& painter, DrawProgress& progress)
{
    const auto& points = slide.series[progress.series].points;
    std::size_t begin = progress.point;
    std::size_t end = std::min(points.size(), begin + kChunk);
    // The chunk's line starts at the previous chunk's last point, so lines join.
    std::size_t from = begin > 0 ? begin - 1 : begin;
    std::vector<QPointF> line;
    std::vector<QRectF> markers;
    line.reserve(end - from);
    markers.reserve(end - begin);
    const PixelMap map = slide.pixelMap();
    for (std::size_t i = from; i < end; ++i) {
        QPointF at = map(points[i].x, points[i].y);
        line.push_back(at);
        // The joining point already got its marker in the previous chunk, so only points from
        // begin get markers.
        if (i >= begin)
            markers.emplace_back(at.x() - kMarkerHalf, at.y() - kMarkerHalf, 2 * kMarkerHalf, 2 * kMarkerHalf);
    }
    QColor colour = seriesColour(progress.series);
    // The clip reaches 3 pixels past the plot area so that markers on its edge are drawn whole.
    painter.setClipRect(slide.plotArea().adjusted(-3, -3, 3, 3));
    painter.setPen(QPen(colour, 0)); // the thin pen takes the fast line path
    if (line.size() > 1)
        painter.drawPolyline(line.data(), int(line.size()));
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRects(markers.data(), int(markers.size()));
    painter.setClipping(false);
    // The next chunk of this series starts here; advance moves on to the next series once end
    // reaches the size.
    progress.point = end;
}

void drawLabel(QPainter& painter, const ChartPoint& p, const PixelMap& map, const QRect& area)
{
    QPointF at = map(p.x, p.y);
    // A label is drawn only when its point's pixel lies in the plot area, and it sits up and to
    // the right of the marker.
    if (!area.contains(at.toPoint()))
        return;
    painter.setPen(Qt::black);
    painter.drawText(at + QPointF(5, -4), QString::fromStdString(p.label));
}

void drawLabelChunk(const Slide& slide, QPainter& painter, DrawProgress& progress)
{
    const auto& points = slide.series[progress.series].points;
    std::size_t end = std::min(points.size(), progress.point + kChunk);
    const PixelMap map = slide.pixelMap();
    const QRect area = slide.plotArea();
    for (std::size_t i = progress.point; i < end; ++i)
        if (slide.labelShown(points[i]))
            drawLabel(painter, points[i], map, area);
    progress.point = end;
}

// A selection mark: two nested squares drawn with the thin pen, which is far cheaper
// for many thousands of points than a wide stroke.
void selectionFrames(QPointF at, std::vector<QRectF>& frames)
{
    frames.emplace_back(at.x() - 5, at.y() - 5, 10, 10);
    frames.emplace_back(at.x() - 4, at.y() - 4, 8, 8);
}

void drawSelectionFrames(QPainter& painter, const std::vector<QRectF>& frames)
{
    painter.setPen(QPen(QColor(220, 0, 0), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRects(frames.data(), int(frames.size()));
}

void drawSelectionMark(QPainter& painter, QPointF at)
{
    std::vector<QRectF> frames;
    selectionFrames(at, frames);
    drawSelectionFrames(painter, frames);
}

void drawActiveMark(const Slide& slide, QPainter& painter, const ChartPoint& p)
{
    QPointF at = slide.toPixel(p.x, p.y);
    painter.setPen(QPen(QColor(0, 0, 200), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(at.x() - 7, at.y() - 7, 14, 14));
}

void drawHighlightMark(const Slide& slide, QPainter& painter, const ChartPoint& p)
{
    painter.setPen(QPen(QColor(255, 140, 0), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(slide.toPixel(p.x, p.y), 9, 9);
}

void drawMarker(const Slide& slide, QPainter& painter, const ChartPoint& p, std::size_t seriesIndex)
{
    QPointF at = slide.toPixel(p.x, p.y);
    painter.setPen(Qt::NoPen);
    painter.setBrush(seriesColour(seriesIndex));
    painter.drawRect(QRectF(at.x() - kMarkerHalf, at.y() - kMarkerHalf, 2 * kMarkerHalf, 2 * kMarkerHalf));
}

void drawSelectionChunk(const Slide& slide, QPainter& painter, DrawProgress& progress)
{
    const auto& points = slide.series[progress.series].points;
    std::size_t end = std::min(points.size(), progress.point + kChunk);
    // Widened by 8 pixels so that the 10 by 10 frames of points on the plot edge are not cut off.
    const QRect area = slide.plotArea().adjusted(-8, -8, 8, 8);
    const PixelMap map = slide.pixelMap();
    std::vector<QRectF> frames;
    for (std::size_t i = progress.point; i < end; ++i)
        if (points[i].selected) {
            QPointF at = map(points[i].x, points[i].y);
            if (area.contains(at.toPoint()))
                selectionFrames(at, frames);
        }
    painter.setClipRect(area);
    drawSelectionFrames(painter, frames);
    painter.setClipping(false);
    progress.point = end;
}

void drawDragShape(const Slide& slide, QPainter& painter)
{
    if (!slide.drag.dragging)
        return;
    QRect dragged = QRect(slide.drag.start, slide.drag.current).normalized();
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    // Shape 2 shows an ellipse; zooming and the other shapes show the dragged rectangle.
    if (slide.style.selectShape == 2)
        painter.drawEllipse(dragged);
    else
        painter.drawRect(dragged);
}

void drawLastMarks(const Slide& slide, QPainter& painter)
{
    // Active and highlighted marks may reach slightly past the plot area; the drag shape is drawn
    // after clipping ends.
    painter.setClipRect(slide.plotArea().adjusted(-10, -10, 10, 10));
    if (const ChartPoint* p = slide.point(slide.active))
        drawActiveMark(slide, painter, *p);
    if (const ChartPoint* p = slide.point(slide.highlighted))
        drawHighlightMark(slide, painter, *p);
    painter.setClipping(false);
    drawDragShape(slide, painter);
}

void drawStatus(const Slide& slide, QPainter& painter)
{
    if (!slide.style.statusVisible)
        return;
    QRect line(slide.rect.left() + 2, slide.rect.bottom() - 19, slide.rect.width() - 4, 18);
    painter.fillRect(line, QColor(236, 236, 236));
    painter.setPen(Qt::black);
    QString text = QString::fromStdString(slide.statusText);
    if (text.isEmpty())
        text = QString("%1 points").arg(qulonglong(slide.pointCount()));
    painter.drawText(line.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

bool walksPoints(Phase phase) { return phase == Phase::Series || phase == Phase::Labels || phase == Phase::Marks; }

// Moves past finished series, and to the next phase when a walk over the points is done.
// The walk of the marks ends with the piece that draws the active and highlighted marks.
void advance(const Slide& slide, DrawProgress& progress)
{
    if (walksPoints(progress.phase)) {
        while (progress.series < slide.series.size() &&
               progress.point >= slide.series[progress.series].points.size()) {
            ++progress.series;
            progress.point = 0;
        }
        // In Marks the phase stays put here, so that drawPiece, finding the walk over, draws the
        // last marks next.
        if (progress.series < slide.series.size() || progress.phase == Phase::Marks)
            return;
    }
    // Phases follow their declared order. Series with no series left becomes Labels at series 0,
    // and Frame and Status pass straight on.
    progress.phase = Phase(int(progress.phase) + 1);
    progress.series = 0;
    progress.point = 0;
}

// Draws one piece of the current phase.
void drawPiece(Slide& slide, QPainter& painter, DrawProgress& progress)
{
    // False once this phase's walk has passed the last series, or when the slide has no series.
    bool walking = progress.series < slide.series.size();
    switch (progress.phase) {
    case Phase::Frame: drawFrame(slide, painter); break;
    case Phase::Series:
        if (walking)
            drawSeriesChunk(slide, painter, progress);
        break;
    case Phase::Labels:
        if (walking)
            drawLabelChunk(slide, painter, progress);
        break;
    case Phase::Marks:
        if (walking)
            break;
        drawLastMarks(slide, painter);
        // Status is set here directly, because advance would leave the phase at Marks.
        progress.phase = Phase::Status;
        return;
    case Phase::Status: drawStatus(slide, painter); break;
    default: break;
    }
    // Selection frames are drawn chunk by chunk while Marks still walks the series.
    if (progress.phase == Phase::Marks)
        drawSelectionChunk(slide, painter, progress);
    advance(slide, progress);
}

// The base, everything under the overlay, is finished once the phase reaches Marks.
bool baseDone(const DrawProgress& progress) { return progress.phase >= Phase::Marks; }
// Idle counts as done, so stepping a drawing that was never begun does nothing.
bool allDone(const DrawProgress& progress) { return progress.phase >= Phase::Done || progress.phase == Phase::Idle; }

// Draws pieces until `stop` says so or the time budget is spent. False when the device
// cannot be painted on (null, or busy with another painter): then nothing more will come
// of this drawing, and the caller must not be left stepping forever.
template <typename Stop>
bool drawPieces(Slide& slide, DrawProgress& progress, QPaintDevice* device, QPoint origin, Stop stop, bool bounded)
{
    // A drawing that is already stopped opens no painter, so a busy device cannot end it.
    if (stop(progress))
        return true;
    QPainter painter;
    if (!device || !painter.begin(device)) {
        // Setting Done keeps later steps from trying this device again.
        progress.phase = Phase::Done;
        return false;
    }
    painter.translate(origin);
    QElapsedTimer clock;
    clock.start();
    // At least one piece is drawn per call, so each step makes progress even when a piece outlasts
    // the budget.
    do
        drawPiece(slide, painter, progress);
    while (!stop(progress) && (!bounded || clock.elapsed() < kStepBudgetMs));
    return true;
}

} // namespace

void beginDrawing(DrawProgress& progress, bool overlayOnly)
{
    progress = DrawProgress{};
    // An overlay drawing starts at the marks, over what the buffer already holds.
    progress.phase = overlayOnly ? Phase::Marks : Phase::Frame;
    progress.overlayOnly = overlayOnly;
}

int32_t drawStep(Slide& slide, DrawProgress& progress, QPaintDevice* device, QPoint origin, StepMode mode)
{
    if (allDone(progress))
        return 0;
    if (mode == StepMode::Buffer) {
        // Only a full drawing is flagged; an overlay has no base to buffer.
        if (!progress.overlayOnly)
            progress.buffered = true;
        if (!drawPieces(slide, progress, device, origin, baseDone, true))
            return QB_E_DRAWER;
        // A buffer step returns 0 once the base is done, even though the overlay remains for the
        // screen steps.
        return baseDone(progress) ? 0 : 1;
    }
    if (mode == StepMode::Screen && progress.buffered) {
        // A buffered drawing: the overlay waits until the buffer is copied, unless the
        // caller goes on with screen steps only.
        if (!baseDone(progress))
            return drawPieces(slide, progress, device, origin, baseDone, true) ? 1 : QB_E_DRAWER;
        // Once the base is complete, the flag is cleared and this and later screen steps draw the
        // overlay to the end.
        progress.buffered = false;
    }
    if (!drawPieces(slide, progress, device, origin, allDone, true))
        return QB_E_DRAWER;
    return allDone(progress) ? 0 : 1;
}

int32_t drawWhole(Slide& slide, QPaintDevice* device, QPoint origin)
{
    // Uses a local progress, so slide.progress and any step-wise drawing under way are left
    // untouched; the loop is not bounded by the clock.
    DrawProgress progress;
    beginDrawing(progress, false);
    return drawPieces(slide, progress, device, origin, allDone, false) ? QB_OK : QB_E_DRAWER;
}

bool drawPointPart(Slide& slide, QPaintDevice* device, QPoint origin, PointKey key, int part)
{
    const ChartPoint* p = slide.point(key);
    if (!p || !device)
        return false;
    // Unknown parts are refused before a painter is opened.
    if (part != QB_PART_MARKER && part != QB_PART_SELECTION && part != QB_PART_ACTIVE && part != QB_PART_LABEL)
        return false;
    QPainter painter;
    if (!painter.begin(device))
        return false;
    painter.translate(origin);
    painter.setClipRect(slide.plotArea().adjusted(-10, -10, 10, 10));
    switch (part) {
    // Uses the same colour as the series chunks, taken from the zero-based series index.
    case QB_PART_MARKER: drawMarker(slide, painter, *p, std::size_t(key.series - 1)); break;
    case QB_PART_SELECTION:
        if (p->selected)
            drawSelectionMark(painter, slide.toPixel(p->x, p->y));
        break;
    case QB_PART_ACTIVE:
        if (slide.active == key)
            drawActiveMark(slide, painter, *p);
        break;
    // Only QB_PART_LABEL reaches here, since the part was checked above.
    default:
        if (slide.labelShown(*p))
            drawLabel(painter, *p, slide.pixelMap(), slide.plotArea());
        break;
    }
    return true;
}

uint32_t colourFromNumber(long long value)
{
    static const uint32_t standard[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                          0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                          0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    if (value >= 0 && value < 16)
        return standard[value];
    // Other values keep their low 24 bits: -1 becomes 0xFFFFFF and 16 becomes 0x000010.
    return uint32_t(value) & 0xFFFFFF;
}

} // namespace quenby
