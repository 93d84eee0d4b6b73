#include "msgbox.h"

#include <QMessageBox>

#include "core/app.h"

void ShowMessage(QWidget* owner, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? QString(AppTitle) : title, text, QMessageBox::Ok,
                    owner);
    box.exec();
}

void MessageBoxReporter::report(const QString& text) {
    ShowMessage(m_owner, text);
}
