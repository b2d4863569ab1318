// The program-wide state of the viewer: its main windows with their counter, the table
// window, the command editor and the about box, the command line and the shell.
#pragma once

#include "viewer_shell.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TfrmAbout;
class TfrmDrawer;
class TfrmTable;
class TfrmZrdSource;

class TViewerApp : public QObject {
    Q_OBJECT
public:
    // arguments: the command line without the program name; programFolder: where the
    // program's own files (config.zrd, qbFonts, ../doc) are found.
    TViewerApp(QStringList arguments, QString programFolder, std::unique_ptr<TViewerShell> shell);
    ~TViewerApp() override;
    TViewerApp(const TViewerApp&) = delete;
    TViewerApp& operator=(const TViewerApp&) = delete;

    // Creates the forms in the order of start (main window, table window, about box, command
    // editor), gives the first chart the table's grid and shows the main window.
    void Start();

    // A new main window, numbered from the counter; not yet shown.
    TfrmDrawer* CreateDrawer();
    // The open main window with the lowest number: the one the grid and the editor serve.
    TfrmDrawer* FirstDrawer() const;
    std::vector<TfrmDrawer*> Drawers() const;
    int TakeWindowNumber() { return ++windowCounter_; }

    TfrmTable& Table() const { return *frmTable_; }
    TfrmZrdSource& ZrdSource() const { return *frmZrdSource_; }
    TfrmAbout& About() const { return *frmAbout_; }
    TViewerShell& Shell() const { return *shell_; }
    const QStringList& Arguments() const { return arguments_; }
    const QString& ProgramFolder() const { return programFolder_; }

    // The program's title: the caption of the window that loaded last. Kept for callers;
    // the desktop shows each window's own caption.
    const QString& Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    // Called by a main window as it goes away.
    void DrawerClosed(TfrmDrawer* drawer);

private:
    void AttachGridToFirstDrawer();

    QStringList arguments_;
    QString programFolder_;
    std::unique_ptr<TViewerShell> shell_;
    QString title_;
    int windowCounter_ = 0;
    bool closing_ = false;
    std::vector<QPointer<TfrmDrawer>> drawers_;
    std::unique_ptr<TfrmTable> frmTable_;
    std::unique_ptr<TfrmAbout> frmAbout_;
    std::unique_ptr<TfrmZrdSource> frmZrdSource_;
};
