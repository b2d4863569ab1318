/*
 * Builds the about box as one centered column: the logo picture from the resource file, the text
 * lines, a link line and a close button. Clicking the link only calls the openLink callback given
 * to the constructor, so the caller decides what it opens. The close button accepts the dialog,
 * and SetCloseButtonVisible can hide or show it later.
 */
#include "frm_about.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(std::function<void()> openLink, QWidget* parent)
    : QDialog(parent), openLink_(std::move(openLink))
{
    setWindowTitle(QStringLiteral("О программе"));
    auto* layout = new QVBoxLayout(this);  // every widget below is owned by the dialog

    imgLogo = new QLabel(this);
    imgLogo->setPixmap(QPixmap(QStringLiteral(":/quillet/about.jpg")));
    imgLogo->setAlignment(Qt::AlignCenter);
    layout->addWidget(imgLogo);

    // Each call adds one centered label under the ones before it and returns it, so the link line
    // can be kept in lblLink.
    const auto line = [this, layout](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        return label;
    };
    line(QStringLiteral("Quenby -- библиотека построения графиков (собственная замена проекта)"));
    line(QStringLiteral("Quillet -- программа просмотра файлов формата ZRD"));
    line(QStringLiteral("Авторы: разработчики проекта UlvorinZO"));
    lblLink = line(QStringLiteral("<a href=\"doc\">Описание программы</a>"));
    lblLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link's href text is ignored; an empty openLink makes the click do nothing.
    connect(lblLink, &QLabel::linkActivated, this, [this](const QString&) {
        if (openLink_) openLink_();
    });

    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(btnClose, 0, Qt::AlignCenter);
}

void TfrmAbout::SetCloseButtonVisible(bool visible) { btnClose->setVisible(visible); }
