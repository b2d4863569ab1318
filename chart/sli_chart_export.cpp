// Export of the slide: image files, a picture, the clipboard and the printer.
#include "sli_chart.h"

#include "page_layout.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>

namespace {
// True for exactly the five image kinds that SaveToFile can write; any other kind, including the
// device drawer kind used for pictures, makes SaveToFile return SLI_E_UNKNOWN_KIND before a drawer
// is created.
bool IsFileKind(int32_t kind)
{
    return kind == SLI_FILE_GIF || kind == SLI_FILE_EMF || kind == SLI_FILE_PNG || kind == SLI_FILE_JPEG ||
           kind == SLI_FILE_BMP;
}

int32_t KindOfExtension(const QString& fileName)
{
    // The suffix is whatever follows the last dot, lowercased, so "Report.v2.JPEG" gives "jpeg"
    // and SLI_FILE_JPEG, while a name with no dot gives an empty suffix and the unknown kind.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == QLatin1String("emf")) return SLI_FILE_EMF;
    if (extension == QLatin1String("bmp")) return SLI_FILE_BMP;
    if (extension == QLatin1String("png")) return SLI_FILE_PNG;
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")) return SLI_FILE_JPEG;
    if (extension == QLatin1String("gif")) return SLI_FILE_GIF;
    // The caller gets this code either way: SaveByExtension returns a negative kind at once, and
    // SaveToFile rejects any kind outside IsFileKind.
    return SLI_E_UNKNOWN_KIND;
}
} // namespace

// drawingOff_ stays set for the whole refresh and draw, so SelectDrawer leaves the export drawer
// current and Redraw only records its request; the draw result goes to LastResult and is returned
// to the caller.
int32_t TSliChart::DrawOffScreen()
{
    drawingOff_ = true;
    QB_SlideRefresh(Slide);
    LastResult = QB_SlideDraw(Slide);
    drawingOff_ = false;
    return LastResult;
}

// By this point DrawOffScreen has cleared drawingOff_, so SelectDrawer really does switch back to
// the control's screen or buffer drawer, and it does so before the export drawer is deleted.
void TSliChart::EndOffScreen(int32_t drawer)
{
    SelectDrawer();
    QB_DrawerDelete(drawer);
}

// Runs the one Redraw that was deferred while drawingOff_ was set; the flag is cleared first so
// that the request is honoured only once.
void TSliChart::RedrawAskedDuringExport()
{
    if (!redrawAfterExport_) return;
    redrawAfterExport_ = false;
    Redraw();
}

int32_t TSliChart::SaveAsJpeg(const QString& fileName) { return SaveToFile(fileName, SLI_FILE_JPEG); }
int32_t TSliChart::SaveAsPng(const QString& fileName) { return SaveToFile(fileName, SLI_FILE_PNG); }
int32_t TSliChart::SaveAsGif(const QString& fileName) { return SaveToFile(fileName, SLI_FILE_GIF); }
int32_t TSliChart::SaveAsBmp(const QString& fileName) { return SaveToFile(fileName, SLI_FILE_BMP); }
int32_t TSliChart::SaveAsEmf(const QString& fileName) { return SaveToFile(fileName, SLI_FILE_EMF); }

int32_t TSliChart::SaveByExtension(const QString& fileName)
{
    const int32_t kind = KindOfExtension(fileName);
    return kind < 0 ? kind : SaveToFile(fileName, kind);
}

int32_t TSliChart::SaveToFile(const QString& fileName, int32_t kind)
{
    if (!IsFileKind(kind)) return SLI_E_UNKNOWN_KIND;
    // The UTF-8 bytes live in this local until the function returns, which covers every use of
    // info.fileName, from creating the drawer to QB_DrawerSave.
    const QByteArray name = fileName.toUtf8();
    TChartDrawerInfo info{};
    info.kind = kind;
    info.fileName = name.constData();
    info.width = width();
    info.height = height();
    info.quality = 90;
    const int32_t drawer = QB_DrawerCreate(&info);
    // A drawer that cannot be created returns its negative code before anything is drawn, so there
    // is no drawer to delete and no redraw to catch up.
    if (drawer < 0) return drawer;
    const int32_t drawn = DrawOffScreen();
    const int32_t saved = QB_DrawerSave();
    EndOffScreen(drawer);
    // The slide is refreshed again after the control's own drawer is current, and only then is any
    // deferred Redraw run.
    QB_SlideRefresh(Slide);
    RedrawAskedDuringExport();
    // A slide that could not be drawn makes an incomplete file, which is no success either.
    return drawn < 0 ? drawn : saved;
}

// Records the slide into a QPicture through a device drawer; if no drawer can be created, a null
// picture is returned, and a failed draw is not reported.
QPicture TSliChart::CreateMetafile()
{
    QPicture picture;
    const QRect area(0, 0, width(), height());
    picture.setBoundingRect(area);
    TChartDrawerInfo info{};
    info.kind = QB_DRAWER_DEVICE;
    info.width = width();
    info.height = height();
    info.dc = &picture;
    const int32_t drawer = QB_DrawerCreate(&info);
    if (drawer < 0) return QPicture();
    DrawOffScreen();
    EndOffScreen(drawer);
    RedrawAskedDuringExport();
    // Set again after recording, so the picture reports the control's full area rather than the
    // area QPicture works out from what was drawn.
    picture.setBoundingRect(area);
    return picture;
}

bool TSliChart::CopyToClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is emptied first, so any failure below leaves it empty rather than holding
    // older content.
    clipboard->clear();
    if (width() <= 0 || height() <= 0) return false;
    const QPicture picture = CreateMetafile();
    if (picture.isNull()) return false;
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter is scoped so that it finishes with the image before the image is handed to
        // the clipboard.
        QPainter painter(&image);
        DrawPictureInto(painter, picture, size(), image.rect());
    }
    clipboard->setImage(image);
    return true;
}

bool TSliChart::Print()
{
    QPrinter printer;
    return Print(printer);
}

bool TSliChart::Print(QPrinter& printer)
{
    // A zero-sized control gives nothing to print. A picture that could not be made is still sent
    // to the printer.
    if (width() <= 0 || height() <= 0) return false;
    const QPicture picture = CreateMetafile();
    printer.setDocName(QStringLiteral("Quenby printing"));
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // FitSlideOnPage gets the page size in printer device units and the control's size, and the
    // picture is drawn into the rectangle it returns.
    DrawPictureInto(painter, picture, size(), FitSlideOnPage(QSize(printer.width(), printer.height()), size()));
    return painter.end();
}
