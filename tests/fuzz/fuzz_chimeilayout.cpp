// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the stop-name layout with the names a damaged fare file can hold: any bytes,
// decoded as the fare reader decodes them, laid out with and without the prefix.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "core/chimeilayout.h"
#include "text/sjis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString name = sjis::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (bool prefix : {false, true}) {
        const chimei::Layout l = chimei::layoutChimei(name, prefix);
        // Every cell with text lies on the surface, and the surface stays bounded.
        if (l.cells > chimei::kMaxCells)
            __builtin_trap();
        for (const chimei::CellPlace& p : l.filledPlaces())
            if (p.x < 0 || p.x >= l.surfaceWidth)
                __builtin_trap();
    }
    return 0;
}
