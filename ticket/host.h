// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Choosing a ticket plugin (SetPlgin): the plugin's description for the options page
// "整理券プレビュー", and the preview picture's size and company list on the control panel.

#include <QStringList>
#include <optional>

#include "core/consoleport.h"
#include "plugin.h"
#include "plugins.h"


// What the options page shows of a plugin that loaded.
struct PluginDescription {
    PlgInfo info;
    QString remarks;         // for "上記プラグインの特記事項："
    QStringList properties;  // the lines of "上記プラグインのプロパティ：", in order
};

class TicketPluginHost {
public:
    TicketPluginHost(TicketPlugins& plugins, ConsolePort& console) : m_plugins(plugins), m_console(console) {}

    // An empty path or a file that is no usable plugin: nothing, and nothing changes.
    // Otherwise the preview picture takes PrevWidth × PrevHeight, the companies (when
    // CorpCount is 1 or more) are added to the company list, and the page's texts are
    // returned for the caller to show.
    std::optional<PluginDescription> SetPlgin(const QString& path);
    // Empties the company list (the plugin "..." button does so before SetPlgin).
    void clearCompanyList() { m_console.clearCompanyList(); }

    TicketPlugins& plugins() { return m_plugins; }

private:
    TicketPlugins& m_plugins;
    ConsolePort& m_console;  // its preview picture and company list
};
