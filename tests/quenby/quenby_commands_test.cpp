// The command language: slides and films, files and includes, and lines that must fail
// without changing anything.
#include "quenby_fixture.h"

#include <fstream>
#include <sstream>

namespace {

// Reads the file in binary, so the CRLF endings that EchoFile writes can be compared exactly.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Every line here, good or bad, must leave the current slide number alone; only the data lines add
// points.
TEST_F(QuenbyTest, CommandLinesGiveTheirResults)
{
    struct Case {
        const char* line;
        bool ok;
    };
    // Settings with valid and invalid values, film moves that have no film to move in, unknown
    // commands, and data lines with tab or space separators, dates, labels and values the parser
    // refuses.
    const Case cases[] = {
        {"", true}, {"## a comment", true}, {"; also a comment", true},
        {"#Title A title", true}, {"#Title.Justify left", true}, {"#Title.Justify middle", false},
        {"#Slide.Background 7", true}, {"#Slide.Background 0x00FF00", true}, {"#Slide.Background red", false},
        {"#Slide.Border 1", true}, {"#Slide.Border 9999", false}, {"#Slide.BorderColor 0", true},
        {"#ExtraY 0", true}, {"#ExtraY -1", false},
        {"#ShowTN=never", true}, {"#ShowTN=select", true}, {"#ShowTN=always", true}, {"#ShowTN=sometimes", false},
        {"#StatusBar.Visible=on", true}, {"#StatusBar.Visible=off", true}, {"#StatusBar.Visible=maybe", false},
        {"#SelectOutside=on", true}, {"#SelectOutside=off", true},
        {"#SelectMode=0", true}, {"#SelectMode=3", true}, {"#SelectMode=4", false}, {"#SelectMode=x", false},
        {"#SelectShape=4", true}, {"#SelectShape=-1", false}, {"#SelectShape=5", false},
        {"#Syntax F{\\t} N{.} T{:} D{/}", true}, {"#Syntax F{\t} N{,}", true}, {"#Syntax N{.}", true},
        {"#Syntax Q{x}", false}, {"#Syntax F{ab}", false}, {"#Syntax F{", false},
        {"#About Quillet", true}, {"#QBFontsDir= /nonexistent/qbFonts/", true},
        {"#Echo #Include style.zrd", true}, {"#EchoFile", true},
        {"#SetFilm", false}, {"#SlideMove <<<", false}, {"#Slide", false}, {"#Slide <<<", false},
        {"#Slide << @ nobody", false}, {"#Slide nobody", false},
        {"#", false}, {"#NoSuchCommand", false}, {"#ClearSlide now", false}, {"#Include", false},
        {"#Include /nonexistent/file.zrd", false},
        {"1\t2", true}, {"1.5 2.5 a label", true}, {"2000/01/02\t12:30", true},
        {"1\tx", false}, {"x\t1", false}, {"1", false}, {"abc def", false}, {"1\tnan", false},
        {"\x01\x02\xff\xfe", false}, {"2000/13/40\t1", false}, {"1e200\t1", false}, {"1\t-inf", false},
    };
    for (const auto& c : cases) {
        // Taken before each line, so a line that switched slides would show up at once.
        int32_t before = slide;
        int32_t result = send(c.line);
        EXPECT_EQ(result >= 0, c.ok) << '"' << c.line << "\" gave " << result;
        EXPECT_EQ(slide, before) << c.line;
    }
    // The three accepted data lines, "1\t2", "1.5 2.5 a label" and the dated one, are the only
    // points added.
    EXPECT_EQ(pointCount(slide), 3);
    // A line of 1<<20 = 1048576 characters is refused and adds no point.
    EXPECT_LT(send(std::string(1 << 20, 'z')), 0);
    EXPECT_EQ(pointCount(slide), 3);
}

// One film of three slides in creation order, walked with <<, <, > and >>; a move past either end
// answers 1 and leaves the slide where it was.
TEST_F(QuenbyTest, FilmMovesStopAtTheEnds)
{
    const int32_t first = slide;
    sendAll({"#SetFilm=Film1", "#NewSlide second", "#NewSlide third"});
    const int32_t third = slide;
    send("#Slide <<");
    EXPECT_EQ(slide, first);
    EXPECT_EQ(send("#Slide <"), 1);
    EXPECT_EQ(slide, first);
    send("#Slide >");
    const int32_t second = slide;
    EXPECT_NE(second, first);
    send("#Slide >>");
    EXPECT_EQ(slide, third);
    EXPECT_EQ(send("#Slide >"), 1);
    EXPECT_EQ(slide, third);

    // "@ second" picks the slide that "#NewSlide second" named.
    EXPECT_EQ(send("#Slide << @ second"), 0);
    EXPECT_EQ(slide, second);
    // The slide moves, its number stays.
    EXPECT_EQ(send("#SlideMove >>"), 0);
    EXPECT_EQ(slide, second);
    send("#Slide <");
    EXPECT_EQ(slide, third);

    // Stepping through a film ends even where a caller loops until the slide repeats.
    send("#Slide <<");
    std::vector<int32_t> seen{slide};
    // The loop stops on the first answer other than 0, so the end of the film ends it; the cap of
    // 10 only guards against a move that never stops.
    for (int i = 0; i < 10 && send("#Slide >") == 0; ++i)
        seen.push_back(slide);
    // Order after the SlideMove above: third now comes before second.
    EXPECT_EQ(seen, (std::vector<int32_t>{first, third, second}));

    // A new slide goes right after the given one; numbers are never used again.
    send("#Slide <<");
    // Inserted after first, as the "<" below shows, yet its number is above third.
    send("#NewSlide");
    const int32_t inserted = slide;
    EXPECT_GT(inserted, third);
    send("#Slide <");
    EXPECT_EQ(slide, first);

    // The current slide stays and is left alone, so ">>" answers 1; the other slides of the film
    // are gone with it.
    send("#DeleteFilm");
    EXPECT_EQ(slide, first);
    EXPECT_EQ(send("#Slide >>"), 1);
    int32_t gone = second;
    // A copy of the deleted number, so the failing line cannot change the fixture's slide.
    EXPECT_LT(QB_DataLine(&gone, "#Slide <<"), 0);
    EXPECT_EQ(QB_SlideRefresh(second), QB_E_SLIDE);
}

// Deleting moves to the next slide if there is one, otherwise to the previous one, and to 0 once
// none is left.
TEST_F(QuenbyTest, DeletingSlidesMovesToTheNeighbour)
{
    const int32_t first = slide;
    sendAll({"#NewSlide", "#NewSlide"});
    const int32_t last = slide;
    send("#Slide <");
    const int32_t middle = slide;
    EXPECT_EQ(send("#DeleteSlide"), 0);
    EXPECT_EQ(slide, last);
    EXPECT_EQ(send("#DeleteSlide"), 0);
    // last had no next slide, so the move goes back to first.
    EXPECT_EQ(slide, first);
    EXPECT_EQ(send("#DeleteSlide"), 0);
    EXPECT_EQ(slide, 0);
    // With slide 0, lines that need a slide fail.
    EXPECT_LT(send("#DeleteSlide"), 0);
    EXPECT_LT(send("#ClearSlide"), 0);
    EXPECT_LT(send("1\t2"), 0);
    EXPECT_EQ(QB_SlideDraw(middle), QB_E_SLIDE);
    // A new slide can still be made from slide 0, and it gets a number above every earlier one.
    EXPECT_EQ(send("#NewSlide"), 0);
    EXPECT_GT(slide, last);
}

// A film is joined by its name from another slide, and "#Slide name" finds a slide in any film.
TEST_F(QuenbyTest, SlidesJoinAFilmByName)
{
    const int32_t first = slide;
    send("#SetFilm shared");
    int32_t other = 0;
    ASSERT_EQ(QB_DataLine(&other, "#NewSlide design_time_box"), 0);
    // 1 means the move had nowhere to go: the new slide is alone in a film of its own.
    EXPECT_EQ(QB_DataLine(&other, "#Slide <<"), 1); // alone in its own film
    const int32_t named = other;
    EXPECT_EQ(send("#Slide design_time_box"), 0) << "a slide by name in any film";
    EXPECT_EQ(slide, named);
    // Back to the fixture slide, so the rest acts on the film "shared".
    slide = first;
    // Joining by the same name puts other behind first, so "<<" from other reaches first.
    ASSERT_EQ(QB_DataLine(&other, "#SetFilm=shared"), 0);
    EXPECT_EQ(QB_DataLine(&other, "#Slide <<"), 0);
    EXPECT_EQ(other, first);
    send("#Slide >>");
    EXPECT_NE(slide, first);
}

// Slides made with "#NewSlide" raise their events through the recorder installed on the fixture's
// first slide, one event per kind of change.
TEST_F(QuenbyTest, NewSlidesInheritTheCallback)
{
    send("#NewSlide next");
    EXPECT_EQ(codes(), std::vector<int32_t>{QB_EV_SLIDE_CHANGED});
    events.clear();
    send("1\t1");
    EXPECT_EQ(codes(), std::vector<int32_t>{QB_EV_DATA_CHANGED});
    events.clear();
    send("#ShowTN=always");
    EXPECT_EQ(codes(), std::vector<int32_t>{QB_EV_REDRAW});
    events.clear();
    send("#Slide <");
    ASSERT_EQ(codes(), std::vector<int32_t>{QB_EV_SLIDE_CHANGED});
}

// An include is found beside the file that names it: sub/inner.zrd finds deeper.zrd in sub, not
// beside outer.zrd.
TEST_F(QuenbyTest, FilesIncludeFilesBesideThem)
{
    std::filesystem::create_directories(folder / "sub");
    writeFile("sub/inner.zrd", "3\t4\r\n#Include deeper.zrd\r\n");
    writeFile("sub/deeper.zrd", "5\t6\n");
    // Starts with the UTF-8 byte order mark, while inner.zrd uses CRLF endings; the three points
    // (1,2), (3,4) and (5,6) must all load.
    auto outer = writeFile("outer.zrd", "\xEF\xBB\xBF#Title Outer\n1\t2\n#Include sub/inner.zrd\n");
    EXPECT_EQ(QB_DataFile(&slide, outer.c_str()), 0);
    EXPECT_EQ(pointCount(slide), 3);
    // One data change is raised for the whole file, not one per line.
    EXPECT_EQ(codes(), std::vector<int32_t>{QB_EV_DATA_CHANGED});
}

// Each nested read adds the point (1,1) before including the file again, so 8 points means eight
// levels were read before QB_E_DEPTH stopped the chain.
TEST_F(QuenbyTest, IncludesStopAtTheDepthLimit)
{
    auto self = writeFile("self.zrd", "1\t1\n#Include self.zrd\n");
    EXPECT_EQ(QB_DataFile(&slide, self.c_str()), QB_E_DEPTH);
    EXPECT_EQ(pointCount(slide), 8);
}

// A bad line is skipped and the rest of the file still loads; the call reports QB_E_COMMAND for
// the skipped lines.
TEST_F(QuenbyTest, BadLinesInAFileAreSkipped)
{
    auto file = writeFile("mixed.zrd", "1\t1\n#Bogus\ngarbage\n2\t2\n");
    EXPECT_EQ(QB_DataFile(&slide, file.c_str()), QB_E_COMMAND);
    EXPECT_EQ(pointCount(slide), 2);
    EXPECT_EQ(QB_DataFile(&slide, (folder / "missing.zrd").c_str()), QB_E_FILE);
    // A folder is refused like a missing file, and neither adds points.
    EXPECT_EQ(QB_DataFile(&slide, folder.c_str()), QB_E_FILE);
    EXPECT_EQ(pointCount(slide), 2);
}

// After "#Syntax" the fields are split by ';', decimals use ',', time uses '.' and dates '-'; the
// table prints with '.' decimals.
TEST_F(QuenbyTest, SyntaxSetsSeparators)
{
    sendAll({"#Syntax F{;} N{,} T{.} D{-}", "1,5;2,5;label;cmd", "2000-01-02 10.30;1"});
    QB_ChartSelectAll(slide, 1);
    auto lines = tableLines(slide);
    ASSERT_EQ(lines.size(), 3u);
    // 1,5 and 2,5 read as 1.5 and 2.5; the fourth field is not a table column.
    EXPECT_EQ(lines[1], "1;1.5;2.5;label");
    // 2000-01-02 10:30 in UTC is 946684800 + 86400 + 37800 = 946809000 seconds since 1970, printed
    // as 9.46809e+08; the empty last field is the missing label.
    EXPECT_EQ(lines[2], "1;9.46809e+08;1;");
}

// Null pointers and slide numbers that were never issued must fail rather than crash.
TEST_F(QuenbyTest, NullsAndUnknownSlidesFail)
{
    TChartPointInfo point{};
    TChartDrawerInfo drawer{};
    EXPECT_LT(QB_DataLine(nullptr, "#NewSlide"), 0);
    EXPECT_LT(QB_DataLine(&slide, nullptr), 0);
    EXPECT_LT(QB_DataFile(&slide, nullptr), 0);
    EXPECT_LT(QB_DataFile(nullptr, "x.zrd"), 0);
    EXPECT_LT(QB_DrawerCreate(nullptr), 0);
    // A drawer description with every field zero is refused.
    EXPECT_LT(QB_DrawerCreate(&drawer), 0);
    EXPECT_LT(QB_DrawerUpdate(nullptr), 0);
    EXPECT_LT(QB_DrawerUse(-5), 0);
    EXPECT_LT(QB_DrawerDelete(12345), 0);
    // Zero, a negative number and a number never handed out.
    for (int32_t bad : {0, -1, 999999}) {
        EXPECT_LT(QB_SlideCallBack(bad, nullptr, nullptr), 0);
        EXPECT_LT(QB_SlideSetRect(bad, 0, 0, 10, 10), 0);
        EXPECT_LT(QB_SlideMaxZoom(bad), 0);
        EXPECT_LT(QB_SlideRefresh(bad), 0);
        EXPECT_LT(QB_SlideDraw(bad), 0);
        EXPECT_LT(QB_SlideReload(bad), 0);
        EXPECT_LT(QB_SlideBeginDraw(bad, 0), 0);
        EXPECT_LT(QB_SlideContinueDraw(bad, 1), 0);
        EXPECT_LT(QB_ChartDrawPoint(bad, &point, 3), 0);
        EXPECT_LT(QB_ChartSelectAll(bad, 1), 0);
        EXPECT_LT(QB_ChartGetActivePoint(bad, &point), 0);
        EXPECT_LT(QB_ChartSetActivePoint(bad, &point, 0), 0);
        EXPECT_LT(QB_ChartGetPointInfo(bad, &point, 9), 0);
        EXPECT_LT(QB_ChartGetTableLine(bad, &point), 0);
        EXPECT_LT(QB_OnMouseDown(bad, 1, 1, 8), 0);
        EXPECT_LT(QB_OnMouseMove(bad, 1, 1, 0), 0);
        EXPECT_LT(QB_OnMouseUp(bad, 1, 1, 8), 0);
        EXPECT_LT(QB_OnKeyPress(bad, 1, 0), 0);
    }
    EXPECT_LT(QB_ChartGetActivePoint(slide, nullptr), 0);
    EXPECT_LT(QB_ChartSetActivePoint(slide, nullptr, 0), 0);
    EXPECT_LT(QB_ChartGetPointInfo(slide, nullptr, 9), 0);
    EXPECT_LT(QB_ChartGetTableLine(slide, nullptr), 0);
    EXPECT_LT(QB_ChartDrawPoint(slide, nullptr, 3), 0);
    // A rectangle whose right and bottom lie before its left and top is refused.
    EXPECT_LT(QB_SlideSetRect(slide, 10, 10, 5, 5), 0);
    // 3 is refused as a begin mode.
    EXPECT_LT(QB_SlideBeginDraw(slide, 3), 0);
}

// Reload reads the file again only when it changed, and keeps the numbers of the slides it
// rebuilt.
TEST_F(QuenbyTest, ReloadReadsAChangedFileUnderTheSameNumbers)
{
    auto file = writeFile("film.zrd", "1\t1\n#NewSlide\n2\t2\n#Slide <<\n");
    ASSERT_EQ(QB_DataFile(&slide, file.c_str()), 0);
    const int32_t first = slide;
    send("#Slide >");
    const int32_t second = slide;
    ASSERT_NE(second, first);
    // The file has not changed yet, so 0.
    EXPECT_EQ(QB_SlideReload(first), 0);

    writeFile("film.zrd", "1\t1\n1\t2\n#NewSlide\n2\t2\n#Slide <<\n");
    // Pushes the change time 5 seconds ahead, so the rewrite counts as a change even when it lands
    // within the file system's timestamp resolution.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    events.clear();
    // 1 reports a reload; the first slide gains its second point and the second slide keeps one.
    EXPECT_EQ(QB_SlideReload(first), 1);
    EXPECT_EQ(pointCount(first), 2);
    EXPECT_EQ(pointCount(second), 1);
    EXPECT_EQ(find(QB_EV_DATA_CHANGED) != nullptr, true);
    EXPECT_EQ(QB_SlideReload(first), 0);
    // Points the fixture back at the first slide for the deletes in TearDown.
    slide = first;
}

// Echoing copies each line sent to the file with CRLF endings; "#Echo" writes its text and a file
// read writes an "#Include" line instead of the file's contents.
TEST_F(QuenbyTest, EchoFileCopiesTheLinesSent)
{
    auto echo = folder / "echo.zrd";
    auto data = writeFile("data.zrd", "1\t1\n");
    ASSERT_EQ(send("#EchoFile " + echo.string()), 0);
    sendAll({"#Title Echoed", "#Echo #Include style.zrd", "2\t2"});
    ASSERT_EQ(QB_DataFile(&slide, data.c_str()), 0);
    // "#EchoFile" with no name stops the copy, so "3\t3" is missing from the text below.
    ASSERT_EQ(send("#EchoFile"), 0);
    send("3\t3");
    EXPECT_EQ(readText(echo), "#Title Echoed\r\n#Include style.zrd\r\n2\t2\r\n#Include " + data.string() + "\r\n");
    // A file in a folder that does not exist cannot be opened, so the command fails.
    EXPECT_LT(send("#EchoFile /nonexistent/folder/echo.zrd"), 0);
}

// Each log line is the result, a tab, the source and a tab, then the line; the source is "line"
// for a direct line and "name:number" for a line read from a file.
TEST_F(QuenbyTest, DebugLogHoldsEveryLineAndItsResult)
{
    auto logFile = folder / "quenby.log";
    auto data = writeFile("data.zrd", "1\t1\n#Bogus\n");
    ASSERT_EQ(QB_WorkDebug(logFile.c_str(), 0), 0);
    send("#Title Logged");
    QB_DataFile(&slide, data.c_str());
    ASSERT_EQ(QB_WorkDebug(nullptr, 0), 0);
    send("#Title Not logged");
    std::string log = readText(logFile);
    EXPECT_NE(log.find("0\tline\t#Title Logged\n"), std::string::npos) << log;
    EXPECT_NE(log.find("0\tdata.zrd:1\t1\t1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("-1\tdata.zrd:2\t#Bogus\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Not logged"), std::string::npos);
}

// The demo film loads into the current slide without changing its number; its first slide has 24
// points and its last has 48.
TEST_F(QuenbyTest, DemoChartLoads)
{
    auto demo = std::filesystem::path(ZO_DEMO_FOLDER) / "demo.zrd";
    int32_t before = slide;
    ASSERT_EQ(QB_DataFile(&slide, demo.c_str()), 0);
    EXPECT_EQ(slide, before);
    EXPECT_EQ(pointCount(slide), 24);
    EXPECT_EQ(send("#Slide >>"), 0);
    EXPECT_EQ(pointCount(slide), 48);
}
