/*
 * Tests the chart's exports, its event callback and the page-layout helpers. Each save asks the
 * fake library for a file drawer of a given kind, draws the slide into it, saves it and deletes
 * it. While that drawing runs, events from the library are held back except status. The metafile,
 * clipboard and printing paths are checked by painting the results and inspecting pixels or files.
 */
#include "chart_fixture.h"
#include "page_layout.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

using SaveFunction = int32_t (TSliChart::*)(const QString&);

TEST_F(ChartTest, EachSaveDrawsIntoAFileDrawerOfItsKind)
{
    auto chart = MakeChart();
    // Each save function paired with the drawer kind it must request from the library.
    const std::pair<SaveFunction, int32_t> saves[] = {
        {&TSliChart::SaveAsJpeg, 8}, {&TSliChart::SaveAsPng, 7}, {&TSliChart::SaveAsGif, 3},
        {&TSliChart::SaveAsBmp, 9},  {&TSliChart::SaveAsEmf, 6}};
    for (const auto& [save, kind] : saves) {
        ForgetCalls();
        Fake().saveResult = 0;
        // Calls the member through its pointer on the chart object.
        EXPECT_EQ(((*chart).*save)(QStringLiteral("out.file")), 0);
        EXPECT_TRUE(Fake().Called("DrawerCreate:" + std::to_string(kind)));
        // kindAtDraw records which drawer was current when the slide was drawn. A value other than
        // the save's own kind means the slide went elsewhere.
        EXPECT_EQ(Fake().kindAtDraw, kind) << "the slide was drawn elsewhere";
        EXPECT_TRUE(Fake().Called("DrawerSave"));
        EXPECT_TRUE(Fake().Called("DrawerDelete:" + std::to_string(kind)));
    }
}

TEST_F(ChartTest, AFailedSaveIsNeverReportedAsSuccess)
{
    auto chart = MakeChart();
    // Each library stage that fails has its code returned unchanged: -3 from saving, -4 from
    // drawing, and -2 from creating the drawer. In the last case Draw is never called.
    Fake().saveResult = -3;
    EXPECT_EQ(chart->SaveAsPng(QStringLiteral("out.png")), -3);
    Fake().saveResult = 0;
    Fake().drawResult = -4;
    EXPECT_EQ(chart->SaveAsBmp(QStringLiteral("out.bmp")), -4);
    Fake().drawResult = 0;
    Fake().createResult = -2;
    ForgetCalls();
    EXPECT_EQ(chart->SaveAsGif(QStringLiteral("out.gif")), -2);
    EXPECT_FALSE(Fake().Called("Draw"));
    // Asking for a device drawer is not a file kind, so it is refused.
    EXPECT_EQ(chart->SaveToFile(QStringLiteral("out.x"), QB_DRAWER_DEVICE), SLI_E_UNKNOWN_KIND);
}

TEST_F(ChartTest, SaveByExtensionFollowsTheFinalExtensionInAnyCase)
{
    auto chart = MakeChart();
    const std::pair<const char*, int32_t> names[] = {
        {"a.PNG", 7}, {"b.Jpg", 8}, {"c.jpeg", 8}, {"d.EMF", 6}, {"e.gif", 3}, {"f.bmp", 9}, {"dir.png/g.Bmp", 9}};
    for (const auto& [name, kind] : names) {
        ForgetCalls();
        EXPECT_EQ(chart->SaveByExtension(QString::fromUtf8(name)), 0) << name;
        EXPECT_TRUE(Fake().Called("DrawerCreate:" + std::to_string(kind))) << name;
    }
    // No extension, a folder-like name without a dot, a wrong final extension or a trailing dot
    // are all refused before any drawer is created.
    for (const char* name : {"g.txt", "h", "png", "i.png.txt", "j.png."}) {
        ForgetCalls();
        EXPECT_EQ(chart->SaveByExtension(QString::fromUtf8(name)), SLI_E_UNKNOWN_KIND) << name;
        EXPECT_EQ(Fake().CountPrefix("DrawerCreate:"), 0) << name;
    }
}

TEST_F(ChartTest, OnlyTheStatusReachesTheOwnerDuringAnExport)
{
    auto chart = MakeChart();
    int status = 0;
    int others = 0;
    std::string statusText;
    // The status handler checks that drawing is still off while it runs, so the event arrives in
    // the middle of the export.
    chart->OnStatusChange = [&](TSliChart* sender, TChartBackInfo& info) {
        ++status;
        statusText = info.text;
        EXPECT_TRUE(sender->IsDrawingOff());
    };
    chart->OnDataChange = [&](TSliChart*, TChartBackInfo&) { ++others; };
    chart->OnPointHighlight = [&](TSliChart*, TChartBackInfo&) { ++others; };
    chart->OnSceneChange = [&](TSliChart*, TChartBackInfo&) { ++others; };
    // Of the four events fired while the slide is drawn, only the status one may reach the owner.
    Fake().eventsDuringDraw = {{QB_EV_DATA_CHANGED, ""}, {QB_EV_STATUS, "Saving"}, {QB_EV_POINT_HIGHLIGHTED, ""},
                               {QB_EV_SCENE_CHANGED, ""}};
    EXPECT_EQ(chart->SaveAsPng(QStringLiteral("out.png")), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(statusText, "Saving");
    EXPECT_EQ(others, 0);
    EXPECT_EQ(Fake().kindAtDraw, 7) << "an event moved the export's drawing elsewhere";
    EXPECT_FALSE(chart->IsDrawingOff());

    // After the export, events reach their handlers again: Fire returns 1 and the data handler
    // counts one call.
    Fake().eventsDuringDraw.clear();
    EXPECT_EQ(Fake().Fire(QB_EV_DATA_CHANGED), 1);
    EXPECT_EQ(others, 1);
}

TEST_F(ChartTest, ARedrawAskedDuringAnExportWaitsForItsEnd)
{
    auto chart = MakeChart({200, 150}, true);
    // A redraw and a zoom arrive during the export's drawing. They start a single paint once the
    // export has ended, and that paint finishes on the event loop.
    Fake().eventsDuringDraw = {{QB_EV_REDRAW, ""}, {QB_EV_ZOOM, ""}};
    ForgetCalls();
    EXPECT_EQ(chart->SaveAsEmf(QStringLiteral("out.emf")), 0);
    EXPECT_EQ(Fake().kindAtDraw, 6);
    EXPECT_EQ(paintStarts, 1);
    PaintUntilIdle(*chart);
    EXPECT_EQ(paintFinishes, 1);
}

TEST_F(ChartTest, CallbackAnswersWhetherTheOwnerHandlesTheEvent)
{
    auto chart = MakeChart({200, 150}, true);
    // A null info, an info with no chart behind it, an event without a handler and the unknown
    // code 99 all answer 0.
    EXPECT_EQ(TSliChart::ChartCallBack(nullptr), 0);
    TChartBackInfo orphan{};
    orphan.code = QB_EV_DATA_CHANGED;
    EXPECT_EQ(TSliChart::ChartCallBack(&orphan), 0);
    EXPECT_EQ(Fake().Fire(QB_EV_DATA_CHANGED), 0) << "no handler";
    EXPECT_EQ(Fake().Fire(99), 0);

    std::vector<int32_t> seen;
    const auto record = [&](TSliChart*, TChartBackInfo& info) { seen.push_back(info.code); };
    chart->OnDataChange = record;
    chart->OnZoom = record;
    chart->OnPointActivate = record;
    chart->OnPointSelect = record;
    chart->OnPointHighlight = record;
    chart->OnSceneChange = record;
    chart->OnStatusChange = record;
    chart->OnSlideChange = record;
    chart->OnPointExecute = record;
    // The nine handlers, sharing one lambda, take codes 1 to 10 in order, and each answers 1.
    for (int32_t code = 1; code <= 10; ++code) EXPECT_EQ(Fake().Fire(code), 1) << code;
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    PaintUntilIdle(*chart);
    ForgetCalls();
    // With no handler attached, a redraw answers 0 but still starts one paint.
    EXPECT_EQ(Fake().Fire(QB_EV_REDRAW), 0);
    EXPECT_EQ(paintStarts, 1);
    PaintUntilIdle(*chart);
    ForgetCalls();
    Fake().Fire(QB_EV_ZOOM);
    EXPECT_EQ(paintStarts, 1) << "a zoom redraws";
}

TEST_F(ChartTest, ASelectedPointIsDrawnIntoTheBufferToo)
{
    auto chart = MakeChart({200, 150}, true);
    ForgetCalls();
    // With a buffer on, a selected point at 3,4 is drawn in four calls whose last field is 3, 4, 5
    // and 7. Without the buffer no point is drawn.
    Fake().Fire(QB_EV_POINT_SELECTED, "", 3, 4);
    const std::vector<std::string> parts = {"DrawPoint:3,4:3", "DrawPoint:3,4:4", "DrawPoint:3,4:5",
                                            "DrawPoint:3,4:7"};
    std::vector<std::string> drawn;
    for (const auto& call : Fake().calls)
        if (call.rfind("DrawPoint:", 0) == 0) drawn.push_back(call);
    EXPECT_EQ(drawn, parts);

    chart->SetHasBuffer(false);
    ForgetCalls();
    Fake().Fire(QB_EV_POINT_SELECTED, "", 3, 4);
    EXPECT_EQ(Fake().CountPrefix("DrawPoint:"), 0);
}

TEST_F(ChartTest, MetafileHoldsTheSlideAtClientSize)
{
    auto chart = MakeChart({160, 90});
    const QPicture picture = chart->CreateMetafile();
    ASSERT_FALSE(picture.isNull());
    // The picture's bounds equal the control's client size, 160 by 90.
    EXPECT_EQ(picture.boundingRect(), QRect(0, 0, 160, 90));
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawPicture(0, 0, picture);
    }
    // The test expects the fake's ink at (5,5) and white at (100,60), so the picture replays what
    // was drawn rather than filling the whole area.
    EXPECT_EQ(image.pixelColor(5, 5), Fake().ink);
    EXPECT_EQ(image.pixelColor(100, 60), QColor(Qt::white));

    // When the drawer cannot be created, a null picture comes back. The clipboard test below
    // returns false in the same case.
    Fake().createResult = -1;
    EXPECT_TRUE(chart->CreateMetafile().isNull());
}

TEST_F(ChartTest, ClipboardGetsAnImageOfTheSlide)
{
    auto chart = MakeChart({160, 90});
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(chart->CopyToClipboard());
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(160, 90));
    EXPECT_EQ(image.pixelColor(5, 5), Fake().ink);

    Fake().createResult = -1;
    EXPECT_FALSE(chart->CopyToClipboard());
}

TEST_F(ChartTest, PrintingMakesOnePageAndNothingForAControlWithoutArea)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto chart = MakeChart({160, 90});
    const QString pdf = dir.filePath(QStringLiteral("slide.pdf"));
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        EXPECT_TRUE(chart->Print(printer));
        EXPECT_EQ(printer.docName(), QStringLiteral("Quenby printing"));
    }
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A valid PDF begins with "%PDF". The size check shows the page holds more than an empty
    // header.
    EXPECT_TRUE(file.read(4) == "%PDF");
    EXPECT_GT(file.size(), 100);

    // A control of zero size has nothing to print. Print returns false and no file is written.
    chart->resize(0, 0);
    const QString none = dir.filePath(QStringLiteral("none.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(none);
    EXPECT_FALSE(chart->Print(printer));
    EXPECT_FALSE(QFile::exists(none));
}

TEST(PageLayout, TheWholeSlideStaysInsideTheMargins)
{
    struct Case {
        QSize page, slide;
        QRect place;
    };
    // In these cases the margin is 100 on each side. The wide slide scales by 800/400 = 2 to 800
    // by 200. The tall one is limited by the height, 1400 - 200 = 1200, so it scales by 1.2 to 120
    // by 1200. A slide or page of zero size gives an empty rectangle.
    const Case cases[] = {
        {{1000, 1400}, {400, 100}, {100, 100, 800, 200}},   // wide: the width decides
        {{1000, 1400}, {100, 1000}, {100, 100, 120, 1200}}, // tall: the height, less its margins
        {{1000, 1400}, {0, 100}, {}},
        {{0, 0}, {100, 100}, {}},
    };
    for (const Case& c : cases) {
        const QRect place = FitSlideOnPage(c.page, c.slide);
        EXPECT_EQ(place, c.place);
        if (!place.isEmpty()) {
            // The right and bottom margins are at least as wide as the left and top ones.
            EXPECT_LE(place.right(), c.page.width() - place.left());
            EXPECT_LE(place.bottom(), c.page.height() - place.top());
        }
    }
}

TEST(PageLayout, APictureLandsOnItsTargetAtAnyResolution)
{
    QPicture picture;
    {
        QPainter painter(&picture);
        painter.fillRect(QRect(0, 0, 100, 50), Qt::red);
    }
    for (int dotsPerMeter : {3780, 11811, 47244}) { // 96, 300 and 1200 dots per inch
        QImage page(800, 800, QImage::Format_RGB32);
        page.fill(Qt::white);
        page.setDotsPerMeterX(dotsPerMeter);
        page.setDotsPerMeterY(dotsPerMeter);
        {
            QPainter painter(&page);
            // The 100 by 50 picture, filled red, must scale fivefold to cover exactly the 500 by
            // 250 target at each page resolution.
            DrawPictureInto(painter, picture, QSize(100, 50), QRect(10, 20, 500, 250));
        }
        QRect inked;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixelColor(x, y) == QColor(Qt::red)) inked |= QRect(x, y, 1, 1);
        EXPECT_EQ(inked, QRect(10, 20, 500, 250)) << dotsPerMeter;
    }
}
