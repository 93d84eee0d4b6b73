#include "msgbox.h"

#include <QMessageBox>

#include "core/app.h"

void ShowMessage(QWidget* owner, const QString& text, const QString& title, ReportIcon icon) {
    const QMessageBox::Icon qicon = icon == ReportIcon::Error      ? QMessageBox::Critical
                                    : icon == ReportIcon::Question ? QMessageBox::Question
                                                                   : QMessageBox::NoIcon;
    QMessageBox box(qicon, title.isEmpty() ? QString(AppTitle) : title, text, QMessageBox::Ok,
                    owner);
    box.exec();
}

void MessageBoxReporter::report(const QString& text) {
    ShowMessage(m_owner, text);
}

void MessageBoxReporter::reportTitled(const QString& title, const QString& text, ReportIcon icon) {
    ShowMessage(m_owner, text, title, icon);
}
