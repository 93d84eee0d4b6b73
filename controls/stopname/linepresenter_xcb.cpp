// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 presenter: a thread with a connection of its own puts a child window over the
// line and moves the text in it. The child holds no input (clicks fall through to the
// panel) and is drawn from a pixmap of the whole line, so an uncovered part is copied back
// at once and a frame is a shift inside the pixmap, the columns that come into view and
// one copy to the window: a few hundred bytes on the socket and no reply to wait for.
#include <QGuiApplication>
#include <QSysInfo>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "linepresenter.h"

namespace chimei {
namespace {

// A reply of xcb, freed with it.
template <typename T>
struct Reply {
    T* p = nullptr;
    explicit Reply(T* r) : p(r) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The visual of a window, when its pixels are 32-bit 0xRRGGBB words as a QImage's RGB32
// rows hold them in memory.
bool drawsLikeRgb32(xcb_connection_t* c, xcb_visualid_t visual, uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return false;
    if (depth != 24 && depth != 32)
        return false;
    bool words = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            words = f.data->bits_per_pixel == 32;
    if (!words)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000u
                        && v.data->green_mask == 0xFF00u && v.data->blue_mask == 0xFFu;
    return false;
}

class XcbLinePresenter final : public LinePresenter {
public:
    XcbLinePresenter(xcb_connection_t* c, int wakeRead, int wakeWrite)
        : m_c(c), m_wakeRead(wakeRead), m_wakeWrite(wakeWrite) {
        m_maxRequestBytes = std::max<quint64>(xcb_get_maximum_request_length(m_c), 4096) * 4;
        m_thread = std::thread([this] { run(); });
    }

    ~XcbLinePresenter() override {
        ask(Command::Quit);
        m_thread.join();
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
        xcb_disconnect(m_c);
    }

    bool show(quintptr window, const QRect& place, const PresentedLine& line) override {
        if (!line.clock || place.isEmpty() || line.size != place.size() || line.picture.isNull()
            || line.picture.format() != QImage::Format_RGB32)
            return false;
        {
            std::lock_guard lock(m_mutex);
            m_askWindow = static_cast<xcb_window_t>(window);
            m_askPlace = place;
            m_askLine = line;
        }
        return ask(Command::Show);
    }

    void hide() override { ask(Command::Hide); }

    int shownLeft() const override { return m_shownLeft.load(); }

    void setOnLost(std::function<void()> onLost) override {
        std::lock_guard lock(m_mutex);
        m_onLost = std::move(onLost);
    }

private:
    enum class Command { None, Show, Hide, Quit };

    // Hands a command to the thread and waits until it is carried out.
    bool ask(Command command) {
        std::unique_lock lock(m_mutex);
        m_command = command;
        const quint64 asked = ++m_asked;
        const char byte = 1;
        while (::write(m_wakeWrite, &byte, 1) < 0 && errno == EINTR) {
        }
        m_cv.wait(lock, [&] { return m_done >= asked; });
        return m_result;
    }

    void run() {
        for (;;) {
            Command command = Command::None;
            quint64 asked = 0;
            {
                std::lock_guard lock(m_mutex);
                if (m_done != m_asked) {
                    command = m_command;
                    asked = m_asked;
                }
            }
            if (command != Command::None) {
                bool result = false;
                remove();
                if (command == Command::Show) {
                    std::lock_guard lock(m_mutex);
                    m_line = m_askLine;
                    result = place(m_askWindow, m_askPlace);
                }
                // When this returns, the server has the child and its first frame, or
                // has taken it away: what the panel draws next shows.
                sync();
                {
                    std::lock_guard lock(m_mutex);
                    m_done = asked;
                    m_result = result;
                }
                m_cv.notify_all();
                if (command == Command::Quit)
                    return;
            }
            handleEvents();
            qint64 sleepNs = -1;
            if (m_child) {
                // Frames come at the very millisecond the edge moves, so that every pixel
                // of movement takes the same time.
                const qint64 now = m_line.clock->nowNs();
                const qint64 steps = std::max<qint64>(now / 1000000 - m_line.startMs, 0);
                drawAt(scrollAfter(m_line.motion, steps).left);
                const qint64 next = std::clamp<qint64>(stepsUntilChange(m_line.motion, steps), m_line.frameMs, 1 << 30);
                sleepNs = std::max<qint64>((m_line.startMs + steps + next) * 1000000 - now, 0);
            }
            xcb_flush(m_c);
            const bool broken = xcb_connection_has_error(m_c) != 0;
            if (broken && m_child)
                lost();
            pollfd fds[2] = {{m_wakeRead, POLLIN, 0}, {xcb_get_file_descriptor(m_c), POLLIN, 0}};
            timespec sleep{static_cast<time_t>(sleepNs / 1000000000), static_cast<long>(sleepNs % 1000000000)};
            const bool timed = sleepNs >= 0 && !broken;
            if (::ppoll(fds, broken ? 1 : 2, timed ? &sleep : nullptr, nullptr) > 0 && (fds[0].revents & POLLIN)) {
                char drain[64];
                while (::read(m_wakeRead, drain, sizeof drain) > 0) {
                }
            }
        }
    }

    // Puts the child window with the first frame over the line. False, with nothing
    // left behind, when the window is gone or its pixels are of another kind.
    bool place(xcb_window_t parent, const QRect& at) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, parent), nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, parent), nullptr));
        if (!attributes || !geometry || !drawsLikeRgb32(m_c, attributes->visual, geometry->depth))
            return false;
        m_depth = geometry->depth;
        m_child = xcb_generate_id(m_c);
        // No background: nothing is cleared before a frame comes. Only exposures and the
        // window's end are asked for; input goes on to the panel's window.
        const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        Reply<xcb_generic_error_t> error(xcb_request_check(
            m_c, xcb_create_window_checked(m_c, XCB_COPY_FROM_PARENT, m_child, parent, static_cast<int16_t>(at.x()),
                                           static_cast<int16_t>(at.y()), static_cast<uint16_t>(at.width()),
                                           static_cast<uint16_t>(at.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                           XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values)));
        if (error) {
            m_child = 0;
            return false;
        }
        m_pixmap = xcb_generate_id(m_c);
        xcb_create_pixmap(m_c, m_depth, m_pixmap, m_child, static_cast<uint16_t>(at.width()),
                          static_cast<uint16_t>(at.height()));
        m_gc = xcb_generate_id(m_c);
        const uint32_t noExposures[] = {0};
        xcb_create_gc(m_c, m_gc, m_pixmap, XCB_GC_GRAPHICS_EXPOSURES, noExposures);
        m_offset.reset();
        const qint64 steps = std::max<qint64>(m_line.clock->nowMs() - m_line.startMs, 0);
        drawAt(scrollAfter(m_line.motion, steps).left);
        xcb_map_window(m_c, m_child);
        return true;
    }

    void remove() {
        if (m_child)
            xcb_destroy_window(m_c, m_child);
        if (m_pixmap)
            xcb_free_pixmap(m_c, m_pixmap);
        if (m_gc)
            xcb_free_gc(m_c, m_gc);
        m_child = m_pixmap = m_gc = 0;
        m_offset.reset();
    }

    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    // The surface's left edge at `left`: the pixmap is shifted by what moved and only the
    // columns that come into view are sent; a new pass or a first frame sends them all.
    void drawAt(int left) {
        const int offset = presentedOffset(m_line, left);
        if (m_offset == offset)
            return;
        const int w = m_line.size.width();
        const int h = m_line.size.height();
        const int shift = m_offset ? offset - *m_offset : 0;
        if (m_offset && shift < 0 && -shift < w) {
            xcb_copy_area(m_c, m_pixmap, m_pixmap, m_gc, static_cast<int16_t>(-shift), 0, 0, 0,
                          static_cast<uint16_t>(w + shift), static_cast<uint16_t>(h));
            putColumns(w + shift, w, offset);
        } else {
            putColumns(0, w, offset);
        }
        m_offset = offset;
        copyToWindow(0, 0, w, h);
        m_shownLeft = left;
    }

    void putColumns(int from, int to, int offset) {
        const int width = to - from;
        const int h = m_line.size.height();
        m_buffer.resize(size_t(width) * size_t(h));
        const qsizetype stride = qsizetype(width) * 4;
        composeLineColumns(reinterpret_cast<uchar*>(m_buffer.data()), stride, QRect(0, 0, width, h),
                           m_line.picture, offset - from, m_line.top, m_line.back);
        // In pieces the server takes in one request each.
        const int rowsPerPut = std::max<int>(1, int((m_maxRequestBytes - 64) / quint64(stride)));
        for (int y = 0; y < h; y += rowsPerPut) {
            const int rows = std::min(rowsPerPut, h - y);
            xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, m_gc, static_cast<uint16_t>(width),
                          static_cast<uint16_t>(rows), static_cast<int16_t>(from), static_cast<int16_t>(y), 0,
                          m_depth, static_cast<uint32_t>(rows * stride),
                          reinterpret_cast<const uint8_t*>(m_buffer.data() + size_t(y) * size_t(width)));
        }
    }

    void copyToWindow(int x, int y, int w, int h) {
        xcb_copy_area(m_c, m_pixmap, m_child, m_gc, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(w),
                      static_cast<uint16_t>(h));
    }

    void handleEvents() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
            const Reply<xcb_generic_event_t> event(e);
            const uint8_t type = e->response_type & 0x7F;
            if (type == 0) {
                // An error on the child: its window (and so the child) went away.
                const auto* error = reinterpret_cast<const xcb_generic_error_t*>(e);
                if (m_child && (error->resource_id == m_child || error->resource_id == m_pixmap))
                    lost();
            } else if (type == XCB_EXPOSE) {
                const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(e);
                if (m_child && expose->window == m_child && m_offset)
                    copyToWindow(expose->x, expose->y, expose->width, expose->height);
            } else if (type == XCB_DESTROY_NOTIFY) {
                const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(e);
                if (m_child && destroyed->window == m_child) {
                    m_child = 0;
                    lost();
                }
            }
        }
    }

    void lost() {
        remove();
        std::function<void()> onLost;
        {
            std::lock_guard lock(m_mutex);
            onLost = m_onLost;
        }
        if (onLost)
            onLost();
    }

    xcb_connection_t* const m_c;
    const int m_wakeRead;
    const int m_wakeWrite;
    quint64 m_maxRequestBytes = 0;
    std::thread m_thread;

    // Between the caller and the thread.
    std::mutex m_mutex;
    std::condition_variable m_cv;
    Command m_command = Command::None;
    quint64 m_asked = 0;
    quint64 m_done = 0;
    bool m_result = false;
    xcb_window_t m_askWindow = 0;
    QRect m_askPlace;
    PresentedLine m_askLine;
    std::function<void()> m_onLost;
    std::atomic<int> m_shownLeft{0};

    // The thread's own.
    PresentedLine m_line;
    xcb_window_t m_child = 0;
    xcb_pixmap_t m_pixmap = 0;
    xcb_gcontext_t m_gc = 0;
    uint8_t m_depth = 0;
    std::optional<int> m_offset;  // where the pixmap holds the picture
    std::vector<uint32_t> m_buffer;
};

bool setFlags(int fd) {
    const int fl = ::fcntl(fd, F_GETFL);
    const int fd_fl = ::fcntl(fd, F_GETFD);
    return fl >= 0 && fd_fl >= 0 && ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0
        && ::fcntl(fd, F_SETFD, fd_fl | FD_CLOEXEC) == 0;
}

}  // namespace
}  // namespace chimei

// Xlib only names the display; its macros stay out of the code above.
#include <X11/Xlib.h>

namespace chimei {

std::unique_ptr<LinePresenter> createXcbLinePresenter() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return nullptr;
    // The display the program's windows are on, by its name: the same server.
    xcb_connection_t* c = xcb_connect(DisplayString(x11->display()), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return nullptr;
    }
    int wake[2];
    if (::pipe(wake) != 0) {
        xcb_disconnect(c);
        return nullptr;
    }
    if (!setFlags(wake[0]) || !setFlags(wake[1])) {
        ::close(wake[0]);
        ::close(wake[1]);
        xcb_disconnect(c);
        return nullptr;
    }
    return std::make_unique<XcbLinePresenter>(c, wake[0], wake[1]);
}

}  // namespace chimei
