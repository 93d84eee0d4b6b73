// SPDX-License-Identifier: GPL-3.0-or-later
// The Motif hints on X11, written through Qt's own xcb connection.
#include "x11hints.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>

namespace {
// Qt's connection to the X server; null on another platform (the offscreen one answers
// to the X11 interface without a connection).
xcb_connection_t* qtConnection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The layout of _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr uint32_t kHintsFunctions = 1u << 0;
constexpr uint32_t kHintsDecorations = 1u << 1;
constexpr uint32_t kFuncMove = 1u << 2;
constexpr uint32_t kDecorBorder = 1u << 1;
constexpr uint32_t kDecorTitle = 1u << 3;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    free(reply);
    return a;
}
}  // namespace

void askTitleBarOnly(QWidget* window) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window || !window->internalWinId())
        return;
    const xcb_atom_t hints = atom(c, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE)
        return;
    const uint32_t value[5] = {kHintsFunctions | kHintsDecorations, kFuncMove, kDecorBorder | kDecorTitle, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->internalWinId()), hints, hints,
                        32, 5, value);
    xcb_flush(c);
}

namespace {
class OtherWindowsWatch final : public QAbstractNativeEventFilter {
public:
    OtherWindowsWatch(xcb_connection_t* c, xcb_window_t except, std::function<void()> touched)
        : m_except(except), m_touched(std::move(touched)) {
        // Qt takes the mouse through XInput 2 where the server has it: its presses come
        // as generic events of that extension.
        static const char name[] = "XInputExtension";
        if (xcb_query_extension_reply_t* r =
                xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr)) {
            if (r->present)
                m_xinput = r->major_opcode;
            free(r);
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        xcb_window_t window = XCB_WINDOW_NONE;
        switch (e->response_type & ~0x80) {
        case XCB_BUTTON_PRESS:
            window = reinterpret_cast<const xcb_button_press_event_t*>(e)->event;
            break;
        case XCB_GE_GENERIC: {
            // An XInput 2 button press: its event window follows the event type, device,
            // time, button and root window.
            const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
            constexpr uint16_t kXiButtonPress = 4;
            constexpr size_t kEventWindowAt = 24;
            if (m_xinput < 0 || ge->extension != m_xinput || ge->event_type != kXiButtonPress)
                return false;
            std::memcpy(&window, reinterpret_cast<const char*>(e) + kEventWindowAt, sizeof window);
            break;
        }
        case XCB_FOCUS_IN:
            window = reinterpret_cast<const xcb_focus_in_event_t*>(e)->event;
            break;
        default:
            return false;
        }
        if (window != m_except)
            m_touched();
        return false;
    }

private:
    xcb_window_t m_except;
    std::function<void()> m_touched;
    int m_xinput = -1;  // the major opcode of XInput, -1 without it
};
}  // namespace

std::unique_ptr<QAbstractNativeEventFilter> watchOtherWindows(QWidget* except, std::function<void()> touched) {
    xcb_connection_t* c = qtConnection();
    if (!c || !except)
        return nullptr;
    auto watch = std::make_unique<OtherWindowsWatch>(c, static_cast<xcb_window_t>(except->winId()),
                                                     std::move(touched));
    qGuiApp->installNativeEventFilter(watch.get());
    return watch;
}
