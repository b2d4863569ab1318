// A viewer started on a command line of the test's choosing, with a shell that records what
// the program asks of the desktop and answers its dialogs from the test.
#pragma once

#include "viewer_app.h"
#include "viewer_shell.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

class TfrmDrawer;

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

class TRecordingShell : public TViewerShell {
public:
    std::vector<QUrl> opened;
    std::vector<std::pair<QString, QStringList>> started;
    QStringList messages;
    QStringList questions;
    int modalRuns = 0;

    QStringList openAnswer;
    QString saveAnswer;
    bool yesAnswer = true;
    bool printAccepted = true;
    QString printFile;  // printing goes to this PDF
    TPrintChoice printChoice;
    int printLowest = 0;
    int printHighest = 0;

    bool OpenDocument(const QUrl& url) override;
    bool StartProgram(const QString& program, const QStringList& arguments) override;
    void ShowMessage(QWidget*, const QString& caption, const QString& text) override;
    bool AskYesNo(QWidget*, const QString& caption, const QString& text) override;
    QStringList AskOpenFileNames(QWidget*, const QString&, const QString&) override { return openAnswer; }
    QString AskSaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override
    {
        return saveAnswer;
    }
    bool AskPrint(QWidget*, QPrinter& printer, int lowest, int highest, TPrintChoice& choice) override;
    void RunModal(QDialog&) override { ++modalRuns; }
};

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program as with these arguments; returns the first window, shown.
    TfrmDrawer* Start(const QStringList& arguments = {});
    // A chart file in the test folder with the given slide titles (one slide each).
    QString WriteFilm(const QString& name, const QStringList& titles);
    QString TestPath(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    // Lets pending paints and deferred deletions happen.
    static void Settle();

    QTemporaryDir folder_;
    QString programFolder_;
    QString savedCurrent_;
    TRecordingShell* shell_ = nullptr;
    std::unique_ptr<TViewerApp> app_;
};
