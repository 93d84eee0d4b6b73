/*
 * Stands in for the announcement group in tests by keeping the last value given to each setter and
 * appending a line to the caller's list, so a test can check both the final state and the order of
 * changes.
 */
#pragma once
// The control panel's announcement group, recorded: every change becomes one log line.

#include <QStringList>

#include "sound/announcements.h"

class RecordingGroup : public AnnouncementGroup {
public:
    explicit RecordingGroup(QStringList& log) : m_log(log) {}

    void setGroupEnabled(bool enabled) override {
        m_enabled = enabled;
        // Logged even when the value stays the same: enabling twice gives two lines.
        m_log << (enabled ? QStringLiteral("group on") : QStringLiteral("group off"));
    }
    void setButtonsEnabled(bool enabled) override {
        m_buttons = enabled;
        m_log << (enabled ? QStringLiteral("buttons on") : QStringLiteral("buttons off"));
    }
    void setCaption(const QString& caption) override {
        m_caption = caption;
        m_log << QStringLiteral("caption ") + caption;
    }

    bool enabled() const { return m_enabled; }
    bool buttons() const { return m_buttons; }
    QString caption() const { return m_caption; }

private:
    // Held by reference: the list must outlive this object, and other recorders may write to it
    // too.
    QStringList& m_log;
    bool m_enabled = false;  // the group starts disabled, captioned "音合使用不可"
    bool m_buttons = false;
    QString m_caption = QStringLiteral("音合使用不可");
};
