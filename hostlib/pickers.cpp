#include "pickers.h"

#include <QCalendarWidget>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QStringList>
#include <QVBoxLayout>

namespace {
QColor fromBgr(qint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
qint32 toBgr(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
}  // namespace

qint32 Zelmora3ChooseColor(QWidget* owner, qint32& color, CustomColors& custom) {
    // Qt keeps one process-wide table of custom colours; ours is the settings' table.
    const int n = qMin<int>(QColorDialog::customCount(), static_cast<int>(custom.size()));
    for (int i = 0; i < n; ++i)
        QColorDialog::setCustomColor(i, fromBgr(custom[static_cast<size_t>(i)]));
    QColorDialog dialog(fromBgr(color), owner);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    for (int i = 0; i < n; ++i)
        custom[static_cast<size_t>(i)] = toBgr(QColorDialog::customColor(i));
    if (!chosen)
        return 0;
    color = toBgr(dialog.selectedColor());
    return 1;
}

QString fileDialogFilter(const QString& filters) {
    const QStringList parts = filters.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return out.join(QStringLiteral(";;"));
}

QString Zelmora3FileDlg(QWidget* owner, const QString& filters, const QString& title) {
    return QFileDialog::getOpenFileName(owner, title, QString(), fileDialogFilter(filters));
}

QString Zelmora3FolderDlg(QWidget* owner, const QString& title) {
    return QFileDialog::getExistingDirectory(owner, title);
}

qint32 Call_dlg111(QWidget* owner, DateRecord& date) {
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("dlg111"));
    dialog.setWindowTitle(QStringLiteral("日付の選択"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setGridVisible(true);
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    const QDate d = calendar->selectedDate();
    date = DateRecord{static_cast<qint16>(d.year()), static_cast<qint16>(d.month()),
                      static_cast<qint16>(d.dayOfWeek() % 7), static_cast<qint16>(d.day()), 0, 0, 0, 0};
    return 1;
}
