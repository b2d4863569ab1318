#pragma once

#include <QImage>

#include <string>

namespace quenby {

// Writes `image` as an enhanced metafile of three records: the header, one bitmap stretched
// onto the frame, and the end record. False when the file cannot be written.
bool writeEmf(const QImage& image, const std::string& fileName);

} // namespace quenby
