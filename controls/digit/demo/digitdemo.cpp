// SPDX-License-Identifier: GPL-3.0-or-later
// Shows 24 fare cells as the fare panel places them, with sample fares, and the options
// preview cell below. "--lamp" lights every digit; "--save FILE" writes a picture and quits.
// Double-clicking a cell opens the digit settings dialog and applies its choice to all cells.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "controls/digit/digitcell.h"
#include "core/units.h"
#include "hostlib/dlg100.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool lamp = args.contains(u"--lamp"_qs);

    QWidget panel;
    panel.setWindowTitle(u"digit cells"_qs);
    panel.resize(644, 400);
    QPalette dark = panel.palette();
    dark.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10));
    panel.setPalette(dark);
    panel.setAutoFillBackground(true);

    const int fares[24] = {0, -1, 150, 160, 170, 180, 190, 200, 210, 220, 230, 240,
                           250, 280, 310, 340, 370, 400, 450, 500, 620, 880, 1040, 12345};
    QList<M_DegitEm*> cells;
    for (int k = 0; k < 24; ++k) {
        const int r = k / 6;
        const int c = k % 6;
        auto* cell = new M_DegitEm(&panel);
        DegitPropertyStore props;
        props.write(u"DegitStyle"_qs, 2);
        cell->ReadProperties(props);
        if (k == 1)
            cell->setZeroMode(2);
        cell->setGeometry(px(750 + 1458 * c), px(1860 + 885 * r - (r == 3 ? 15 : 0)), 88, 34);
        cell->setValue(fares[k]);
        if (lamp)
            cell->ResetDegit(true);
        cells.append(cell);
        QObject::connect(cell, &DegitControl::DblClick, cell, [cell, &cells] {
            if (cell->ShowSetDlg(&Call_dlg100) != 1)
                return;
            for (auto* other : cells) {
                const Value v = other->Value();
                other->setShift(cell->Shift());
                other->setFillZero(cell->FillZero());
                other->setZeroMode(cell->ZeroMode());
                other->setValue(v);
            }
        });
    }

    auto* preview = new M_Degit(&panel);
    preview->ReadProperties(DegitPropertyStore());
    preview->move(50, 350);
    preview->setDegitSize(0);
    preview->setValue(123);

    panel.show();
    const int save = int(args.indexOf(u"--save"_qs));
    if (save > 0 && save + 1 < args.size()) {
        QTimer::singleShot(100, &panel, [&] {
            panel.grab().save(args.at(save + 1));
            app.quit();
        });
    }
    return app.exec();
}
