// The about box: the chart library's picture and name, the program line, the author line,
// a link to the maker's page and the close button.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // openLink opens the maker's page (through the viewer's shell).
    explicit TfrmAbout(std::function<void()> openLink, QWidget* parent = nullptr);

    void SetCloseButtonVisible(bool visible);

    QLabel* imgLogo = nullptr;
    QLabel* lblLink = nullptr;
    QPushButton* btnClose = nullptr;

private:
    std::function<void()> openLink_;
};
