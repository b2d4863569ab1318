// Renders the viewer with a chart file into a PNG picture for the documentation:
//   quillet_screenshot CHART.zrd OUT.png
#include "frm_drawer.h"
#include "viewer_app.h"
#include "viewer_shell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTest>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillet_screenshot CHART.zrd OUT.png\n");
        return 2;
    }
    TViewerApp viewer({QString::fromLocal8Bit(argv[1])}, QApplication::applicationDirPath(),
                      std::make_unique<TDesktopShell>());
    viewer.Start();
    TfrmDrawer* window = viewer.FirstDrawer();
    window->resize(960, 640);
    if (!QTest::qWaitForWindowExposed(window)) std::fprintf(stderr, "window not exposed\n");
    // The chart draws step by step; give it time to finish.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 50);
    const bool saved = window->grab().save(QString::fromLocal8Bit(argv[2]));
    std::printf("%s: %s\n", saved ? "saved" : "not saved", window->windowTitle().toUtf8().constData());
    return saved ? 0 : 1;
}
