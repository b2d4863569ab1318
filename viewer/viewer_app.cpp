/*
 * Holds the main windows as guarded pointers, so a window that deletes itself drops out of
 * Drawers() and FirstDrawer() at once. The table, the about box and the command editor are owned
 * here and serve the first window, the one with the lowest number. Start must run before Table(),
 * About() or ZrdSource() is used, since those dereference pointers that Start fills.
 */
#include "viewer_app.h"

#include "frm_about.h"
#include "frm_drawer.h"
#include "frm_table.h"
#include "frm_zrd_source.h"
#include "sli_chart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

TViewerApp::TViewerApp(QStringList arguments, QString programFolder, std::unique_ptr<TViewerShell> shell)
    : arguments_(std::move(arguments)), programFolder_(std::move(programFolder)), shell_(std::move(shell))
{
}

TViewerApp::~TViewerApp()
{
    closing_ = true;
    // The list is copied because a window being deleted may call DrawerClosed, which erases from
    // drawers_; closing_ makes that call return before it re-attaches the grid or quits.
    for (const QPointer<TfrmDrawer>& drawer : std::vector<QPointer<TfrmDrawer>>(drawers_))
        delete drawer.data();  // the windows this factory made and nobody closed
}

void TViewerApp::Start()
{
    TfrmDrawer* first = CreateDrawer();
    frmTable_ = std::make_unique<TfrmTable>();
    frmAbout_ = std::make_unique<TfrmAbout>([this] {
        const QString page = QDir::cleanPath(QDir(programFolder_).filePath(QStringLiteral("../doc/gui.html")));
        shell_->OpenDocument(QUrl::fromLocalFile(page));
    });
    frmZrdSource_ = std::make_unique<TfrmZrdSource>([this]() -> TSliChart* {
        TfrmDrawer* drawer = FirstDrawer();
        return drawer ? &drawer->Chart() : nullptr;
    });
    // Runs after the table exists, since attaching needs frmTable_.
    AttachGridToFirstDrawer();
    first->show();
}

TfrmDrawer* TViewerApp::CreateDrawer()
{
    auto* drawer = new TfrmDrawer(*this);  // deletes itself when closed
    drawers_.emplace_back(drawer);
    return drawer;
}

std::vector<TfrmDrawer*> TViewerApp::Drawers() const
{
    std::vector<TfrmDrawer*> open;
    for (const QPointer<TfrmDrawer>& drawer : drawers_)
        if (drawer) open.push_back(drawer.data());
    return open;
}

TfrmDrawer* TViewerApp::FirstDrawer() const
{
    TfrmDrawer* first = nullptr;
    for (TfrmDrawer* drawer : Drawers())
        if (!first || drawer->WindowNumber() < first->WindowNumber()) first = drawer;
    return first;
}

void TViewerApp::AttachGridToFirstDrawer()
{
    TfrmDrawer* first = FirstDrawer();
    if (first && frmTable_) first->Chart().SetSelectedPointsGrid(frmTable_->grdMain);
}

void TViewerApp::DrawerClosed(TfrmDrawer* drawer)
{
    // Also drops entries whose window is already gone.
    drawers_.erase(std::remove_if(drawers_.begin(), drawers_.end(),
                                  [drawer](const QPointer<TfrmDrawer>& d) { return !d || d.data() == drawer; }),
                   drawers_.end());
    if (closing_) return;
    // The table and the editor serve the first window that remains; with none left the
    // program ends.
    if (!drawers_.empty()) {
        AttachGridToFirstDrawer();
        return;
    }
    if (frmTable_) frmTable_->close();
    if (frmZrdSource_) frmZrdSource_->close();
    if (frmAbout_) frmAbout_->close();
    QCoreApplication::quit();
}
