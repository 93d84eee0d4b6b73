// SPDX-License-Identifier: GPL-3.0-or-later
#include "properties.h"

// Turns a plugin description into display lines, one per property, each a label followed by its
// value. The yes/no flags count as set only when they are exactly 1, so 2 or -1 reads as 不可.
QStringList plgPropertyLines(const PlgInfo& info) {
    const auto yesNo = [](bool yes) { return yes ? QStringLiteral("---> 可能") : QStringLiteral("---> 不可"); };
    QStringList lines;
    lines << QStringLiteral("日付の印字 ") + yesNo(info.CanDate == 1);
    lines << QStringLiteral("時刻の印字 ") + yesNo(info.CanTime == 1);
    lines << QStringLiteral("系統番号の印字 ") + yesNo(info.CanRoute == 1);
    lines << QStringLiteral("停名の印字 ") + yesNo(info.CanStopName == 1);
    lines << QStringLiteral("バーコード印字 ") + yesNo(info.CanBarcode == 1);
    // These four lines describe the barcode and would mean nothing for a plugin without one.
    if (info.CanBarcode == 1) {
        lines << QStringLiteral("バーコード本数 ---> ") + QString::number(info.BarcodeCount);
        // Only mode 1 is shown as 連番式; any other value gets the second wording.
        lines << QStringLiteral("バーコード系統方式 ") +
                     (info.BarcodeRouteMode == 1 ? QStringLiteral("---> 連番式") : QStringLiteral("---> 系統番号＋往復フラグ"));
        lines << QStringLiteral("設定可能な系統範囲 ") + QStringLiteral("---> 1 ～ ") + QString::number(info.RouteMax);
        lines << QStringLiteral("停留所認識範囲 ---> ") + QString::number(info.StopFrom) + QStringLiteral(" ～ ") +
                     QString::number(info.StopTo);
    }
    // Unlike the flags above this is a count, so one or more company names means yes.
    lines << QStringLiteral("社名切り替え:") + yesNo(info.CorpCount >= 1);
    return lines;
}
