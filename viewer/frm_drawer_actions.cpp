// The action list of a main window: the actions with their captions, hints, shortcuts and
// images, the tool bar, the menus and the handlers.
#include "frm_drawer.h"

#include "frm_about.h"
#include "frm_zrd_source.h"
#include "page_layout.h"
#include "slide_file_name.h"
#include "sli_chart.h"
#include "viewer_app.h"

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {

// Each part is a "description (patterns)" pair; ";;" separates the choices in the open dialogs.
const QString kOpenFilter = QStringLiteral("ZRD files (*.zrd);;All files (*)");
const QString kSaveCaption = QStringLiteral("Сохранение слайда");

// Runs a step for each file with the file's folder as the current folder, and gives the
// current folder back afterwards.
template <typename Step>
void ForEachFileInItsFolder(const QStringList& fileNames, Step step)
{
    // Relative names inside a loaded file then resolve against that file's own folder. A failed
    // setCurrent is ignored, and the step always receives an absolute path.
    const QString previous = QDir::currentPath();
    for (const QString& fileName : fileNames) {
        const QFileInfo info(fileName);
        QDir::setCurrent(info.absolutePath());
        step(info.absoluteFilePath());
    }
    QDir::setCurrent(previous);
}

// One page of a print job: the slide where the chart control places it on a page.
void DrawPrintPage(QPainter& painter, const QPrinter& printer, const QPicture& picture, QSize size)
{
    // FitSlideOnPage returns the slide's rectangle in printer units; an empty rectangle leaves the
    // page blank, and that page is still counted by PrintSlides.
    const QRect place = FitSlideOnPage(QSize(printer.width(), printer.height()), size);
    if (place.isEmpty()) return;
    painter.save();
    painter.translate(place.topLeft());
    // Maps chart pixels onto the placed rectangle. Example: a 900x600 chart placed in a 4500x3000
    // rectangle is scaled by 5 on both axes.
    painter.scale(double(place.width()) / size.width(), double(place.height()) / size.height());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

}  // namespace

QAction* TfrmDrawer::AddAction(QAction*& field, const QString& caption, const QString& hint,
                               const QKeySequence& shortcut, int image,
                               void (TfrmDrawer::*handler)())
{
    // The action is also added to the window, so its shortcut works even when it is on no tool bar
    // or menu.
    field = new QAction(caption, this);  // owned by the window
    field->setToolTip(hint);
    field->setStatusTip(hint);
    field->setShortcut(shortcut);
    // Recorded in shownImages_ for ImageIndexOf; images_.at throws if the index is outside the
    // image list.
    SetImage(field, image);
    connect(field, &QAction::triggered, this, handler);
    addAction(field);
    return field;
}

void TfrmDrawer::CreateActions()
{
    // An empty key sequence, meaning the action has no shortcut.
    const QKeySequence none;
    // For actions that have an image pair, the index given here equals the pair's off image;
    // UpdateActionImages then sets the image from the checked state.
    AddAction(actFileLoadNew, QStringLiteral("Открыть, создав слайд..."),
              QStringLiteral("Загрузить файл ZRD в новый слайд"), QKeySequence(Qt::CTRL | Qt::Key_O), 0,
              &TfrmDrawer::actFileLoadNewExecute);
    AddAction(actFileLoadReplace, QStringLiteral("Открыть, заменив слайд..."),
              QStringLiteral("Загрузить файл ZRD вместо текущего слайда"), none, 1,
              &TfrmDrawer::actFileLoadReplaceExecute);
    AddAction(actFileLoadOnSlide, QStringLiteral("Открыть, добавив к слайду..."),
              QStringLiteral("Добавить файл ZRD к текущему слайду"), none, 2,
              &TfrmDrawer::actFileLoadOnSlideExecute);
    AddAction(actFileLoadWindow, QStringLiteral("Открыть в новом окне..."),
              QStringLiteral("Загрузить файл ZRD в новое окно"), none, 3,
              &TfrmDrawer::actFileLoadWindowExecute);
    AddAction(actFileSaveAs, QStringLiteral("Сохранить как..."),
              QStringLiteral("Сохранить слайд как изображение"), QKeySequence(Qt::CTRL | Qt::Key_S), 4,
              &TfrmDrawer::actFileSaveAsExecute);
    AddAction(actFileSaveSlidesAs, QStringLiteral("Сохранить все слайды как..."),
              QStringLiteral("Сохранить каждый слайд фильма в отдельном файле"), none, 5,
              &TfrmDrawer::actFileSaveSlidesAsExecute);
    AddAction(actFilePrint, QStringLiteral("Печать"), QStringLiteral("Напечатать слайды фильма"),
              QKeySequence(Qt::CTRL | Qt::Key_P), 6, &TfrmDrawer::actFilePrintExecute);
    AddAction(actFileExit, QStringLiteral("Выйти"), QStringLiteral("Закрыть окно"), none, 7,
              &TfrmDrawer::actFileExitExecute);

    AddAction(actViewNearOff, QStringLiteral("Без подписей точек"),
              QStringLiteral("Не показывать подписи точек"), none, 42, &TfrmDrawer::actViewNearOffExecute);
    AddAction(actViewNearSelected, QStringLiteral("Подписи выделенных точек"),
              QStringLiteral("Показывать подписи выделенных точек"), none, 43,
              &TfrmDrawer::actViewNearSelectedExecute);
    AddAction(actViewNearAll, QStringLiteral("Подписи всех точек"),
              QStringLiteral("Показывать подписи всех точек"), none, 44, &TfrmDrawer::actViewNearAllExecute);
    AddAction(actViewRefresh, QStringLiteral("Обновить"), QStringLiteral("Перерисовать график"),
              QKeySequence(Qt::CTRL | Qt::Key_R), 8, &TfrmDrawer::actViewRefreshExecute);
    AddAction(actViewMaxZoom, QStringLiteral("Максимальный просмотр"),
              QStringLiteral("Показать график целиком"), none, 9, &TfrmDrawer::actViewMaxZoomExecute);
    AddAction(actViewBuffered, QStringLiteral("Буферизация"),
              QStringLiteral("Рисовать график через буфер в памяти"), none, 24,
              &TfrmDrawer::actViewBufferedExecute);
    AddAction(actViewSource, QStringLiteral("Редактор команд ZRD"),
              QStringLiteral("Открыть редактор команд ZRD"), QKeySequence(Qt::CTRL | Qt::Key_E), 14,
              &TfrmDrawer::actViewSourceExecute);

    AddAction(actSelectAdd, QStringLiteral("Выделять точки"),
              QStringLiteral("Режим выделения: добавлять точки к выделенным"), none, 27,
              &TfrmDrawer::actSelectAddExecute);
    AddAction(actSelectSub, QStringLiteral("Снимать выделение"),
              QStringLiteral("Режим выделения: снимать выделение с точек"), none, 28,
              &TfrmDrawer::actSelectSubExecute);
    AddAction(actSelectInvert, QStringLiteral("Инвертировать выделение"),
              QStringLiteral("Режим выделения: инвертировать выделение точек"), none, 16,
              &TfrmDrawer::actSelectInvertExecute);
    AddAction(actSelectRect, QStringLiteral("Прямоугольник"), QStringLiteral("Выделять прямоугольником"),
              none, 13, &TfrmDrawer::actSelectRectExecute);
    AddAction(actSelectRound, QStringLiteral("Эллипс"), QStringLiteral("Выделять эллипсом"), none, 10,
              &TfrmDrawer::actSelectRoundExecute);
    AddAction(actSelectHalf, QStringLiteral("Полуплоскость"), QStringLiteral("Выделять полуплоскостью"),
              none, 11, &TfrmDrawer::actSelectHalfExecute);
    AddAction(actSelectStrip, QStringLiteral("Полоса"), QStringLiteral("Выделять полосой"), none, 15,
              &TfrmDrawer::actSelectStripExecute);
    AddAction(actSelectOut, QStringLiteral("Выделять за окном"),
              QStringLiteral("Выделять и точки за пределами окна"), none, 12, &TfrmDrawer::actSelectOutExecute);
    AddAction(actSelectAll, QStringLiteral("Выделить все"), QStringLiteral("Выделить все точки"),
              QKeySequence(Qt::CTRL | Qt::Key_A), 17, &TfrmDrawer::actSelectAllExecute);
    AddAction(actSelectTable, QStringLiteral("Таблица выделенных точек"),
              QStringLiteral("Показать таблицу выделенных точек"), QKeySequence(Qt::CTRL | Qt::Key_T), 18,
              &TfrmDrawer::actSelectTableExecute);

    AddAction(actSlideClip, QStringLiteral("Копировать в буфер"),
              QStringLiteral("Копировать слайд в буфер обмена"), none, 19, &TfrmDrawer::actSlideClipExecute);
    AddAction(actSlideClear, QStringLiteral("Очистить слайд"), QStringLiteral("Очистить текущий слайд"),
              none, 20, &TfrmDrawer::actSlideClearExecute);
    AddAction(actSlideDelete, QStringLiteral("Удалить слайд"), QStringLiteral("Удалить текущий слайд"),
              none, 21, &TfrmDrawer::actSlideDeleteExecute);
    AddAction(actSlideFirst, QStringLiteral("Первый слайд"), QStringLiteral("Перейти к первому слайду"),
              none, 22, &TfrmDrawer::actSlideFirstExecute);
    AddAction(actSlidePrev, QStringLiteral("Предыдущий слайд"),
              QStringLiteral("Перейти к предыдущему слайду"), none, 23, &TfrmDrawer::actSlidePrevExecute);
    AddAction(actSlideNext, QStringLiteral("Следующий слайд"),
              QStringLiteral("Перейти к следующему слайду"), none, 25, &TfrmDrawer::actSlideNextExecute);
    AddAction(actSlideLast, QStringLiteral("Последний слайд"),
              QStringLiteral("Перейти к последнему слайду"), none, 26, &TfrmDrawer::actSlideLastExecute);
    AddAction(actSlideMoveFirst, QStringLiteral("Переместить слайд в начало"),
              QStringLiteral("Переместить слайд в начало фильма"), none, 29,
              &TfrmDrawer::actSlideMoveFirstExecute);
    AddAction(actSlideMovePrev, QStringLiteral("Переместить слайд назад"),
              QStringLiteral("Переместить слайд на место назад"), none, 30,
              &TfrmDrawer::actSlideMovePrevExecute);
    AddAction(actSlideMoveNext, QStringLiteral("Переместить слайд вперёд"),
              QStringLiteral("Переместить слайд на место вперёд"), none, 31,
              &TfrmDrawer::actSlideMoveNextExecute);
    AddAction(actSlideMoveLast, QStringLiteral("Переместить слайд в конец"),
              QStringLiteral("Переместить слайд в конец фильма"), none, 32,
              &TfrmDrawer::actSlideMoveLastExecute);
    AddAction(actSlidePlay, QStringLiteral("Запустить фильм"),
              QStringLiteral("Показывать слайды фильма один за другим"), QKeySequence(Qt::CTRL | Qt::Key_F), 39,
              &TfrmDrawer::actSlidePlayExecute);
    AddAction(actSlidePlayCycled, QStringLiteral("Бесконечный фильм"),
              QStringLiteral("После последнего слайда начинать фильм сначала"), none, 49,
              &TfrmDrawer::actSlidePlayCycledExecute);
    AddAction(actSlideStop, QStringLiteral("Остановить фильм"), QStringLiteral("Остановить показ фильма"),
              none, 34, &TfrmDrawer::actSlideStopExecute);

    AddAction(actHelpDoc, QStringLiteral("Справка по формату ZRD"),
              QStringLiteral("Описание формата файлов ZRD"), none, 35, &TfrmDrawer::actHelpDocExecute);
    AddAction(actHelpViewer, QStringLiteral("Справка по программе"),
              QStringLiteral("Описание программы Quillet"), none, 36, &TfrmDrawer::actHelpViewerExecute);
    AddAction(actHelpHomepage, QStringLiteral("Интернет"),
              QStringLiteral("Страница библиотеки графиков Quenby"), none, 37,
              &TfrmDrawer::actHelpHomepageExecute);
    AddAction(actHelpHints, QStringLiteral("Всплывающие подсказки"),
              QStringLiteral("Показывать подсказки к кнопкам"), none, 33, &TfrmDrawer::actHelpHintsExecute);
    AddAction(actHelpAbout, QStringLiteral("О программе"), QStringLiteral("О программе Quillet"), none, 38,
              &TfrmDrawer::actHelpAboutExecute);

    // Plain toggles that belong to no group.
    for (QAction* check : {actViewBuffered, actSelectOut, actSlidePlay, actSlidePlayCycled, actHelpHints})
        check->setCheckable(true);
    // An exclusive group keeps at most one member checked; checking one unchecks the others.
    const auto exclusive = [this](std::initializer_list<QAction*> members) {
        auto* group = new QActionGroup(this);  // owned by the window
        for (QAction* member : members) {
            member->setCheckable(true);
            group->addAction(member);
        }
    };
    exclusive({actViewNearOff, actViewNearSelected, actViewNearAll});
    exclusive({actSelectAdd, actSelectSub, actSelectInvert});
    exclusive({actSelectRect, actSelectRound, actSelectHalf, actSelectStrip});

    // setChecked emits no triggered signal, so no handler runs here; play itself starts unchecked.
    for (QAction* on : {actViewNearSelected, actSelectInvert, actSelectRect, actViewBuffered,
                        actSlidePlayCycled, actHelpHints})
        on->setChecked(true);
}

void TfrmDrawer::CreateGroupButtons()
{
    // The buttons are parented to the window so they exist before ShowToolButtons moves them onto
    // the tool bar.
    const auto button = [this](QToolButton*& field, const char* name, void (TfrmDrawer::*click)()) {
        field = new QToolButton(this);  // owned by the window, then by the tool bar
        field->setObjectName(QString::fromLatin1(name));
        field->setAutoRaise(true);
        connect(field, &QToolButton::clicked, this, click);
    };
    button(tobViewNear, "tobViewNear", &TfrmDrawer::tobViewNearClick);
    button(tobSelectMode, "tobSelectMode", &TfrmDrawer::tobSelectModeClick);
    button(tobSelectShape, "tobSelectShape", &TfrmDrawer::tobSelectShapeClick);

    // Each entry holds an action, its image when checked, its image when unchecked and its group
    // button. Example: with actSelectRect checked, the action shows 67 and tobSelectShape shows
    // 13.
    imagePairs_ = {
        {actViewBuffered, 62, 24, nullptr},     {actViewNearOff, 75, 42, tobViewNear},
        {actViewNearSelected, 63, 43, tobViewNear}, {actViewNearAll, 73, 44, tobViewNear},
        {actSelectAdd, 74, 27, tobSelectMode},  {actSelectSub, 69, 28, tobSelectMode},
        {actSelectInvert, 70, 16, tobSelectMode}, {actSelectRect, 67, 13, tobSelectShape},
        {actSelectRound, 64, 10, tobSelectShape}, {actSelectHalf, 65, 11, tobSelectShape},
        {actSelectStrip, 68, 15, tobSelectShape}, {actSelectOut, 66, 12, nullptr},
        {actSlidePlay, 72, 39, nullptr},        {actSlidePlayCycled, 71, 49, nullptr},
        {actHelpHints, 76, 33, nullptr},
    };
    // The chart shows this menu as its pop-up; it reuses three existing actions.
    popChart = new QMenu(this);  // owned by the window
    popChart->addActions({actViewRefresh, actViewMaxZoom, actSelectTable});
    zrdBox->SetPopupMenu(popChart);
}

// Runs once per window: the group buttons belong to the tool bar once added.
void TfrmDrawer::ShowToolButtons()
{
    // An action gets a button made by the tool bar, and the filter goes on that button; a group
    // button is added as a widget and filtered directly.
    const auto add = [this](QObject* item) {
        if (auto* action = qobject_cast<QAction*>(item)) {
            barTools->addAction(action);
            if (QWidget* button = barTools->widgetForAction(action)) button->installEventFilter(this);
        } else if (auto* button = qobject_cast<QToolButton*>(item)) {
            barTools->addWidget(button);
            button->installEventFilter(this);
        }
    };
    // The list order is the tool bar order, from left to right.
    for (QObject* item : std::initializer_list<QObject*>{
             actFileLoadNew, actFileLoadWindow, actFileSaveAs, tobViewNear, actViewRefresh, actViewMaxZoom,
             tobSelectMode, tobSelectShape, actSelectTable, actSlideFirst, actSlidePrev, actSlideNext,
             actSlideLast, actSlidePlay, actSlidePlayCycled, actSlideClip, actHelpDoc, actHelpViewer})
        add(item);
}

int TfrmDrawer::ImageIndexOf(const QAction* action) const
{
    // Returns -1 for anything that was never given an image.
    const auto found = shownImages_.find(action);
    return found == shownImages_.end() ? -1 : found->second;
}

int TfrmDrawer::ImageIndexOf(const QToolButton* button) const
{
    const auto found = shownImages_.find(button);
    return found == shownImages_.end() ? -1 : found->second;
}

void TfrmDrawer::SetImage(QAction* action, int image)
{
    action->setIcon(images_.at(image));
    shownImages_[action] = image;
}

void TfrmDrawer::SetImage(QToolButton* button, int image)
{
    button->setIcon(images_.at(image));
    shownImages_[button] = image;
}

void TfrmDrawer::SetActionImage(const TImagePair& pair)
{
    // An unchecked member leaves its group button alone, so the button keeps the image of
    // whichever member is checked.
    if (!pair.action->isChecked()) {
        SetImage(pair.action, pair.offImage);
        return;
    }
    SetImage(pair.action, pair.onImage);
    if (pair.groupButton) {
        // The button takes the checked member's off image and its hints. Example: checking
        // actSelectRound gives tobSelectShape image 10 and the ellipse hint.
        SetImage(pair.groupButton, pair.offImage);
        pair.groupButton->setToolTip(pair.action->toolTip());
        pair.groupButton->setStatusTip(pair.action->statusTip());
    }
}

void TfrmDrawer::UpdateActionImages()
{
    // Each call walks every pair, so one call refreshes all check actions and all group buttons.
    for (const TImagePair& pair : imagePairs_) SetActionImage(pair);
}

void TfrmDrawer::StepGroup(QToolButton* button, const std::vector<QAction*>& members)
{
    // If no member is checked, the click does nothing. Otherwise the next member is taken with
    // wrap-around: in Rect, Round, Half, Strip with Strip checked, the next one is Rect.
    const auto on = std::find_if(members.begin(), members.end(), [](QAction* a) { return a->isChecked(); });
    if (on == members.end()) return;
    QAction* next = std::next(on) == members.end() ? members.front() : *std::next(on);
    // next is still unchecked here, so its shown image is its off image, the same one the
    // handler's UpdateActionImages sets afterwards.
    SetImage(button, ImageIndexOf(next));
    button->setToolTip(next->toolTip());
    next->trigger();  // checks it (the group unchecks the others) and runs its handler
}

void TfrmDrawer::tobViewNearClick() { StepGroup(tobViewNear, {actViewNearOff, actViewNearSelected, actViewNearAll}); }

void TfrmDrawer::tobSelectModeClick() { StepGroup(tobSelectMode, {actSelectAdd, actSelectSub, actSelectInvert}); }

void TfrmDrawer::tobSelectShapeClick()
{
    StepGroup(tobSelectShape, {actSelectRect, actSelectRound, actSelectHalf, actSelectStrip});
}

// ---- File -------------------------------------------------------------------------------

void TfrmDrawer::NewFilmSlide()
{
    // The new slide is put into this window's film right away.
    zrdBox->SendCommand(QStringLiteral("#NewSlide"));
    zrdBox->SendCommand(QStringLiteral("#SetFilm=Film%1").arg(windowNumber_));
}

void TfrmDrawer::LoadNew(const QStringList& fileNames)
{
    // Every file gets a new slide of its own; the chart redraws once after all files.
    ForEachFileInItsFolder(fileNames, [this](const QString& fileName) {
        NewFilmSlide();
        zrdBox->LoadDataFile(fileName);
    });
    zrdBox->Redraw();
}

void TfrmDrawer::LoadReplace(const QStringList& fileNames)
{
    ForEachFileInItsFolder(fileNames, [this](const QString& fileName) {
        zrdBox->SendCommand(QStringLiteral("#ClearSlide"));
        // When the clear gives a negative LastResult, a new film slide is made so the file still
        // has a slide to load into.
        if (zrdBox->LastResult < 0) NewFilmSlide();
        zrdBox->LoadDataFile(fileName);
    });
    zrdBox->Redraw();
}

void TfrmDrawer::LoadOnSlide(const QStringList& fileNames)
{
    // All files go onto the current slide.
    ForEachFileInItsFolder(fileNames, [this](const QString& fileName) { zrdBox->LoadDataFile(fileName); });
    zrdBox->Redraw();
}

std::vector<TfrmDrawer*> TfrmDrawer::LoadInNewWindows(const QStringList& fileNames)
{
    std::vector<TfrmDrawer*> windows;
    // Each window is made by the app and numbers itself in FormCreate; because its number is not
    // 1, it skips the command-line loads.
    ForEachFileInItsFolder(fileNames, [this, &windows](const QString& fileName) {
        TfrmDrawer* window = app_.CreateDrawer();
        // Example: window 3 shows "Quillet [3]" until the chart reports the loaded file and the
        // caption is set from it.
        window->setWindowTitle(QStringLiteral("Quillet [%1]").arg(window->WindowNumber()));
        window->show();
        window->zrdBox->LoadDataFile(fileName);
        window->zrdBox->Redraw();
        windows.push_back(window);
    });
    return windows;
}

void TfrmDrawer::actFileLoadNewExecute()
{
    const QStringList files =
        app_.Shell().AskOpenFileNames(this, QStringLiteral("Загрузить новый слайд"), kOpenFilter);
    if (!files.isEmpty()) LoadNew(files);
}

void TfrmDrawer::actFileLoadReplaceExecute()
{
    const QStringList files =
        app_.Shell().AskOpenFileNames(this, QStringLiteral("Загрузить, заменив текущий слайд"), kOpenFilter);
    if (!files.isEmpty()) LoadReplace(files);
}

void TfrmDrawer::actFileLoadOnSlideExecute()
{
    const QStringList files =
        app_.Shell().AskOpenFileNames(this, QStringLiteral("Загрузить, добавив к текущему слайду"), kOpenFilter);
    if (!files.isEmpty()) LoadOnSlide(files);
}

void TfrmDrawer::actFileLoadWindowExecute()
{
    // A cancelled dialog gives an empty list, so no windows are made.
    LoadInNewWindows(app_.Shell().AskOpenFileNames(this, QStringLiteral("Загрузить в новое окно"), kOpenFilter));
}

bool TfrmDrawer::SaveSlide(const QString& fileName)
{
    // The chart chooses the picture kind from the extension. The existence check below also
    // catches a result that is not negative but leaves no file.
    const int32_t result = zrdBox->SaveByExtension(fileName);
    if (result == SLI_E_UNKNOWN_KIND) {
        app_.Shell().ShowMessage(this, kSaveCaption,
                                 QStringLiteral("Неизвестный тип изображения \"%1\". Укажите расширение "
                                                ".emf, .bmp, .png, .jpg или .gif.").arg(fileName));
        return false;
    }
    if (result < 0 || !QFileInfo::exists(fileName)) {
        app_.Shell().ShowMessage(this, kSaveCaption,
                                 QStringLiteral("Не удалось сохранить слайд в файл \"%1\".").arg(fileName));
        return false;
    }
    return true;
}

bool TfrmDrawer::SaveAllSlides(const QString& fileName)
{
    bool allWritten = true;
    // StepThroughSlides calls the step once per film slide with zrdBox->Slide set to it; the
    // argument is unused.
    StepThroughSlides(*zrdBox, [this, &fileName, &allWritten](int32_t) {
        // One failure is shown once; the rest of the film would fail the same way.
        if (allWritten) allWritten = SaveSlide(NumberedSlideFileName(fileName, zrdBox->Slide));
    });
    return allWritten;
}

QString TfrmDrawer::ChooseSaveFileName(const QString& title, const QString& proposedName)
{
    return app_.Shell().AskSaveFileName(this, title, SlideImageFilter(), QStringLiteral("emf"), proposedName);
}

void TfrmDrawer::actFileSaveAsExecute()
{
    // The proposed name comes from the current slide, for example "Slide4" for slide 4. An empty
    // result means the user cancelled.
    const QString fileName = ChooseSaveFileName(QStringLiteral("Сохранить слайд как изображение"),
                                                 QStringLiteral("Slide%1").arg(zrdBox->Slide));
    if (fileName.isEmpty()) return;
    // Only this single-slide save asks before replacing a file; SaveAllSlides writes without
    // asking.
    if (QFileInfo::exists(fileName) &&
        !app_.Shell().AskYesNo(this, kSaveCaption,
                               QStringLiteral("Файл \"%1\" уже существует. Заменить?").arg(fileName)))
        return;
    SaveSlide(fileName);
}

void TfrmDrawer::actFileSaveSlidesAsExecute()
{
    const QString fileName = ChooseSaveFileName(
        QStringLiteral("Сохранить каждый слайд фильма в отдельном файле"), QStringLiteral("Slide"));
    if (!fileName.isEmpty()) SaveAllSlides(fileName);
}

std::vector<int> TfrmDrawer::FilmSlides()
{
    std::vector<int> slides;
    // The numbers come in the order StepThroughSlides visits the slides.
    StepThroughSlides(*zrdBox, [this, &slides](int32_t) { slides.push_back(zrdBox->Slide); });
    return slides;
}

int TfrmDrawer::PrintSlides(QPrinter& printer, const TPrintChoice& choice)
{
    // The current slide is restored at the end, even when printing could not start.
    const int32_t saved = zrdBox->Slide;
    std::vector<int> pages;
    // Current prints just the saved slide. Otherwise film slides are kept if All is chosen or they
    // fall in from..to, then sorted. Example: film 5, 2, 9 with range 2..5 gives pages 2, 5.
    if (choice.kind == TPrintChoice::TKind::Current) {
        pages.push_back(saved);
    } else {
        // Only this window's slides: numbers between them may belong to other films.
        for (int slide : FilmSlides())
            if (choice.kind == TPrintChoice::TKind::All || (slide >= choice.from && slide <= choice.to))
                pages.push_back(slide);
        std::sort(pages.begin(), pages.end());
    }
    printer.setDocName(QStringLiteral("Quenby printing"));
    QPainter painter;
    int printed = 0;
    for (int slide : pages) {
        // The slide is made current and its rectangle set before the picture is taken, so the
        // picture shows that slide.
        zrdBox->Slide = slide;
        zrdBox->SetSlideRect();
        const QPicture picture = zrdBox->CreateMetafile();
        // The first page begins the job on the printer and each later page starts with newPage;
        // either failure shows the message and stops, and printed keeps the pages already drawn.
        if (printed == 0 ? !painter.begin(&printer) : !printer.newPage()) {
            app_.Shell().ShowMessage(this, QStringLiteral("Печать"), QStringLiteral("Не удалось начать печать."));
            break;
        }
        DrawPrintPage(painter, printer, picture, zrdBox->size());
        ++printed;
    }
    // end runs only if the job began; an empty page list never touches the printer.
    if (painter.isActive()) painter.end();
    zrdBox->Slide = saved;
    zrdBox->SetSlideRect();
    return printed;
}

void TfrmDrawer::actFilePrintExecute()
{
    const std::vector<int> film = FilmSlides();
    if (film.empty()) return;
    // The print dialog gets the film's lowest and highest slide numbers as its range bounds; an
    // empty film opens no dialog.
    const auto [lowest, highest] = std::minmax_element(film.begin(), film.end());
    QPrinter printer;
    TPrintChoice choice;
    if (app_.Shell().AskPrint(this, printer, *lowest, *highest, choice)) PrintSlides(printer, choice);
}

void TfrmDrawer::actFileExitExecute() { close(); }

// ---- View -------------------------------------------------------------------------------

void TfrmDrawer::actViewNearOffExecute()
{
    // These handlers run after the group has checked the new member, so images are refreshed first
    // and the chart command follows.
    UpdateActionImages();
    zrdBox->SendCommand(QStringLiteral("#ShowTN=never"));
    zrdBox->Redraw();
}

void TfrmDrawer::actViewNearSelectedExecute()
{
    UpdateActionImages();
    zrdBox->SendCommand(QStringLiteral("#ShowTN=select"));
    zrdBox->Redraw();
}

void TfrmDrawer::actViewNearAllExecute()
{
    UpdateActionImages();
    zrdBox->SendCommand(QStringLiteral("#ShowTN=always"));
    zrdBox->Redraw();
}

void TfrmDrawer::actViewRefreshExecute() { zrdBox->Redraw(); }

void TfrmDrawer::actViewMaxZoomExecute()
{
    zrdBox->MaxZoom();
    zrdBox->Redraw();
}

void TfrmDrawer::actViewBufferedExecute()
{
    UpdateActionImages();
    // The chart's buffering follows the action's new checked state.
    zrdBox->SetHasBuffer(actViewBuffered->isChecked());
}

void TfrmDrawer::actViewSourceExecute()
{
    // The source editor is one shared window owned by the app; it is shown, raised and activated.
    TfrmZrdSource& source = app_.ZrdSource();
    source.show();
    source.raise();
    source.activateWindow();
}

// ---- Select -----------------------------------------------------------------------------

void TfrmDrawer::actSelectAddExecute()
{
    UpdateActionImages();
    zrdBox->SetSelectMode(smSelect);
}

void TfrmDrawer::actSelectSubExecute()
{
    UpdateActionImages();
    zrdBox->SetSelectMode(smUnselect);
}

void TfrmDrawer::actSelectInvertExecute()
{
    UpdateActionImages();
    zrdBox->SetSelectMode(smInvert);
}

void TfrmDrawer::actSelectRectExecute()
{
    UpdateActionImages();
    zrdBox->SetSelectShape(shRectangle);
}

void TfrmDrawer::actSelectRoundExecute()
{
    UpdateActionImages();
    zrdBox->SetSelectShape(shEllipse);
}

void TfrmDrawer::actSelectHalfExecute()
{
    UpdateActionImages();
    zrdBox->SetSelectShape(shHalf);
}

void TfrmDrawer::actSelectStripExecute()
{
    UpdateActionImages();
    zrdBox->SetSelectShape(shStrip);
}

void TfrmDrawer::actSelectOutExecute()
{
    UpdateActionImages();
    zrdBox->SetSelectOutside(actSelectOut->isChecked());
}

void TfrmDrawer::actSelectAllExecute() { zrdBox->SelectAll(); }

void TfrmDrawer::actSelectTableExecute() { zrdBox->ShowTable(); }

// ---- Slide ------------------------------------------------------------------------------

void TfrmDrawer::actSlideClipExecute() { zrdBox->CopyToClipboard(); }

void TfrmDrawer::actSlideClearExecute()
{
    // Clearing empties the slide and deleting removes it; both redraw afterwards.
    zrdBox->SendCommand(QStringLiteral("#ClearSlide"));
    zrdBox->Redraw();
}

void TfrmDrawer::actSlideDeleteExecute()
{
    zrdBox->SendCommand(QStringLiteral("#DeleteSlide"));
    zrdBox->Redraw();
}

void TfrmDrawer::StepSlide(const char* step, const char* wrap)
{
    const int32_t before = zrdBox->Slide;
    zrdBox->SendCommand(QString::fromLatin1(step));
    // When the step leaves Slide unchanged and cycled play is on, the wrap command runs. Example:
    // "Next" on the last slide sends "#Slide >", then "#Slide <<" goes to the first slide and it
    // redraws. With cycled play off, nothing happens.
    if (zrdBox->Slide == before && actSlidePlayCycled->isChecked()) zrdBox->SendCommand(QString::fromLatin1(wrap));
    if (zrdBox->Slide != before) zrdBox->Redraw();
}

void TfrmDrawer::actSlidePrevExecute() { StepSlide("#Slide <", "#Slide >>"); }

void TfrmDrawer::actSlideNextExecute() { StepSlide("#Slide >", "#Slide <<"); }

void TfrmDrawer::actSlideFirstExecute()
{
    zrdBox->SendCommand(QStringLiteral("#Slide <<"));
    zrdBox->Redraw();
}

void TfrmDrawer::actSlideLastExecute()
{
    zrdBox->SendCommand(QStringLiteral("#Slide >>"));
    zrdBox->Redraw();
}

// The move commands change the order of the film and do not redraw.
void TfrmDrawer::actSlideMoveFirstExecute() { zrdBox->SendCommand(QStringLiteral("#SlideMove <<")); }

void TfrmDrawer::actSlideMovePrevExecute() { zrdBox->SendCommand(QStringLiteral("#SlideMove <")); }

void TfrmDrawer::actSlideMoveNextExecute() { zrdBox->SendCommand(QStringLiteral("#SlideMove >")); }

void TfrmDrawer::actSlideMoveLastExecute() { zrdBox->SendCommand(QStringLiteral("#SlideMove >>")); }

// The timer reads the checked state of play, so this handler only refreshes the images.
void TfrmDrawer::actSlidePlayExecute() { UpdateActionImages(); }

void TfrmDrawer::actSlidePlayCycledExecute() { UpdateActionImages(); }

void TfrmDrawer::actSlideStopExecute()
{
    // setChecked does not fire triggered, so actSlidePlayExecute does not run; the images are
    // refreshed here instead.
    actSlidePlay->setChecked(false);
    UpdateActionImages();
}

void TfrmDrawer::timSlidePlayTimer()
{
    // Playback and reload polling both pause while the window is hidden or minimized.
    if (!isVisible() || isMinimized()) return;
    bool redrawn = false;
    if (actSlidePlay->isChecked()) {
        const int32_t before = zrdBox->Slide;
        zrdBox->SendCommand(QStringLiteral("#Slide >"));
        if (zrdBox->Slide == before && actSlidePlayCycled->isChecked())
            zrdBox->SendCommand(QStringLiteral("#Slide <<"));
        // If the slide still has not moved after the wrap try, play unchecks itself. Example: last
        // slide with cycled off stops the film at that slide.
        if (zrdBox->Slide == before) {
            actSlidePlay->setChecked(false);
            UpdateActionImages();
        } else {
            zrdBox->Redraw();
            redrawn = true;
        }
    }
    // A positive PollReload result causes a redraw; the check is skipped on ticks that already
    // redrew for playback.
    if (!redrawn && zrdBox->PollReload() > 0) zrdBox->Redraw();
}

// ---- Help -------------------------------------------------------------------------------

void TfrmDrawer::actHelpDocExecute() { OpenHelpPage(QStringLiteral("intro.html")); }

void TfrmDrawer::actHelpViewerExecute() { OpenHelpPage(QStringLiteral("gui.html")); }

// The chart library here is the project's own, so its page is the format page beside the
// program.
void TfrmDrawer::actHelpHomepageExecute() { OpenHelpPage(QStringLiteral("intro.html")); }

void TfrmDrawer::actHelpHintsExecute()
{
    UpdateActionImages();
    // eventFilter reads this flag to decide whether tool bar tooltips are shown.
    toolBarHints_ = actHelpHints->isChecked();
}

void TfrmDrawer::actHelpAboutExecute()
{
    // The about box is shared through the app. It is centered over this window, and its close
    // button is made visible each time because SetCloseButtonVisible can change it between uses.
    TfrmAbout& about = app_.About();
    about.adjustSize();
    about.move(geometry().center() - about.rect().center());
    about.SetCloseButtonVisible(true);
    // Runs modally through the shell.
    app_.Shell().RunModal(about);
}
