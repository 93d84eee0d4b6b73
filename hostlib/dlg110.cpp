// SPDX-License-Identifier: GPL-3.0-or-later
#include "dlg110.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The box lives on the stack and exec() blocks until it is closed; the label, layout and buttons
// are its children and go with it. The mode has no effect here.
void Call_dlg110(QWidget* owner, int mode, const QString& text) {
    Q_UNUSED(mode);
    QDialog box(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    box.setObjectName(QStringLiteral("dlg110"));
    box.setWindowTitle(QStringLiteral("バージョン情報"));
    auto* layout = new QVBoxLayout(&box);
    // Works on a copy, as text is const; each CR LF pair becomes the single line feed.
    auto* label = new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), &box);
    // Lets the user select the version text with the mouse and copy it.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMargin(8);
    layout->addWidget(label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    box.setModal(true);
    box.exec();
}
