// A main window of the viewer: one chart with its own film and window number, its tool bar,
// status bar, action list and slide play timer.
#pragma once

#include "viewer_shell.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <map>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QPrinter;
class QStatusBar;
class QToolBar;
class QToolButton;
class TSliChart;
class TViewerApp;
struct TChartBackInfo;

class TfrmDrawer : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmDrawer(TViewerApp& app);
    ~TfrmDrawer() override;
    TfrmDrawer(const TfrmDrawer&) = delete;
    TfrmDrawer& operator=(const TfrmDrawer&) = delete;

    int WindowNumber() const { return windowNumber_; }
    TSliChart& Chart() const { return *zrdBox; }

    // The work of the actions, without their dialogs.
    void LoadNew(const QStringList& fileNames);
    void LoadReplace(const QStringList& fileNames);
    void LoadOnSlide(const QStringList& fileNames);
    // Opens each file in a new main window; returns the windows made.
    std::vector<TfrmDrawer*> LoadInNewWindows(const QStringList& fileNames);
    // Saves the slide as the picture its name's final extension asks for; a name without a
    // known extension or a failed save is shown to the user. True when the file was written.
    bool SaveSlide(const QString& fileName);
    // Saves every slide of the film, numbered (Slide0003.png); true when all were written.
    bool SaveAllSlides(const QString& fileName);
    // The slide numbers of this window's film, in film order.
    std::vector<int> FilmSlides();
    // Prints the chosen slides of this window's film, one page each, as one print job.
    // Returns the number of pages printed.
    int PrintSlides(QPrinter& printer, const TPrintChoice& choice);
    void ExecutePointCommand(const QString& text);
    void OpenHelpPage(const QString& pageName);

    // Start-up steps.
    void CommandLineOptions();
    void CommandLineLoadZRD();
    void UpdateActionImages();
    void ShowToolButtons();

    // The image that an action or a group button shows now (an index into the image list).
    int ImageIndexOf(const QAction* action) const;
    int ImageIndexOf(const QToolButton* button) const;
    bool ToolBarHints() const { return toolBarHints_; }
    bool StatusBarShown() const;

    TSliChart* zrdBox = nullptr;
    QToolBar* barTools = nullptr;
    QStatusBar* barStatus = nullptr;
    QMenu* popChart = nullptr;
    QTimer timSlidePlay;

    QToolButton* tobViewNear = nullptr;
    QToolButton* tobSelectMode = nullptr;
    QToolButton* tobSelectShape = nullptr;

    QAction* actFileLoadNew = nullptr;
    QAction* actFileLoadReplace = nullptr;
    QAction* actFileLoadOnSlide = nullptr;
    QAction* actFileLoadWindow = nullptr;
    QAction* actFileSaveAs = nullptr;
    QAction* actFileSaveSlidesAs = nullptr;
    QAction* actFilePrint = nullptr;
    QAction* actFileExit = nullptr;
    QAction* actViewNearOff = nullptr;
    QAction* actViewNearSelected = nullptr;
    QAction* actViewNearAll = nullptr;
    QAction* actViewRefresh = nullptr;
    QAction* actViewMaxZoom = nullptr;
    QAction* actViewBuffered = nullptr;
    QAction* actViewSource = nullptr;
    QAction* actSelectAdd = nullptr;
    QAction* actSelectSub = nullptr;
    QAction* actSelectInvert = nullptr;
    QAction* actSelectRect = nullptr;
    QAction* actSelectRound = nullptr;
    QAction* actSelectHalf = nullptr;
    QAction* actSelectStrip = nullptr;
    QAction* actSelectOut = nullptr;
    QAction* actSelectAll = nullptr;
    QAction* actSelectTable = nullptr;
    QAction* actSlideClip = nullptr;
    QAction* actSlideClear = nullptr;
    QAction* actSlideDelete = nullptr;
    QAction* actSlidePrev = nullptr;
    QAction* actSlideNext = nullptr;
    QAction* actSlideFirst = nullptr;
    QAction* actSlideLast = nullptr;
    QAction* actSlideMoveFirst = nullptr;
    QAction* actSlideMovePrev = nullptr;
    QAction* actSlideMoveNext = nullptr;
    QAction* actSlideMoveLast = nullptr;
    QAction* actSlidePlay = nullptr;
    QAction* actSlidePlayCycled = nullptr;
    QAction* actSlideStop = nullptr;
    QAction* actHelpDoc = nullptr;
    QAction* actHelpViewer = nullptr;
    QAction* actHelpHomepage = nullptr;
    QAction* actHelpHints = nullptr;
    QAction* actHelpAbout = nullptr;

public slots:
    void actFileLoadNewExecute();
    void actFileLoadReplaceExecute();
    void actFileLoadOnSlideExecute();
    void actFileLoadWindowExecute();
    void actFileSaveAsExecute();
    void actFileSaveSlidesAsExecute();
    void actFilePrintExecute();
    void actFileExitExecute();
    void actViewNearOffExecute();
    void actViewNearSelectedExecute();
    void actViewNearAllExecute();
    void tobViewNearClick();
    void tobSelectModeClick();
    void tobSelectShapeClick();
    void actViewRefreshExecute();
    void actViewMaxZoomExecute();
    void actViewBufferedExecute();
    void actViewSourceExecute();
    void actSelectAddExecute();
    void actSelectSubExecute();
    void actSelectInvertExecute();
    void actSelectRectExecute();
    void actSelectRoundExecute();
    void actSelectHalfExecute();
    void actSelectStripExecute();
    void actSelectOutExecute();
    void actSelectAllExecute();
    void actSelectTableExecute();
    void actSlideClipExecute();
    void actSlideClearExecute();
    void actSlideDeleteExecute();
    void actSlidePrevExecute();
    void actSlideNextExecute();
    void actSlideFirstExecute();
    void actSlideLastExecute();
    void actSlideMoveFirstExecute();
    void actSlideMovePrevExecute();
    void actSlideMoveNextExecute();
    void actSlideMoveLastExecute();
    void actSlidePlayExecute();
    void actSlidePlayCycledExecute();
    void actSlideStopExecute();
    void timSlidePlayTimer();
    void actHelpDocExecute();
    void actHelpViewerExecute();
    void actHelpHomepageExecute();
    void actHelpHintsExecute();
    void actHelpAboutExecute();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A check action's pair of images and the group button it speaks for, if any.
    struct TImagePair {
        QAction* action;
        int onImage;
        int offImage;
        QToolButton* groupButton;
    };

    void FormCreate();
    void CreateChart();
    void CreateActions();
    void CreateGroupButtons();
    void ConnectChartEvents();
    QAction* AddAction(QAction*& field, const QString& caption, const QString& hint,
                       const QKeySequence& shortcut, int image, void (TfrmDrawer::*handler)());
    void SetActionImage(const TImagePair& pair);
    void SetImage(QAction* action, int image);
    void SetImage(QToolButton* button, int image);
    void StepGroup(QToolButton* button, const std::vector<QAction*>& members);
    void SetWindowCaption(const QString& fileName);
    void ShowStatus(const QString& text);
    void NewFilmSlide();
    void StepSlide(const char* step, const char* wrap);
    QString ChooseSaveFileName(const QString& title, const QString& proposedName);
    void zrdBoxStatusChange(TChartBackInfo& info);
    void zrdBoxDataFile(TChartBackInfo& info);
    void zrdBoxSlideChange(TChartBackInfo& info);
    void zrdBoxPaintStart();
    void zrdBoxPaintFinish();
    void zrdBoxPointExecute(TChartBackInfo& info);
    void zrdBoxShowTable();

    TViewerApp& app_;
    int windowNumber_ = 0;
    bool toolBarHints_ = true;
    bool statusShown_ = true;
    std::vector<QIcon> images_;
    std::vector<TImagePair> imagePairs_;
    std::map<const QObject*, int> shownImages_;
};
