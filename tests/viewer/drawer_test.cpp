/*
 * Drives the drawer window through its actions and checks the visible results: window numbers and
 * captions, each window's own film, the grouped tool buttons, slide stepping and the play timer.
 * It also checks action captions, shortcuts and images, status texts, help pages, and the handover
 * of the shared table when windows close. Tests call the action handlers directly or click the
 * widgets, then read the state back from the window, its chart and the recording shell. Settle()
 * is called after steps that show or close windows, so pending paints and deletions have happened
 * before anything is checked.
 */
#include "frm_drawer.h"
#include "frm_table.h"
#include "sli_chart.h"
#include "string_grid.h"
#include "viewer_fixture.h"

#include <QAction>
#include <QFile>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <set>

namespace {

TEST_F(ViewerTest, SecondWindowHasItsOwnFilmNumberAndCaptions)
{
    const QString first = WriteFilm(QStringLiteral("first.zrd"), {"A", "B", "C"});
    const QString second = WriteFilm(QStringLiteral("second.zrd"), {"D", "E"});
    TfrmDrawer* window1 = Start({first});
    ASSERT_NE(window1, nullptr);
    const std::vector<int> film1 = window1->FilmSlides();
    ASSERT_EQ(film1.size(), 3u);

    // Loading into new windows returns the windows created, one per file here.
    const std::vector<TfrmDrawer*> made = window1->LoadInNewWindows({second});
    ASSERT_EQ(made.size(), 1u);
    TfrmDrawer* window2 = made.front();
    Settle();
    EXPECT_EQ(window2->WindowNumber(), 2);
    // The caption is the file name, then the program name, then the window number after a colon.
    EXPECT_EQ(window2->windowTitle(), QStringLiteral("second.zrd - Quillet:2"));
    // After the second window opens, the application title matches that window's caption.
    EXPECT_EQ(app_->Title(), window2->windowTitle());
    // Its film holds only its own file, not the command line's, and leaves window 1's alone.
    const std::vector<int> film2 = window2->FilmSlides();
    EXPECT_EQ(film2.size(), 2u);
    // The two films share no slide number.
    for (int slide : film2) EXPECT_EQ(std::count(film1.begin(), film1.end(), slide), 0);
    EXPECT_EQ(window1->FilmSlides(), film1);

    // A slide added later to window 1 joins film 1 although window 2's numbers lie between.
    window1->LoadNew({WriteFilm(QStringLiteral("more.zrd"), {"F"})});
    EXPECT_EQ(window1->FilmSlides().size(), 4u);
    EXPECT_EQ(window2->FilmSlides(), film2);
    EXPECT_EQ(window1->windowTitle(), QStringLiteral("more.zrd - Quillet:1"));
}

TEST_F(ViewerTest, GroupButtonsStepThroughTheirMembers)
{
    TfrmDrawer* w = Start();
    ASSERT_NE(w, nullptr);
    struct TGroup {
        QToolButton* button;
        std::vector<QAction*> cycle;  // from the member on at start
        std::vector<int> offImages;
    };
    // Each cycle lists the member that is checked after each click, starting with the one on at
    // start and ending back at it. offImages gives the button's image index at each step.
    const TGroup groups[] = {
        {w->tobViewNear, {w->actViewNearSelected, w->actViewNearAll, w->actViewNearOff, w->actViewNearSelected},
         {43, 44, 42, 43}},
        {w->tobSelectMode, {w->actSelectInvert, w->actSelectAdd, w->actSelectSub, w->actSelectInvert},
         {16, 27, 28, 16}},
        {w->tobSelectShape,
         {w->actSelectRect, w->actSelectRound, w->actSelectHalf, w->actSelectStrip, w->actSelectRect},
         {13, 10, 11, 15, 13}},
    };
    for (const TGroup& group : groups) {
        SCOPED_TRACE(group.button->objectName().toStdString());
        for (size_t step = 0; step < group.cycle.size(); ++step) {
            // Step 0 checks the starting state without a click.
            if (step > 0) group.button->click();
            QAction* on = group.cycle[step];
            EXPECT_TRUE(on->isChecked());
            // The button shows an image different from the checked member's own image but copies
            // its tool tip.
            EXPECT_EQ(w->ImageIndexOf(group.button), group.offImages[step]);
            EXPECT_EQ(group.button->toolTip(), on->toolTip());
            EXPECT_NE(w->ImageIndexOf(on), group.offImages[step]);  // its "on" picture
        }
    }
    // The loop leaves Invert on, so one click moves the group to Add; the chart then reports
    // smSelect.
    w->tobSelectMode->click();
    EXPECT_EQ(w->Chart().SelectMode(), smSelect);
    w->tobSelectShape->click();
    // The shape group starts again from Rect, so two clicks pass Round and stop on Half.
    w->tobSelectShape->click();
    EXPECT_EQ(w->Chart().SelectShape(), shHalf);

    // With no member on, the button does nothing.
    for (QAction* member : {w->actSelectAdd, w->actSelectSub, w->actSelectInvert}) member->setChecked(false);
    w->tobSelectMode->click();
    EXPECT_FALSE(w->actSelectAdd->isChecked() || w->actSelectSub->isChecked() || w->actSelectInvert->isChecked());
    EXPECT_EQ(w->Chart().SelectMode(), smSelect);
}

TEST_F(ViewerTest, NextAtTheEndWrapsOnlyWhenPlayingInCycle)
{
    TfrmDrawer* w = Start({WriteFilm(QStringLiteral("three.zrd"), {"A", "B", "C"})});
    ASSERT_NE(w, nullptr);
    const std::vector<int> film = w->FilmSlides();
    ASSERT_EQ(film.size(), 3u);
    EXPECT_TRUE(w->actSlidePlayCycled->isChecked());  // on at start

    w->actSlideLastExecute();
    EXPECT_EQ(w->Chart().Slide, film.back());
    w->actSlidePlayCycled->setChecked(false);
    // With cycling off, Next on the last slide stays there.
    w->actSlideNextExecute();
    EXPECT_EQ(w->Chart().Slide, film.back());
    w->actSlidePlayCycled->setChecked(true);
    // With cycling on, Next on the last slide wraps to the first.
    w->actSlideNextExecute();
    EXPECT_EQ(w->Chart().Slide, film.front());
    // Prev wraps the other way, from the first slide to the last, and afterwards steps back
    // normally.
    w->actSlidePrevExecute();
    EXPECT_EQ(w->Chart().Slide, film.back());
    w->actSlidePrevExecute();
    EXPECT_EQ(w->Chart().Slide, film[1]);
}

TEST_F(ViewerTest, PlayTimerStepsAndStopsAtTheEndWithoutCycle)
{
    TfrmDrawer* w = Start({WriteFilm(QStringLiteral("three.zrd"), {"A", "B", "C"})});
    ASSERT_NE(w, nullptr);
    const std::vector<int> film = w->FilmSlides();
    // The timer runs at 1000 ms from the start; playback is decided by the action's check, not by
    // starting the timer.
    EXPECT_EQ(w->timSlidePlay.interval(), 1000);
    EXPECT_TRUE(w->timSlidePlay.isActive());
    w->actSlideFirstExecute();
    w->actSlidePlayCycled->setChecked(false);
    w->actSlidePlay->trigger();
    // Triggering the action checks it and switches its image from 39 to 72.
    EXPECT_EQ(w->ImageIndexOf(w->actSlidePlay), 72);
    // The timer handler is called directly, so each call is exactly one tick with no waiting.
    w->timSlidePlayTimer();
    EXPECT_EQ(w->Chart().Slide, film[1]);
    w->timSlidePlayTimer();
    // The third tick finds the last slide with cycling off, so play stops: the slide stays and the
    // action returns to its starting image.
    w->timSlidePlayTimer();
    EXPECT_EQ(w->Chart().Slide, film[2]);
    EXPECT_FALSE(w->actSlidePlay->isChecked());
    EXPECT_EQ(w->ImageIndexOf(w->actSlidePlay), 39);
}

TEST_F(ViewerTest, ActionsCarryTheirCaptionsShortcutsAndStartingChecks)
{
    TfrmDrawer* w = Start();
    ASSERT_NE(w, nullptr);
    struct TCase {
        QAction* action;
        const char16_t* caption;
        QKeySequence shortcut;
        bool checked;
        int image;
    };
    // Each row gives the caption, shortcut (empty for the toggles), starting check and image index
    // of one action.
    const TCase cases[] = {
        {w->actFileLoadNew, u"Открыть, создав слайд...", QKeySequence(QStringLiteral("Ctrl+O")), false, 0},
        {w->actFileSaveAs, u"Сохранить как...", QKeySequence(QStringLiteral("Ctrl+S")), false, 4},
        {w->actFilePrint, u"Печать", QKeySequence(QStringLiteral("Ctrl+P")), false, 6},
        {w->actViewRefresh, u"Обновить", QKeySequence(QStringLiteral("Ctrl+R")), false, 8},
        {w->actViewSource, u"Редактор команд ZRD", QKeySequence(QStringLiteral("Ctrl+E")), false, 14},
        {w->actSelectAll, u"Выделить все", QKeySequence(QStringLiteral("Ctrl+A")), false, 17},
        {w->actSelectTable, u"Таблица выделенных точек", QKeySequence(QStringLiteral("Ctrl+T")), false, 18},
        {w->actSlidePlay, u"Запустить фильм", QKeySequence(QStringLiteral("Ctrl+F")), false, 39},
        {w->actViewBuffered, u"Буферизация", {}, true, 62},
        {w->actViewNearSelected, u"Подписи выделенных точек", {}, true, 63},
        {w->actSelectInvert, u"Инвертировать выделение", {}, true, 70},
        {w->actSelectRect, u"Прямоугольник", {}, true, 67},
        {w->actSelectOut, u"Выделять за окном", {}, false, 12},
        {w->actSlidePlayCycled, u"Бесконечный фильм", {}, true, 71},
        {w->actHelpHints, u"Всплывающие подсказки", {}, true, 76},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.caption).toStdString());
        EXPECT_EQ(c.action->text(), QString::fromUtf16(c.caption));
        EXPECT_EQ(c.action->shortcut(), c.shortcut);
        EXPECT_EQ(c.action->isChecked(), c.checked);
        EXPECT_EQ(w->ImageIndexOf(c.action), c.image);
        EXPECT_FALSE(c.action->toolTip().isEmpty());
        // The tool tip and status tip must hold the same text.
        EXPECT_EQ(c.action->toolTip(), c.action->statusTip());
    }

    // The tool bar shows exactly the 18 buttons, in order.
    const QList<QAction*> buttons = w->barTools->actions();
    ASSERT_EQ(buttons.size(), 18);
    EXPECT_EQ(buttons[0], w->actFileLoadNew);
    EXPECT_EQ(w->barTools->widgetForAction(buttons[3]), w->tobViewNear);
    EXPECT_EQ(w->barTools->widgetForAction(buttons[6]), w->tobSelectMode);
    EXPECT_EQ(w->barTools->widgetForAction(buttons[7]), w->tobSelectShape);
    EXPECT_EQ(buttons[13], w->actSlidePlay);
    EXPECT_EQ(buttons[17], w->actHelpViewer);
    for (QAction* button : buttons) EXPECT_TRUE(w->barTools->widgetForAction(button)->isVisible());

    // Triggering the toggles flips them from their starting state: tool bar hints turn off and the
    // chart starts selecting outside the window, and both actions switch images.
    w->actHelpHints->trigger();
    EXPECT_FALSE(w->ToolBarHints());
    EXPECT_EQ(w->ImageIndexOf(w->actHelpHints), 33);
    w->actSelectOut->trigger();
    EXPECT_TRUE(w->Chart().SelectOutside());
    EXPECT_EQ(w->ImageIndexOf(w->actSelectOut), 66);
}

TEST_F(ViewerTest, StatusTextsAndCaptionsFollowTheChart)
{
    TfrmDrawer* w = Start();
    ASSERT_NE(w, nullptr);
    const QString chart = TestPath(QStringLiteral("status.zrd"));
    QFile file(chart);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second slide is named "second" by its #NewSlide line, while the first slide carries only
    // the file's own name.
    file.write("#Title One\n1\t2\n#NewSlide second\n#Title Two\n1\t3\n");
    file.close();
    w->LoadOnSlide({chart});
    Settle();
    // After loading, the last slide is shown and its name replaces the file name in the caption.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("second - Quillet:1"));
    w->actSlideFirstExecute();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("status.zrd - Quillet:1"));
    EXPECT_EQ(app_->Title(), w->windowTitle());

    w->actViewRefreshExecute();
    // The "busy" status text appears as soon as the refresh starts. Then up to 50 Settle rounds
    // wait for the "ready" text, because drawing continues through the event loop.
    EXPECT_EQ(w->barStatus->currentMessage(), QStringLiteral("Идёт обновление графика..."));
    for (int i = 0; i < 50 && w->barStatus->currentMessage() != QStringLiteral("График готов"); ++i) Settle();
    EXPECT_EQ(w->barStatus->currentMessage(), QStringLiteral("График готов"));
}

TEST_F(ViewerTest, HelpPagesOpenFromTheFolderAboveTheProgram)
{
    // The doc folder sits in the test folder, which is the parent of the program folder "bin" set
    // up by the fixture.
    QDir(folder_.path()).mkpath(QStringLiteral("doc"));
    QFile page(TestPath(QStringLiteral("doc/intro.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    TfrmDrawer* w = Start();
    ASSERT_NE(w, nullptr);
    w->actHelpDocExecute();
    ASSERT_EQ(shell_->opened.size(), 1u);
    // The page is passed to the shell as a local-file URL built from the absolute path.
    EXPECT_EQ(shell_->opened[0], QUrl::fromLocalFile(QDir(folder_.path()).filePath(QStringLiteral("doc/intro.html"))));
    // A missing page is said, not silently ignored.
    w->actHelpViewerExecute();
    // gui.html does not exist, so nothing more is opened and one message names the page.
    EXPECT_EQ(shell_->opened.size(), 1u);
    ASSERT_EQ(shell_->messages.size(), 1);
    EXPECT_TRUE(shell_->messages.front().contains(QStringLiteral("gui.html")));
    w->actHelpAboutExecute();
    // About runs one modal dialog through the shell instead of blocking the test.
    EXPECT_EQ(shell_->modalRuns, 1);
}

TEST_F(ViewerTest, ClosingTheFirstWindowHandsTheTableAndEditorToTheNext)
{
    TfrmDrawer* w1 = Start({WriteFilm(QStringLiteral("one.zrd"), {"A"})});
    ASSERT_NE(w1, nullptr);
    TfrmDrawer* w2 = w1->LoadInNewWindows({WriteFilm(QStringLiteral("two.zrd"), {"B"})}).front();
    Settle();
    // Only the first window's chart feeds the shared table grid; the second starts with none.
    EXPECT_EQ(w1->Chart().SelectedPointsGrid(), app_->Table().grdMain);
    EXPECT_EQ(w2->Chart().SelectedPointsGrid(), nullptr);

    w1->close();
    Settle();
    ASSERT_EQ(app_->Drawers().size(), 1u);
    EXPECT_EQ(app_->FirstDrawer(), w2);
    // Closing window 1 makes window 2 the first drawer, and it takes over the grid.
    EXPECT_EQ(w2->Chart().SelectedPointsGrid(), app_->Table().grdMain);

    // The table now fills from window 2's chart.
    w2->actSelectAllExecute();
    w2->actSelectTableExecute();
    Settle();
    EXPECT_TRUE(app_->Table().isVisible());
    // Selecting all three points and showing the table gives one heading row plus three point
    // rows.
    EXPECT_EQ(app_->Table().grdMain->RowCount(), 4);  // heading and three points
}

}  // namespace
