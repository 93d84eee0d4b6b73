// SPDX-License-Identifier: GPL-3.0-or-later
#include "chimeilayout.h"

#include <algorithm>

#include "text/sjis.h"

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

// One cell cut from the text.
struct Cell {
    QString text;
    int code = -1;
    int bytes = 0;
};

// Reads a text's characters one by one in their CP932 form: look-alikes mapped, a
// character CP932 lacks read as '?'.
class CharReader {
public:
    explicit CharReader(const QString& text) : m_text(sjis::mapLookAlikes(text)) {}

    // The next character's code and text; false at the end.
    bool next(int& code, QStringView& text) {
        if (m_at >= m_text.size())
            return false;
        qsizetype n = 0;
        code = sjis::codeAt(m_text, m_at, &n);
        text = code < 0 ? QStringView(u"?") : QStringView(m_text).mid(m_at, n);
        if (code < 0)
            code = '?';
        m_at += n;
        return true;
    }

private:
    QString m_text;
    qsizetype m_at = 0;
};

// Cuts the text into at most kMaxCells + 1 cells (one more tells that the text is cut).
// Every character is encoded once, here; the cells carry the codes on.
QList<Cell> cutCells(const QString& text) {
    CharReader reader(text);
    QList<Cell> cells;
    int code = 0;
    QStringView ch;
    bool more = reader.next(code, ch);
    while (more && cells.size() <= kMaxCells) {
        Cell cell{ch.toString(), code, sjis::codeBytes(code)};
        more = reader.next(code, ch);
        if (cell.bytes == 1 && more && sjis::codeBytes(code) == 1) {
            cell.text += ch;  // two half-width characters share the cell
            cell.bytes = 2;
            more = reader.next(code, ch);
        }
        cells.append(std::move(cell));
    }
    return cells;
}

}  // namespace

QList<CellPlace> Layout::filledPlaces() const {
    return places.mid(0, std::min<qsizetype>(places.size(), cells));
}

Layout layoutChimei(const QString& text, bool prefix) {
    QList<Cell> cut = cutCells(text);
    Layout l;
    l.prefix = prefix;
    l.cut = cut.size() > kMaxCells;
    if (l.cut)
        cut.resize(kMaxCells);
    const int c = static_cast<int>(cut.size());
    l.cells = c;
    for (const Cell& cell : cut)
        l.bytes += cell.bytes;
    // The rows below were made for two bytes a cell: b = 2c.
    const int b = 2 * c;
    l.surfaceLeft = c < 11 ? 0 : kFrameWidth;
    l.positions = c == 0 ? 0 : (prefix ? b + 4 : b);
    l.surfaceWidth = kFrameWidth;

    if (c == 0) {
        l.startX = 0;
        l.pitch = 0;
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

    // Only the first c positions hold cells; the rest stay empty.
    l.places.reserve(l.positions);
    for (int i = 1; i <= l.positions; ++i) {
        CellPlace cp;
        cp.x = l.startX + l.pitch * (i - 1);
        if (i <= c) {
            cp.text = std::move(cut[i - 1].text);
            cp.code = cut[i - 1].code;
        }
        l.places.append(cp);
    }
    l.scrolls = l.positions / 2 >= kScrollPositions / 2;
    return l;
}

int cellCode(const QString& cell) {
    if (cell.isEmpty())
        return -1;
    const QString first = sjis::mapLookAlikes(cell.left(2));
    const int code = sjis::codeAt(first, 0);
    return code < 0 ? int('?') : code;
}

Face faceForCell(int fontMode, const QString& cell) {
    return faceForCode(fontMode, cellCode(cell));
}

Face faceForCode(int fontMode, int code) {
    const int k = code;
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

namespace {

// The cells drawn as another character, with that character's CP932 code.
struct Replacement {
    char16_t from;
    char16_t to;
    int toCode;
};
constexpr Replacement kReplacements[] = {
    {u'丨', u'ー', 0x815B},
    {u'｜', u'－', 0x817C},
    {u'↓', u'→', 0x81A8},
    {u'↑', u'←', 0x81A9},
};

const Replacement* replacementFor(const QString& cell) {
    if (cell.size() != 1)
        return nullptr;
    for (const Replacement& r : kReplacements)
        if (cell.at(0) == QChar(r.from))
            return &r;
    return nullptr;
}

}  // namespace

QString replacedCell(const QString& cell) {
    const Replacement* r = replacementFor(cell);
    return r ? QString(QChar(r->to)) : cell;
}

CellGlyph replacedGlyph(const QString& cell, int code) {
    const Replacement* r = replacementFor(cell);
    return r ? CellGlyph{QString(QChar(r->to)), r->toCode} : CellGlyph{cell, code};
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
