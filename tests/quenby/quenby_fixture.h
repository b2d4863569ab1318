// What the chart library tests share: a slide of their own, the events it raised, and
// small readers of the slide's state through the library's own calls.
#pragma once

#include "quenby.h"

#include <gtest/gtest.h>

#include <QPoint>

#include <filesystem>
#include <string>
#include <vector>

struct RecordedEvent {
    int32_t code;
    std::string text;
    int32_t key1;
    int32_t key2;
    double value;
};

class QuenbyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    int32_t send(const std::string& line) { return QB_DataLine(&slide, line.c_str()); }
    // Sends each line and expects success.
    void sendAll(const std::vector<std::string>& lines);
    // The number of points of `id`, counted through the table of selected points.
    int pointCount(int32_t id);
    std::vector<std::string> tableLines(int32_t id);
    std::vector<int32_t> codes() const;
    const RecordedEvent* find(int32_t code) const;
    // Where the point is drawn, found by moving the mouse over the slide.
    QPoint pixelOf(int32_t key1, int32_t key2);
    std::filesystem::path writeFile(const std::string& name, const std::string& content);

    int32_t slide = 0;
    std::vector<RecordedEvent> events;
    std::filesystem::path folder;
};
