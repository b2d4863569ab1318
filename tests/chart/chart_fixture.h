// Shared set-up of the control's tests against the scriptable library.
#pragma once

#include "fake_quenby.h"
#include "sli_chart.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

class ChartTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFake(); }

    // A shown control of the given size whose first drawing has finished.
    std::unique_ptr<TSliChart> MakeChart(QSize size = {200, 150}, bool buffered = false, bool show = true)
    {
        auto chart = std::make_unique<TSliChart>();
        chart->resize(size);
        chart->SetHasBuffer(buffered);
        chart->OnPaintStart = [this](TSliChart*) { ++paintStarts; };
        chart->OnPaintFinish = [this](TSliChart*) { ++paintFinishes; };
        if (show) {
            chart->show();
            PaintUntilIdle(*chart);
        }
        return chart;
    }

    // Lets the paint events run, one drawing step each, until the control is idle.
    static void PaintUntilIdle(TSliChart& chart)
    {
        for (int i = 0; i < 200; ++i) {
            QCoreApplication::processEvents();
            if (!chart.IsBusy() && i > 2) break;
        }
    }

    void ForgetCalls()
    {
        Fake().calls.clear();
        paintStarts = 0;
        paintFinishes = 0;
    }

    int paintStarts = 0;
    int paintFinishes = 0;
};
