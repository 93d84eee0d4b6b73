// SPDX-License-Identifier: GPL-3.0-or-later
// The window system asked for: X11 first on a Wayland desktop with XWayland beside it, and
// whatever the user chose kept.
#include <QTest>

#include "app/platformchoice.h"

// Checks which window system a start asks Qt for, first as a plain decision and then as the
// command line made from it. The table hands preferredPlatform the variables and arguments as
// values, so its rows never touch the process's environment. The last test sets the real
// environment and builds PlatformArguments over an argv, to see the same choice arrive as an
// option. Neither needs a display, since the main at the end makes no GUI application.
class TestPlatformChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void preferred_data();
    void preferred();
    void arguments();
};

void TestPlatformChoice::preferred_data() {
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QStringList>("arguments");  // after the program's name
    QTest::addColumn<QByteArray>("expected");    // empty: Qt's own choice
    // Qt tries the platforms of such a list in order, so Wayland is still there if the xcb plugin
    // cannot start.
    const QByteArray xcbFirst("xcb;wayland");
    QTest::newRow("Wayland desktop with XWayland") << QByteArray() << QByteArray("wayland-0") << QByteArray(":0")
                                                   << QStringList{} << xcbFirst;
    // Qt reads an empty QT_QPA_PLATFORM as unset.
    QTest::newRow("empty QT_QPA_PLATFORM") << QByteArray("") << QByteArray("wayland-0") << QByteArray(":0")
                                           << QStringList{} << xcbFirst;
    QTest::newRow("the user's wayland") << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0")
                                        << QStringList{} << QByteArray();
    QTest::newRow("the user's offscreen") << QByteArray("offscreen") << QByteArray("wayland-0") << QByteArray(":0")
                                          << QStringList{} << QByteArray();
    QTest::newRow("the user's -platform") << QByteArray() << QByteArray("wayland-0") << QByteArray(":0")
                                          << QStringList{"-platform", "wayland"} << QByteArray();
    // The option counts wherever it stands and with one dash or two; here it follows another
    // option.
    QTest::newRow("the user's --platform") << QByteArray() << QByteArray("wayland-0") << QByteArray(":0")
                                           << QStringList{"-reverse", "--platform", "wayland"} << QByteArray();
    QTest::newRow("the user's -platform=") << QByteArray() << QByteArray("wayland-0") << QByteArray(":0")
                                           << QStringList{"-platform=wayland"} << QByteArray();
    // An option with a value that has nothing to do with the platform is no choice by the user.
    QTest::newRow("other Qt options") << QByteArray() << QByteArray("wayland-0") << QByteArray(":0")
                                      << QStringList{"-style", "fusion"} << xcbFirst;
    // With only one of the two displays there is nothing to prefer, so this row and the next ones
    // expect no choice.
    QTest::newRow("Wayland alone") << QByteArray() << QByteArray("wayland-0") << QByteArray() << QStringList{}
                                   << QByteArray();
    QTest::newRow("X11 alone") << QByteArray() << QByteArray() << QByteArray(":0") << QStringList{} << QByteArray();
    QTest::newRow("empty WAYLAND_DISPLAY") << QByteArray() << QByteArray("") << QByteArray(":0") << QStringList{}
                                           << QByteArray();
}

void TestPlatformChoice::preferred() {
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, display);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    // The rows leave out the program's name, so it is put in front here. "No preference" comes
    // back as nullopt and is turned into the empty array that the rows expect.
    const std::optional<QByteArray> chosen = preferredPlatform(
        {qpaPlatform, waylandDisplay, display, QStringList{QStringLiteral("zelmora")} + arguments});
    QCOMPARE(chosen.value_or(QByteArray()), expected);
}

void TestPlatformChoice::arguments() {
    // The platform goes to the application object on its command line; the environment
    // stays as it was, for the programs the program opens.
    qunsetenv("QT_QPA_PLATFORM");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("DISPLAY", ":0");
    // Arrays and not literals, because argv takes pointers to writable characters.
    char program[] = "zelmora", reverse[] = "-reverse";
    char* argv[] = {program, reverse, nullptr};
    PlatformArguments chosen(2, argv);
    // Two arguments came in and two were added: "-platform" and its value follow the user's own,
    // which keep their places. The closing null pointer moves from index 2 to index 4.
    QCOMPARE(chosen.argc(), 4);
    QCOMPARE(QByteArray(chosen.argv()[1]), QByteArray("-reverse"));
    QCOMPARE(QByteArray(chosen.argv()[2]), QByteArray("-platform"));
    QCOMPARE(QByteArray(chosen.argv()[3]), QByteArray("xcb;wayland"));
    QCOMPARE(chosen.argv()[4], nullptr);
    QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));

    // Only WAYLAND_DISPLAY is left now, as in the row "Wayland alone", so the same argv must come
    // through with nothing added.
    qunsetenv("DISPLAY");
    PlatformArguments kept(2, argv);
    QCOMPARE(kept.argc(), 2);
    QCOMPARE(QByteArray(kept.argv()[1]), QByteArray("-reverse"));
    QCOMPARE(kept.argv()[2], nullptr);
}

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "test_platformchoice.moc"
