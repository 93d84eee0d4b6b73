// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work that waits until a window is first on the screen, so that the window's first paint
// and the window manager's handling of it go first.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <utility>

namespace firstexpose {

// Runs its action once: `delayMs` after the window's first expose, or `latestMs` after it
// was made if the window is not exposed by then (a window mapped on another desktop).
class Watcher final : public QObject {
public:
    Watcher(QWindow* window, int delayMs, int latestMs, std::function<void()> action)
        : m_window(window), m_action(std::move(action)), m_delayMs(delayMs) {
        window->installEventFilter(this);
        m_latest.setSingleShot(true);
        QObject::connect(&m_latest, &QTimer::timeout, this, [this] { run(); });
        m_latest.start(latestMs);
    }
    ~Watcher() override {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) {
            m_latest.stop();
            m_window->removeEventFilter(this);
            // Posted even without a delay: the expose's paint comes first.
            QTimer::singleShot(m_delayMs, this, [this] { run(); });
        }
        return false;
    }

private:
    void run() {
        m_latest.stop();
        if (m_window)
            m_window->removeEventFilter(this);
        if (auto action = std::exchange(m_action, nullptr))
            action();
    }

    QPointer<QWindow> m_window;
    std::function<void()> m_action;
    int m_delayMs;
    QTimer m_latest;
};

}  // namespace firstexpose

// Runs `action` `delayMs` after `window` is first exposed, or after `latestMs` at the
// latest; at once when there is no window or it is already exposed (and then returns
// null). Destroying the returned watcher drops an action not yet run.
[[nodiscard]] inline std::unique_ptr<QObject> afterFirstExpose(QWindow* window, int delayMs, int latestMs,
                                                               std::function<void()> action) {
    if (!window || window->isExposed()) {
        action();
        return nullptr;
    }
    return std::make_unique<firstexpose::Watcher>(window, delayMs, latestMs, std::move(action));
}
