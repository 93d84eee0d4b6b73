// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The host library's ticket plugin operations over .4SP files: the description, the
// remarks, the company names and drawing a ticket. A file is read again at every call
// (at most MaxPluginBytes) and parsed again only when its bytes changed.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "plugin.h"

class QPaintDevice;

// Every check of a plugin: the format (parsePlugin) and the barcodes' fit in the picture.
PluginParse loadPlugin(QByteArrayView bytes);

class TicketPlugins {
public:
    struct Loaded {
        std::shared_ptr<const TicketPlugin> plugin;  // null when the file is no usable plugin
        QString error;                               // why not
    };
    // The plugin in the file, or why it is none.
    Loaded load(const QString& path);

    // Fills info (zeroed first); 0 when the file is missing or not a usable plugin, else 1.
    qint32 Zelmora4_GetPlgInfo(const QString& path, PlgInfo& info);
    // The remarks for "上記プラグインの特記事項：", for the caller to put in its box.
    QString Zelmora4_SetPlgComment(const QString& path);
    // The company names, in order, for the caller to add to its list.
    QStringList Zelmora4_SetCorpAddList(const QString& path);
    // Draws the ticket on the surface with its top left corner at the surface's; nothing
    // when the path is no usable plugin.
    void Zelmora4_DrawSeiriken(const QString& path, QPaintDevice& surface, const QString& stopName, const QString& dateText,
                               const QString& timeText, qint32 route, qint16 ticket, qint16 row, qint16 company);

private:
    struct Entry {
        QString path;
        QByteArray bytes;
        Loaded loaded;
    };
    static constexpr size_t kKept = 4;
    std::vector<Entry> m_entries;  // most recently used first
};
