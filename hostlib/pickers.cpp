// SPDX-License-Identifier: GPL-3.0-or-later
#include "pickers.h"

#include <QCalendarWidget>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QVBoxLayout>

namespace {
// Red sits in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue. Bits above the 24th
// are masked off.
QColor fromBgr(qint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
// The reverse of fromBgr; a colour's alpha is dropped.
qint32 toBgr(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
}  // namespace

// Both color and custom are in/out: they preset the dialog and are written back only on OK, which
// returns 1.
qint32 Zelmora3ChooseColor(QWidget* owner, qint32& color, CustomColors& custom) {
    // Qt keeps one process-wide table of custom colours: it is loaded from ours each time.
    constexpr int slotCount = 16;
    // Stops the build if the record has fewer slots than the loops below index.
    static_assert(std::tuple_size_v<CustomColors> >= slotCount);
    for (int i = 0; i < slotCount; ++i)
        QColorDialog::setCustomColor(i, fromBgr(custom[static_cast<size_t>(i)]));
    QColorDialog dialog(fromBgr(color), owner);
    dialog.setObjectName(QStringLiteral("Zelmora3ChooseColor"));
    dialog.setWindowTitle(QStringLiteral("色の設定"));
    // The custom slotCount belong to Qt's own dialog; a desktop's dialog may not have them.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // On cancel, custom colours edited in the dialog stay in Qt's table but not in ours; the next
    // call loads ours over them.
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    for (int i = 0; i < slotCount; ++i)
        custom[static_cast<size_t>(i)] = toBgr(QColorDialog::customColor(i));
    color = toBgr(dialog.selectedColor());
    return 1;
}

// Turns a list of descriptions and patterns, separated by NUL characters, into Qt's form.
// "Images", NUL, "*.png;*.jpg" becomes "Images (*.png *.jpg)", and the entries are joined with
// ";;".
QString fileDialogFilter(const QString& filters) {
    const QStringList items = filters.split(QChar(0));
    QStringList out;
    // Steps in pairs; a last description without a pattern is left out.
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const QString& description = items[i];
        const QString& pattern = items[i + 1];
        if (description.isEmpty() || pattern.isEmpty())
            break;  // the list's end
        QStringList patterns = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        const QString spaced = patterns.join(QLatin1Char(' '));
        // A description that already ends in its pattern, with semicolons or with blanks, is kept
        // as it is, so the pattern does not appear twice.
        const bool shown = description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')) ||
                           description.endsWith(QLatin1Char('(') + spaced + QLatin1Char(')'));
        out << (shown ? description : QStringLiteral("%1 (%2)").arg(description, spaced));
    }
    return out.join(QStringLiteral(";;"));
}

// Returns an empty text when the user cancels, as the folder dialog below does.
QString Zelmora3FileDlg(QWidget* owner, const QString& filters, const QString& title) {
    return QFileDialog::getOpenFileName(owner, title, QString(), fileDialogFilter(filters));
}

QString Zelmora3FolderDlg(QWidget* owner, const QString& title) {
    return QFileDialog::getExistingDirectory(owner, title);
}

QString pngSaveDlg(QWidget* owner, const QString& title, const QString& suggested) {
    QString path = QFileDialog::getSaveFileName(owner, title, suggested, QStringLiteral("PNG画像 (*.png)"));
    // "map" becomes "map.png" while "map.jpg" keeps its own suffix. The test for an empty path
    // keeps a cancel from turning into a file named ".png".
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    return path;
}

// The calendar opens on today's date; what date holds beforehand is not read, and a cancel leaves
// it unchanged.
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
    // A double-click on a day, or Enter, accepts the dialog just as OK does.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    const QDate d = calendar->selectedDate();
    // Qt numbers the days of the week 1 for Monday to 7 for Sunday; the remainder by 7 makes
    // Sunday 0 and leaves Monday to Saturday at 1 to 6. The weekday goes before the day of the
    // month, and the last four fields are set to zero.
    date = DateRecord{static_cast<qint16>(d.year()), static_cast<qint16>(d.month()),
                      static_cast<qint16>(d.dayOfWeek() % 7), static_cast<qint16>(d.day()), 0, 0, 0, 0};
    return 1;
}
