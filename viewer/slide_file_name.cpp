/*
 * Builds numbered slide file names and the picture filter of the save dialogs.
 */
#include "slide_file_name.h"

#include <QFileInfo>

QString NumberedSlideFileName(const QString& fileName, int slide)
{
    const QString suffix = QFileInfo(fileName).suffix();
    const QString extension = suffix.isEmpty() ? QString() : u'.' + suffix;
    const QString stem = fileName.left(fileName.size() - extension.size());
    // %4.4d pads to at least four digits: "Slide" with no suffix and slide 12 gives Slide0012, and
    // slide 12345 keeps all five digits.
    return stem + QString::asprintf("%4.4d", slide) + extension;
}

QString SlideImageFilter()
{
    return QStringLiteral(
        "EMF - Windows Enhanced MetaFile (*.emf);;BMP - Windows Bitmap (*.bmp);;"
        "PNG - Portable Network Graphics (*.png);;"
        "JPEG - Joint Photographic Experts Group (*.jpg);;"
        "GIF - CompuServe Graphics Interchange Format (*.gif)");
}
