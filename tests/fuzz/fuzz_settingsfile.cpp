// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the settings file reader: any bytes read field by field, never past the end, the
// extension block after section 11 included.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "core/settingsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    SettingsRecord record;
    if (decodeSettings(bytes, record).ok) {
        encodeSettings(record);
        settingsRecordFields(record);
    }
    describeSettings(bytes);
    return 0;
}
