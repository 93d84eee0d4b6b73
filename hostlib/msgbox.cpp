// SPDX-License-Identifier: GPL-3.0-or-later
#include "msgbox.h"

#include <QApplication>
#include <QMessageBox>

#include "core/app.h"

namespace {
// May still be null when no window of the program is active; the box then has no parent.
QWidget* ownerOr(QWidget* owner) { return owner ? owner : QApplication::activeWindow(); }
}  // namespace

void ShowMessage(QWidget* owner, const QString& text, const QString& title, ReportIcon icon, const QString& detail) {
    // Error and Question have icons of their own; any other ReportIcon value shows none.
    const QMessageBox::Icon qicon = icon == ReportIcon::Error      ? QMessageBox::Critical
                                    : icon == ReportIcon::Question ? QMessageBox::Question
                                                                   : QMessageBox::NoIcon;
    QMessageBox box(qicon, title.isEmpty() ? QString(AppTitle) : title, text, QMessageBox::Ok, ownerOr(owner));
    // A detailed text adds a button to the box that unfolds it, so it is set only when there is
    // one.
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.exec();
}

bool AskQuestion(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, ownerOr(owner));
    box.setDefaultButton(QMessageBox::No);
    // Any answer but Yes counts as No, closing the box with Esc included.
    return box.exec() == QMessageBox::Yes;
}

// The null owner makes ownerOr pick the active window.
void MessageBoxReporter::report(const QString& text) { ShowMessage(nullptr, text); }

void MessageBoxReporter::reportTitled(const QString& title, const QString& text, ReportIcon icon,
                                      const QString& detail) {
    ShowMessage(nullptr, text, title, icon, detail);
}

// Unlike the two reports, a question passes on the owner it was given.
bool MessageBoxReporter::ask(QWidget* owner, const QString& title, const QString& text) {
    return AskQuestion(owner, title, text);
}
