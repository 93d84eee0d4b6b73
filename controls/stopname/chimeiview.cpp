// SPDX-License-Identifier: GPL-3.0-or-later
// Shows stop-name lines side by side for looking at the dots by eye.
//   chimei_view           a gallery: still names, both prefix modes, every FontMode, bold
//   chimei_view --one     a single line scrolling a long name at the default speed
//   chimei_view --at MS   the gallery with scrolling stopped MS milliseconds into the pass
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include "controls/stopname/chimeictl.h"

namespace {

struct Row {
    QString caption;
    QString text;
    int tsugiwaMode = 0;
    int fontMode = 0;
    bool bold = false;
    int speed = 5;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool one = args.contains(u"--one"_qs);
    const qsizetype at = args.indexOf(u"--at"_qs);
    chimei::ManualClock frozen;
    const QString longName = u"市立総合病院前・中央図書館入口"_qs;

    QWidget window;
    window.setStyleSheet(u"QWidget { background: #202020; color: #e0e0e0; }"_qs);
    auto* grid = new QGridLayout(&window);
    QList<Row> rows;
    if (one) {
        rows = {{u"scrolling, default speed"_qs, longName, 0, 0, false, 5}};
    } else {
        rows = {
            {u"2 cells"_qs, u"本町"_qs},
            {u"5 cells, prefix 2"_qs, u"中央公園前"_qs, 2},
            {u"10 cells"_qs, u"ゼルモラ市役所南口前広"_qs.left(10)},
            {u"scroll, prefix 1 (small は)"_qs, longName, 1, 0, false, 100},
            {u"scroll, prefix 2"_qs, longName, 2, 0, false, 100},
            {u"FontMode 0 Gothic"_qs, u"駅前ＡＢ１あア"_qs},
            {u"FontMode 1 Mincho"_qs, u"駅前ＡＢ１あア"_qs, 0, 1},
            {u"FontMode 2 kanji Gothic"_qs, u"駅前ＡＢ１あア"_qs, 0, 2},
            {u"FontMode 3 kanji Mincho"_qs, u"駅前ＡＢ１あア"_qs, 0, 3},
            {u"FontMode 4 alnum Gothic"_qs, u"駅前ＡＢ１あア"_qs, 0, 4},
            {u"half-width"_qs, u"ABC-12 ｴｷﾏｴ"_qs},
            {u"bold Gothic, prefix 2"_qs, u"東西線乗換"_qs, 2, 0, true},
            {u"bold Mincho, prefix 2"_qs, u"東西線乗換"_qs, 2, 1, true},
            {u"replacements 丨｜↑↓"_qs, u"丨｜↑↓ー－←→"_qs},
        };
    }
    int r = 0;
    for (const Row& row : rows) {
        auto* ctl = new ChimeiCtl_KX(&window);
        if (at >= 0)
            ctl->setClock(&frozen);
        ctl->setTsugiwaMode(row.tsugiwaMode);
        ctl->setFontMode(row.fontMode);
        ctl->setFontBold(row.bold);
        ctl->setTsugiwaBold(row.bold);
        ctl->setSpeed(row.speed);
        ctl->SetChimei(row.text);
        grid->addWidget(new QLabel(row.caption, &window), r, 0);
        grid->addWidget(ctl, r, 1);
        ++r;
    }
    if (at >= 0 && at + 1 < args.size())
        frozen.advance(args.at(at + 1).toLongLong());
    window.show();
    return app.exec();
}
