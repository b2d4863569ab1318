// Drawing in steps and at once, into the caller's devices and into files of every kind.
#include "quenby_fixture.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <fstream>
#include <sstream>

namespace {

// Every test starts with three labelled points in one series, and their labels always shown.
class QuenbyDrawingTest : public QuenbyTest {
protected:
    void SetUp() override
    {
        QuenbyTest::SetUp();
        sendAll({"#Title Drawing", "#Series a", "0\t0\tzero", "1\t3\tthree", "2\t1\tone", "#ShowTN=always"});
    }

    // Counts the steps of a drawing in `mode` until it returns 0; -1 when it never ends.
    int steps(int32_t mode, int limit = 100000)
    {
        // steps() calls QB_SlideContinueDraw until it stops answering 1 (more to do) or the limit
        // is hit; it counts only a finish with 0.
        int count = 0;
        int32_t result = 1;
        while (result == 1 && count < limit) {
            result = QB_SlideContinueDraw(slide, mode);
            ++count;
        }
        return result == 0 ? count : -1;
    }

    // Counts the pixels that are not pure white, that is, what the drawing put on a white
    // background.
    static int nonWhite(const QImage& image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) != qRgb(255, 255, 255);
        return count;
    }

    // Makes a drawer of the image's size that paints into the caller's QImage; the image must
    // outlive the drawer.
    int32_t deviceDrawer(QImage& image)
    {
        TChartDrawerInfo info{};
        info.kind = QB_DRAWER_DEVICE;
        info.width = image.width();
        info.height = image.height();
        info.dc = &image;
        return QB_DrawerCreate(&info);
    }
};

// Reads the SVG that the converter writes.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(QuenbyDrawingTest, FileDrawersWriteImagesOfTheirSize)
{
    struct Kind {
        int32_t kind;
        const char* name;
        const char* format;
    };
    // Each file drawer kind, the file it writes, and the format QImageReader must detect from the
    // file's contents.
    const Kind kinds[] = {{QB_DRAWER_PNG, "s.png", "png"}, {QB_DRAWER_JPEG, "s.jpg", "jpeg"},
                          {QB_DRAWER_BMP, "s.bmp", "bmp"}, {QB_DRAWER_GIF, "s.gif", "gif"}};
    for (const auto& kind : kinds) {
        auto path = (folder / kind.name).string();
        TChartDrawerInfo info{};
        info.kind = kind.kind;
        info.fileName = path.c_str();
        info.width = 320;
        info.height = 200;
        info.quality = 80;
        int32_t id = QB_DrawerCreate(&info);
        ASSERT_GT(id, 0) << kind.name;
        // The corners are inclusive, so 0..319 by 0..199 covers the whole 320x200 image.
        QB_SlideSetRect(slide, 0, 0, 319, 199);
        ASSERT_EQ(QB_SlideRefresh(slide), 0);
        ASSERT_EQ(QB_SlideDraw(slide), 0);
        // The file is written only by QB_DrawerSave, after the slide has been drawn.
        ASSERT_EQ(QB_DrawerSave(), 0) << kind.name;
        EXPECT_EQ(QB_DrawerDelete(id), 0);
        QImageReader reader(QString::fromStdString(path));
        EXPECT_EQ(reader.format(), QByteArray(kind.format)) << kind.name;
        QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << kind.name << ": " << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), QSize(320, 200)) << kind.name;
        // Converted to RGB32 so every format, paletted or not, compares against the same white;
        // over 500 inked pixels shows the chart was drawn.
        EXPECT_GT(nonWhite(image.convertToFormat(QImage::Format_RGB32)), 500) << kind.name;
    }
}

TEST_F(QuenbyDrawingTest, SavingFailsForAnUnwritablePath)
{
    // Creation only stores the path, so it succeeds; saving into the missing folder must then fail
    // for every kind.
    for (int32_t kind : {QB_DRAWER_PNG, QB_DRAWER_GIF, QB_DRAWER_EMF}) {
        TChartDrawerInfo info{};
        info.kind = kind;
        info.fileName = "/nonexistent-folder/slide.out";
        info.width = 50;
        info.height = 40;
        int32_t id = QB_DrawerCreate(&info);
        ASSERT_GT(id, 0);
        QB_SlideDraw(slide);
        EXPECT_LT(QB_DrawerSave(), 0) << kind;
        QB_DrawerDelete(id);
    }
    // With the last drawer deleted, no drawer is current, so saving and drawing both fail.
    EXPECT_EQ(QB_DrawerSave(), QB_E_DRAWER) << "no current drawer";
    EXPECT_EQ(QB_SlideDraw(slide), QB_E_DRAWER);
    TChartDrawerInfo huge{};
    huge.kind = QB_DRAWER_PNG;
    huge.fileName = "huge.png";
    huge.width = 100000;
    huge.height = 100000;
    // A 100000x100000 drawer is refused when it is created, not later when drawn.
    EXPECT_EQ(QB_DrawerCreate(&huge), QB_E_TOO_BIG);
}

TEST_F(QuenbyDrawingTest, EmfOpensInAStandardReader)
{
    auto emf = (folder / "slide.emf").string();
    TChartDrawerInfo info{};
    info.kind = QB_DRAWER_EMF;
    info.fileName = emf.c_str();
    info.width = 300;
    info.height = 180;
    int32_t id = QB_DrawerCreate(&info);
    ASSERT_GT(id, 0);
    QB_SlideSetRect(slide, 0, 0, 299, 179);
    ASSERT_EQ(QB_SlideDraw(slide), 0);
    ASSERT_EQ(QB_DrawerSave(), 0);
    QB_DrawerDelete(id);
    // 216248 bytes: 248 fixed bytes plus 4 for each of the 300x180 = 54000 pixels.
    EXPECT_EQ(std::filesystem::file_size(emf), 108u + 80 + 40 + 300u * 180 * 4 + 20);

    // The check with a standard reader runs only where the emf2svg-conv tool is installed.
    QString converter = QStandardPaths::findExecutable("emf2svg-conv");
    if (converter.isEmpty())
        GTEST_SKIP() << "emf2svg-conv is not installed";
    auto svg = (folder / "slide.svg").string();
    QProcess process;
    process.start(converter, {"-i", QString::fromStdString(emf), "-o", QString::fromStdString(svg)});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::string text = readText(svg);
    // The converted picture keeps the 300x180 size and holds the drawing as an SVG image element.
    EXPECT_NE(text.find("width=\"300"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("height=\"180"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("<image"), std::string::npos);
}

TEST_F(QuenbyDrawingTest, DeviceDrawerPaintsTheCallersImage)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    int32_t id = deviceDrawer(image);
    ASSERT_GT(id, 0);
    // A full drawing run in QB_STEP_ALL steps until it answers 0.
    ASSERT_EQ(QB_SlideBeginDraw(slide, QB_BEGIN_FULL), 0);
    EXPECT_GT(steps(QB_STEP_ALL), 0);
    EXPECT_GT(nonWhite(image), 1000);
    // Continuing a finished drawing answers 0 again rather than starting over.
    EXPECT_EQ(QB_SlideContinueDraw(slide, QB_STEP_ALL), 0) << "finished stays finished";

    // A device that another painter holds ends the drawing with an error, not a loop.
    {
        // A QImage takes one active painter at a time, so while busy is alive the library cannot
        // paint into it.
        QPainter busy(&image);
        QB_SlideBeginDraw(slide, QB_BEGIN_FULL);
        // The failed step reports QB_E_DRAWER once and ends the drawing, so the next step answers
        // 0.
        EXPECT_EQ(QB_SlideContinueDraw(slide, QB_STEP_ALL), QB_E_DRAWER);
        EXPECT_EQ(QB_SlideContinueDraw(slide, QB_STEP_ALL), 0);
        EXPECT_EQ(QB_SlideDraw(slide), QB_E_DRAWER);
    }

    // A point's parts draw one by one onto the current drawer.
    QImage blank(400, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // Points the current drawer at a second image without making a new drawer.
    TChartDrawerInfo update{};
    update.kind = QB_DRAWER_DEVICE;
    update.dc = &blank;
    ASSERT_EQ(QB_DrawerUpdate(&update), 0);
    TChartPointInfo point{};
    point.key1 = 1;
    point.key2 = 2;
    // Marker, selection, active mark and label of point (1,2) are each drawn alone.
    for (int32_t part : {QB_PART_MARKER, QB_PART_SELECTION, QB_PART_ACTIVE, QB_PART_LABEL})
        EXPECT_EQ(QB_ChartDrawPoint(slide, &point, part), 0) << part;
    EXPECT_GT(nonWhite(blank), 20);
    // Part 6 is refused, and key2 9 names no point in a series of three.
    EXPECT_LT(QB_ChartDrawPoint(slide, &point, 6), 0);
    point.key2 = 9;
    EXPECT_LT(QB_ChartDrawPoint(slide, &point, QB_PART_MARKER), 0);
    QB_DrawerDelete(id);
}

// Drawing a large slide in steps ends in every mode and in any mix of modes.
TEST_F(QuenbyDrawingTest, StepsAlwaysFinish)
{
    std::string rows;
    // 60000 points with y spread over 0..999 by the 7919 factor, enough that a drawing needs more
    // than one step.
    for (int i = 0; i < 60000; ++i)
        rows += std::to_string(i) + "\t" + std::to_string((i * 7919) % 1000) + "\tp" + std::to_string(i) + "\n";
    auto big = writeFile("big.zrd", rows);
    ASSERT_EQ(QB_DataFile(&slide, big.c_str()), 0);
    QB_ChartSelectAll(slide, 1);
    QImage buffer(800, 600, QImage::Format_RGB32), screen(800, 600, QImage::Format_RGB32);
    int32_t bufferId = deviceDrawer(buffer);
    int32_t screenId = deviceDrawer(screen);
    QB_SlideSetRect(slide, 0, 0, 799, 599);

    // Everything in one mode; and the screen alone.
    for (int32_t mode : {QB_STEP_ALL, QB_STEP_SCREEN}) {
        // A fresh full drawing for each mode, so both modes start from the beginning.
        QB_SlideBeginDraw(slide, QB_BEGIN_FULL);
        EXPECT_GT(steps(mode), 1) << mode;
    }

    // The buffered way: buffer and screen steps in turn, then the overlay after the copy.
    QB_DrawerUse(bufferId);
    // The paint loop: buffer steps run until they stop answering 1; then the screen drawer becomes
    // current and the overlay begins, while a screen step runs on every pass.
    QB_SlideBeginDraw(slide, QB_BEGIN_FULL);
    int paints = 0;
    bool more = true;
    bool bufferValid = false;
    while (more && paints < 100000) {
        ++paints;
        // Any answer but 1, done or failed, marks the buffer as ready, so the loop can never wait
        // on it.
        if (!bufferValid && QB_SlideContinueDraw(slide, QB_STEP_BUFFER) != 1) {
            bufferValid = true;
            QB_DrawerUse(screenId);
            QB_SlideBeginDraw(slide, QB_BEGIN_OVERLAY);
        }
        more = QB_SlideContinueDraw(slide, QB_STEP_SCREEN) == 1;
    }
    EXPECT_FALSE(more);
    EXPECT_TRUE(bufferValid);

    // A buffered drawing that the caller goes on with screen steps alone also ends.
    QB_DrawerUse(bufferId);
    QB_SlideBeginDraw(slide, QB_BEGIN_FULL);
    // A single buffer step, then the drawing goes on in screen steps alone and must still end.
    QB_SlideContinueDraw(slide, QB_STEP_BUFFER);
    EXPECT_GT(steps(QB_STEP_SCREEN), 0);

    // The overlay alone.
    QB_SlideBeginDraw(slide, QB_BEGIN_OVERLAY);
    EXPECT_GT(steps(QB_STEP_SCREEN), 0);
    // The overlay has no buffer work, so a buffer step finishes at once.
    EXPECT_EQ(QB_SlideContinueDraw(slide, QB_STEP_BUFFER), 0);

    QB_DrawerDelete(bufferId);
    QB_DrawerDelete(screenId);
    // With both drawers deleted, continuing the drawing reports QB_E_DRAWER.
    EXPECT_EQ(QB_SlideContinueDraw(slide, QB_STEP_ALL), QB_E_DRAWER);
}
