// SPDX-License-Identifier: GPL-3.0-or-later
#include "barcode.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <exception>

namespace {

// Builds the digit string for a ticket, turns it into bar modules through ZXing, and checks that
// the symbol fits the image. Route and ticket numbers are zero-padded to the width of their
// maxima. The layout check can therefore measure a string of zeros instead of a real ticket's
// data.
int digitsOf(qint32 v) { return QString::number(qMax(v, 1)).size(); }

}  // namespace

int barcodeDigits(const TicketPlugin& p) {
    // Has to follow the same field order and widths as barcodeData: a change there needs the same
    // change here, or the layout check measures the wrong length.
    return digitsOf(p.info.RouteMax) + (p.info.BarcodeRouteMode == 2 ? 1 : 0) + digitsOf(p.info.StopTo);
}

QString barcodeData(const TicketPlugin& p, qint32 route, qint16 ticket) {
    const PlgInfo& i = p.info;
    if (i.CanBarcode != 1 || ticket < 0 || ticket < i.StopFrom || ticket > i.StopTo || route < 1 || route > i.RouteMax)
        return QString();
    QString s = QString::number(route).rightJustified(digitsOf(i.RouteMax), QLatin1Char('0'));
    if (i.BarcodeRouteMode == 2)
        s += QString::number(p.barcode.roundTripFlag);
    // With RouteMax 120, StopTo 1500 and mode 2, route 7, flag 1 and ticket 42 give "007" + "1" +
    // "0042".
    return s + QString::number(ticket).rightJustified(digitsOf(i.StopTo), QLatin1Char('0'));
}

QString barcodeSymbolText(Symbology symbology, const QString& digits) {
    if (symbology == Symbology::Codabar)
        return QLatin1Char('A') + digits + QLatin1Char('B');
    QString s = digits;
    // ITF encodes digits in pairs, so the count must be even: "123" becomes "000123" and "1234567"
    // becomes "01234567".
    while (s.size() < 6 || s.size() % 2 != 0)
        s.prepend(QLatin1Char('0'));
    return s;
}

std::vector<bool> barcodeModules(Symbology symbology, const QString& digits) {
    std::vector<bool> out;
    if (digits.isEmpty())
        return out;
    const ZXing::BarcodeFormat format = symbology == Symbology::Codabar ? ZXing::BarcodeFormat::Codabar : ZXing::BarcodeFormat::ITF;
    try {
        // Width 0 and no margin: one pixel per module, nothing around the symbol.
        const ZXing::BitMatrix m =
            ZXing::MultiFormatWriter(format).setMargin(0).encode(barcodeSymbolText(symbology, digits).toStdString(), 0, 1);
        out.reserve(static_cast<size_t>(m.width()));
        for (int x = 0; x < m.width(); ++x)
            out.push_back(m.get(x, 0));
    } catch (const std::exception&) {
        // An encoding failure ends up as the same empty result as empty input, which
        // checkBarcodeLayout reports as an error.
        out.clear();
    }
    return out;
}

QString checkBarcodeLayout(const TicketPlugin& p) {
    if (p.info.CanBarcode != 1)
        return QString();
    const int length = static_cast<int>(barcodeModules(p.barcode.symbology, QString(barcodeDigits(p), QLatin1Char('0'))).size());
    if (length == 0)
        return QStringLiteral("バーコードのデータを符号にできません");
    for (const TicketItem& it : p.items) {
        if (it.type != ItemType::Barcode)
            continue;
        const int along = (length + 2 * QuietModules) * it.module;
        // The item's position marks the first module, so the leading quiet zone lies before it and
        // a position too near the edge makes start negative.
        const int start = (it.vertical ? it.y : it.x) - QuietModules * it.module;
        const int across = it.vertical ? it.x : it.y;
        const int alongMax = it.vertical ? p.info.PrevHeight : p.info.PrevWidth;
        const int acrossMax = it.vertical ? p.info.PrevWidth : p.info.PrevHeight;
        if (start < 0 || start + along > alongMax || across < 0 || across + it.height > acrossMax)
            return QStringLiteral("%1 行目: バーコード（%3 px の %2 モジュール、両端に %4 モジュールの余白）が画像に収まりません")
                .arg(it.line)
                .arg(length)
                .arg(it.module)
                .arg(QuietModules);
    }
    return QString();
}
