// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog and the quit question on a real X server with a window manager (run
// under Xvfb and openbox): the dialog asks for a title bar only and does not offer to be
// minimised; minimised anyway, a real click on the fare panel or the console brings it
// back; the quit question's buttons read in Japanese.
#include <QtTest>

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include "app/composition.h"
#include "app/translations.h"
#include "hostlib/msgbox.h"
#include "settings/frmoption.h"
#include "tests/stub/stubhost.h"
#include "realclick.h"

class TestDialogX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void comesBackAfterMinimise_data();
    void comesBackAfterMinimise();
    void quitQuestionInJapanese_data();
    void quitQuestionInJapanese();

private:
    bool m_japanese = false;
};

namespace {
// Notes that the watched window was minimised (it may come back at once).
struct MinimiseWatch : QObject {
    bool minimised = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::WindowStateChange && static_cast<QWidget*>(o)->isMinimized())
            minimised = true;
        return false;
    }
};


QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The fields of a window's _MOTIF_WM_HINTS as xprop reads them: flags, functions,
// decorations, input mode, status; empty when the window has none.
QList<uint> motifHints(WId w) {
    const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w), QStringLiteral("_MOTIF_WM_HINTS")});
    const qsizetype eq = out.indexOf(QLatin1Char('='));
    QList<uint> fields;
    if (eq < 0)
        return fields;
    for (const QString& f : out.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        fields << f.trimmed().toUInt(nullptr, 0);
    return fields;
}

// Opens the options dialog with a real click on the console's "設定..." and runs `whileOpen`
// inside the dialog's wait once the window manager has placed it, then clicks "OK".
// False when the dialog did not open or did not close by the click.
bool withOptionsOpen(frmCtl& c, frmOption& d, const std::function<void()>& whileOpen) {
    bool ran = false, okClicked = false;
    QRect placed;
    int steady = 0;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &d, [&] {
        if (!d.isVisible() || !d.windowHandle() || !d.windowHandle()->isExposed())
            return;
        if (d.frameGeometry() != placed) {
            placed = d.frameGeometry();
            steady = 0;
            return;
        }
        if (++steady < 4)
            return;
        poll.stop();
        whileOpen();
        ran = true;
        if (d.isVisible() && !d.isMinimized())
            okClicked = realClick(d.findChild<QPushButton*>(QStringLiteral("Command4")));
    });
    poll.start();
    QTimer::singleShot(30000, &d, [&] {
        if (d.isVisible())
            d.accept();
    });
    if (!realClick(c.settingsButton()))
        return false;
    const bool closed = QTest::qWaitFor([&] { return ran && !d.isVisible(); }, 35000);
    return closed && okClicked;
}
}  // namespace

void TestDialogX11::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    for (const char* tool : {"xdotool", "xprop"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs %1").arg(QString::fromLatin1(tool))));
    m_japanese = installQtTranslations(*qApp);
}

void TestDialogX11::comesBackAfterMinimise_data() {
    QTest::addColumn<bool>("byPanel");
    QTest::newRow("a click on the fare panel") << true;
    QTest::newRow("a click on the console") << false;
}

void TestDialogX11::comesBackAfterMinimise() {
    QFETCH(bool, byPanel);
    StubHost stub;
    Simulation sim;
    ZelmoraApp app(sim, stub.host());
    app.start();
    Form1& f = app.form1();
    frmCtl& c = app.ctl();
    frmOption& d = app.options();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTRY_COMPARE_WITH_TIMEOUT(c.frameGeometry().bottomRight(), screen.bottomRight(), 10000);

    QList<uint> hints;
    bool minimised = false, back = false;
    MinimiseWatch watch;
    d.installEventFilter(&watch);
    const bool closed = withOptionsOpen(c, d, [&] {
        hints = motifHints(d.winId());
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(d.winId())});
        minimised = QTest::qWaitFor([&] { return watch.minimised; }, 5000);
        // Give the window manager time to move the focus on, then click the other window.
        QTest::qWait(300);
        realClick(byPanel ? static_cast<QWidget*>(&f) : static_cast<QWidget*>(&c));
        back = QTest::qWaitFor([&] { return d.isVisible() && !d.isMinimized() && d.windowHandle()->isExposed(); }, 5000);
        QTest::qWait(300);
    });
    QVERIFY(closed);
    // The Motif hints restrict the functions to moving and the decorations to the title
    // and the border: no menu, minimise, maximise or close.
    QCOMPARE(hints.size(), 5);
    constexpr uint hintsFunctions = 1u << 0, hintsDecorations = 1u << 1;
    constexpr uint funcMove = 1u << 2, decorBorder = 1u << 1, decorTitle = 1u << 3;
    QCOMPARE(hints[0] & (hintsFunctions | hintsDecorations), hintsFunctions | hintsDecorations);
    QCOMPARE(hints[1], funcMove);
    QCOMPARE(hints[2], decorBorder | decorTitle);
    QVERIFY(minimised);
    QVERIFY(back);
    // A window manager that minimised the dialog's family gives the windows back too.
    QVERIFY(!f.isMinimized());
    QVERIFY(!c.isMinimized());
    QTRY_VERIFY_WITH_TIMEOUT(c.isEnabled() && f.isEnabled(), 5000);
}

void TestDialogX11::quitQuestionInJapanese_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << QStringLiteral("はい");
    QTest::newRow("No") << int(QMessageBox::No) << QStringLiteral("いいえ");
}

void TestDialogX11::quitQuestionInJapanese() {
    if (!m_japanese)
        QSKIP("Qt's Japanese translation qtbase_ja.qm is missing (package qt6-translations-l10n)");
    QFETCH(int, button);
    QFETCH(QString, text);
    StubHost stub;
    MessageBoxReporter boxes;
    Simulation sim;
    ZelmoraApp app(sim, Host{stub, stub, boxes, stub, stub});
    app.start();
    frmCtl& c = app.ctl();
    QVERIFY(QTest::qWaitForWindowExposed(&c));

    // Inside the question's wait: read the buttons, then answer いいえ by a real click.
    QString title, question, caption;
    bool answered = false;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        poll.stop();
        title = box->windowTitle();
        question = box->text();
        if (QAbstractButton* b = box->button(QMessageBox::StandardButton(button)))
            caption = b->text();
        QAbstractButton* no = box->button(QMessageBox::No);
        QTest::qWait(200);
        answered = no && realClick(no);
        if (!QTest::qWaitFor([box] { return !box->isVisible(); }, 5000))
            box->done(QMessageBox::No);
    });
    poll.start();
    QVERIFY(!c.close());
    QVERIFY(answered);
    QCOMPARE(title, QStringLiteral("Zelmoraの終了確認"));
    QCOMPARE(question, QStringLiteral("Zelmoraを終了しますか？"));
    // Shown without the mnemonic: "はい(&Y)" reads "はい(Y)" with the Y underlined.
    caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
    QCOMPARE(caption, text);
    // いいえ: the console stays.
    QVERIFY(c.isVisible());
}

QTEST_MAIN(TestDialogX11)
#include "test_dialogx11.moc"
