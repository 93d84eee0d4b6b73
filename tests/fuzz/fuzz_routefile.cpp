// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the route file reader must take any bytes (damaged UTF-8, any TOML,
// deep nesting) without crashing, and what it reads must write and read back the same.
#include <cstddef>
#include <cstdint>

#include "core/routefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const RouteFileRead r = readRouteFile(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!r.ok())
        return 0;
    const RouteFileRead again = readRouteFile(writeRouteFile(r.route));
    if (!again.ok() || !(again.route == r.route))
        __builtin_trap();
    return 0;
}
