// SPDX-License-Identifier: GPL-3.0-or-later
// The program measured from outside, on the X server, for `make bench-gui`:
//   zelmora-xprobe key-to-pixel KEYSYM [X Y W H]
//       waits until the area (default: the whole screen) has kept still for 100 ms, presses
//       KEYSYM (XTest) and prints the milliseconds from sending it until the first pixel of
//       the area differs from the grab taken just before, and the mean milliseconds from one
//       grab to the next while it looked (the figure's resolution: a grab of the whole
//       screen takes about a millisecond, one of a small area a fraction of it).
//   zelmora-xprobe ping-max WINDOW DURATION_MS [key KEYSYM | click X Y]
//       pings WINDOW (_NET_WM_PING) for DURATION_MS, one ping at a time, every 2 ms or as
//       soon as a late answer comes, and prints the longest round trip in milliseconds; the
//       key or the click (X Y on the screen) is sent once the first ping has come back.
//   zelmora-xprobe wait-mapped START_NS TITLE[,TITLE...]
//       waits until each title names a viewable window (looking when a window is mapped)
//       and prints the milliseconds since START_NS (the wall clock in nanoseconds, as
//       `date +%s%N` gives it, taken just before the program was started).
// Qt answers a ping on its UI thread, so the longest round trip is the longest time that
// thread handled no events. X11 only: it runs under the benchmark's Xvfb.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

int fail(const char* message) {
    std::fprintf(stderr, "zelmora-xprobe: %s\n", message);
    return 1;
}

// One area of the root window in shared memory, refilled by grab().
class ShmGrab {
public:
    ShmGrab(Display* dpy, int x, int y, int w, int h) : m_dpy(dpy), m_x(x), m_y(y) {
        const int screen = DefaultScreen(dpy);
        m_image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, nullptr, &m_shm,
                                  w, h);
        if (!m_image)
            return;
        m_shm.shmid = shmget(IPC_PRIVATE, bytes(), IPC_CREAT | 0600);
        if (m_shm.shmid < 0)
            return;
        m_shm.shmaddr = m_image->data = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
        m_shm.readOnly = False;
        m_attached = m_shm.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(dpy, &m_shm);
        XSync(dpy, False);
        shmctl(m_shm.shmid, IPC_RMID, nullptr);  // freed once both sides have detached
    }
    ~ShmGrab() {
        if (m_attached) {
            XShmDetach(m_dpy, &m_shm);
            shmdt(m_shm.shmaddr);
        }
        if (m_image) {
            m_image->data = nullptr;
            XDestroyImage(m_image);
        }
    }
    ShmGrab(const ShmGrab&) = delete;
    ShmGrab& operator=(const ShmGrab&) = delete;

    bool ok() const { return m_attached; }
    bool grab() { return XShmGetImage(m_dpy, DefaultRootWindow(m_dpy), m_image, m_x, m_y, AllPlanes); }
    bool sameAs(const ShmGrab& other) const { return std::memcmp(m_image->data, other.m_image->data, bytes()) == 0; }

private:
    size_t bytes() const { return size_t(m_image->bytes_per_line) * size_t(m_image->height); }

    Display* m_dpy;
    int m_x, m_y;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_shm{};
    bool m_attached = false;
};

bool keyCode(Display* dpy, const char* name, KeyCode& code) {
    const KeySym sym = XStringToKeysym(name);
    code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    return code != 0;
}

void pressKey(Display* dpy, KeyCode code) {
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XFlush(dpy);
}

void click(Display* dpy, int x, int y) {
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
}

int keyToPixel(Display* dpy, int argc, char** argv) {
    KeyCode code;
    if (!keyCode(dpy, argv[0], code))
        return fail("unknown key");
    const Screen* screen = DefaultScreenOfDisplay(dpy);
    int x = 0, y = 0, w = WidthOfScreen(screen), h = HeightOfScreen(screen);
    if (argc == 5) {
        x = std::atoi(argv[1]), y = std::atoi(argv[2]);
        w = std::atoi(argv[3]), h = std::atoi(argv[4]);
        // Keep the area on the screen: XShmGetImage fails for any part outside it.
        w = std::min(w, WidthOfScreen(screen) - x), h = std::min(h, HeightOfScreen(screen) - y);
        if (x < 0 || y < 0 || w <= 0 || h <= 0)
            return fail("the area lies outside the screen");
    }
    if (!XShmQueryExtension(dpy))
        return fail("the X server lacks MIT-SHM");
    ShmGrab before(dpy, x, y, w, h), now(dpy, x, y, w, h);
    if (!before.ok() || !now.ok() || !before.grab())
        return fail("no shared-memory screen grab");
    // The grab to compare with is one of a still area: what an earlier input left to
    // draw would otherwise count as the answer to this key.
    const Clock::time_point waiting = Clock::now();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!now.grab())
            return fail("screen grab failed");
        if (now.sameAs(before))
            break;
        if (msSince(waiting) > 5000)
            return fail("the area does not keep still");
        before.grab();
    }
    const Clock::time_point sent = Clock::now();
    pressKey(dpy, code);
    long grabs = 0;
    while (msSince(sent) < 2000) {
        if (!now.grab())
            return fail("screen grab failed");
        ++grabs;
        if (!now.sameAs(before)) {
            const double ms = msSince(sent);
            std::printf("%.2f %.3f\n", ms, ms / double(grabs));
            return 0;
        }
    }
    return fail("no pixel changed within 2 s");
}

int pingMax(Display* dpy, int argc, char** argv) {
    const Window window = std::strtoul(argv[0], nullptr, 0);
    const double duration = std::atof(argv[1]);
    KeyCode code = 0;
    int clickX = -1, clickY = -1;
    if (argc == 4 && std::strcmp(argv[2], "key") == 0) {
        if (!keyCode(dpy, argv[3], code))
            return fail("unknown key");
    } else if (argc == 5 && std::strcmp(argv[2], "click") == 0) {
        clickX = std::atoi(argv[3]), clickY = std::atoi(argv[4]);
    } else if (argc != 2) {
        return fail("ping-max WINDOW DURATION_MS [key KEYSYM | click X Y]");
    }

    const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
    const Window root = DefaultRootWindow(dpy);
    // The answer is the same message sent to the root window. Qt addresses it to the
    // clients selecting StructureNotify or SubstructureRedirect there (the window manager
    // holds the redirect); other toolkits use SubstructureNotify.
    XSelectInput(dpy, root, StructureNotifyMask | SubstructureNotifyMask);

    // Our pings carry a counter where a window manager's carry a server time; the window
    // field tells ours apart from those of other windows.
    const auto isReply = [&](const XEvent& e, long tag) {
        return e.type == ClientMessage && e.xclient.window == root && e.xclient.message_type == protocols &&
               Atom(e.xclient.data.l[0]) == ping && e.xclient.data.l[1] == tag && Window(e.xclient.data.l[2]) == window;
    };
    const auto waitReply = [&](long tag, double timeoutMs) {
        const Clock::time_point start = Clock::now();
        for (;;) {
            while (XPending(dpy)) {
                XEvent e;
                XNextEvent(dpy, &e);
                if (isReply(e, tag))
                    return true;
            }
            const double left = timeoutMs - msSince(start);
            if (left <= 0)
                return false;
            pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
            poll(&fd, 1, std::max(1, int(left)));
        }
    };

    constexpr auto interval = std::chrono::milliseconds(2);
    const Clock::time_point start = Clock::now();
    bool acted = code == 0 && clickX < 0;
    double longest = 0;
    long tag = 0x5a000000;
    while (msSince(start) < duration) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(ping);
        e.xclient.data.l[1] = ++tag;
        e.xclient.data.l[2] = long(window);
        const Clock::time_point sent = Clock::now();
        XSendEvent(dpy, window, False, NoEventMask, &e);
        XFlush(dpy);
        if (!waitReply(tag, 30000))
            return fail("no answer to a ping within 30 s");
        longest = std::max(longest, msSince(sent));
        if (!acted) {
            if (code)
                pressKey(dpy, code);
            else
                click(dpy, clickX, clickY);
            acted = true;
        }
        std::this_thread::sleep_until(sent + interval);
    }
    std::printf("%.2f\n", longest);
    return 0;
}

// Whether a viewable window under `window` has a title containing `title`.
bool viewableTitled(Display* dpy, Window window, const std::string& title, Atom name, Atom utf8) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, window, &a) || a.map_state != IsViewable)
        return false;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, window, name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
        const bool match = std::strstr(reinterpret_cast<const char*>(data), title.c_str()) != nullptr;
        XFree(data);
        if (match)
            return true;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, window, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = viewableTitled(dpy, children[i], title, name, utf8);
    if (children)
        XFree(children);
    return found;
}

int waitMapped(Display* dpy, int argc, char** argv) {
    if (argc != 2)
        return fail("wait-mapped START_NS TITLE[,TITLE...]");
    const long long startNs = std::atoll(argv[0]);
    std::vector<std::string> titles;
    for (std::string rest = argv[1]; !rest.empty();) {
        const size_t comma = rest.find(',');
        titles.push_back(rest.substr(0, comma));
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    const Atom name = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    // A window may go away between listing it and asking about it (the last run's windows,
    // a window manager's passing ones): that window is simply not the one looked for.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const auto sinceStart = [startNs] {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        return double(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() - startNs) / 1e6;
    };
    // Map events of the root's children (the window manager's frames, or the windows
    // themselves without one) say when to look: walking the whole tree over and over would
    // load the X server while the program draws its first pictures, and see late.
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    std::vector<bool> found(titles.size(), false);
    const auto look = [&](Window top) {
        for (size_t i = 0; i < titles.size(); ++i)
            found[i] = found[i] || viewableTitled(dpy, top, titles[i], name, utf8);
        return std::all_of(found.begin(), found.end(), [](bool f) { return f; });
    };
    if (look(DefaultRootWindow(dpy))) {  // already there
        std::printf("%.1f\n", sinceStart());
        return 0;
    }
    while (sinceStart() < 30000) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == MapNotify && look(e.xmap.window)) {
                std::printf("%.1f\n", sinceStart());
                return 0;
            }
        }
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, 100);
    }
    return fail("the windows did not appear within 30 s");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command != "key-to-pixel" && command != "ping-max" && command != "wait-mapped") {
        std::fprintf(stderr,
                     "usage: zelmora-xprobe key-to-pixel KEYSYM [X Y W H]\n"
                     "       zelmora-xprobe ping-max WINDOW DURATION_MS [key KEYSYM | click X Y]\n"
                     "       zelmora-xprobe wait-mapped START_NS TITLE[,TITLE...]\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return fail("cannot open the display");
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor))
        return fail("the X server lacks XTEST");
    int result;
    if (command == "wait-mapped")
        result = waitMapped(dpy, argc - 2, argv + 2);
    else if (command == "key-to-pixel")
        result = argc == 3 || argc == 7 ? keyToPixel(dpy, argc - 2, argv + 2) : fail("key-to-pixel KEYSYM [X Y W H]");
    else
        result = argc >= 4 ? pingMax(dpy, argc - 2, argv + 2) : fail("ping-max WINDOW DURATION_MS [key KEYSYM | click X Y]");
    XCloseDisplay(dpy);
    return result;
}
