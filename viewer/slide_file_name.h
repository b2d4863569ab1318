// Names of slide picture files.
#pragma once

#include <QString>

// "Slide.png" for slide 3 gives "Slide0003.png": the number goes before the final
// extension.
QString NumberedSlideFileName(const QString& fileName, int slide);

// The filter of the save dialogs.
QString SlideImageFilter();
