// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Held keys: the press that starts a key's hold told from the presses the keyboard's
// auto-repeat sends while the key stays down, so that one physical press is one action
// whatever the platform delivers. Platforms report a repeat in three ways:
//   - a press marked as auto-repeated;
//   - a press with no release since the key's last press;
//   - on X11, a release and a press with the same timestamp, both unmarked when the
//     press had not yet arrived as the release was handled (a busy machine).

#include <QSet>
#include <QHash>

class HeldKeys {
public:
    // A press of a key at a timestamp in milliseconds (0 for an event without one):
    // true when it starts a hold.
    bool press(int key, quint64 timestamp, bool autoRepeat);
    // A release of a key; one marked as auto-repeated leaves the key down.
    void release(int key, quint64 timestamp, bool autoRepeat);
    // The window lost the keyboard: releases from now on go elsewhere, so every key
    // counts as up.
    void clear();

    // What the last press was: true when it started a hold (also before any press).
    bool lastPressStartedHold() const { return m_lastStarted; }

private:
    QSet<int> m_down;
    QHash<int, quint64> m_releasedAt;  // the timestamp of each key's last release
    bool m_lastStarted = true;
};
