#include "chimeilayout.h"

#include <algorithm>

#include "hostlib/bytestring.h"
#include "hostlib/sjis.h"

namespace chimei {

namespace {

struct StartPitch {
    int s;
    int p;
};

// Start x and pitch of the still layouts, index c = 1..8; they spread and centre one to
// eight cells over the line. Nine and more cells use the rows in layoutChimei.
constexpr StartPitch kPlain[] = {{0, 0}, {175, 0}, {97, 156}, {97, 78}, {58, 77},
                                 {59, 58}, {39, 54}, {40, 45}, {19, 45}};
constexpr StartPitch kPrefixed[] = {{0, 0}, {215, 0}, {156, 117}, {117, 97}, {97, 78},
                                    {97, 58}, {78, 54}, {78, 45}, {78, 39}};

qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

}  // namespace

QList<CellPlace> Layout::filledPlaces() const {
    return places.mid(0, std::min<qsizetype>(places.size(), (bytes + 1) / 2));
}

Layout layoutChimei(const QString& text, bool prefix) {
    Layout l;
    l.prefix = prefix;
    l.bytes = LenB_ASCII(text);
    const int b = l.bytes;
    const int c = b / 2;
    l.cells = c;
    l.surfaceLeft = c < 11 ? 0 : kFrameWidth;
    l.positions = prefix ? b + 4 : b;
    l.surfaceWidth = kFrameWidth;

    if (c <= 0) {
        l.startX = 0;
        l.pitch = 0;
        l.positions = b;
    } else if (c <= 8) {
        const StartPitch sp = prefix ? kPrefixed[c] : kPlain[c];
        l.startX = sp.s;
        l.pitch = sp.p;
    } else if (c == 9) {
        l.startX = prefix ? 78 : 7;
        l.pitch = prefix ? kFullPitch : 42;
        l.surfaceWidth = prefix ? (b + 4) / 2 * kFullPitch : kFrameWidth;
    } else {
        l.startX = prefix ? 78 : 0;
        l.pitch = kFullPitch;
        l.surfaceWidth = prefix ? (b + 4) / 2 * kFullPitch : c * kFullPitch;
    }

    // Only the first ceil(b / 2) positions hold bytes; the rest stay empty.
    const int filled = (b + 1) / 2;
    l.places.reserve(l.positions);
    for (int i = 1; i <= l.positions; ++i) {
        CellPlace cp;
        cp.x = l.startX + l.pitch * (i - 1);
        if (i <= filled)
            cp.text = MidB_ASCII(text, 2 * i - 1, 2);
        l.places.append(cp);
    }
    l.scrolls = l.positions / 2 >= kScrollPositions / 2;
    return l;
}

int cellCode(const QString& cell) {
    const QByteArray bytes = sjis::encodeLossy(cell);
    if (bytes.isEmpty())
        return -1;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    if (sjis::isLeadByte(b0) && bytes.size() >= 2)
        return b0 * 256 + static_cast<unsigned char>(bytes[1]);
    return b0;
}

Face faceForCell(int fontMode, const QString& cell) {
    const int k = cellCode(cell);
    const bool doubleByte = k >= 0x8140;
    const bool kanji = doubleByte && k >= 0x889F;
    switch (fontMode) {
    case 1:
        return Face::Mincho;
    case 2:
        return (!doubleByte || kanji) ? Face::Gothic : Face::Mincho;
    case 3:
        return (doubleByte && !kanji) ? Face::Gothic : Face::Mincho;
    case 4:
        return (k >= 0x824F && k <= 0x829A) ? Face::Gothic : Face::Mincho;
    default:
        return Face::Gothic;
    }
}

Face faceForTsugi(int tsugiwaFontMode) {
    return (tsugiwaFontMode == 2 || tsugiwaFontMode == 3) ? Face::Mincho : Face::Gothic;
}

Face faceForWa(int tsugiwaFontMode) {
    return (tsugiwaFontMode == 1 || tsugiwaFontMode == 2) ? Face::Mincho : Face::Gothic;
}

QString replacedCell(const QString& cell) {
    if (cell == u"丨"_qs)
        return u"ー"_qs;
    if (cell == u"｜"_qs)
        return u"－"_qs;
    if (cell == u"↓"_qs)
        return u"→"_qs;
    if (cell == u"↑"_qs)
        return u"←"_qs;
    return cell;
}

qint64 stepSubPixels(int speed) {
    const int s = std::max(speed, 1);
    return qint64(kSubPixels) * (s / kSubPixels) + s;
}

ScrollMotion ScrollMotion::fresh(int surfaceWidth, int speed, int wait, int frameWidth) {
    ScrollMotion m;
    m.frameWidth = frameWidth;
    m.surfaceWidth = surfaceWidth;
    m.speed = speed;
    m.wait = wait;
    m.startX = qint64(frameWidth) * kSubPixels;
    m.pauseLeft = 0;
    return m;
}

qint64 stepsToLeave(qint64 x, int surfaceWidth, int speed) {
    // floor((x - k D) / 200) <= -w  <=>  k D > x + 200 (w - 1)
    const qint64 a = x + qint64(kSubPixels) * (surfaceWidth - 1);
    if (a < 0)
        return 0;
    return a / stepSubPixels(speed) + 1;
}

ScrollPos scrollAfter(const ScrollMotion& m, qint64 steps) {
    steps = std::max<qint64>(steps, 0);
    const qint64 home = qint64(m.frameWidth) * kSubPixels;
    const qint64 wait = std::max(m.wait, 0);
    const qint64 d = stepSubPixels(m.speed);
    ScrollPos pos;

    auto parked = [&](qint64 remaining) {
        pos.x = home;
        pos.left = m.frameWidth;
        pos.paused = remaining > 0;
        pos.pauseLeft = remaining;
    };
    auto moving = [&](qint64 x) {
        pos.x = x;
        pos.left = static_cast<int>(floorDiv(x, kSubPixels));
        pos.paused = false;
        pos.pauseLeft = 0;
    };

    const qint64 pause0 = std::max<qint64>(m.pauseLeft, 0);
    if (steps < pause0) {
        parked(pause0 - steps);
        return pos;
    }
    qint64 t = steps - pause0;
    const qint64 x0 = pause0 > 0 ? home : m.startX;
    const qint64 first = stepsToLeave(x0, m.surfaceWidth, m.speed);
    if (t < first) {
        moving(x0 - t * d);
        return pos;
    }
    // The first pass is over: from here on whole cycles of pause + pass.
    t -= first;
    const qint64 passSteps = stepsToLeave(home, m.surfaceWidth, m.speed);
    const qint64 cycle = std::max<qint64>(wait + passSteps, 1);
    pos.pass = 1 + t / cycle;
    const qint64 tau = t % cycle;
    if (tau < wait)
        parked(wait - tau);
    else
        moving(home - (tau - wait) * d);
    return pos;
}

qint64 stepsUntilChange(const ScrollMotion& m, qint64 steps) {
    const ScrollPos now = scrollAfter(m, steps);
    if (now.paused)  // the next pass starts at the parked edge and moves a step later
        return now.pauseLeft + 1;
    // Next step where floor(x / 200) drops below the current edge; the end of the pass
    // is such a drop too, so it comes no later than this.
    const qint64 below = now.x - qint64(now.left) * kSubPixels;  // 0..199
    return below / stepSubPixels(m.speed) + 1;
}

ScrollMotion continuedMotion(const ScrollMotion& m, qint64 steps, int newSpeed, int newWait) {
    const ScrollPos now = scrollAfter(m, steps);
    ScrollMotion n = m;
    n.speed = newSpeed;
    n.wait = newWait;
    if (now.paused) {
        n.startX = qint64(m.frameWidth) * kSubPixels;
        n.pauseLeft = std::min<qint64>(now.pauseLeft, std::max(newWait, 0));
    } else {
        n.startX = now.x;
        n.pauseLeft = 0;
    }
    return n;
}

}  // namespace chimei
