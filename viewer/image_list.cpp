/*
 * Draws the toolbar pictures at run time as 20-pixel square icons, with no image files. ImageTable
 * maps each list index to a picture kind and a lit flag, and DrawImage paints one entry through
 * DrawGlyph and small shape helpers. MakeActionImages builds the whole list in index order, so an
 * icon's place in the returned vector is its index in the table. Indices the table does not name
 * get the Blank picture. Check pairs put the same picture at two indices, one of them drawn on a
 * lit ground.
 */
#include "image_list.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace {

// Picture kinds: DrawGlyph has one case for each, and the table decides which index shows which.
enum class TGlyph {
    Blank, OpenNew, OpenReplace, OpenAdd, OpenWindow, Save, SaveAll, Print, Exit, Refresh,
    MaxZoom, Buffer, LabelsOff, LabelsSelected, LabelsAll, SelectAdd, SelectSub, SelectInvert,
    ShapeRect, ShapeEllipse, ShapeHalf, ShapeStrip, SelectOut, SelectAll, Table, Copy, Clear,
    Delete, First, Prev, Next, Last, MoveFirst, MovePrev, MoveNext, MoveLast, Play, PlayCycled,
    Stop, HelpDoc, HelpViewer, Homepage, Hints, About, Source
};

struct TImageEntry {
    TGlyph glyph;
    bool lit;  // the "on" picture of a check pair, see DrawImage
};

// Side of every picture in pixels; the glyph coordinates below stay within 0 to 19.
constexpr int kSize = 20;

// Where each picture stands in the list; the check pairs keep their fixed places.
std::array<TImageEntry, kImageCount> ImageTable()
{
    std::array<TImageEntry, kImageCount> table{};
    // Every slot starts as Blank, so an index not named below shows an empty frame.
    table.fill({TGlyph::Blank, false});
    // Later calls overwrite earlier ones, and every index used here, up to 76, must be below
    // kImageCount.
    const auto set = [&table](int index, TGlyph glyph, bool lit = false) { table[index] = {glyph, lit}; };
    set(0, TGlyph::OpenNew); set(1, TGlyph::OpenReplace); set(2, TGlyph::OpenAdd);
    set(3, TGlyph::OpenWindow); set(4, TGlyph::Save); set(5, TGlyph::SaveAll);
    set(6, TGlyph::Print); set(7, TGlyph::Exit); set(8, TGlyph::Refresh); set(9, TGlyph::MaxZoom);
    set(14, TGlyph::Source); set(17, TGlyph::SelectAll); set(18, TGlyph::Table);
    set(19, TGlyph::Copy); set(20, TGlyph::Clear); set(21, TGlyph::Delete);
    set(22, TGlyph::First); set(23, TGlyph::Prev); set(25, TGlyph::Next); set(26, TGlyph::Last);
    set(29, TGlyph::MoveFirst); set(30, TGlyph::MovePrev); set(31, TGlyph::MoveNext);
    set(32, TGlyph::MoveLast); set(34, TGlyph::Stop); set(35, TGlyph::HelpDoc);
    set(36, TGlyph::HelpViewer); set(37, TGlyph::Homepage); set(38, TGlyph::About);
    // Puts one picture at two places: onIndex gets the lit copy and offIndex the plain one.
    const auto pair = [&set](int onIndex, int offIndex, TGlyph glyph) {
        set(onIndex, glyph, true);
        set(offIndex, glyph, false);
    };
    // For example, Buffer is drawn lit at 62 and plain at 24.
    pair(62, 24, TGlyph::Buffer); pair(75, 42, TGlyph::LabelsOff);
    pair(63, 43, TGlyph::LabelsSelected); pair(73, 44, TGlyph::LabelsAll);
    pair(74, 27, TGlyph::SelectAdd); pair(69, 28, TGlyph::SelectSub);
    pair(70, 16, TGlyph::SelectInvert); pair(67, 13, TGlyph::ShapeRect);
    pair(64, 10, TGlyph::ShapeEllipse); pair(65, 11, TGlyph::ShapeHalf);
    pair(68, 15, TGlyph::ShapeStrip); pair(66, 12, TGlyph::SelectOut);
    pair(72, 39, TGlyph::Play); pair(71, 49, TGlyph::PlayCycled); pair(76, 33, TGlyph::Hints);
    return table;
}

// Fills and outlines with the painter's current brush and pen. Pointing right, the tip is at (x +
// w, y + h / 2); pointing left, the shape is mirrored. DrawTriangle(p, 11, 6, 8, 8, true) spans x
// 11 to 19 with its tip at (19, 10).
void DrawTriangle(QPainter& p, double x, double y, double w, double h, bool right)
{
    QPainterPath path;
    if (right) {
        path.moveTo(x, y); path.lineTo(x + w, y + h / 2); path.lineTo(x, y + h);
    } else {
        path.moveTo(x + w, y); path.lineTo(x, y + h / 2); path.lineTo(x + w, y + h);
    }
    path.closeSubpath();
    p.drawPath(path);
}

// Draws a yellow folder body with a tab and a coloured disc at the lower right that tells the open
// commands apart. The brush is left set to mark.
void DrawFolder(QPainter& p, const QColor& mark)
{
    p.setBrush(QColor(0xE8, 0xC0, 0x50));
    p.drawRect(2, 6, 13, 10);
    p.drawRect(2, 4, 6, 2);
    p.setBrush(mark);
    p.drawEllipse(12, 11, 7, 7);
}

// Draws a white 10 by 13 page with three text lines, its top-left corner at (x, y).
void DrawPage(QPainter& p, int x, int y)
{
    p.setBrush(Qt::white);
    p.drawRect(x, y, 10, 13);
    p.drawLine(x + 2, y + 4, x + 8, y + 4);
    p.drawLine(x + 2, y + 7, x + 8, y + 7);
    p.drawLine(x + 2, y + 10, x + 6, y + 10);
}

// Draws three dots rising to the right, and the first labelled of them get a short stroke, so 0
// gives none and 3 gives all. For i = 1 the dot is at (8, 9) and its stroke runs from (10, 8) to
// (12, 4).
void DrawLabels(QPainter& p, int labelled, const QColor& colour)
{
    p.setBrush(colour);
    for (int i = 0; i < 3; ++i) {
        p.drawEllipse(2 + i * 6, 12 - i * 3, 4, 4);
        if (i < labelled) p.drawLine(4 + i * 6, 11 - i * 3, 6 + i * 6, 4 - i * 3 + 3);
    }
}

// Draws a dashed square, then a sign with a 2-pixel pen. '+' and '-' share the horizontal bar, '+'
// adds the vertical one, and '~' draws a filled disc. The pen, and for '~' the brush, stay changed
// after return.
void DrawSelection(QPainter& p, const QColor& colour, QChar sign)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 1, Qt::DashLine));
    p.drawRect(2, 2, 12, 12);
    p.setPen(QPen(colour, 2));
    if (sign == u'+' || sign == u'-') p.drawLine(11, 15, 18, 15);
    if (sign == u'+') p.drawLine(14, 12, 14, 18);
    if (sign == u'~') {
        p.setBrush(colour);
        p.drawEllipse(10, 10, 8, 8);
    }
}

void DrawArrows(QPainter& p, int count, bool right, bool bar, const QColor& colour)
{
    p.setBrush(colour);
    // Right-pointing arrows start at x 3. Left-pointing ones are placed so the last ends at x 17,
    // so one arrow gives a start of 10.
    const int start = right ? 3 : 17 - 7 * count;
    for (int i = 0; i < count; ++i) DrawTriangle(p, start + i * 7, 4, 7, 12, right);
    if (bar) p.drawRect(right ? 16 : 2, 4, 2, 12);
}

void DrawMoveArrows(QPainter& p, int count, bool right, bool bar, const QColor& colour)
{
    DrawPage(p, 5, 1);
    // save and restore keep the shift and squash from reaching later drawing in the same pixmap.
    p.save();
    p.translate(0, 10);
    // With the shift and the half-height scale, arrows drawn for y 4 to 16 land at y 12 to 18,
    // under the page.
    p.scale(1.0, 0.5);
    DrawArrows(p, count, right, bar, colour);
    p.restore();
}

// Draws a filled disc with white, bold, 12-pixel text centred on it. The pen and font stay set on
// the painter afterwards.
void DrawQuestion(QPainter& p, const QColor& colour, const QString& text)
{
    p.setBrush(colour);
    p.drawEllipse(2, 2, 16, 16);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(12);
    p.setFont(font);
    p.drawText(QRect(2, 2, 16, 16), Qt::AlignCenter, text);
}

// c colours only the kinds that take a colour, and the others use fixed colours. Pen and brush
// changes made in a case last only for the current picture, since each picture has its own
// painter.
void DrawGlyph(QPainter& p, TGlyph glyph, const QColor& c)
{
    switch (glyph) {
    // Draws a frame with no fill, using the default pen.
    case TGlyph::Blank: p.setBrush(Qt::NoBrush); p.drawRect(3, 3, 13, 13); break;
    case TGlyph::OpenNew: DrawFolder(p, QColor(0x40, 0xA0, 0x40)); break;
    case TGlyph::OpenReplace: DrawFolder(p, QColor(0xD0, 0x80, 0x20)); break;
    case TGlyph::OpenAdd: DrawFolder(p, QColor(0x30, 0x70, 0xD0)); break;
    case TGlyph::OpenWindow:
        DrawFolder(p, Qt::white);
        p.setBrush(QColor(0x30, 0x60, 0xB0)); p.drawRect(12, 11, 7, 2); break;
    case TGlyph::Save:
        p.setBrush(QColor(0x30, 0x50, 0xA0)); p.drawRect(2, 2, 16, 16);
        p.setBrush(Qt::white); p.drawRect(5, 2, 10, 6); p.drawRect(5, 11, 10, 7); break;
    case TGlyph::SaveAll:
        p.setBrush(QColor(0x30, 0x50, 0xA0)); p.drawRect(1, 1, 12, 12); p.drawRect(7, 7, 12, 12);
        p.setBrush(Qt::white); p.drawRect(10, 7, 6, 4); break;
    case TGlyph::Print:
        DrawPage(p, 5, 1);
        p.setBrush(QColor(0x70, 0x70, 0x70)); p.drawRect(1, 9, 18, 7);
        p.setBrush(Qt::white); p.drawRect(5, 14, 10, 5); break;
    case TGlyph::Exit:
        p.setBrush(QColor(0x90, 0x60, 0x30)); p.drawRect(4, 2, 10, 16);
        p.setBrush(QColor(0xC0, 0x20, 0x20)); DrawTriangle(p, 11, 6, 8, 8, true); break;
    case TGlyph::Refresh:
        p.setPen(QPen(QColor(0x20, 0x90, 0x20), 3)); p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: the arc starts at 30 degrees and runs 280, leaving
        // an 80-degree gap.
        p.drawArc(3, 3, 14, 14, 30 * 16, 280 * 16); break;
    case TGlyph::MaxZoom:
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2)); p.setBrush(QColor(0xC0, 0xE0, 0xFF));
        p.drawEllipse(2, 2, 11, 11); p.drawLine(12, 12, 18, 18); break;
    case TGlyph::Buffer:
        p.setBrush(c); p.drawRect(1, 1, 13, 10);
        p.setBrush(c.lighter(150)); p.drawRect(6, 8, 13, 10); break;
    case TGlyph::LabelsOff: DrawLabels(p, 0, c); break;
    case TGlyph::LabelsSelected: DrawLabels(p, 1, c); break;
    case TGlyph::LabelsAll: DrawLabels(p, 3, c); break;
    case TGlyph::SelectAdd: DrawSelection(p, c, u'+'); break;
    case TGlyph::SelectSub: DrawSelection(p, c, u'-'); break;
    case TGlyph::SelectInvert: DrawSelection(p, c, u'~'); break;
    case TGlyph::ShapeRect: p.setBrush(c.lighter(160)); p.drawRect(3, 5, 14, 10); break;
    case TGlyph::ShapeEllipse: p.setBrush(c.lighter(160)); p.drawEllipse(2, 4, 16, 12); break;
    case TGlyph::ShapeHalf: {
        p.setBrush(c.lighter(160));
        const QPoint half[] = {{2, 18}, {18, 2}, {18, 18}};
        p.drawPolygon(half, 3);
        break;
    }
    case TGlyph::ShapeStrip: {
        p.setBrush(c.lighter(160));
        const QPoint strip[] = {{2, 12}, {12, 2}, {18, 8}, {8, 18}};
        p.drawPolygon(strip, 4);
        break;
    }
    case TGlyph::SelectOut:
        p.setBrush(Qt::white); p.drawRect(5, 5, 10, 10);
        p.setBrush(c); p.drawEllipse(1, 1, 6, 6); p.drawEllipse(13, 13, 6, 6); break;
    // The square is drawn again with the 2-pixel pen and the filled brush that DrawSelection left
    // behind, so it comes out solid over the dashed one.
    case TGlyph::SelectAll: DrawSelection(p, c, u'~'); p.drawRect(2, 2, 12, 12); break;
    case TGlyph::Table:
        p.setBrush(Qt::white); p.drawRect(1, 3, 18, 14);
        p.drawLine(1, 7, 19, 7); p.drawLine(1, 12, 19, 12); p.drawLine(8, 3, 8, 17); break;
    case TGlyph::Copy: DrawPage(p, 2, 1); DrawPage(p, 8, 6); break;
    case TGlyph::Clear:
        p.setBrush(Qt::white); p.drawRect(2, 2, 16, 16);
        p.setPen(QPen(QColor(0x20, 0x80, 0xC0), 3)); p.drawLine(5, 15, 15, 5); break;
    case TGlyph::Delete:
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 3));
        p.drawLine(4, 4, 16, 16); p.drawLine(16, 4, 4, 16); break;
    case TGlyph::First: DrawArrows(p, 1, false, true, c); break;
    case TGlyph::Prev: DrawArrows(p, 1, false, false, c); break;
    case TGlyph::Next: DrawArrows(p, 1, true, false, c); break;
    case TGlyph::Last: DrawArrows(p, 1, true, true, c); break;
    case TGlyph::MoveFirst: DrawMoveArrows(p, 1, false, true, c); break;
    case TGlyph::MovePrev: DrawMoveArrows(p, 1, false, false, c); break;
    case TGlyph::MoveNext: DrawMoveArrows(p, 1, true, false, c); break;
    case TGlyph::MoveLast: DrawMoveArrows(p, 1, true, true, c); break;
    case TGlyph::Play: p.setBrush(c); DrawTriangle(p, 5, 3, 12, 14, true); break;
    case TGlyph::PlayCycled:
        p.setPen(QPen(c, 2)); p.setBrush(Qt::NoBrush); p.drawEllipse(2, 2, 16, 16);
        // NoPen leaves the small triangle inside the ring without an outline.
        p.setPen(Qt::NoPen); p.setBrush(c); DrawTriangle(p, 8, 6, 6, 8, true); break;
    case TGlyph::Stop: p.setBrush(QColor(0xC0, 0x30, 0x30)); p.drawRect(4, 4, 12, 12); break;
    case TGlyph::HelpDoc: DrawQuestion(p, QColor(0x20, 0x70, 0xC0), QStringLiteral("Z")); break;
    case TGlyph::HelpViewer: DrawQuestion(p, QColor(0x20, 0x70, 0xC0), QStringLiteral("?")); break;
    case TGlyph::Homepage:
        p.setBrush(QColor(0x60, 0xA0, 0xE0)); p.drawEllipse(2, 2, 16, 16);
        p.setBrush(Qt::NoBrush); p.drawEllipse(6, 2, 8, 16); p.drawLine(2, 10, 18, 10); break;
    case TGlyph::Hints:
        p.setBrush(QColor(0xFF, 0xFF, 0xC0));
        p.drawRect(1, 3, 18, 11);
        { const QPoint tail[] = {{4, 14}, {9, 14}, {4, 18}}; p.drawPolygon(tail, 3); }
        break;
    case TGlyph::About: DrawQuestion(p, QColor(0x30, 0x90, 0x50), QStringLiteral("i")); break;
    case TGlyph::Source:
        p.setBrush(Qt::white); p.drawRect(2, 2, 16, 16);
        p.setPen(QPen(QColor(0x20, 0x20, 0x90), 2)); p.drawLine(5, 6, 10, 6);
        p.drawLine(5, 10, 15, 10); p.drawLine(5, 14, 12, 14); break;
    }
}

// The "on" picture of a check pair stands on a lit ground, so that a group button, which
// shows the "off" picture of its current member, looks like a plain button.
QIcon DrawImage(const TImageEntry& entry)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (entry.lit) {
        painter.setPen(QPen(QColor(0xD0, 0x90, 0x20), 1));
        painter.setBrush(QColor(0xFF, 0xE8, 0xA0));
        // The half-pixel offsets put the 1-pixel edge on pixel centres, so antialiasing keeps it
        // sharp.
        painter.drawRoundedRect(QRectF(0.5, 0.5, kSize - 1, kSize - 1), 3, 3);
    }
    // Sets the default outline for every glyph; the blue below is the c that colour-taking kinds
    // use.
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    DrawGlyph(painter, entry.glyph, QColor(0x20, 0x60, 0xC0));
    // Painting is ended before the pixmap goes into the icon.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

std::vector<QIcon> MakeActionImages()
{
    std::vector<QIcon> images;
    // Makes one icon per table slot, pushed in index order, so images[i] is the picture for index
    // i.
    images.reserve(kImageCount);
    for (const TImageEntry& entry : ImageTable()) images.push_back(DrawImage(entry));
    return images;
}
