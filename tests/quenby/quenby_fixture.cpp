/*
 * Sets up Qt for the library's drawing, and gives each test a new library session with one new
 * slide whose events are recorded, a 400x300 drawing rectangle and a temporary folder of its own.
 * TearDown deletes the slide's film and the slide, ends the session and removes the folder. The
 * helpers read the slide's state only through library calls: the table of selected points gives
 * point counts, and mouse moves find where a point is drawn. Both helpers drop the events their
 * own calls raised, so tests see only the events they caused.
 */
#include "quenby_fixture.h"

#include <QGuiApplication>

#include <fstream>
#include <memory>

namespace {

// The library draws with Qt, which wants an application object.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Always offscreen, so drawing needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[12] = "test_quenby";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The callback installed on the slide: user is the fixture's events vector, and a null text is
// recorded as empty.
int32_t record(TChartBackInfo* info)
{
    auto* events = static_cast<std::vector<RecordedEvent>*>(info->user);
    events->push_back({info->code, info->text ? info->text : "", info->key1, info->key2, info->value});
    return 1;
}

} // namespace

void QuenbyTest::SetUp()
{
    ASSERT_EQ(QB_WorkStart(), 0);
    // "#NewSlide" stores the new slide's number in slide through send.
    ASSERT_EQ(send("#NewSlide"), 0);
    ASSERT_GT(slide, 0);
    ASSERT_EQ(QB_SlideCallBack(slide, record, &events), 0);
    // 400x300 matches the area that pixelOf scans.
    ASSERT_EQ(QB_SlideSetRect(slide, 0, 0, 399, 299), 0);
    // The process id and the test name keep the folders of parallel runs and of different tests
    // apart.
    folder = std::filesystem::temp_directory_path() /
             ("quenby-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
}

void QuenbyTest::TearDown()
{
    // A test may leave slide at 0 after deleting it; then there is nothing to delete.
    if (slide > 0) {
        send("#DeleteFilm");
        send("#DeleteSlide");
    }
    QB_WorkFinish();
    std::error_code error;
    // The error_code form does not throw when the folder cannot be removed.
    std::filesystem::remove_all(folder, error);
}

void QuenbyTest::sendAll(const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
        ASSERT_GE(send(line), 0) << line;
}

// key2 = -2 starts the table at its header; each call answers 1 while it returns a line, and the
// cap stops a table that never ends.
std::vector<std::string> QuenbyTest::tableLines(int32_t id)
{
    std::vector<std::string> lines;
    TChartPointInfo point{};
    point.key1 = 0;
    point.key2 = -2;
    while (QB_ChartGetTableLine(id, &point) == 1 && lines.size() < 1000000)
        lines.emplace_back(point.text ? point.text : "");
    return lines;
}

// Selects all, counts the table lines less the header, then deselects all, so any selection the
// test had made is lost.
int QuenbyTest::pointCount(int32_t id)
{
    auto before = events.size();
    QB_ChartSelectAll(id, 1);
    int count = int(tableLines(id).size()) - 1;
    QB_ChartSelectAll(id, 2);
    // Drops the events that selecting and deselecting raised.
    events.resize(before);
    return count;
}

std::vector<int32_t> QuenbyTest::codes() const
{
    std::vector<int32_t> result;
    for (const auto& e : events)
        result.push_back(e.code);
    return result;
}

const RecordedEvent* QuenbyTest::find(int32_t code) const
{
    for (const auto& e : events)
        if (e.code == code)
            return &e;
    return nullptr;
}

// Moves the mouse over every second pixel of 400x300, up to 30000 moves, until a highlight names
// the point; answers (-1,-1) if none does.
QPoint QuenbyTest::pixelOf(int32_t key1, int32_t key2)
{
    auto before = events.size();
    QPoint found(-1, -1);
    for (int y = 0; y < 300 && found.x() < 0; y += 2)
        for (int x = 0; x < 400 && found.x() < 0; x += 2) {
            auto seen = events.size();
            QB_OnMouseMove(slide, x, y, 0);
            for (auto i = seen; i < events.size(); ++i)
                if (events[i].code == QB_EV_POINT_HIGHLIGHTED && events[i].key1 == key1 && events[i].key2 == key2)
                    found = QPoint(x, y);
        }
    // Moves to the far corner so the scan's last highlight is cleared and a later move onto the
    // point raises it again.
    QB_OnMouseMove(slide, 399, 299, 0);
    events.resize(before);
    return found;
}

std::filesystem::path QuenbyTest::writeFile(const std::string& name, const std::string& content)
{
    auto path = folder / name;
    // Written in binary, so the CRLF endings and byte order marks in test content stay exactly as
    // given.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}
