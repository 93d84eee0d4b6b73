// SPDX-License-Identifier: GPL-3.0-or-later
// A step's three drawings, the fare cells, the ticket preview and the stop-name line, each
// draw only themselves: the settled panel and preview are the same pixels whatever order
// they come in, so a step may put the cells on the screen first and draw the rest after.
#include <QtTest>

#include <QPushButton>

#include "app/composition.h"
#include "core/dispdata.h"
#include "core/farefile.h"
#include "tests/stub/stubhost.h"
#include "text/sjis.h"
#include "windows/form1.h"
#include "windows/frmctl.h"

namespace {

// Three stops whose every fare changes at every stop; the first stop has the long name.
void writeRoute(const QString& folder) {
    std::vector<FareRecordBytes> records;
    const QStringList names{QStringLiteral("青葉台駅前"), QStringLiteral("市役所前"), QStringLiteral("中央郵便局前")};
    for (int n = 1; n <= 3; ++n) {
        FareRecordBytes r;
        r.name = sjis::encode(names[n - 1]).bytes;
        r.ticket = static_cast<qint16>(n);
        for (int i = 0; i < 24; ++i)
            r.values[size_t(i)] = static_cast<qint16>(170 + 40 * n + 10 * i);
        records.push_back(r);
    }
    QFile f(folder + QStringLiteral("/12.hy3"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(encodeFareFile(records));
}

// What a person sees of a row: the panel window and the preview's picture.
struct Shown {
    QImage panel, preview;
};

// The program on the recording host with route 12 set from section 1, the lamp test over.
struct Program {
    StubHost host;
    Simulation sim;
    ZelmoraApp app{sim, host.host()};
    Program(const QString& folder, bool preview) {
        host.logWaits = false;
        app.start();
        sim.options.fareFolder = folder;
        sim.options.preview.previewOn = preview ? 1 : 0;
        sim.options.preview.pluginPath = QStringLiteral(ZELMORA_SOURCE_DIR "/data/plugins/full.4SP");
        for (int k : {10, 1, 2, 11, 1})
            app.ctl().keypadKey(k)->click();
        app.ctl().resetButton(1)->click();
        host.settle();
        QCoreApplication::processEvents();
    }
    int row() const { return sim.io.route.DataIndex + 1; }
    void stepTo(int n) {
        while (row() != n) {
            app.ctl().stepButton(row() < n ? 1 : 0)->click();
            host.settle();
        }
        QCoreApplication::processEvents();
    }
    Shown shown() {
        QCoreApplication::processEvents();
        return {app.form1().grab().toImage().convertToFormat(QImage::Format_RGB32),
                app.ctl().previewImage().convertToFormat(QImage::Format_RGB32)};
    }
    DispContext context() {
        return {sim.io, sim.options, sim.console, app.form1().port(), app.ctl().port(), host};
    }
};

}  // namespace

class TestStepOrder : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
private Q_SLOTS:
    void initTestCase() { writeRoute(m_dir.path()); }
    void settledPanelWhateverTheOrder_data();
    void settledPanelWhateverTheOrder();
};

void TestStepOrder::settledPanelWhateverTheOrder_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QStringList>("order");  // of "cells", "preview", "line"
    const QStringList before{"cells", "preview", "line"}, lineFirst{"line", "preview", "cells"},
        previewFirst{"preview", "line", "cells"};
    QTest::newRow("row 2, the order before") << 2 << false << before;
    QTest::newRow("row 2, the line first") << 2 << false << lineFirst;
    QTest::newRow("row 2 with its preview, the order before") << 2 << true << before;
    QTest::newRow("row 2 with its preview, the preview first") << 2 << true << previewFirst;
    QTest::newRow("row 3 with its preview, the line first") << 3 << true << lineFirst;
    // The first stop shows its name without "次は".
    QTest::newRow("back to row 1, the line first") << 1 << true << lineFirst;
}

void TestStepOrder::settledPanelWhateverTheOrder() {
    QFETCH(int, row);
    QFETCH(bool, preview);
    QFETCH(QStringList, order);
    Program p(m_dir.path(), preview);
    // The row as a step shows it, reached from another row.
    p.stepTo(row == 1 ? 2 : row - 1);
    p.stepTo(row);
    const Shown stepped = p.shown();
    // Another row on the screen, then this row drawn piece by piece in the given order.
    p.stepTo(row == 1 ? 2 : row - 1);
    const Shown other = p.shown();
    QVERIFY(other.panel != stepped.panel);
    QCOMPARE(other.preview != stepped.preview, preview);
    const DispContext ctx = p.context();
    for (const QString& piece : order) {
        if (piece == u"cells")
            QVERIFY(DispCells(ctx, row).ok());
        else if (piece == u"preview")
            DispPreview(ctx, row);
        else
            DispLine(ctx, row);
        QCoreApplication::processEvents();  // each piece on the screen before the next
    }
    const Shown drawn = p.shown();
    QCOMPARE(drawn.panel, stepped.panel);
    QCOMPARE(drawn.preview, stepped.preview);
}

QTEST_MAIN(TestStepOrder)
#include "test_steporder.moc"
