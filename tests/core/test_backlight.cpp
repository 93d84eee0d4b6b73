// SPDX-License-Identifier: GPL-3.0-or-later
// Backlight modes and panel pictures: which picture a mode shows, user images that are
// missing, damaged or of another size, the error numbers and their messages, and the
// label colour that follows the mode also after an error.
#include <QtTest>

#include "assets/panelpicture.h"
#include "core/backlight.h"
#include "tests/stub/stubhost.h"
#include "tests/stub/stubports.h"

namespace {

// The fare panel as the backlight sees it: three holders of distinct colours, so a wrong
// holder shows, and user pictures loaded from their files as the panel loads them.
struct FakePanel : StubPorts {
    // Indexed by mode, 0 to 2. The 644 by 351 size equals that of user.bmp, so a size check alone
    // could not tell a holder from that user picture.
    std::array<QImage, 3> holders;
    QImage picture;
    // Counts calls of show(). The constructor sets picture directly, so the count is still 0 when
    // a test starts.
    int pictureSets = 0;
    // No label colour is negative, so a run that logs no colour line fails the comparison at the
    // end of option4Click.
    qint32 labelColor = -1;

    FakePanel() {
        const QColor colors[3] = {Qt::darkGray, Qt::darkGreen, Qt::darkBlue};
        for (int m = 0; m < 3; ++m) {
            holders[static_cast<size_t>(m)] = QImage(644, 351, QImage::Format_RGB32);
            holders[static_cast<size_t>(m)].fill(colors[m]);
        }
        // One magenta pixel matches neither the size of a holder nor that of a user picture, so a
        // replacement cannot go unnoticed.
        picture = QImage(1, 1, QImage::Format_RGB32);  // what was shown before
        picture.fill(Qt::magenta);
        // The lambda keeps this, so the FakePanel must stay at its address while panel can call
        // it. On an error the old picture stays and only the number goes back to the caller.
        panel.loadPicture = [this](const QString& path) {
            PanelImage loaded = loadPanelImage(path);
            if (loaded.error == 0)
                show(loaded.image);
            return loaded.error;
        };
    }
    void show(const QImage& image) {
        picture = image;
        ++pictureSets;
    }
    // Applies the mode, the holder's picture and the label colour taken from the log.
    void apply(const LookOptions& look, int mode, Reporter& reporter) {
        // A user image is shown during this call through loadPicture. A holder is only logged, and
        // is shown by the loop below. Nothing here empties the log, so a second apply on one
        // FakePanel would replay the earlier lines too.
        Option4_Click(panel, look, mode, reporter);
        // std::as_const picks the const iterators, so the loop does not detach a shared Qt list.
        for (const QString& line : std::as_const(log)) {
            // The prefix is 15 characters long, hence mid(15) on the next line. The number after
            // it indexes holders directly and must be 0 to 2.
            if (line.startsWith(QStringLiteral("picture holder ")))
                show(holders[size_t(line.mid(15).toInt())]);
            else if (line.startsWith(QStringLiteral("label color ")))
                labelColor = line.mid(12).toInt(nullptr, 16);
        }
    }
};

QImage solid(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

}  // namespace

class TestBacklight : public QObject {
    Q_OBJECT
private:
    // One folder serves the whole run and is deleted with the test object. The rows name files in
    // it, and path() makes the full names.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase();
    void option4Click_data();
    void option4Click();
    void errorMessages_data();
    void errorMessages();
};

// Qt Test runs this once before the other slots. A failed QVERIFY here keeps them from running, so
// they can rely on these files.
void TestBacklight::initTestCase() {
    QVERIFY(m_dir.isValid());
    // Must come first, because cut.bmp and locked.bmp below are made from this file.
    QVERIFY(solid(644, 351, Qt::red).save(path(QStringLiteral("user.bmp")), "BMP"));
    QVERIFY(solid(644, 351, Qt::yellow).save(path(QStringLiteral("パネル 画像.bmp")), "BMP"));
    // JPEG is lossy, so the colour may come back slightly changed. That is one reason why
    // option4Click checks a user picture by its size and not by its pixels.
    QVERIFY(solid(800, 400, Qt::blue).save(path(QStringLiteral("large.jpg")), "JPEG"));
    QVERIFY(solid(320, 200, Qt::green).save(path(QStringLiteral("small.bmp")), "BMP"));
    // The two literals are joined at compile time, so ZELMORA_SOURCE_DIR must be defined as a
    // quoted string.
    QVERIFY(QFile::copy(QStringLiteral(ZELMORA_SOURCE_DIR "/tests/core/panel.gif"), path(QStringLiteral("panel.gif"))));
    QFile text(path(QStringLiteral("text.bmp")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("これは画像ではありません\r\n");
    text.close();
    // A bitmap whose header is cut off after 30 bytes.
    QFile whole(path(QStringLiteral("user.bmp")));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QFile cut(path(QStringLiteral("cut.bmp")));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // The 14-byte file header survives whole, followed by 16 bytes of the info header. The file
    // still starts like a bitmap but cannot be decoded.
    cut.write(whole.read(30));
    cut.close();
    QFile::copy(path(QStringLiteral("user.bmp")), path(QStringLiteral("locked.bmp")));
    // An empty permission set takes away reading for the owner as well.
    QFile::setPermissions(path(QStringLiteral("locked.bmp")), QFileDevice::Permissions());
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.bmp")));
}

void TestBacklight::option4Click_data() {
    QTest::addColumn<int>("assign");      // 0 "内蔵しているパネルを自動で割り当てる", 1 "個別に設定する"
    QTest::addColumn<int>("kind");        // the mode's option: 0 "内蔵", 1 "ユーザーパネル"
    QTest::addColumn<QString>("file");    // the mode's path, in the test folder ("" for none)
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shows");   // "holder", "user" or "unchanged"
    QTest::addColumn<QSize>("size");      // of the user picture
    QTest::addColumn<int>("error");       // the number reported, 0 for none

    const QSize panel(644, 351);
    QTest::newRow("defaults show the built-in face") << 0 << 0 << "" << 1 << "holder" << QSize() << 0;
    // Both a kind and a path are set for the mode, yet assign 0 overrides them.
    QTest::newRow("automatic panels ignore a user choice") << 0 << 1 << "user.bmp" << 1 << "holder" << QSize() << 0;
    QTest::newRow("ON1 with a user image") << 1 << 1 << "user.bmp" << 1 << "user" << panel << 0;
    // The per-mode option decides: a mode left on "内蔵" keeps its own holder.
    QTest::newRow("own panels, ON2 built in") << 1 << 0 << "user.bmp" << 2 << "holder" << QSize() << 0;
    QTest::newRow("OFF with a user image") << 1 << 1 << "user.bmp" << 0 << "user" << panel << 0;
    // A deleted file, an empty path and a folder are passed over without a report. An image that
    // exists but cannot be read or decoded is reported, with 75 or 481.
    QTest::newRow("deleted image changes nothing") << 1 << 1 << "deleted.bmp" << 1 << "unchanged" << QSize() << 0;
    QTest::newRow("empty path changes nothing") << 1 << 1 << "" << 1 << "unchanged" << QSize() << 0;
    QTest::newRow("a folder is no image file") << 1 << 1 << "folder.bmp" << 1 << "unchanged" << QSize() << 0;
    QTest::newRow("text file named .bmp") << 1 << 1 << "text.bmp" << 1 << "unchanged" << QSize() << 481;
    QTest::newRow("bitmap cut in its header") << 1 << 1 << "cut.bmp" << 2 << "unchanged" << QSize() << 481;
    QTest::newRow("no access") << 1 << 1 << "locked.bmp" << 1 << "unchanged" << QSize() << 75;
    // The expected size is the file's own: the picture is not scaled to 644 by 351 when it is
    // loaded.
    QTest::newRow("larger JPEG") << 1 << 1 << "large.jpg" << 1 << "user" << QSize(800, 400) << 0;
    QTest::newRow("smaller bitmap") << 1 << 1 << "small.bmp" << 1 << "user" << QSize(320, 200) << 0;
    QTest::newRow("GIF") << 1 << 1 << "panel.gif" << 1 << "user" << panel << 0;
    QTest::newRow("Japanese name with a blank") << 1 << 1 << "パネル 画像.bmp" << 1 << "user" << panel << 0;
}

void TestBacklight::option4Click() {
    QFETCH(int, assign);
    QFETCH(int, kind);
    QFETCH(QString, file);
    QFETCH(int, mode);
    QFETCH(QString, shows);
    QFETCH(QSize, size);
    QFETCH(int, error);
    // Some users, such as root, can open a file without read permission. Error 75 cannot arise for
    // them, so the row is skipped instead of failing.
    if (file == QLatin1String("locked.bmp") && QFile(path(file)).open(QIODevice::ReadOnly))
        QSKIP("this user can read any file");

    LookOptions look;
    // One distinct colour per mode, so a colour taken from the wrong mode shows. Mode 2, for
    // example, must give 0xFF0000.
    look.labelColor = {0x0000FF, 0x00FF00, 0xFF0000};
    look.panelAssign.choose(assign);
    look.panelKind[static_cast<size_t>(mode)].choose(kind);
    // An empty name must stay empty. Passed through path() it would name the test folder.
    look.panelPath[static_cast<size_t>(mode)] = file.isEmpty() ? QString() : path(file);
    FakePanel panel;
    const QImage before = panel.picture;
    StubHost host;
    panel.apply(look, mode, host);

    if (shows == QLatin1String("holder")) {
        QCOMPARE(panel.picture, panel.holders[static_cast<size_t>(mode)]);
    } else if (shows == QLatin1String("user")) {
        QCOMPARE(panel.picture.size(), size);
        // Needed beside the size check, since a holder is also 644 by 351.
        QVERIFY(panel.picture != panel.holders[static_cast<size_t>(mode)]);
    } else {
        // The count also catches a picture that was set again to the same content.
        QCOMPARE(panel.pictureSets, 0);
        QCOMPARE(panel.picture, before);
    }
    // The labels take the mode's colour whatever happened to the picture.
    QCOMPARE(panel.labelColor, look.labelColor[static_cast<size_t>(mode)]);
    const QStringList reports = host.log.filter(QStringLiteral("report"));
    if (error == 0) {
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n')));
    } else {
        // QCOMPARE returns on failure, so reports[0] below is reached only when the list has one
        // entry.
        QCOMPARE(reports.size(), 1);
        // The expected text comes from panelImageErrorMessage itself, so this checks the number
        // and the prefix. The wording is checked in errorMessages.
        QCOMPARE(reports[0], QStringLiteral("report エラー: ") + panelImageErrorMessage(error));
    }
}

void TestBacklight::errorMessages_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("tail");
    const QString internal = QStringLiteral("　内部的なエラーです。Orvaneへ報告してください。エラー場所：frmCtl.Option4_Click()");
    const QString missing = QStringLiteral("　画像ファイルが見つからないか、指定している場所が不正です。");
    const QString device = QStringLiteral("　デバイスエラーもしくは準備が出来ていません。");
    QTest::newRow("7 out of memory") << 7 << internal;
    QTest::newRow("51 internal") << 51 << internal;
    QTest::newRow("53 not found") << 53 << missing;
    QTest::newRow("75 no access") << 75 << missing;
    QTest::newRow("76 path not found") << 76 << missing;
    QTest::newRow("57 device") << 57 << device;
    QTest::newRow("68 device unavailable") << 68 << device;
    QTest::newRow("481 no picture") << 481 << QStringLiteral("　指定した画像の内容が不正です。この部分では扱えません。");
    // The message still has its heading and the number 5, with nothing after them.
    QTest::newRow("another number has no text") << 5 << QString();
}

void TestBacklight::errorMessages() {
    QFETCH(int, code);
    QFETCH(QString, tail);
    // arg() is applied before the tail is appended, so only the fixed text has its placeholder
    // filled.
    QCOMPARE(panelImageErrorMessage(code), QStringLiteral("エラーです。\r\n\r\nエラーコード：%1").arg(code) + tail);
}

QTEST_MAIN(TestBacklight)
#include "test_backlight.moc"
