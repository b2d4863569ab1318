/*
 * Implements the desktop shell by passing each request straight to Qt. Documents go to
 * QDesktopServices, programs go to QProcess as detached processes with their argument list, and
 * questions and file choices go to modal Qt dialogs. Every Ask method blocks until its dialog
 * closes.
 */
#include "viewer_shell.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QUrl>

bool TDesktopShell::OpenDocument(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool TDesktopShell::StartProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

void TDesktopShell::ShowMessage(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox::warning(parent, caption, text);
}

bool TDesktopShell::AskYesNo(QWidget* parent, const QString& caption, const QString& text)
{
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QStringList TDesktopShell::AskOpenFileNames(QWidget* parent, const QString& title,
                                            const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
}

QString TDesktopShell::AskSaveFileName(QWidget* parent, const QString& title,
                                       const QString& filter, const QString& defaultSuffix,
                                       const QString& proposedName)
{
    // The viewer asks about replacing a file itself, as the question has its own wording.
    QFileDialog dialog(parent, title, proposedName, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // Because of this option, an existing file that the user chooses is returned without any
    // question from the dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Cancelling, or accepting with no file, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

bool TDesktopShell::AskPrint(QWidget* parent, QPrinter& printer, int lowest, int highest,
                             TPrintChoice& choice)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(lowest, highest);
    // Both ends of the range are preset to the whole span, so accepting a page range without
    // changing it yields lowest to highest.
    dialog.setFromTo(lowest, highest);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    if (dialog.exec() != QDialog::Accepted) return false;
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::PageRange:
        choice = {TPrintChoice::TKind::Range, dialog.fromPage(), dialog.toPage()};
        break;
    case QAbstractPrintDialog::Selection:
    // A selection and the current page both mean the slide being shown; from and to are left at
    // zero.
    case QAbstractPrintDialog::CurrentPage:
        choice = {TPrintChoice::TKind::Current, 0, 0};
        break;
    default:
        // Any other range, such as all pages, reports the full span that was passed in.
        choice = {TPrintChoice::TKind::All, lowest, highest};
        break;
    }
    return true;
}

void TDesktopShell::RunModal(QDialog& dialog) { dialog.exec(); }
