// A scriptable chart library for the control's tests: it records every call, draws a
// plain mark on device drawers and answers as each test sets it up.
#pragma once

#include "quenby.h"

#include <QColor>
#include <QPaintDevice>
#include <map>
#include <string>
#include <vector>

struct FakeDrawer {
    int32_t kind = 0;
    QPaintDevice* device = nullptr;
    std::string fileName;
};

struct FakeQuenby {
    std::vector<std::string> calls;

    // Drawing: steps that answer "more" after each begin of a full or overlay drawing.
    int32_t fullSteps = 3;
    int32_t overlaySteps = 1;
    int32_t stepsLeft = 0;
    bool fullPhase = false;  // steps ink their device only while the whole slide is drawn
    QColor ink = Qt::red;

    // Drawers.
    std::map<int32_t, FakeDrawer> drawers;
    int32_t nextDrawerId = 1;
    int32_t current = -1;
    int32_t createResult = 0;  // below 0: creation fails
    int32_t saveResult = 0;
    int32_t drawResult = 0;
    int32_t kindAtDraw = -1;   // kind of the current drawer when the slide was drawn
    std::vector<std::pair<int32_t, std::string>> eventsDuringDraw; // code, text

    // Slides and film.
    int32_t lastSlide = 0;
    int32_t firstSlide = 1;
    std::map<int32_t, int32_t> next;  // "#Slide >" moves along this map
    int32_t lineResult = 0;
    std::string fireOnLine;  // this command line raises the event fireCode
    int32_t fireCode = 0;
    int32_t reloadResult = 0;

    // Points and input.
    int32_t activeResult = -1;
    int32_t activeKey1 = 0, activeKey2 = 0;
    int32_t setActiveResult = -1;
    int32_t nextKey1 = 0, nextKey2 = 0;
    std::string pointCommand;
    std::vector<std::string> tableLines;
    size_t tableIndex = 0;
    int32_t keyResult = 0;
    int32_t mouseUpResult = 0;

    TChartCallBack callback = nullptr;
    void* user = nullptr;

    int Count(const std::string& call) const;
    int CountPrefix(const std::string& prefix) const;
    bool Called(const std::string& call) const { return Count(call) > 0; }
    // Raises a chart event through the registered callback; returns its answer.
    int32_t Fire(int32_t code, const char* text = "", int32_t key1 = 0, int32_t key2 = 0);
};

FakeQuenby& Fake();
void ResetFake();
