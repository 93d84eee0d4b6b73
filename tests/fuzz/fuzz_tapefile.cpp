// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the announcement file reader must take any bytes (any encoding damage,
// quotes, line ends, numbers) without crashing, reading out of bounds or losing its count.
// It reads from memory, by the same two passes the file reader runs over the opened file.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "core/announcements.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    AnnouncementTable table;
    const TapeLoadResult r = readAnnouncementStream(table, buf);
    if (table.Count < 0 || table.Current < 0 || table.Current > table.Count + 1)
        __builtin_trap();
    if (r.ok() && table.Current != 0 && table.Current > table.Count)
        __builtin_trap();
    for (qint32 i = -1; i <= table.Count + 1; ++i) {
        (void)table.Text(i);
        (void)table.StepFlag(i);
        (void)table.SoundFlag(i);
    }
    return 0;
}
