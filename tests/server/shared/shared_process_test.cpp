// A producer in another process: the consumer connects by name, sees later writes, and
// outlives a producer that is killed in the middle of writing.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "shared_fixture.h"
#include "shared_names.h"

namespace zo {
namespace {

using test::Get;
using test::Matrix;
using test::NewMatrix;
using test::Set;
using test::Shape;

// A child that creates a rows x columns double matrix under the name, tells the parent, and
// writes pass after pass (every element = the pass number) until it is killed.
class Producer {
public:
    Producer(const char16_t* name, int32_t rows, int32_t columns) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            Run(name, rows, columns, ready[1]);
        }
        ::close(ready[1]);
        char answer = 0;
        started_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~Producer() { Kill(SIGKILL); }

    bool Started() const { return started_; }
    void Kill(int signal) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    [[noreturn]] static void Run(const char16_t* name, int32_t rows, int32_t columns, int ready) {
        Matrix m = NewMatrix(test::kDouble);
        const zoIndex shape = Shape({rows, columns});
        const bool ok = m->CreateShared(&shape, name, 64 << 20) == S_OK;
        const char answer = ok ? 'y' : 'n';
        if (::write(ready, &answer, 1) != 1 || !ok) ::_exit(1);
        zoIndex at = Shape({0, 0});
        for (double pass = 1;; ++pass)
            for (at.values[0] = 0; at.values[0] < rows; ++at.values[0])
                for (at.values[1] = 0; at.values[1] < columns; ++at.values[1]) m->SetAsDouble(&at, pass);
    }

    pid_t pid_ = -1;
    bool started_ = false;
};

// Waits until the condition holds, for at most five seconds.
template <class Condition>
bool Eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(SharedMatrixAcrossProcesses, ConsumerSeesLaterWritesAndCannotWriteOrTakeTheName) {
    test::SharedName name{"p"};
    Producer producer(name.get(), 10, 10);
    ASSERT_TRUE(producer.Started());

    test::LogCapture log;
    Matrix consumer = NewMatrix(test::kDouble);
    const zoIndex shape = Shape({10, 10});
    ASSERT_EQ(consumer->CreateShared(&shape, name.get(), 0), S_OK);
    int32_t rows = 0;
    consumer->GetSize(0, &rows);
    EXPECT_EQ(rows, 10);
    ASSERT_TRUE(Eventually([&] { return Get(consumer.get(), {9, 9}) >= 1; }));
    const double seen = Get(consumer.get(), {9, 9});
    EXPECT_TRUE(Eventually([&] { return Get(consumer.get(), {9, 9}) > seen + 2; }));

    EXPECT_EQ(Set(consumer.get(), {0, 0}, -1), ZO_ERR_ACCESS);
    Matrix second = NewMatrix(test::kDouble);
    EXPECT_EQ(second->CreateShared(&shape, name.get(), 1 << 20), ZO_ERR_REPNAME);
    Matrix wrongKind = NewMatrix(test::kLong);
    EXPECT_EQ(wrongKind->CreateShared(&shape, name.get(), 0), ZO_ERR_BAD_CLSID);
    Matrix unknown = NewMatrix(test::kDouble);
    test::SharedName nobody{"n"};
    EXPECT_EQ(unknown->CreateShared(&shape, nobody.get(), 0), ZO_ERR_NOTFOUND);
}

TEST(SharedMatrixAcrossProcesses, ConsumerOutlivesAKilledProducerWhoseNameIsThenTakenOver) {
    test::SharedName name{"k"};
    Producer producer(name.get(), 1000, 1000);
    ASSERT_TRUE(producer.Started());
    const zoIndex shape = Shape({1000, 1000});
    {
        Matrix consumer = NewMatrix(test::kDouble);
        ASSERT_EQ(consumer->CreateShared(&shape, name.get(), 0), S_OK);
        ASSERT_TRUE(Eventually([&] { return Get(consumer.get(), {500, 500}) >= 1; }));
        producer.Kill(SIGKILL);  // somewhere in the middle of a pass

        // Every element is still there to read: one pass or the next.
        double low = 1e300, high = -1;
        zoIndex at = Shape({0, 0});
        for (at.values[0] = 0; at.values[0] < 1000; ++at.values[0])
            for (at.values[1] = 0; at.values[1] < 1000; ++at.values[1]) {
                double v = -1;
                ASSERT_EQ(consumer->GetAsDouble(&at, &v), S_OK);
                low = std::min(low, v);
                high = std::max(high, v);
            }
        EXPECT_GE(low, 0);
        EXPECT_LE(high - low, 1);

        // The consumer still holds the dead producer's area: the name is not free yet.
        test::LogCapture log;
        Matrix early = NewMatrix(test::kDouble);
        EXPECT_EQ(early->CreateShared(&shape, name.get(), 1 << 20), ZO_ERR_REPNAME);
    }
    // Nobody holds it any more: a new producer takes the name over.
    Matrix successor = NewMatrix(test::kDouble);
    const zoIndex small = Shape({2});
    ASSERT_EQ(successor->CreateShared(&small, name.get(), 1 << 16), S_OK);
    ASSERT_EQ(Set(successor.get(), {1}, 8), S_OK);
    Matrix consumer = NewMatrix(test::kDouble);
    ASSERT_EQ(consumer->CreateShared(&small, name.get(), 0), S_OK);
    EXPECT_EQ(Get(consumer.get(), {1}), 8);
    int32_t size = 0;
    consumer->GetSize(0, &size);
    EXPECT_EQ(size, 2);
}

extern "C" char** environ;

// Runs a program of the build with its arguments; its pid, or -1.
pid_t Spawn(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int WaitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The demonstration producer, through the registered server, watched by a consumer here.
TEST(SharedMatrixAcrossProcesses, TheDemonstrationProducer) {
    const char* bin = std::getenv("ZO_BIN_DIR");
    if (!bin || ::access((std::string(bin) + "/zoproducer").c_str(), X_OK) != 0)
        GTEST_SKIP() << "zoproducer is not built";
    const std::string dir = bin;
    ASSERT_EQ(WaitFor(Spawn({dir + "/zoregsvr", dir + "/libKestrum.so"})), 0);

    test::SharedName name{"demo"};
    const pid_t producer = Spawn({dir + "/zoproducer", "--kind", "long", "--rows", "20", "--columns", "30",
                                  "--seconds", "30", name.utf8()});
    ASSERT_GT(producer, 0);
    Matrix consumer = NewMatrix(test::kLong);
    const zoIndex shape = Shape({20, 30});
    ASSERT_TRUE(Eventually([&] { return consumer->CreateShared(&shape, name.get(), 0) == S_OK; }));
    const zoIndex last = Shape({19, 29});
    auto value = [&] {
        int32_t v = -1;
        consumer->GetAsLong(&last, &v);
        return v;
    };
    ASSERT_TRUE(Eventually([&] { return value() > 0; }));
    const int32_t seen = value();
    EXPECT_TRUE(Eventually([&] { return value() > seen; }));

    // Stopped, the producer removes the name; the consumer keeps reading what it mapped.
    ::kill(producer, SIGTERM);
    EXPECT_EQ(WaitFor(producer), 0);
    Matrix late = NewMatrix(test::kLong);
    EXPECT_EQ(late->CreateShared(&shape, name.get(), 0), ZO_ERR_NOTFOUND);
    EXPECT_GT(value(), 0);
}

}  // namespace
}  // namespace zo
