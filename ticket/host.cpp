// SPDX-License-Identifier: GPL-3.0-or-later
#include "host.h"

#include "properties.h"

// Asks the plugin store for a description first and touches the console only after that succeeds,
// so an empty path or refused file leaves the preview size and company list as they were.
std::optional<PluginDescription> TicketPluginHost::SetPlgin(const QString& path) {
    // 1-2.
    if (path.isEmpty())
        return std::nullopt;
    PlgInfo info{};
    if (m_plugins.Zelmora4_GetPlgInfo(path, info) == 0)
        return std::nullopt;
    // 3-4, handed back for the page.
    PluginDescription d{info, m_plugins.Zelmora4_SetPlgComment(path), plgPropertyLines(info)};
    // 5-6.
    m_console.setPreviewSize(info.PrevWidth, info.PrevHeight);
    if (info.CorpCount >= 1)
        m_console.addCompanies(m_plugins.Zelmora4_SetCorpAddList(path));
    // 7.
    return d;
}
