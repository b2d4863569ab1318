// The control with the project's chart library: real drawing, files, clipboard and printer.
#include "sli_chart.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Five points in all, three in the first series and two in the second, which is where the counts
// of six table rows and five selected points below come from.
const char* const kChart = "#Title Test chart\n"
                           "#Series first\n"
                           "1\t2\ta\n"
                           "2\t3\tb\n"
                           "3\t1\tc\n"
                           "#Series second\n"
                           "1\t1\n"
                           "2\t2\n";

// Compares every third pixel in each direction with the bottom-right pixel, taken as the
// background, so the image counts as drawn when any sampled pixel differs; the image must be
// non-empty, and marks thinner than three pixels can fall between samples.
bool HasInk(const QImage& image)
{
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != background) return true;
    return false;
}
} // namespace

class ChartLibraryTest : public ::testing::Test {
protected:
    // The paint hooks are set before the data file is loaded so that every later paint is counted;
    // tests zero the counters before the part they measure.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("chart.zrd")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kChart);
        file.close();
        chart = std::make_unique<TSliChart>();
        chart->resize(240, 160);
        chart->OnPaintStart = [this](TSliChart*) { ++paintStarts; };
        chart->OnPaintFinish = [this](TSliChart*) { ++paintFinishes; };
        chart->LoadDataFile(file.fileName());
        ASSERT_GE(chart->LastResult, 0);
    }

    void ShowAndPaint()
    {
        chart->show();
        PaintUntilIdle();
    }

    // Pumps the event loop at most 2000 times and stops once the chart is not busy, but never
    // before the fourth pass (i reaches 3), so paint events queued by show() or Redraw() are
    // delivered even when IsBusy() is already false.
    void PaintUntilIdle()
    {
        for (int i = 0; i < 2000; ++i) {
            QCoreApplication::processEvents();
            if (!chart->IsBusy() && i > 2) break;
        }
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    std::unique_ptr<TSliChart> chart;
    int paintStarts = 0;
    int paintFinishes = 0;
};

TEST_F(ChartLibraryTest, TheSlideIsPaintedOnceBufferedOrNot)
{
    // Each mode is shown and painted first, then the counters are zeroed so that only the Redraw()
    // below is counted.
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered);
        chart->SetHasBuffer(buffered);
        ShowAndPaint();
        paintStarts = paintFinishes = 0;
        chart->Redraw();
        PaintUntilIdle();
        EXPECT_EQ(paintStarts, 1);
        EXPECT_EQ(paintFinishes, 1);
        EXPECT_FALSE(chart->IsBusy());
        EXPECT_TRUE(HasInk(chart->ScreenSurface()));
    }
}

TEST_F(ChartLibraryTest, EveryImageKindDecodesAtTheControlSize)
{
    using Save = int32_t (TSliChart::*)(const QString&);
    // Member-function pointers let one loop drive each raster format and read each file back with
    // QImageReader.
    const std::pair<Save, const char*> saves[] = {{&TSliChart::SaveAsPng, "slide.png"},
                                                  {&TSliChart::SaveAsJpeg, "slide.jpg"},
                                                  {&TSliChart::SaveAsBmp, "slide.bmp"},
                                                  {&TSliChart::SaveAsGif, "slide.gif"}};
    for (const auto& [save, name] : saves) {
        SCOPED_TRACE(name);
        ASSERT_GE(((*chart).*save)(Path(name)), 0);
        QImageReader reader(Path(name));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), chart->size());
        EXPECT_TRUE(HasInk(image));
    }
    ASSERT_GE(chart->SaveAsEmf(Path("slide.emf")), 0);
    QFile emf(Path("slide.emf"));
    ASSERT_TRUE(emf.open(QIODevice::ReadOnly));
    const QByteArray bytes = emf.readAll();
    // More than 44 bytes are needed so that the four-byte slice at offset 40 exists.
    ASSERT_GT(bytes.size(), 44);
    EXPECT_EQ(bytes.mid(0, 4), QByteArray("\x01\x00\x00\x00", 4)) << "an EMF starts with its header record";
    EXPECT_EQ(bytes.mid(40, 4), QByteArray(" EMF"));
}

TEST_F(ChartLibraryTest, SavingByNameFailsLoudly)
{
    // An upper-case extension is expected to be accepted; an unknown extension must return
    // SLI_E_UNKNOWN_KIND and create no file.
    EXPECT_GE(chart->SaveByExtension(Path("by-name.PNG")), 0);
    EXPECT_FALSE(QImageReader(Path("by-name.PNG")).read().isNull());
    EXPECT_LT(chart->SaveAsPng(QStringLiteral("/nonexistent-folder/slide.png")), 0);
    EXPECT_EQ(chart->SaveByExtension(Path("slide.txt")), SLI_E_UNKNOWN_KIND);
    EXPECT_FALSE(QFile::exists(Path("slide.txt")));
}

TEST_F(ChartLibraryTest, ClipboardAndPrinterGetTheSlide)
{
    ShowAndPaint();
    // Clearing first ensures that the image read back came from CopyToClipboard and not from an
    // earlier test.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(chart->CopyToClipboard());
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), chart->size());
    EXPECT_TRUE(HasInk(copied));

    QPrinter printer;
    // PDF output sends the printed slide to a file, so the print path can be checked by reading
    // that file's header.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Path("slide.pdf"));
    ASSERT_TRUE(chart->Print(printer));
    QFile pdf(Path("slide.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));
    EXPECT_GT(pdf.size(), 500);
}

TEST_F(ChartLibraryTest, SelectedPointsFillANumberedTable)
{
    TStringGrid grid;
    chart->SetSelectedPointsGrid(&grid);
    // SelectAll is expected to pick all five points from kChart.
    chart->SetSelectMode(smSelect);
    chart->SelectAll();
    ASSERT_GE(chart->LastResult, 0);
    chart->ShowTable();
    EXPECT_EQ(grid.RowCount(), 6) << "a heading and five points";
    EXPECT_EQ(grid.FixedRows(), 1);
    // Column 0 holds the row numbers, so row 3 shows 3.
    EXPECT_EQ(grid.Cells(0, 3).toStdString(), "3");
}

TEST_F(ChartLibraryTest, ADragSelectsPointsIntoTheTable)
{
    TStringGrid grid;
    chart->SetSelectedPointsGrid(&grid);
    chart->SetHasBuffer(true);
    chart->SetSelectMode(smSelect);
    chart->SetSelectShape(shRectangle);
    ShowAndPaint();
    int selected = 0;
    // Counts one OnPointSelect call for each point the drag picks.
    chart->OnPointSelect = [&](TSliChart*, TChartBackInfo&) { ++selected; };

    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, chart->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(chart.get(), &event);
    };
    send(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton);
    // Ten moves of 23.8 by 15.8 pixels end at (239, 159), the bottom-right pixel of the 240 by 160
    // control, so the rectangle spans the whole chart and all five points.
    for (int step = 1; step <= 10; ++step)
        send(QEvent::MouseMove, QPointF(1 + 23.8 * step, 1 + 15.8 * step), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(239, 159), Qt::LeftButton, Qt::NoButton);
    PaintUntilIdle();
    EXPECT_EQ(selected, 5);
    chart->ShowTable();
    EXPECT_EQ(grid.RowCount(), 6);
    EXPECT_FALSE(chart->IsBusy());
}
