// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the strict CSV reader must take any bytes (any encoding, quotes, line
// ends) without crashing or reading out of bounds, always move on, and place every field
// and fault on a real line and column.
#include <cstddef>
#include <cstdint>

#include "tools/route/csvreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CsvReader reader(bytes);
    CsvRecord r;
    qsizetype lastStart = -1;
    const qsizetype n = bytes.size();
    while (reader.next(r)) {
        if (r.size() == 0 || r.fields().size() != r.size())
            __builtin_trap();
        if (r.start <= lastStart || r.start > r.end || r.end > n)
            __builtin_trap();
        lastStart = r.start;
        for (qsizetype k = 0; k < r.size(); ++k) {
            if (r.offset(k) < r.start || r.offset(k) > r.end || (k > 0 && r.offset(k) <= r.offset(k - 1)))
                __builtin_trap();
            const CsvPosition p = reader.position(r.offset(k));
            if (p.line < 1 || p.column < 1)
                __builtin_trap();
        }
        (void)r.isBlank();
    }
    if (reader.failed()) {
        const CsvPosition p = reader.errorPosition();
        if (p.line < 1 || p.column < 1 || reader.error().isEmpty())
            __builtin_trap();
    }
    return 0;
}
