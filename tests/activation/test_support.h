// Shared pieces of the activation tests: a registry file of the test's own and running the
// built programs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zoactivation.h"

// Points ZO_REGISTRY at a fresh file in a folder of its own for the test's duration.
class TempRegistryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& Folder() const { return folder_; }
    const std::string& RegistryFile() const { return registry_; }
    std::string ReadRegistryFile() const;
    void WriteRegistryFile(const std::string& text) const;
    // The named value, or "<missing>" / "<error 0x...>".
    static std::string Query(const char* key, const char* name = nullptr);

private:
    std::string folder_;
    std::string registry_;
    std::string previous_;
    bool hadPrevious_ = false;
};

struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string BinDir();
std::string FakeServerPath();
// Runs a program with the test's environment, collecting its output.
ProgramResult RunProgram(const std::vector<std::string>& arguments);
ProgramResult RunZoregsvr(const std::vector<std::string>& arguments);
