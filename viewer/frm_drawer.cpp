/*
 * Sets up one main viewer window and handles the callbacks from its chart. The constructor builds
 * the chart, the actions, the group buttons and the chart hooks, and starts the play timer.
 * FormCreate then takes a window number from the app, loads config.zrd from the program folder if
 * it exists, binds the chart to the film named after that number and applies the command-line
 * window options. Only window 1 also opens the debug log and runs the load steps. Chart callbacks
 * update the status bar and caption, point commands go to the shell, and the destructor unhooks
 * the chart before telling the app.
 */
#include "frm_drawer.h"

#include "command_line.h"
#include "frm_table.h"
#include "image_list.h"
#include "point_command.h"
#include "sli_chart.h"
#include "viewer_app.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

// In milliseconds; each tick can move the playing film on by at most one slide (see
// timSlidePlayTimer).
constexpr int kPlayInterval = 1000;
constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 640;

// A null text from the library becomes an empty QString, so callers only need to test isEmpty.
QString FromLibrary(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// A document named by a point command: an address with a scheme as it stands, anything
// else a file relative to the current folder.
QUrl DocumentUrl(const QString& target)
{
    const QUrl url(target, QUrl::StrictMode);
    // A one-letter scheme such as the "c" parsed from "C:/data/a.pdf" is a drive letter, so it
    // falls through to the local-file branch.
    if (url.isValid() && url.scheme().size() > 1) return url;
    // A relative name such as "docs/a.pdf" is resolved against the current folder, which the
    // command-line folder step may have changed.
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}

}  // namespace

TfrmDrawer::TfrmDrawer(TViewerApp& app) : app_(app), images_(MakeActionImages())
{
    // Closing therefore deletes the window, which runs the destructor and DrawerClosed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quillet"));
    resize(kDefaultWidth, kDefaultHeight);
    // The order matters: the group buttons and their image pairs use both the actions and the
    // chart, and FormCreate uses barStatus and those pairs.
    CreateChart();
    CreateActions();
    CreateGroupButtons();
    ConnectChartEvents();
    barStatus = statusBar();
    timSlidePlay.setInterval(kPlayInterval);
    connect(&timSlidePlay, &QTimer::timeout, this, &TfrmDrawer::timSlidePlayTimer);
    // The timer starts at once; its handler does nothing while the window is hidden or minimized.
    timSlidePlay.start();
    FormCreate();
}

TfrmDrawer::~TfrmDrawer()
{
    // The chart outlives this part of the window and still talks to the library as it goes.
    zrdBox->OnStatusChange = nullptr;
    zrdBox->OnDataFile = nullptr;
    zrdBox->OnSlideChange = nullptr;
    zrdBox->OnPaintStart = nullptr;
    zrdBox->OnPaintFinish = nullptr;
    zrdBox->OnPointExecute = nullptr;
    zrdBox->OnShowTable = nullptr;
    // The grid goes to the next window's chart; this chart must let go of it first.
    zrdBox->SetSelectedPointsGrid(nullptr);
    // Runs last, after every chart hook that captured this has been cleared.
    app_.DrawerClosed(this);
}

void TfrmDrawer::CreateChart()
{
    zrdBox = new TSliChart(this);  // owned by the window
    zrdBox->setObjectName(QStringLiteral("zrdBox"));
    // These defaults must agree with the actions checked in CreateActions: buffered on, invert
    // mode, rectangle shape, select-outside off.
    zrdBox->SetHasBuffer(true);
    zrdBox->SetHasStatus(false);
    zrdBox->SetSelectOutside(false);
    zrdBox->SetSelectMode(smInvert);
    zrdBox->SetSelectShape(shRectangle);
    setCentralWidget(zrdBox);
    // Stays empty until ShowToolButtons fills it.
    barTools = addToolBar(QStringLiteral("barTools"));
    barTools->setObjectName(QStringLiteral("barTools"));
    barTools->setMovable(false);
}

void TfrmDrawer::ConnectChartEvents()
{
    // Each hook ignores the chart pointer and forwards to a member; because they capture this, the
    // destructor has to clear them.
    zrdBox->OnStatusChange = [this](TSliChart*, TChartBackInfo& info) { zrdBoxStatusChange(info); };
    zrdBox->OnDataFile = [this](TSliChart*, TChartBackInfo& info) { zrdBoxDataFile(info); };
    zrdBox->OnSlideChange = [this](TSliChart*, TChartBackInfo& info) { zrdBoxSlideChange(info); };
    zrdBox->OnPaintStart = [this](TSliChart*) { zrdBoxPaintStart(); };
    zrdBox->OnPaintFinish = [this](TSliChart*) { zrdBoxPaintFinish(); };
    zrdBox->OnPointExecute = [this](TSliChart*, TChartBackInfo& info) { zrdBoxPointExecute(info); };
    zrdBox->OnShowTable = [this](TSliChart*) { zrdBoxShowTable(); };
}

void TfrmDrawer::FormCreate()
{
    // statusShown_ still holds its initial true here, so the chart's own status line is turned off
    // in favor of the window's status bar.
    zrdBox->SetHasStatus(!StatusBarShown());
    UpdateActionImages();
    ShowToolButtons();

    // Numbered before anything loads, so that the caption of config.zrd carries the number.
    windowNumber_ = app_.TakeWindowNumber();
    const QDir folder(app_.ProgramFolder());
    // The font folder is passed with a trailing slash, as in "<program folder>/qbFonts/".
    zrdBox->SendCommand(QStringLiteral("#QBFontsDir= ") + folder.filePath(QStringLiteral("qbFonts")) + u'/');
    const QString config = folder.filePath(QStringLiteral("config.zrd"));
    if (QFileInfo::exists(config)) zrdBox->LoadDataFile(config);

    // Given after config.zrd loads; for example, window 2 sends "#SetFilm=Film2", so each window's
    // slides form a separate film.
    zrdBox->SendCommand(QStringLiteral("#SetFilm=Film%1").arg(windowNumber_));
    statusShown_ = true;
    // Shown by default; a command-line option in CommandLineOptions may hide it again.
    barStatus->setVisible(true);

    // Every window applies the same window options from the app's argument list, including windows
    // opened later.
    CommandLineOptions();
    // Windows made later, for example by LoadInNewWindows, never repeat the command-line loads or
    // the log.
    if (windowNumber_ == 1) {
        ChartWorkDebug(QStringLiteral("Quillet.log"));
        CommandLineLoadZRD();
    }
}

void TfrmDrawer::CommandLineOptions()
{
    const TWindowOptions options = ReadWindowOptions(app_.Arguments());
    if (options.bufferOff) {
        zrdBox->SetHasBuffer(false);
        actViewBuffered->setChecked(false);
        UpdateActionImages();
    }
    // Height and width are applied separately, each keeping the other side. Example: from 900x640,
    // "-h600" gives 900x600 and "-w800" then gives 800x600.
    if (options.height) resize(width(), *options.height);
    if (options.statusHidden) {
        statusShown_ = false;
        barStatus->setVisible(false);
    }
    if (options.width) resize(*options.width, height());
    // Left and top are applied the same way, each keeping the other coordinate.
    if (options.left) move(*options.left, y());
    if (options.top) move(x(), *options.top);
}

void TfrmDrawer::CommandLineLoadZRD()
{
    // Steps run in command-line order, so a folder step only affects the file steps that come
    // after it.
    for (const TLoadStep& step : ReadLoadSteps(app_.Arguments())) {
        switch (step.kind) {
        case TLoadStep::TKind::Folder:
            // The window opens anyway; the files that follow are looked for where we are.
            if (!QDir::setCurrent(step.text))
                app_.Shell().ShowMessage(this, QStringLiteral("Quillet"),
                                         QStringLiteral("Папка \"%1\" недоступна.").arg(step.text));
            break;
        case TLoadStep::TKind::NewSlide: zrdBox->SendCommand(QStringLiteral("#NewSlide")); break;
        case TLoadStep::TKind::File: zrdBox->LoadDataFile(step.text); break;
        }
    }
}

bool TfrmDrawer::StatusBarShown() const { return statusShown_; }

void TfrmDrawer::ShowStatus(const QString& text)
{
    // When the status bar is hidden, the text is dropped.
    if (StatusBarShown()) barStatus->showMessage(text);
}

void TfrmDrawer::SetWindowCaption(const QString& fileName)
{
    // Example: fileName "C:/data/plot.zrd" in window 2 gives "plot.zrd - Quillet:2"; the app is
    // given the same caption.
    const QString caption =
        QStringLiteral("%1 - Quillet:%2").arg(QFileInfo(fileName).fileName()).arg(windowNumber_);
    setWindowTitle(caption);
    app_.SetTitle(caption);
}

void TfrmDrawer::zrdBoxStatusChange(TChartBackInfo& info)
{
    if (!StatusBarShown()) return;
    barStatus->showMessage(FromLibrary(info.text));
    // An export keeps the window busy: show the text now rather than after it.
    if (zrdBox->IsDrawingOff()) barStatus->repaint();
}

void TfrmDrawer::zrdBoxDataFile(TChartBackInfo& info)
{
    const QString fileName = FromLibrary(info.text);
    // The message uses the name as the library reports it, while the caption keeps only the file
    // part.
    ShowStatus(QStringLiteral("Загрузка файла %1...").arg(fileName));
    SetWindowCaption(fileName);
}

// A slide that the library knows no name for keeps the caption it has.
void TfrmDrawer::zrdBoxSlideChange(TChartBackInfo& info)
{
    const QString name = FromLibrary(info.text);
    if (!name.isEmpty()) SetWindowCaption(name);
}

void TfrmDrawer::zrdBoxPaintStart() { ShowStatus(QStringLiteral("Идёт обновление графика...")); }

void TfrmDrawer::zrdBoxPaintFinish() { ShowStatus(QStringLiteral("График готов")); }

void TfrmDrawer::zrdBoxPointExecute(TChartBackInfo& info) { ExecutePointCommand(FromLibrary(info.text)); }

void TfrmDrawer::zrdBoxShowTable()
{
    // The table window is one shared window owned by the app; it is fitted to its grid before it
    // is shown and raised.
    TfrmTable& table = app_.Table();
    table.FitToGrid();
    table.show();
    table.raise();
}

void TfrmDrawer::ExecutePointCommand(const QString& text)
{
    // A None command returns silently; for the other kinds, a false result from the shell shows
    // the trimmed command text to the user.
    const TPointCommand command = ReadPointCommand(text);
    bool started = true;
    switch (command.kind) {
    case TPointCommand::TKind::None: return;
    case TPointCommand::TKind::Document:
        started = app_.Shell().OpenDocument(DocumentUrl(command.target));
        break;
    case TPointCommand::TKind::Program:
        started = app_.Shell().StartProgram(command.target, command.arguments);
        break;
    }
    if (!started)
        app_.Shell().ShowMessage(this, QStringLiteral("Quillet"),
                                 QStringLiteral("Не удалось выполнить команду точки \"%1\".").arg(text.trimmed()));
}

void TfrmDrawer::OpenHelpPage(const QString& pageName)
{
    // Help pages sit in a doc folder beside the program folder. Example: "/opt/q/bin" gives
    // "/opt/q/bin/../doc/gui.html", which cleanPath turns into "/opt/q/doc/gui.html".
    const QString path =
        QDir::cleanPath(QDir(app_.ProgramFolder()).filePath(QStringLiteral("../doc/") + pageName));
    // A missing page is never passed to the shell; both a missing page and a failed open show the
    // same message with the full path.
    if (!QFileInfo::exists(path) || !app_.Shell().OpenDocument(QUrl::fromLocalFile(path)))
        app_.Shell().ShowMessage(this, QStringLiteral("Quillet"),
                                 QStringLiteral("Не удалось открыть страницу справки \"%1\".").arg(path));
}

void TfrmDrawer::closeEvent(QCloseEvent* event)
{
    // These film commands go to the chart while it is still fully hooked up; the destructor runs
    // later because of WA_DeleteOnClose.
    zrdBox->SendCommand(QStringLiteral("#EchoFile"));
    zrdBox->SendCommand(QStringLiteral("#DeleteFilm"));
    event->accept();
}

void TfrmDrawer::keyPressEvent(QKeyEvent* event)
{
    // Keys that reach the window from the chart itself were already offered to it.
    if (focusWidget() != zrdBox && zrdBox->KeyDown(event->key(), event->modifiers())) return;
    QMainWindow::keyPressEvent(event);
}

bool TfrmDrawer::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the tool bar buttons by ShowToolButtons; returning true swallows
    // their tooltips while hints are turned off.
    if (event->type() == QEvent::ToolTip && !toolBarHints_) return true;
    return QMainWindow::eventFilter(watched, event);
}
