#pragma once
// Choosing a ticket plugin (SetPlgin): the plugin's description for the options page
// "整理券プレビュー", and the preview picture's size and company list on the control panel.

#include <QStringList>
#include <optional>

#include "plugin.h"
#include "plugins.h"

// The control panel's preview area as a plugin choice changes it.
class SeirikenConsole {
public:
    virtual ~SeirikenConsole() = default;
    virtual void setPreviewSize(int width, int height) = 0;  // the preview picture, in pixels
    virtual void clearCompanyList() = 0;
    virtual void addCompanies(const QStringList& names) = 0;  // appended in order
};

// What the options page shows of a plugin that loaded.
struct PluginDescription {
    PlgInfo info;
    QString remarks;         // for "上記プラグインの特記事項："
    QStringList properties;  // the lines of "上記プラグインのプロパティ：", in order
};

class TicketPluginHost {
public:
    TicketPluginHost(TicketPlugins& plugins, SeirikenConsole& console) : m_plugins(plugins), m_console(console) {}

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
    SeirikenConsole& m_console;
};
