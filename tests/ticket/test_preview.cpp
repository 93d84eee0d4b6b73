// SPDX-License-Identifier: GPL-3.0-or-later
// The control panel's ticket preview in the composed program, on the recording host and the
// sample route: the ticket of every stop, the date modes across a route setting and a
// change of day, the switch off, the company list, a bad plugin choice and the copy.
#include <QtTest>

#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include "app/composition.h"
#include "tests/stub/stubhost.h"
#include "ticket/render.h"
#include "tools/route/routecsv.h"
#include "windows/frmctl.h"

namespace {

QString samplePath(const char* name) { return QStringLiteral(ZELMORA_SOURCE_DIR "/data/plugins/") + QLatin1String(name); }

QString decodeItf(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::ITF);
    hints.setTryRotate(true);
    const ZXing::Result r = ZXing::ReadBarcode(
        ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine())),
        hints);
    return r.isValid() ? QString::fromStdString(r.text()) : QString();
}

bool allWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

}  // namespace

class TestPreview : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<StubHost> m_host;
    std::unique_ptr<Simulation> m_sim;
    std::unique_ptr<ZelmoraApp> m_app;
    TicketPlugins m_reference;  // draws the expected tickets

    // The program started, with the preview on and the plugin chosen.
    void makeApp(const char* plugin = "full.4SP") {
        m_app.reset();
        m_host = std::make_unique<StubHost>();
        m_host->logWaits = false;
        m_sim = std::make_unique<Simulation>();
        m_app = std::make_unique<ZelmoraApp>(*m_sim, m_host->host());
        m_app->start();
        m_sim->options.fareFolder = m_dir.path();
        m_sim->options.preview.previewOn = 1;
        m_sim->options.preview.pluginPath = samplePath(plugin);
        m_sim->options.preview.fixedDate = QStringLiteral("2008/07/05");
        QVERIFY(m_app->ticketPlugin().SetPlgin(m_sim->options.preview.pluginPath));
    }
    // Route 00012 from section 1 on the keypad, through the lamp test.
    void setRoute() {
        for (int k : {10, 0, 0, 0, 1, 2, 11, 0, 0, 1})
            m_app->ctl().keypadKey(k)->click();
        m_app->ctl().resetButton(1)->click();
        m_host->advance(LampTestMs);
    }
    // The ticket the plugin draws for the current stop with this date and the host's time.
    QImage expected(const QString& date, int company = 0) {
        const RouteState& r = m_sim->io.route;
        const int n = r.DataIndex + 1;
        QImage image = m_app->ctl().previewImage();
        image.fill(Qt::white);
        m_reference.Zelmora4_DrawSeiriken(m_sim->options.preview.pluginPath, image, m_sim->io.table.stopName(n), date,
                                          m_host->now().time().toString(QStringLiteral("HH:mm:ss")), 12,
                                          m_sim->io.table.ticketNumber(n), static_cast<qint16>(n), static_cast<qint16>(company));
        return image;
    }

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void everyStopShowsItsTicket();
    void dateModes_data();
    void dateModes();
    void switchedOffStaysWhite();
    void companyList();
    void aBadPluginKeepsTheConsole();
    void copyPutsThePictureOnTheClipboard();
    void previewToggle();
};

void TestPreview::initTestCase() {
    QFile csv(QStringLiteral(ZELMORA_SOURCE_DIR "/data/12.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const RouteBuild b = buildRouteFromCsv(csv.readAll());
    QVERIFY2(b.ok(), qPrintable(b.error));
    QFile f(m_dir.filePath(QStringLiteral("12.hy3")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(b.file), b.file.size());
}

void TestPreview::cleanup() {
    m_app.reset();
    m_sim.reset();
    m_host.reset();
}

void TestPreview::everyStopShowsItsTicket() {
    makeApp();
    frmCtl& c = m_app->ctl();
    QCOMPARE(c.previewPicture()->size(), QSize(104, 124));
    QCOMPARE(c.previewImage().size(), QSize(104, 124));
    m_host->setNow(QDateTime(QDate(2026, 12, 20), QTime(10, 4, 7)));
    setRoute();
    // Drawn although the preview area is closed.
    QVERIFY(!c.previewToggle()->isChecked());
    for (int n = 1; n <= m_sim->io.route.DataCount; ++n) {
        if (n > 1) {
            m_host->setNow(m_host->now().addSecs(61));
            c.stepButton(1)->click();
        }
        QCOMPARE(m_sim->io.route.DataIndex + 1, n);
        const qint16 ticket = m_sim->io.table.ticketNumber(n);
        // Stop name, date, time, route, number, company: the plugin's own drawing of them.
        QVERIFY2(c.previewImage() == expected(QStringLiteral("12-20-2026")), qPrintable(m_sim->io.table.stopName(n)));
        // The barcode: route 012, outbound flag 0, the ticket number in two digits.
        QCOMPARE(decodeItf(c.previewImage()), QStringLiteral("0120%1").arg(ticket, 2, 10, QLatin1Char('0')));
    }
}

void TestPreview::dateModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("firstDay");    // the ticket before midnight
    QTest::addColumn<QString>("afterMidnight");  // stepped after midnight
    QTest::addColumn<QString>("newSetting");  // after a new route setting on the new day
    QTest::newRow("today") << int(DateToday) << "12-20-2026" << "12-21-2026" << "12-21-2026";
    // The kept date stays until the next route setting.
    QTest::newRow("kept at route setting") << int(DateKeptAtRouteSetting) << "12-20-2026" << "12-20-2026" << "12-21-2026";
    QTest::newRow("fixed") << int(DateFixed) << "2008/07/05" << "2008/07/05" << "2008/07/05";
}

void TestPreview::dateModes() {
    QFETCH(int, mode);
    QFETCH(QString, firstDay);
    QFETCH(QString, afterMidnight);
    QFETCH(QString, newSetting);
    makeApp();
    m_sim->options.preview.dateMode.choose(mode);
    frmCtl& c = m_app->ctl();
    m_host->setNow(QDateTime(QDate(2026, 12, 20), QTime(23, 59, 50)));
    setRoute();
    QVERIFY(c.previewImage() == expected(firstDay));
    m_host->setNow(QDateTime(QDate(2026, 12, 21), QTime(0, 0, 5)));
    c.stepButton(1)->click();
    QVERIFY(c.previewImage() == expected(afterMidnight));
    QVERIFY(c.previewImage() != expected(afterMidnight == firstDay ? QStringLiteral("12-22-2026") : firstDay));
    setRoute();
    QVERIFY(c.previewImage() == expected(newSetting));
}

void TestPreview::switchedOffStaysWhite() {
    makeApp();
    frmCtl& c = m_app->ctl();
    setRoute();
    QVERIFY(!allWhite(c.previewImage()));
    // Off: every update leaves the picture blank white, the last ticket included.
    m_sim->options.preview.previewOn = 0;
    c.stepButton(1)->click();
    QVERIFY(allWhite(c.previewImage()));
    c.stepButton(0)->click();
    QVERIFY(allWhite(c.previewImage()));
    // On with a path that no longer names a plugin: still a blank ticket, no message.
    m_sim->options.preview.previewOn = 1;
    m_sim->options.preview.pluginPath = m_dir.filePath(QStringLiteral("gone.4SP"));
    c.stepButton(1)->click();
    QVERIFY(allWhite(c.previewImage()));
    QVERIFY(m_host->log.filter(QStringLiteral("report")).isEmpty());
}

void TestPreview::companyList() {
    makeApp();
    frmCtl& c = m_app->ctl();
    QCOMPARE(c.companyList()->count(), 3);
    QCOMPARE(c.companyList()->itemText(2), QStringLiteral("みなと観光"));
    // Filled, the list chooses its first company.
    QCOMPARE(c.companyIndex(), 0);
    setRoute();
    QVERIFY(c.previewImage() == expected(QStringLiteral("12-20-2026"), 0));
    // The list has no handler: the choice shows at the next update.
    c.companyList()->setCurrentIndex(2);
    QVERIFY(c.previewImage() == expected(QStringLiteral("12-20-2026"), 0));
    c.stepButton(1)->click();
    QVERIFY(c.previewImage() == expected(QStringLiteral("12-20-2026"), 2));
    QVERIFY(c.previewImage() != expected(QStringLiteral("12-20-2026"), 0));
    // The list lies under the picture.
    QVERIFY(c.companyList()->geometry().top() > c.previewPicture()->geometry().bottom());
    // A plugin without companies: the list is left as it was (the plugin button empties it).
    QVERIFY(m_app->ticketPlugin().SetPlgin(samplePath("plain.4SP")));
    QCOMPARE(c.previewPicture()->size(), QSize(72, 112));
    QCOMPARE(c.companyList()->count(), 3);
    m_app->ticketPlugin().clearCompanyList();
    QCOMPARE(c.companyIndex(), -1);
}

void TestPreview::aBadPluginKeepsTheConsole() {
    makeApp();
    frmCtl& c = m_app->ctl();
    QFile bad(m_dir.filePath(QStringLiteral("bad.4SP")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("format = \"zelmora-ticket\"\nversion = 2\n");
    bad.close();
    // The plugin button's order: empty the company list, then set the plugin.
    m_app->ticketPlugin().clearCompanyList();
    QVERIFY(!m_app->ticketPlugin().SetPlgin(bad.fileName()));
    QCOMPARE(c.previewPicture()->size(), QSize(104, 124));
    QCOMPARE(c.companyList()->count(), 0);
    QCOMPARE(c.companyIndex(), -1);
}

void TestPreview::copyPutsThePictureOnTheClipboard() {
    makeApp();
    frmCtl& c = m_app->ctl();
    c.previewToggle()->setChecked(true);
    setRoute();
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    QTest::mousePress(c.previewPicture(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QMenu* menu = c.previewMenu();
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("コピー(&C)"));
    menu->actions().first()->trigger();
    menu->close();
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(104, 124));
    QVERIFY(copied.convertToFormat(QImage::Format_RGB32) == c.previewImage());
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    // A left click opens nothing.
    QTest::mousePress(c.previewPicture(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(!menu->isVisible());
}

void TestPreview::previewToggle() {
    makeApp();
    frmCtl& c = m_app->ctl();
    QCOMPARE(c.previewToggle()->toolTip(), QStringLiteral("整理券プレビューを開きます"));
    c.previewToggle()->click();
    QCOMPARE(c.previewToggle()->text(), QStringLiteral("<<"));
    QCOMPARE(c.previewToggle()->toolTip(), QStringLiteral("整理券プレビューを隠します"));
    QVERIFY(c.previewPicture()->isVisible());
    c.previewToggle()->click();
    QCOMPARE(c.previewToggle()->toolTip(), QStringLiteral("整理券プレビューを開きます"));
}

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
