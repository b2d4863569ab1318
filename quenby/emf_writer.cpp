#include "emf_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace quenby {
namespace {

constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
constexpr uint32_t kEmrStretchDiBits = 81;
constexpr uint32_t kHeaderSize = 108;
constexpr uint32_t kStretchFixedSize = 80;
constexpr uint32_t kBitmapInfoSize = 40;
constexpr uint32_t kEofSize = 20;
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kSignature = 0x464D4520; // " EMF"

// Little-endian record bytes.
class Bytes {
public:
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data_.push_back(uint8_t(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void u16(uint16_t v)
    {
        data_.push_back(uint8_t(v));
        data_.push_back(uint8_t(v >> 8));
    }
    void rect(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        i32(l);
        i32(t);
        i32(r);
        i32(b);
    }
    void raw(const uint8_t* p, std::size_t n) { data_.insert(data_.end(), p, p + n); }
    const std::vector<uint8_t>& data() const { return data_; }

private:
    std::vector<uint8_t> data_;
};

// Sizes at 96 dots per inch.
int32_t hundredthsMm(int32_t pixels) { return int32_t(int64_t(pixels) * 2540 / 96); }
int32_t millimetres(int32_t pixels) { return int32_t((int64_t(pixels) * 254 + 480) / 960); }

void writeHeader(Bytes& out, int32_t w, int32_t h, uint32_t totalBytes)
{
    out.u32(kEmrHeader);
    out.u32(kHeaderSize);
    out.rect(0, 0, w - 1, h - 1);
    out.rect(0, 0, hundredthsMm(w) - 1, hundredthsMm(h) - 1);
    out.u32(kSignature);
    out.u32(0x10000);
    out.u32(totalBytes);
    out.u32(3);   // records
    out.u16(1);   // handles: the reserved one
    out.u16(0);
    out.u32(0);   // description length
    out.u32(0);   // description offset
    out.u32(0);   // palette entries
    out.i32(w);   // reference device in pixels
    out.i32(h);
    out.i32(std::max(1, millimetres(w)));
    out.i32(std::max(1, millimetres(h)));
    out.u32(0);   // pixel format size
    out.u32(0);   // pixel format offset
    out.u32(0);   // not OpenGL
    out.i32(std::max(1, millimetres(w)) * 1000);
    out.i32(std::max(1, millimetres(h)) * 1000);
}

void writeBitmap(Bytes& out, const QImage& image, uint32_t bitsSize)
{
    const int32_t w = image.width();
    const int32_t h = image.height();
    out.u32(kEmrStretchDiBits);
    out.u32(kStretchFixedSize + kBitmapInfoSize + bitsSize);
    out.rect(0, 0, w - 1, h - 1);
    out.i32(0); // destination x, y
    out.i32(0);
    out.i32(0); // source x, y
    out.i32(0);
    out.i32(w); // source size
    out.i32(h);
    out.u32(kStretchFixedSize);
    out.u32(kBitmapInfoSize);
    out.u32(kStretchFixedSize + kBitmapInfoSize);
    out.u32(bitsSize);
    out.u32(0); // colours are RGB values
    out.u32(kSrcCopy);
    out.i32(w); // destination size
    out.i32(h);
    // The bitmap header: 32 bits, no compression, rows bottom-up.
    out.u32(kBitmapInfoSize);
    out.i32(w);
    out.i32(h);
    out.u16(1);
    out.u16(32);
    out.u32(0);
    out.u32(bitsSize);
    out.i32(3780); // 96 dots per inch in dots per metre
    out.i32(3780);
    out.u32(0);
    out.u32(0);
    // Format_RGB32 rows are B, G, R, X bytes in memory, as the bitmap wants them.
    for (int32_t y = h - 1; y >= 0; --y)
        out.raw(image.constScanLine(y), std::size_t(w) * 4);
}

void writeEof(Bytes& out)
{
    out.u32(kEmrEof);
    out.u32(kEofSize);
    out.u32(0);  // palette entries
    out.u32(16); // palette offset
    out.u32(kEofSize);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

bool writeEmf(const QImage& source, const std::string& fileName)
{
    if (source.isNull())
        return false;
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    const uint64_t bitsSize = uint64_t(image.width()) * uint64_t(image.height()) * 4;
    const uint64_t total = kHeaderSize + kStretchFixedSize + kBitmapInfoSize + bitsSize + kEofSize;
    if (total > UINT32_MAX)
        return false;
    Bytes out;
    writeHeader(out, image.width(), image.height(), uint32_t(total));
    writeBitmap(out, image, uint32_t(bitsSize));
    writeEof(out);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "wb"));
    if (!file)
        return false;
    const auto& bytes = out.data();
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    return std::fclose(file.release()) == 0 && written;
}

} // namespace quenby
