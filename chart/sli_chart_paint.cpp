// Drawers and step-by-step painting of the control.
#include "sli_chart.h"

#include <QPainter>
#include <QTimer>

namespace {
// An opaque format: surfaces are filled with white and have no alpha.
constexpr QImage::Format kSurfaceFormat = QImage::Format_RGB32;

QImage BlankSurface(QSize size)
{
    // A zero or negative size gives a null image, and paintEvent and CopyBuffer skip null screen
    // images.
    if (size.isEmpty()) return {};
    QImage surface(size, kSurfaceFormat);
    surface.fill(Qt::white);
    return surface;
}
} // namespace

bool TSliChart::CanDraw() const
{
    // At least 2 pixels each way, visible and outside design mode; otherwise Redraw and StartPaint
    // do nothing.
    return isVisible() && !designMode_ && width() >= 2 && height() >= 2;
}

// The drawer id lives in the caller's field: it is created on first use and kept afterwards, and
// each call re-sends size and device so that a surface replaced after a resize is used. Callback
// and slide rectangle are set again even if creation failed.
void TSliChart::UseDrawer(int32_t& id, QPaintDevice* device)
{
    TChartDrawerInfo info{};
    info.kind = QB_DRAWER_DEVICE;
    info.width = width();
    info.height = height();
    info.dc = device;
    if (id < 0) id = QB_DrawerCreate(&info);
    if (id >= 0) {
        QB_DrawerUse(id);
        QB_DrawerUpdate(&info);
    }
    QB_SlideCallBack(Slide, &TSliChart::ChartCallBack, this);
    SetSlideRect();
}

void TSliChart::UseScreenDrawer()
{
    UseDrawer(screenDrawer_, &screen_);
}

void TSliChart::UseBufferDrawer()
{
    UseDrawer(bufferDrawer_, &buffer_);
}

void TSliChart::SelectDrawer()
{
    // Leaves the export's drawer current until the off-screen draw ends.
    if (drawingOff_) return;
    // The buffer drawer is used only while the buffer is still being drawn; once it is valid,
    // further drawing goes onto the screen surface.
    if (hasBuffer_ && HasMemoryContext() && !bufferValid_)
        UseBufferDrawer();
    else
        UseScreenDrawer();
}

void TSliChart::FreeBuffer()
{
    buffer_ = QImage();
    bufferValid_ = false;
}

// bufferSize_ records the size the buffer was made for, so StartPaint can tell when a resize has
// made a valid buffer unusable.
void TSliChart::CreateBuffer()
{
    FreeBuffer();
    buffer_ = BlankSurface(size());
    bufferSize_ = size();
    bufferValid_ = false;
}

void TSliChart::ResizeScreenSurface()
{
    // Replaces the screen surface with a white one of the new size; the old picture is lost, so
    // resizeEvent also asks for a fresh StartPaint.
    screen_ = BlankSurface(size());
}

void TSliChart::Redraw()
{
    // The deferred request is recorded only when drawing is possible; a hidden or design-mode
    // control drops it.
    if (!CanDraw()) return;
    if (drawingOff_) {
        // Switching drawers now would send the export's picture elsewhere.
        redrawAfterExport_ = true;
        return;
    }
    if (OnPaintStart) OnPaintStart(this);
    // Armed so that FinishPaint raises OnPaintFinish once, after the last step of this draw.
    paintFinishPending_ = true;
    if (hasBuffer_) {
        CreateBuffer();
        UseBufferDrawer();
    } else {
        UseScreenDrawer();
    }
    LastResult = QB_SlideRefresh(Slide);
    // Only starts a full draw; the steps run one per paint event in Paint.
    QB_SlideBeginDraw(Slide, QB_BEGIN_FULL);
    ContinuePaint();
}

// Paint makes progress only while drawing_ is set, and this is the one place that sets it.
void TSliChart::ContinuePaint()
{
    if (!isVisible()) return;
    drawing_ = true;
    // The next step runs in a paint event of its own, so that input is handled between steps.
    if (inPaintEvent_)
        QTimer::singleShot(0, this, [this] { update(); });
    else
        update();
}

// Runs after a resize or show: a valid buffer of the current size is just copied, otherwise the
// whole slide is drawn now, in one go, before the window is shown.
void TSliChart::StartPaint()
{
    if (!CanDraw()) return;
    if (bufferValid_ && hasBuffer_ && HasMemoryContext() && size() == bufferSize_) {
        CopyBuffer();
    } else {
        if (OnPaintStart) OnPaintStart(this);
        if (hasBuffer_) {
            CreateBuffer();
            UseBufferDrawer();
        } else {
            UseScreenDrawer();
        }
        QB_SlideRefresh(Slide);
        QB_SlideBeginDraw(Slide, QB_BEGIN_FULL);
        // Draws every remaining step synchronously, until the library stops returning 1.
        while (QB_SlideContinueDraw(Slide, QB_STEP_ALL) == 1) {
        }
        if (hasBuffer_) CopyBuffer();
        paintFinishPending_ = true;
    }
    // Later paint events then take the overlay steps and reach FinishPaint.
    ContinuePaint();
}

void TSliChart::CopyBuffer()
{
    if (!hasBuffer_ || !HasMemoryContext()) return;
    if (!screen_.isNull()) {
        QPainter painter(&screen_);
        // Source mode copies the buffer's pixels over the screen surface exactly, with no blending
        // against what was there.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, buffer_);
    }
    bufferValid_ = true;
    UseScreenDrawer();
    // With the screen drawer current, the overlay drawing starts on top of the copied image.
    QB_SlideBeginDraw(Slide, QB_BEGIN_OVERLAY);
}

void TSliChart::Paint()
{
    if (designMode_) {
        MakeDesignSlide();
        return;
    }
    if (!drawing_ || !isVisible()) return;
    SelectDrawer();
    bool bufferMore = false;
    // Each paint event takes one buffer step; when the buffer has no step left, it is copied to
    // the screen and overlay drawing begins.
    if (hasBuffer_ && !bufferValid_) {
        bufferMore = QB_SlideContinueDraw(Slide, QB_STEP_BUFFER) == 1;
        if (!bufferMore) CopyBuffer();
    }
    const bool screenMore = QB_SlideContinueDraw(Slide, QB_STEP_SCREEN) == 1;
    // A buffer still being drawn keeps the drawing going even when the screen has no
    // step left, or the slide would stay half drawn.
    drawing_ = bufferMore || screenMore;
    if (drawing_)
        ContinuePaint();
    else
        FinishPaint();
}

// Stops the stepping whether or not a draw was started; the finish event is raised only for a draw
// that armed paintFinishPending_.
void TSliChart::FinishPaint()
{
    drawing_ = false;
    if (!paintFinishPending_) return;
    paintFinishPending_ = false;
    if (OnPaintFinish) OnPaintFinish(this);
}

void TSliChart::paintEvent(QPaintEvent*)
{
    // Holding this flag while stepping makes ContinuePaint post its update through a zero-delay
    // timer instead of asking for it inside this paint event.
    inPaintEvent_ = true;
    if (needsErase_) {
        needsErase_ = false;
        StartPaint();
    }
    Paint();
    inPaintEvent_ = false;
    QPainter painter(this);
    // What the steps drew on the screen surface reaches the window only through this copy.
    if (!screen_.isNull()) painter.drawImage(0, 0, screen_);
}

void TSliChart::resizeEvent(QResizeEvent* event)
{
    ResizeScreenSurface();
    // The next paint event starts the drawing over through StartPaint.
    needsErase_ = true;
    QWidget::resizeEvent(event);
}

void TSliChart::showEvent(QShowEvent* event)
{
    needsErase_ = true;
    QWidget::showEvent(event);
}
