// TSliChart: a window control that shows one slide of the chart library. It hands command
// lines and data files to the library, paints the slide step by step (optionally through
// an off-screen buffer), forwards mouse and keys, exports, copies and prints the slide and
// fills a string grid with the table of selected points.
//
// The library paints on Qt paint devices at any moment (during paint steps, but also while
// it handles mouse moves or reports events), so the control keeps a screen surface image
// of its client size that stands for the window; every paint event runs one drawing step
// and then shows the surface.
#pragma once

#include "chart_input.h"
#include "quenby.h"
#include "string_grid.h"

#include <QImage>
#include <QMenu>
#include <QPicture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QPrinter;

enum TSelectMode : int32_t { smNone = 0, smSelect = 1, smUnselect = 2, smInvert = 3 };
enum TSelectShape : int32_t { shNone = 0, shRectangle = 1, shEllipse = 2, shHalf = 3, shStrip = 4 };

class TSliChart;
using TChartEvent = std::function<void(TSliChart* sender, TChartBackInfo& info)>;
using TChartNotifyEvent = std::function<void(TSliChart* sender)>;

// Export file kinds (the library's drawer kinds).
enum : int32_t {
    SLI_FILE_GIF = QB_DRAWER_GIF,
    SLI_FILE_EMF = QB_DRAWER_EMF,
    SLI_FILE_PNG = QB_DRAWER_PNG,
    SLI_FILE_JPEG = QB_DRAWER_JPEG,
    SLI_FILE_BMP = QB_DRAWER_BMP
};

// Results of the control's own failures; the library's failures are its own negative codes.
inline constexpr int32_t SLI_E_UNKNOWN_KIND = -1001; // a file name without a known image extension
inline constexpr int32_t SLI_E_NO_SURFACE = -1002;   // the control has no area to draw

class TSliChart : public QWidget {
    Q_OBJECT
public:
    // designMode builds the placeholder slide that a form designer shows instead of data.
    explicit TSliChart(QWidget* parent = nullptr, bool designMode = false);
    ~TSliChart() override;
    TSliChart(const TSliChart&) = delete;
    TSliChart& operator=(const TSliChart&) = delete;

    // The library's slide number; the library may change it, callers may assign it.
    int32_t Slide = 0;
    // Result of the last library call of a command, load, zoom, selection, refresh or draw.
    int32_t LastResult = 0;

    TSelectMode SelectMode() const { return selectMode_; }
    void SetSelectMode(TSelectMode mode);
    TSelectShape SelectShape() const { return selectShape_; }
    void SetSelectShape(TSelectShape shape);
    bool SelectOutside() const { return selectOutside_; }
    void SetSelectOutside(bool on);
    bool HasStatus() const { return hasStatus_; }
    void SetHasStatus(bool on);
    bool HasBuffer() const { return hasBuffer_; }
    void SetHasBuffer(bool on);
    // The grid may be null (no table); the control never owns it.
    TStringGrid* SelectedPointsGrid() const { return grid_; }
    void SetSelectedPointsGrid(TStringGrid* grid);
    // Shown at the cursor when the library asks for it on a mouse release; not owned.
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
    bool DesignMode() const { return designMode_; }
    // True while an export draws the slide off the screen.
    bool IsDrawingOff() const { return drawingOff_; }

    TChartNotifyEvent OnPaintStart;
    TChartNotifyEvent OnPaintFinish;
    TChartEvent OnDataChange;
    TChartEvent OnSlideChange;
    TChartEvent OnDataFile;
    TChartEvent OnZoom;
    TChartEvent OnPointActivate;
    TChartEvent OnPointSelect;
    TChartEvent OnPointExecute;
    TChartEvent OnPointHighlight;
    TChartEvent OnSceneChange;
    TChartEvent OnStatusChange;
    TChartNotifyEvent OnPropertyChange;
    TChartNotifyEvent OnShowTable;

    // Commands and data.
    void SendCommand(const QString& line);
    void LoadDataFile(const QString& fileName);
    void Redraw();
    void MaxZoom();
    void SelectAll();
    void SetSlideRect();
    // Above 0 when a file of the slide was read again; the caller then redraws.
    int32_t PollReload();
    bool IsBusy() const { return drawing_ || mouseDown_; }

    // Export. Each returns the save's result: below 0 when nothing was written.
    int32_t SaveAsJpeg(const QString& fileName);
    int32_t SaveAsPng(const QString& fileName);
    int32_t SaveAsGif(const QString& fileName);
    int32_t SaveAsBmp(const QString& fileName);
    int32_t SaveAsEmf(const QString& fileName);
    int32_t SaveToFile(const QString& fileName, int32_t kind);
    // The kind follows the name's final extension (.emf .bmp .png .jpg .jpeg .gif, any
    // case); SLI_E_UNKNOWN_KIND for any other name.
    int32_t SaveByExtension(const QString& fileName);
    // The slide as a picture of client size; empty when the library cannot draw it.
    QPicture CreateMetafile();
    // False when there was nothing to copy.
    bool CopyToClipboard();
    // One page with the whole slide; false (nothing printed) for a control without area.
    bool Print();
    bool Print(QPrinter& printer);

    // Selected-points table; every operation does nothing without a grid.
    void ShowTable();
    void ClearTable();
    void AddTableLine(const QString& text, int32_t key1, int32_t key2);
    void SetTableCell(int row, int col, const QString& text);
    void SelectTableRow(int32_t key1, int32_t key2);
    void GridSelectCell(int col, int row);
    void GridDblClick();

    // Input. KeyDown is the control's key handling (window programs forward their key
    // presses to it); true when the key was consumed.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void MoveActivePoint(int key);

    // Painting steps.
    void ContinuePaint();
    void StartPaint();
    void CopyBuffer();
    void Paint();
    void FinishPaint();
    void SelectDrawer();
    void UseScreenDrawer();
    void UseBufferDrawer();
    void CreateBuffer();
    void MakeDesignSlide();

    // The library's event callback; the user pointer is the control.
    static int32_t ChartCallBack(TChartBackInfo* info);

    // What the control shows: the surface the screen drawer paints on.
    const QImage& ScreenSurface() const { return screen_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool CanDraw() const;
    bool HasMemoryContext() const { return !buffer_.isNull(); }
    void UseDrawer(int32_t& id, QPaintDevice* device);
    void FreeBuffer();
    void ResizeScreenSurface();
    int32_t DrawOffScreen();
    void EndOffScreen(int32_t drawer);
    void RedrawAskedDuringExport();
    void SetPropertyCommand(const QString& line);
    int32_t HandleCallBack(TChartBackInfo& info);
    void DrawSelectedPoint(const TChartBackInfo& info);
    bool HandleCtrlShortcut(int key);
    void MouseDown(QMouseEvent* event, bool doubleClick);
    void ShowPopupMenu();
    bool RowKeys(int row, int32_t& key1, int32_t& key2) const;
    void DetachGrid();

    TSelectMode selectMode_ = smNone;
    TSelectShape selectShape_ = shNone;
    bool selectOutside_ = false;
    bool hasStatus_ = false;
    bool designMode_ = false;
    bool destroying_ = false;

    int32_t screenDrawer_ = -1;
    bool drawing_ = false;
    bool mouseDown_ = false;
    bool designSlideMade_ = false;
    bool drawingOff_ = false;
    bool redrawAfterExport_ = false;
    bool paintFinishPending_ = false;
    bool hasBuffer_ = false;
    bool bufferValid_ = false;
    bool needsErase_ = true;
    bool inPaintEvent_ = false;

    QImage screen_;
    QImage buffer_;
    int32_t bufferDrawer_ = -1;
    QSize bufferSize_;

    QPointer<TStringGrid> grid_;
    QPointer<QMenu> popupMenu_;
    std::vector<int32_t> keys1_;
    std::vector<int32_t> keys2_;
    int tableRows_ = 0;
    bool tableNumbered_ = false;
};

// Opens the chart library's log.
void ChartWorkDebug(const QString& logName);

// Visits every slide of the chart's film from the first one, in order, and returns their
// number; index counts from 1. Stops when a step leaves the slide unchanged or comes back
// to a slide already visited, and restores the slide the chart showed before.
int32_t StepThroughSlides(TSliChart& chart, const std::function<void(int32_t index)>& visit);
