// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the announcement file reader must take any bytes (any encoding damage,
// quotes, line ends, numbers) without crashing, reading out of bounds or losing its count.
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

#include "core/announcements.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = QDir::tempPath() + QStringLiteral("/zelmora-fuzz-%1tp.csv").arg(getpid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    AnnouncementTable table;
    const TapeLoadResult r = loadAnnouncementFile(table, path);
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
