/*
 * Checks how the drawer window writes slides to files and to a printer, with the fixture's
 * recording shell answering the save and print dialogs. Small helpers read each written file back
 * and identify it by its content: an EMF by its header bytes, raster images through QImageReader,
 * and PDF pages by counting page objects. Each test starts a viewer on a generated film and drives
 * one path: direct save, save-as, save-all or print. It then checks the files produced, the
 * shell's messages and that the shown slide is unchanged.
 */
#include "frm_drawer.h"
#include "sli_chart.h"
#include "viewer_fixture.h"

#include <QFile>
#include <QPrinter>
#include <QImageReader>
#include <QRegularExpression>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so a missing file fails every format
    // check below instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An EMF starts with its header record (type 1) and carries " EMF" at byte 40.
bool IsEmf(const QString& path)
{
    const QByteArray bytes = ReadAll(path);
    // The size test guarantees bytes 40 to 43 exist before mid() reads them; bytes[0] == 1 checks
    // only the low byte of the little-endian record type.
    return bytes.size() > 44 && bytes[0] == 1 && bytes.mid(40, 4) == " EMF";
}

QByteArray ImageFormat(const QString& path)
{
    QImageReader reader(path);
    // Deciding by content means the test checks what was actually written, not the extension it
    // was given.
    reader.setDecideFormatFromContent(true);
    // An unreadable file yields an empty format, which never equals any expected format in the
    // tests.
    return reader.canRead() ? reader.format() : QByteArray();
}

int PdfPages(const QString& path)
{
    const QString text = QString::fromLatin1(ReadAll(path));
    // Latin-1 maps each byte to one character, so binary streams cannot break the text search. The
    // lookahead skips "/Pages" (the page tree) and any longer name, so only single page objects
    // are counted.
    return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
}

class ExportTest : public ViewerTest {
protected:
    // Titles run "Slide 1" to "Slide N"; all of them go into one film file, which becomes the only
    // command-line argument.
    TfrmDrawer* StartWithFilm(int slides)
    {
        QStringList titles;
        for (int i = 1; i <= slides; ++i) titles << QStringLiteral("Slide %1").arg(i);
        return Start({WriteFilm(QStringLiteral("film.zrd"), titles)});
    }
};

// The format must follow the last extension, whatever its case: "a.png.emf" gives an EMF, while
// "b.emf.jpg" and "e.JPG" both give JPEG.
TEST_F(ExportTest, SaveFollowsTheFinalExtensionInAnyCase)
{
    TfrmDrawer* w = StartWithFilm(1);
    ASSERT_NE(w, nullptr);
    struct TCase {
        const char* name;
        QByteArray format;  // empty: an EMF
    };
    const TCase cases[] = {{"a.png.emf", {}}, {"slide.PNG", "png"}, {"b.emf.jpg", "jpeg"},
                           {"c.Bmp", "bmp"},  {"d.gif", "gif"},    {"e.JPG", "jpeg"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = TestPath(QString::fromLatin1(c.name));
        EXPECT_TRUE(w->SaveSlide(path));
        if (c.format.isEmpty())
            EXPECT_TRUE(IsEmf(path));
        else
            EXPECT_EQ(ImageFormat(path), c.format);
    }
    // The joined messages are printed only on failure, so any unexpected message can be read.
    EXPECT_TRUE(shell_->messages.isEmpty()) << shell_->messages.join(u'\n').toStdString();
}

TEST_F(ExportTest, UnknownExtensionOrFailedSaveIsShown)
{
    TfrmDrawer* w = StartWithFilm(1);
    ASSERT_NE(w, nullptr);
    // The three failures are an unknown extension, no extension at all, and a folder that does not
    // exist. Each must return false, leave no file, and show exactly one message that names the
    // path.
    for (const char* name : {"slide.txt", "slide", "missing/folder/slide.png"}) {
        SCOPED_TRACE(name);
        // Cleared on each pass so the size check counts only this case's message.
        shell_->messages.clear();
        const QString path = TestPath(QString::fromLatin1(name));
        EXPECT_FALSE(w->SaveSlide(path));
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_EQ(shell_->messages.size(), 1);
        EXPECT_TRUE(shell_->messages.front().contains(path));
    }
}

TEST_F(ExportTest, SaveAsAsksBeforeReplacingAFile)
{
    TfrmDrawer* w = StartWithFilm(1);
    ASSERT_NE(w, nullptr);
    const QString path = TestPath(QStringLiteral("kept.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    shell_->saveAnswer = path;
    // First answer is "no": the question must be asked once and the old bytes must stay.
    shell_->yesAnswer = false;
    w->actFileSaveAsExecute();
    ASSERT_EQ(shell_->questions.size(), 1);
    // The recorded question has the form caption, ": ", text, as the recording shell joins them.
    EXPECT_EQ(shell_->questions.front(),
              QStringLiteral("Сохранение слайда: Файл \"%1\" уже существует. Заменить?").arg(path));
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
    shell_->yesAnswer = true;
    // Answering "yes" replaces the old content with a real PNG.
    w->actFileSaveAsExecute();
    EXPECT_EQ(ImageFormat(path), "png");
}

TEST_F(ExportTest, SaveAllWritesOneNumberedFilePerSlideOfTheFilm)
{
    TfrmDrawer* w = StartWithFilm(3);
    ASSERT_NE(w, nullptr);
    // Another window's slides must not be saved with this film.
    w->LoadInNewWindows({WriteFilm(QStringLiteral("other.zrd"), {"X", "Y"})});
    // Taken after the second window is loaded, so it must still hold only this window's three
    // slides.
    const std::vector<int> film = w->FilmSlides();
    ASSERT_EQ(film.size(), 3u);
    const int32_t current = w->Chart().Slide;
    shell_->saveAnswer = TestPath(QStringLiteral("Slide.png"));
    w->actFileSaveSlidesAsExecute();
    for (int slide : film) {
        // Each slide number is zero-padded to four digits and inserted before the extension. For
        // example, slide 3 is saved as Slide0003.png.
        const QString expected = TestPath(QStringLiteral("Slide%1.png").arg(slide, 4, 10, QLatin1Char('0')));
        EXPECT_EQ(ImageFormat(expected), "png") << expected.toStdString();
    }
    // Exactly three matches prove the other window's two slides were not written.
    EXPECT_EQ(QDir(folder_.path()).entryList({QStringLiteral("Slide*")}).size(), 3);
    // Saving every slide must not leave the chart on a different slide.
    EXPECT_EQ(w->Chart().Slide, current);

    // An unknown kind is said once, not once per slide.
    EXPECT_FALSE(w->SaveAllSlides(TestPath(QStringLiteral("Slide.xyz"))));
    // A single message for the whole run; no earlier message exists because every save above
    // succeeded.
    EXPECT_EQ(shell_->messages.size(), 1);
}

TEST_F(ExportTest, PrintingARangePrintsThoseSlidesOfTheFilmOnly)
{
    TfrmDrawer* w = StartWithFilm(5);
    ASSERT_NE(w, nullptr);
    const std::vector<int> film = w->FilmSlides();
    ASSERT_EQ(film.size(), 5u);
    const int32_t current = w->Chart().Slide;

    // Slides film[2] to film[4] are chosen, so three pages are expected.
    shell_->printChoice = {TPrintChoice::TKind::Range, film[2], film[4]};
    w->actFilePrintExecute();
    // The print dialog is offered the film's first and last slide numbers as the bounds of the
    // range.
    EXPECT_EQ(shell_->printLowest, film.front());
    EXPECT_EQ(shell_->printHighest, film.back());
    EXPECT_EQ(PdfPages(shell_->printFile), 3);
    EXPECT_EQ(w->Chart().Slide, current);

    // Slides of a second window numbered inside the range are left out.
    w->LoadInNewWindows({WriteFilm(QStringLiteral("other.zrd"), {"X", "Y"})});
    w->LoadNew({WriteFilm(QStringLiteral("late.zrd"), {"Late"})});
    const std::vector<int> longer = w->FilmSlides();
    ASSERT_EQ(longer.size(), 6u);
    // The late slide is numbered after window 2's slides, so the number range spans more than six
    // numbers while the film holds six slides.
    EXPECT_GT(longer.back() - longer.front() + 1, 6);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(TestPath(QStringLiteral("range.pdf")));
    // Only the six film slides inside the range are printed, not every number in between.
    EXPECT_EQ(w->PrintSlides(printer, {TPrintChoice::TKind::Range, longer.front(), longer.back()}), 6);
    EXPECT_EQ(PdfPages(printer.outputFileName()), 6);

    printer.setOutputFileName(TestPath(QStringLiteral("current.pdf")));
    // A Current choice ignores both bounds and prints one page.
    EXPECT_EQ(w->PrintSlides(printer, {TPrintChoice::TKind::Current, 0, 0}), 1);
    EXPECT_EQ(PdfPages(printer.outputFileName()), 1);
}

}  // namespace
