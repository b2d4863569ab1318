// Quillet: shows chart data files slide by slide in one or more windows.
#include "viewer_app.h"
#include "viewer_shell.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    TViewerApp viewer(arguments, QApplication::applicationDirPath(), std::make_unique<TDesktopShell>());
    viewer.Start();
    return QApplication::exec();
}
