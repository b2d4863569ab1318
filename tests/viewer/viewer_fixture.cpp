/*
 * Implements the test fixture: a shell that records every desktop request and answers dialogs from
 * preset fields, and a setup that starts the viewer with a chosen command line inside a temporary
 * folder. Start() builds a fresh shell and hands its ownership to the viewer application, keeping
 * a raw pointer so the test can read what was recorded. WriteFilm() writes chart files for Start()
 * to load, and TearDown() destroys the application before restoring the working folder.
 */
#include "viewer_fixture.h"

#include "frm_drawer.h"

#include <QCoreApplication>
#include <QFile>
#include <QPrinter>
#include <QTest>

bool TRecordingShell::OpenDocument(const QUrl& url)
{
    opened.push_back(url);
    // Nothing is opened; the call is recorded and reports success, so the program takes no failure
    // path.
    return true;
}

bool TRecordingShell::StartProgram(const QString& program, const QStringList& arguments)
{
    started.emplace_back(program, arguments);
    return true;
}

void TRecordingShell::ShowMessage(QWidget*, const QString& caption, const QString& text)
{
    // The recorded text is the caption, ": " and the text, and tests compare against that form.
    messages.append(caption + QStringLiteral(": ") + text);
}

bool TRecordingShell::AskYesNo(QWidget*, const QString& caption, const QString& text)
{
    questions.append(caption + QStringLiteral(": ") + text);
    return yesAnswer;
}

bool TRecordingShell::AskPrint(QWidget*, QPrinter& printer, int lowest, int highest, TPrintChoice& choice)
{
    printLowest = lowest;
    printHighest = highest;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Printing is sent to a PDF file so tests can count its pages. The choice comes from
    // printChoice, and printAccepted decides whether the print goes ahead.
    printer.setOutputFileName(printFile);
    choice = printChoice;
    return printAccepted;
}

void ViewerTest::SetUp()
{
    ASSERT_TRUE(folder_.isValid());
    // Tests change the current folder, so the old one is restored in TearDown.
    savedCurrent_ = QDir::currentPath();
    // The program's own folder: nothing beside it unless a test puts it there.
    programFolder_ = TestPath(QStringLiteral("bin"));
    QDir().mkpath(programFolder_);
}

void ViewerTest::TearDown()
{
    // The application is destroyed first, then Settle runs its deferred deletions before the
    // folder state is restored.
    app_.reset();
    Settle();
    QDir::setCurrent(savedCurrent_);
}

TfrmDrawer* ViewerTest::Start(const QStringList& arguments)
{
    auto shell = std::make_unique<TRecordingShell>();
    // The application owns the shell; this pointer stays valid only until app_ is reset or
    // replaced.
    shell_ = shell.get();
    shell_->printFile = TestPath(QStringLiteral("print.pdf"));
    app_ = std::make_unique<TViewerApp>(arguments, programFolder_, std::move(shell));
    app_->Start();
    TfrmDrawer* first = app_->FirstDrawer();
    // The application may not create a drawer, in which case null is returned without waiting.
    if (first) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(first));
    }
    Settle();
    return first;
}

QString ViewerTest::WriteFilm(const QString& name, const QStringList& titles)
{
    QString text;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        if (i > 0) text += QStringLiteral("#NewSlide\n");
        // Each slide has three points with y values i + 1, i + 3 and 2i + 1. For example, the
        // second slide (i = 1) gets 2, 4 and 3.
        text += QStringLiteral("#Title %1\n#Series S\n1\t%2\tp1\n2\t%3\tp2\n3\t%4\tp3\n")
                    .arg(titles[i])
                    .arg(i + 1)
                    .arg(i + 3)
                    .arg(2 * i + 1);
    }
    const QString path = TestPath(name);
    QFile file(path);
    // Truncate replaces any earlier file of the same name; the file is flushed and closed when it
    // goes out of scope.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    return path;
}

void ViewerTest::Settle()
{
    // Three rounds are used because processing events or deleting objects can post further events.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
