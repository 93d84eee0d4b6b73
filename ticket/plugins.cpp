// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins.h"

#include <QPainter>

#include <algorithm>

#include "barcode.h"
#include "render.h"

// Reads ticket plugins from disk, checks them and answers the host's calls from a small cache. The
// four Zelmora4 calls go through load, which reads the file's bytes, looks for them in m_entries
// and runs loadPlugin only when path and bytes match no entry. loadPlugin parses first, because
// the barcode check needs a parsed plugin, and a layout problem turns a good parse into a failed
// one.
PluginParse loadPlugin(QByteArrayView bytes) {
    PluginParse r = parsePlugin(bytes);
    if (r.ok()) {
        const QString layout = checkBarcodeLayout(*r.plugin);
        if (!layout.isEmpty())
            return {std::nullopt, layout};
    }
    return r;
}

TicketPlugins::Loaded TicketPlugins::load(const QString& path) {
    QByteArray bytes;
    QString error;
    // A file that can't be read returns here, before the cache is searched, so an old entry never
    // stands in for it.
    if (!readPluginBytes(path, bytes, error))
        return {nullptr, error};
    for (auto e = m_entries.begin(); e != m_entries.end(); ++e) {
        if (e->path == path && e->bytes == bytes) {
            // Moves the hit to the front and shifts the newer ones back by one, which keeps the
            // order by last use that the eviction below relies on.
            std::rotate(m_entries.begin(), e, e + 1);
            return m_entries.front().loaded;
        }
    }
    PluginParse parsed = loadPlugin(bytes);
    // Failures are kept too, as a null plugin with its error, so an unchanged bad file isn't
    // parsed again.
    Loaded loaded{parsed.ok() ? std::make_shared<const TicketPlugin>(std::move(*parsed.plugin)) : nullptr, parsed.error};
    // Drops the entry with the file's former bytes, so a path has one entry at most.
    std::erase_if(m_entries, [&](const Entry& e) { return e.path == path; });
    m_entries.insert(m_entries.begin(), Entry{path, bytes, loaded});
    // One entry goes in per miss, so removing one is enough: a fifth path pushes out the one
    // unused for longest.
    if (m_entries.size() > kKept)
        m_entries.pop_back();
    return loaded;
}

qint32 TicketPlugins::Zelmora4_GetPlgInfo(const QString& path, PlgInfo& info) {
    info = PlgInfo{};
    const Loaded l = load(path);
    if (!l.plugin)
        return 0;
    info = l.plugin->info;
    return 1;
}

QString TicketPlugins::Zelmora4_SetPlgComment(const QString& path) {
    const Loaded l = load(path);
    return l.plugin ? l.plugin->remarks : QString();
}

QStringList TicketPlugins::Zelmora4_SetCorpAddList(const QString& path) {
    const Loaded l = load(path);
    return l.plugin ? l.plugin->companies : QStringList();
}

void TicketPlugins::Zelmora4_DrawSeiriken(const QString& path, QPaintDevice& surface, const QString& stopName,
                                          const QString& dateText, const QString& timeText, qint32 route, qint16 ticket,
                                          qint16 row, qint16 company) {
    const Loaded l = load(path);
    // Returns before a painter is opened, so the surface stays untouched.
    if (!l.plugin)
        return;
    QPainter g(&surface);
    drawTicket(g, *l.plugin, TicketData{stopName, dateText, timeText, route, ticket, row, company});
}
