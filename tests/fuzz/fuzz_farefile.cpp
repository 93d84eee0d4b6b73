// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the fare data reader must take any bytes without reading past the
// end, crashing or allocating by a forged count.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "core/farefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    std::vector<FareRow> rows;
    const int section = size > 0 ? data[0] % 4 : 1;
    const FareLoadResult r = readFareStream(buf, section, rows);
    if (r.ok() && rows.size() != static_cast<size_t>(r.stopCount))
        __builtin_trap();
    return 0;
}
