// SPDX-License-Identifier: GPL-3.0-or-later
#include "heldkeys.h"

bool HeldKeys::press(int key, quint64 timestamp, bool autoRepeat) {
    const auto released = m_releasedAt.constFind(key);
    // A release and press both at 5000 ms are one repeat; 0 is excluded because events without a
    // time would otherwise pair with each other.
    const bool repeatPair = timestamp != 0 && released != m_releasedAt.cend() && *released == timestamp;
    m_lastStarted = !autoRepeat && !m_down.contains(key) && !repeatPair;
    m_down.insert(key);
    return m_lastStarted;
}

void HeldKeys::release(int key, quint64 timestamp, bool autoRepeat) {
    // Leaving the key in m_down makes the next press count as a repeat even when unmarked.
    if (autoRepeat)
        return;
    m_down.remove(key);
    m_releasedAt.insert(key, timestamp);
}

void HeldKeys::clear() {
    m_down.clear();
    m_releasedAt.clear();
}
