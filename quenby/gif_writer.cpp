/*
 * Turns a QImage into a one-frame GIF through giflib: the image is reduced to an 8-bit palette,
 * the palette becomes a 256-entry colour map, and the rows are written one by one. The map and the
 * open file are held by unique_ptrs so each early return frees them; the file is released at the
 * end so that the result of the final close can be checked.
 */
#include "gif_writer.h"

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace quenby {
namespace {

struct GifCloser {
    void operator()(GifFileType* file) const
    {
        int error = 0;
        EGifCloseFile(file, &error);
    }
};

struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

} // namespace

bool writeGif(const QImage& image, const std::string& fileName)
{
    if (image.isNull())
        return false;
    // Threshold dithering maps each pixel to one palette entry without spreading error to its
    // neighbours.
    QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QList<QRgb> table = indexed.colorTable();
    if (table.isEmpty() || table.size() > 256)
        return false;
    // giflib wants a power of two; the unused entries stay black.
    std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(256, nullptr));
    if (!map)
        return false;
    for (int i = 0; i < 256; ++i) {
        QRgb rgb = i < table.size() ? table[i] : 0;
        map->Colors[i] = GifColorType{GifByteType(qRed(rgb)), GifByteType(qGreen(rgb)),
                                      GifByteType(qBlue(rgb))};
    }
    int error = 0;
    // The false argument lets an existing file be overwritten.
    std::unique_ptr<GifFileType, GifCloser> file(EGifOpenFileName(fileName.c_str(), false, &error));
    if (!file)
        return false;
    const int width = indexed.width();
    const int height = indexed.height();
    if (EGifPutScreenDesc(file.get(), width, height, 8, 0, map.get()) == GIF_ERROR ||
        EGifPutImageDesc(file.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR)
        return false;
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const uchar* line = indexed.constScanLine(y);
        // EGifPutLine takes a writable pointer, so each const scan line is copied into a row
        // buffer of exactly width bytes.
        std::copy(line, line + width, row.begin());
        if (EGifPutLine(file.get(), row.data(), width) == GIF_ERROR)
            return false;
    }
    GifFileType* raw = file.release();
    return EGifCloseFile(raw, &error) != GIF_ERROR;
}

} // namespace quenby
