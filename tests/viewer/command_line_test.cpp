/*
 * Tests command-line handling for the viewer. ReadWindowOptions picks size, position, buffering
 * and status-bar flags from the arguments, and ReadLoadSteps turns them into folder, new-slide and
 * file steps. Both stop at "-!", "-/" or "-\". The fixture tests start a real window through Start
 * and check that options and steps reach it, that config.zrd beside the program is read, and that
 * a bad folder is reported while the window still opens.
 */
#include "command_line.h"
#include "frm_drawer.h"
#include "sli_chart.h"
#include "viewer_fixture.h"

#include <QFile>
#include <QStatusBar>

namespace {

using TKind = TLoadStep::TKind;

// Letters match in either case, and a value that is not a number gives 0 ("-Wabc"). Options after
// "-!", "-/" or "-\" are ignored. File names, -N, -D and a bare "-" are passed over without ending
// the scan.
TEST(CommandLine, WindowOptionsReadTheNumberAfterTheLetterInEitherCase)
{
    struct TCase {
        QStringList arguments;
        std::optional<int> width, height, left, top;
        bool bufferOff, statusHidden;
    };
    const TCase cases[] = {
        {{"-w800"}, 800, {}, {}, {}, false, false},
        {{"-Wabc"}, 0, {}, {}, {}, false, false},
        {{"-H300", "-x10", "-Y20"}, {}, 300, 10, 20, false, false},
        {{"-S", "-b"}, {}, {}, {}, {}, true, true},
        {{"chart.zrd", "-N", "-Dsomewhere", "-W640"}, 640, {}, {}, {}, false, false},
        {{"-W640", "-!", "-W100", "-S"}, 640, {}, {}, {}, false, false},
        {{"-/", "-W100"}, {}, {}, {}, {}, false, false},
        {{"-\\", "-S"}, {}, {}, {}, {}, false, false},
        {{"-", "-W7"}, 7, {}, {}, {}, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const TWindowOptions options = ReadWindowOptions(c.arguments);
        EXPECT_EQ(options.bufferOff, c.bufferOff);
        EXPECT_EQ(options.statusHidden, c.statusHidden);
        EXPECT_EQ(options.width, c.width);
        EXPECT_EQ(options.height, c.height);
        EXPECT_EQ(options.left, c.left);
        EXPECT_EQ(options.top, c.top);
    }
}

TEST(CommandLine, LoadStepsStopAtTheEndMarker)
{
    struct TCase {
        QStringList arguments;
        std::vector<TLoadStep> expected;
    };
    const TCase cases[] = {
        {{"a.zrd", "-!", "b.zrd"}, {{TKind::File, "a.zrd"}}},
        {{"-!", "a.zrd"}, {}},
        {{"-dcharts", "-n", "-W800", "a.zrd", "-\\", "-N"},
         {{TKind::Folder, "charts"}, {TKind::NewSlide, ""}, {TKind::File, "a.zrd"}}},
        {{"-D", "x.zrd", "-/", "y.zrd"}, {{TKind::Folder, ""}, {TKind::File, "x.zrd"}}},
    };
    // -d and -D name a folder, which may be empty when nothing follows the letter. -n and -N add a
    // new slide, window options such as -W add no step, and plain arguments are files.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(ReadLoadSteps(c.arguments), c.expected);
    }
}

TEST_F(ViewerTest, FirstWindowTakesItsOptionsAndLoadsTheFilesBeforeTheEndMarker)
{
    // The second film comes after "-!", so its slide must not be loaded.
    const QString loaded = WriteFilm(QStringLiteral("loaded.zrd"), {QStringLiteral("A"), QStringLiteral("B")});
    const QString skipped = WriteFilm(QStringLiteral("skipped.zrd"), {QStringLiteral("C")});
    TfrmDrawer* window = Start({QStringLiteral("-w800"), QStringLiteral("-H500"), QStringLiteral("-S"),
                                QStringLiteral("-b"), loaded, QStringLiteral("-!"), skipped});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 800);
    EXPECT_EQ(window->height(), 500);
    EXPECT_FALSE(window->StatusBarShown());
    EXPECT_TRUE(window->barStatus->isHidden());
    EXPECT_FALSE(window->Chart().HasBuffer());
    EXPECT_FALSE(window->actViewBuffered->isChecked());
    EXPECT_EQ(window->ImageIndexOf(window->actViewBuffered), 24);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("loaded.zrd - Quillet:1"));
    EXPECT_EQ(window->FilmSlides().size(), 2u);  // skipped.zrd would have added its slide
    // No message is shown; any that were collected are printed on failure.
    EXPECT_TRUE(shell_->messages.isEmpty()) << shell_->messages.join(u'\n').toStdString();
}

TEST_F(ViewerTest, ConfigBesideTheProgramIsReadAtStart)
{
    // config.zrd is written into the program's folder before Start, so the window reads it at
    // start and its name appears in the title.
    QFile config(QDir(programFolder_).filePath(QStringLiteral("config.zrd")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("#Title Configured\n");
    config.close();
    TfrmDrawer* window = Start();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("config.zrd - Quillet:1"));
}

TEST_F(ViewerTest, UnreachableFolderIsShownAndTheWindowStillOpens)
{
    const QString chart = WriteFilm(QStringLiteral("chart.zrd"), {QStringLiteral("A")});
    const QString missing = TestPath(QStringLiteral("no/such/folder"));
    TfrmDrawer* window = Start({QStringLiteral("-D") + missing, chart});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Exactly one message is shown, and it names the missing folder.
    ASSERT_EQ(shell_->messages.size(), 1);
    EXPECT_TRUE(shell_->messages.front().contains(missing));
    // The file named after the folder, given in full, still loads.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("chart.zrd - Quillet:1"));
}

TEST_F(ViewerTest, FolderOptionMakesRelativeNamesLoad)
{
    WriteFilm(QStringLiteral("relative.zrd"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    TfrmDrawer* window = Start({QStringLiteral("-D") + folder_.path(), QStringLiteral("-N"), QStringLiteral("relative.zrd")});
    ASSERT_NE(window, nullptr);
    // -D also makes the folder the process's current directory, so relative.zrd resolves against
    // it; the comparison uses the canonical path.
    EXPECT_EQ(QDir::currentPath(), QDir(folder_.path()).canonicalPath());
    // The slide made by -N and the three of the file.
    EXPECT_EQ(window->FilmSlides().size(), 4u);
}

}  // namespace
