// Everything through which the viewer reaches the user and the desktop: dialogs, message
// boxes, the desktop's document opener and program start. Tests put a shell of their own
// in its place.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QPrinter;
class QUrl;
class QWidget;

// Which slides the user chose to print.
struct TPrintChoice {
    enum class TKind { All, Range, Current };
    TKind kind = TKind::All;
    int from = 0;
    int to = 0;
};

class TViewerShell {
public:
    virtual ~TViewerShell() = default;

    virtual bool OpenDocument(const QUrl& url) = 0;
    virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;

    virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;

    // Empty when cancelled.
    virtual QStringList AskOpenFileNames(QWidget* parent, const QString& title,
                                         const QString& filter) = 0;
    virtual QString AskSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& defaultSuffix, const QString& proposedName) = 0;
    // False when cancelled; the printer is set up by the dialog.
    virtual bool AskPrint(QWidget* parent, QPrinter& printer, int lowest, int highest,
                          TPrintChoice& choice) = 0;

    virtual void RunModal(QDialog& dialog) = 0;
};

// The shell of the running program: Qt's dialogs, QDesktopServices and QProcess (no
// command shell in between).
class TDesktopShell : public TViewerShell {
public:
    bool OpenDocument(const QUrl& url) override;
    bool StartProgram(const QString& program, const QStringList& arguments) override;
    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override;
    QStringList AskOpenFileNames(QWidget* parent, const QString& title,
                                 const QString& filter) override;
    QString AskSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                            const QString& defaultSuffix, const QString& proposedName) override;
    bool AskPrint(QWidget* parent, QPrinter& printer, int lowest, int highest,
                  TPrintChoice& choice) override;
    void RunModal(QDialog& dialog) override;
};
