// Where a slide is drawn: a paint device of the caller, or an image of the library's own
// that is written to a file.
#pragma once

#include "quenby.h"

#include <QImage>

#include <string>

class QPaintDevice;

namespace quenby {

class Drawer {
public:
    // QB_OK, or why the record cannot make a drawer.
    static int32_t check(const TChartDrawerInfo& info);
    explicit Drawer(const TChartDrawerInfo& info);

    int32_t update(const TChartDrawerInfo& info);
    int32_t save() const;

    QPaintDevice* device();
    QPoint origin() const { return {left_, top_}; }
    bool isFile() const { return kind_ != QB_DRAWER_DEVICE; }
    int32_t kind() const { return kind_; }
    const QImage& image() const { return image_; }

private:
    void assign(const TChartDrawerInfo& info);

    int32_t kind_ = 0;
    std::string fileName_;
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t quality_ = 90;
    QPaintDevice* device_ = nullptr;
    QImage image_;
};

} // namespace quenby
