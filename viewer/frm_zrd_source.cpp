/*
 * Lets the user type command lines and, on F2, sends them one by one to a chart that the target
 * function supplies at that moment, then redraws that chart. F2 is caught from the editor, through
 * an event filter, and on the window itself. With no target function or no chart, F2 does nothing.
 */
#include "frm_zrd_source.h"

#include "sli_chart.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmZrdSource::TfrmZrdSource(std::function<TSliChart*()> target, QWidget* parent)
    : QWidget(parent, Qt::Window), target_(std::move(target))
{
    setWindowTitle(QStringLiteral("Редактор команд ZRD"));
    edtSource = new QPlainTextEdit(this);  // owned by the window
    edtSource->setObjectName(QStringLiteral("edtSource"));
    edtSource->setPlainText(
        QStringLiteral("## Для передачи набранных здесь команд текущему слайду нажмите F2\n"));
    edtSource->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);  // owned by the window
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edtSource);
    resize(520, 360);
}

void TfrmZrdSource::SendSource()
{
    TSliChart* chart = target_ ? target_() : nullptr;
    if (!chart) return;
    // Splitting on newline keeps empty lines, including the empty piece after a final newline, and
    // each piece is sent.
    for (const QString& line : edtSource->toPlainText().split(u'\n')) chart->SendCommand(line);
    // Redrawing happens once, after all lines are sent.
    chart->Redraw();
}

bool TfrmZrdSource::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtSource && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
        SendSource();
        // Consuming F2 keeps it from reaching the editor.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmZrdSource::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F2)
        SendSource();
    else
        QWidget::keyPressEvent(event);
}
