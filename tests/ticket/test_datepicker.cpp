// SPDX-License-Identifier: GPL-3.0-or-later
// The date picker of the fixed ticket date (Call_dlg111) as a real dialog: a date taken
// with OK or by activating it in the calendar fills year, month, weekday and day; a cancel
// returns 0 and leaves the record zeroed.
#include <QtTest>

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "hostlib/pickers.h"

Q_DECLARE_METATYPE(DateRecord)

class TestDatePicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pick_data();
    void pick();
};

void TestDatePicker::pick_data() {
    QTest::addColumn<QString>("how");  // "ok", "activate" or "cancel"
    QTest::addColumn<qint32>("result");
    QTest::addColumn<DateRecord>("record");
    // 2008-07-05 was a Saturday: weekday 6, counted from Sunday 0.
    QTest::newRow("OK") << "ok" << 1 << DateRecord{2008, 7, 6, 5, 0, 0, 0, 0};
    QTest::newRow("activated in the calendar") << "activate" << 1 << DateRecord{2008, 7, 6, 5, 0, 0, 0, 0};
    QTest::newRow("cancelled") << "cancel" << 0 << DateRecord{};
}

void TestDatePicker::pick() {
    QFETCH(QString, how);
    QFETCH(qint32, result);
    QFETCH(DateRecord, record);
    bool driven = false;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("dlg111"))
            return;
        auto* calendar = dialog->findChild<QCalendarWidget*>();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        if (!calendar || !buttons)
            return dialog->reject();
        driven = true;
        calendar->setSelectedDate(QDate(2008, 7, 5));
        if (how == QLatin1String("ok"))
            buttons->button(QDialogButtonBox::Ok)->click();
        else if (how == QLatin1String("activate"))
            Q_EMIT calendar->activated(calendar->selectedDate());
        else
            buttons->button(QDialogButtonBox::Cancel)->click();
    });
    DateRecord date{};
    QCOMPARE(Call_dlg111(nullptr, date), result);
    QVERIFY(driven);
    QCOMPARE(date, record);
}

QTEST_MAIN(TestDatePicker)
#include "test_datepicker.moc"
