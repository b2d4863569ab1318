// One QApplication for the whole test program (gtest_main owns main()).
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Installs one QApplication before any test runs and destroys it after the last one.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Keeps a platform the caller already chose; otherwise uses offscreen, so the tests need
        // no display.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    // QApplication keeps references to argc and argv, so both are members that live as long as
    // app_.
    int argc_ = 1;
    char name_[12] = "chart_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
} // namespace
