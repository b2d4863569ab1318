/*
 * Checks drawer records and keeps one drawing target: either the caller's paint device or a white
 * RGB32 image owned by the drawer. check() validates a record, and assign() applies it,
 * reallocating the image only when its size changes. Saving works only for file kinds: GIF and EMF
 * go to their own writers, and PNG, JPEG and BMP go through QImageWriter.
 */
#include "drawer.h"

#include "emf_writer.h"
#include "gif_writer.h"

#include <QImageWriter>

namespace quenby {
namespace {

// Keeps an image below 256 megapixels of 32 bits.
constexpr int32_t kMaxSide = 16384;

bool isFileKind(int32_t kind)
{
    return kind == QB_DRAWER_GIF || kind == QB_DRAWER_EMF || kind == QB_DRAWER_PNG ||
           kind == QB_DRAWER_JPEG || kind == QB_DRAWER_BMP;
}

} // namespace

int32_t Drawer::check(const TChartDrawerInfo& info)
{
    // A device drawer needs only a non-null dc; the size and file name are ignored.
    if (info.kind == QB_DRAWER_DEVICE)
        return info.dc ? QB_OK : QB_E_ARGUMENT;
    if (!isFileKind(info.kind) || !info.fileName || !*info.fileName)
        return QB_E_ARGUMENT;
    if (info.width < 1 || info.height < 1)
        return QB_E_ARGUMENT;
    if (info.width > kMaxSide || info.height > kMaxSide)
        return QB_E_TOO_BIG;
    return QB_OK;
}

Drawer::Drawer(const TChartDrawerInfo& info) { assign(info); }

void Drawer::assign(const TChartDrawerInfo& info)
{
    kind_ = info.kind;
    left_ = info.left;
    top_ = info.top;
    // A quality outside 0 to 100 falls back to 90. Only JPEG uses it.
    quality_ = (info.quality >= 0 && info.quality <= 100) ? info.quality : 90;
    if (kind_ == QB_DRAWER_DEVICE) {
        device_ = static_cast<QPaintDevice*>(info.dc);
        image_ = QImage();
        return;
    }
    fileName_ = info.fileName;
    device_ = nullptr;
    // The image is reallocated only when the size changes, but it is always refilled with white,
    // so every assign starts with a blank picture.
    if (image_.width() != info.width || image_.height() != info.height)
        image_ = QImage(info.width, info.height, QImage::Format_RGB32);
    image_.fill(Qt::white);
}

int32_t Drawer::update(const TChartDrawerInfo& info)
{
    // An update may not change the kind; a device drawer cannot become a file drawer, nor the
    // reverse.
    if (info.kind != kind_)
        return QB_E_ARGUMENT;
    if (int32_t result = check(info); result < 0)
        return result;
    assign(info);
    return QB_OK;
}

QPaintDevice* Drawer::device() { return isFile() ? static_cast<QPaintDevice*>(&image_) : device_; }

int32_t Drawer::save() const
{
    if (!isFile() || image_.isNull())
        return QB_E_DRAWER;
    switch (kind_) {
    case QB_DRAWER_GIF: return writeGif(image_, fileName_) ? QB_OK : QB_E_FILE;
    case QB_DRAWER_EMF: return writeEmf(image_, fileName_) ? QB_OK : QB_E_FILE;
    default: break;
    }
    const char* format = kind_ == QB_DRAWER_PNG ? "png" : kind_ == QB_DRAWER_JPEG ? "jpeg" : "bmp";
    QImageWriter writer(QString::fromStdString(fileName_), format);
    if (kind_ == QB_DRAWER_JPEG)
        writer.setQuality(quality_);
    return writer.write(image_) ? QB_OK : QB_E_FILE;
}

} // namespace quenby
