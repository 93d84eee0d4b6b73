// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the ticket plugin reader must take any bytes (TOML or not, any
// nesting, any numbers and texts) without crashing, and what it accepts must be
// consistent: sizes in range, as many companies as CorpCount, as many barcodes as
// BarcodeCount, every placeholder one the description allows.
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>

#include "ticket/barcode.h"
#include "ticket/plugin.h"
#include "ticket/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PluginParse r = parsePlugin(QByteArrayView(data, static_cast<qsizetype>(size)));
    if (!r.ok()) {
        if (r.error.isEmpty())
            __builtin_trap();
        return 0;
    }
    const TicketPlugin& p = *r.plugin;
    const PlgInfo& i = p.info;
    if (i.PrevWidth < MinPictureSide || i.PrevWidth > MaxPictureSide || i.PrevHeight < MinPictureSide || i.PrevHeight > MaxPictureSide)
        __builtin_trap();
    if (p.companies.size() != i.CorpCount || p.items.size() > static_cast<size_t>(MaxItems))
        __builtin_trap();
    int barcodes = 0;
    for (const TicketItem& it : p.items) {
        barcodes += it.type == ItemType::Barcode ? 1 : 0;
        for (const TextPiece& piece : it.text)
            if (piece.field == Field::Barcode && i.CanBarcode != 1)
                __builtin_trap();
    }
    if (i.CanBarcode == 1 && barcodes != i.BarcodeCount)
        __builtin_trap();
    if (i.CanBarcode != 1 && barcodes != 0)
        __builtin_trap();
    const qsizetype lines = plgPropertyLines(i).size();
    if (lines != (i.CanBarcode == 1 ? 10 : 6))
        __builtin_trap();
    (void)checkBarcodeLayout(p);
    (void)barcodeData(p, i.RouteMax, static_cast<qint16>(i.StopTo));
    return 0;
}
