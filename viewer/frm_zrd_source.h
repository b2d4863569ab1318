// The command editor: lines typed here go, with F2, to the chart of the first main window.
#pragma once

#include <QWidget>
#include <functional>

class QPlainTextEdit;
class TSliChart;

class TfrmZrdSource : public QWidget {
    Q_OBJECT
public:
    // target gives the chart that F2 sends to (null when there is none).
    explicit TfrmZrdSource(std::function<TSliChart*()> target, QWidget* parent = nullptr);

    QPlainTextEdit* edtSource = nullptr;

    // Sends every line, comments included, in order, and redraws the chart.
    void SendSource();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<TSliChart*()> target_;
};
