// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the control socket's request parser with any line a client may send, and the
// reply it leads to: a parse never fails to give a command or an error, and its reply
// is one line of JSON however hostile the line was.
#include <QByteArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

#include "core/controlprotocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ControlParse p = parseControlRequest(line);
    if (!p.ok && (p.code.isEmpty() || p.message.isEmpty()))
        __builtin_trap();
    if (p.ok && p.request.command == ControlCommand::Route &&
        (p.request.route.isEmpty() || p.request.route.size() > 5 || p.request.section.size() > 3))
        __builtin_trap();
    if (p.ok && p.request.command == ControlCommand::Step && p.request.by != 1 && p.request.by != -1)
        __builtin_trap();
    const QByteArray reply = p.ok ? controlReply(p.id) : controlErrorReply(p.id, p.code, p.message);
    if (!reply.endsWith('\n') || reply.count('\n') != 1 || !QJsonDocument::fromJson(reply).isObject())
        __builtin_trap();
    return 0;
}
