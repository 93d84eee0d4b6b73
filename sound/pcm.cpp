// SPDX-License-Identifier: GPL-3.0-or-later
#include "pcm.h"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

// RIFF fields are little-endian, whatever the byte order of the machine.
void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

// Bounded big-endian reader over a MIDI file.
class SmfReader {
public:
    // Holds a reference to the data, which must outlive the reader. The range must lie within the
    // data, as reads are checked only against its end.
    SmfReader(const QByteArray& data, qsizetype begin, qsizetype end) : m_d(data), m_pos(begin), m_end(end) {}
    bool atEnd() const { return m_pos >= m_end; }
    bool byte(int& out) {
        if (m_pos >= m_end)
            return false;
        out = static_cast<unsigned char>(m_d.at(m_pos++));
        return true;
    }
    bool peek(int& out) const {
        if (m_pos >= m_end)
            return false;
        out = static_cast<unsigned char>(m_d.at(m_pos));
        return true;
    }
    // Seven bits a byte, highest first, with the top bit set on all but the last: 0x81 0x48 gives
    // 1 × 128 + 72 = 200.
    bool varLen(quint32& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            int b;
            if (!byte(b))
                return false;
            out = (out << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;  // more than four bytes: not a valid quantity
    }
    // The length is compared with what remains before the position moves, so an oversized length
    // from the file cannot carry the reader past its end.
    bool skip(quint32 n) {
        if (n > static_cast<quint64>(m_end - m_pos))
            return false;
        m_pos += n;
        return true;
    }
    qsizetype pos() const { return m_pos; }

private:
    const QByteArray& m_d;
    qsizetype m_pos;
    qsizetype m_end;
};

// No bounds check here or in be16: callers make sure beforehand that the bytes exist.
quint32 be32(const QByteArray& d, qsizetype at) {
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(d.constData() + at));
}
quint16 be16(const QByteArray& d, qsizetype at) {
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(d.constData() + at));
}

// One track: its last tick, and its tempo changes (tick → microseconds per quarter note).
bool readTrack(SmfReader r, quint64& lastTick, std::multimap<quint64, quint32>& tempos) {
    // Ticks start at zero for each track, as tracks run side by side. The caller passes the same
    // lastTick and tempos for every track, so they gather the longest length and all tempo
    // changes.
    quint64 tick = 0;
    int running = 0;
    while (!r.atEnd()) {
        quint32 delta;
        if (!r.varLen(delta))
            return false;
        tick += delta;
        lastTick = std::max(lastTick, tick);
        int status;
        if (!r.peek(status))
            return false;
        // A byte without its top bit is already the first data byte of an event that repeats the
        // last status. It is only peeked at, so that the skip below still counts it: after 90 3C
        // 40, the event 3E 40 is read as another 90 with two data bytes.
        if (status & 0x80)
            r.byte(status);
        else if (running)
            status = running;
        else
            return false;
        if (status >= 0xF0)
            running = 0;  // system exclusive and meta events cancel running status
        if (status == 0xFF) {
            int type;
            quint32 len;
            if (!r.byte(type) || !r.varLen(len))
                return false;
            // The tempo is three bytes, highest first: 07 A1 20 gives 500000 microseconds. A zero
            // tempo is ignored and the one before it stays in force; a tempo event of another
            // length is skipped like other meta events.
            if (type == 0x51 && len == 3) {
                int a, b, c;
                if (!r.byte(a) || !r.byte(b) || !r.byte(c))
                    return false;
                const quint32 tempo = (quint32(a) << 16) | (quint32(b) << 8) | quint32(c);
                if (tempo > 0)
                    tempos.emplace(tick, tempo);
            } else if (!r.skip(len)) {
                return false;
            }
            if (type == 0x2F)
                return true;  // end of track
        } else if (status == 0xF0 || status == 0xF7) {
            quint32 len;
            if (!r.varLen(len) || !r.skip(len))
                return false;
        } else if (status >= 0x80 && status < 0xF0) {
            running = status;
            const int kind = status & 0xF0;
            // Program change and channel pressure carry one data byte, the other channel messages
            // two. A wrong count would make the next delta time start in the wrong place.
            if (!r.skip(kind == 0xC0 || kind == 0xD0 ? 1 : 2))
                return false;
        } else {
            return false;  // system messages have no place in a file
        }
    }
    return true;  // a track without its end marker still tells its length
}

}  // namespace

QByteArray makeWav(const qint16* samples, qsizetype sampleCount, int rate, int channels) {
    // sampleCount counts the samples of all channels together, not frames. For 100 mono samples at
    // 22050 Hz there are 200 data bytes, a RIFF size of 236, 44100 bytes a second and 244 bytes in
    // the whole image.
    const quint32 dataBytes = static_cast<quint32>(sampleCount * 2);
    QByteArray out;
    out.reserve(44 + dataBytes);
    out.append("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.append("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, static_cast<quint16>(channels));
    put32(out, static_cast<quint32>(rate));
    put32(out, static_cast<quint32>(rate * channels * 2));
    put16(out, static_cast<quint16>(channels * 2));
    put16(out, 16);
    out.append("data", 4);
    put32(out, dataBytes);
    for (qsizetype i = 0; i < sampleCount; ++i)
        put16(out, static_cast<quint16>(samples[i]));
    return out;
}

std::optional<double> midiDurationSeconds(const QByteArray& smf) {
    // Fourteen bytes are the chunk's 8-byte head and its three 16-bit fields, which keeps the
    // fixed reads at 4 and 12 inside the data.
    if (smf.size() < 14 || !smf.startsWith("MThd"))
        return std::nullopt;
    const quint32 headerLen = be32(smf, 4);
    if (headerLen < 6 || headerLen > static_cast<quint64>(smf.size() - 8))
        return std::nullopt;
    const quint16 division = be16(smf, 12);
    if (division == 0)
        return std::nullopt;

    quint64 lastTick = 0;
    // Sorted by tick, so changes from different tracks merge into one timeline. Changes at the
    // same tick keep the order they were read in, and the last one takes effect.
    std::multimap<quint64, quint32> tempos;
    bool anyTrack = false;
    qsizetype pos = 8 + headerLen;
    // Each step goes by the chunk's stated length, whatever readTrack consumed, so chunks other
    // than tracks are passed over. Fewer than 8 bytes left at the end are ignored.
    while (pos + 8 <= smf.size()) {
        const quint32 len = be32(smf, pos + 4);
        const qsizetype begin = pos + 8;
        if (len > static_cast<quint64>(smf.size() - begin))
            return std::nullopt;
        if (smf.mid(pos, 4) == "MTrk") {
            if (!readTrack(SmfReader(smf, begin, begin + len), lastTick, tempos))
                return std::nullopt;
            anyTrack = true;
        }
        pos = begin + len;
    }
    if (!anyTrack)
        return std::nullopt;

    if (division & 0x8000) {
        // SMPTE time: frames per second (negative in the high byte) and ticks per frame.
        const int fps = -static_cast<qint8>(division >> 8);
        // For a division of 0xE728 the high byte is -25, so 25 frames a second, and the low byte
        // 40 ticks a frame: 1000 ticks a second. Tempo changes play no part in this form.
        const int ticksPerFrame = division & 0xFF;
        if (fps <= 0 || ticksPerFrame == 0)
            return std::nullopt;
        return static_cast<double>(lastTick) / (fps * ticksPerFrame);
    }
    double seconds = 0;
    quint64 at = 0;
    quint32 tempo = 500000;  // 120 quarter notes a minute until told otherwise
    // Each stretch is timed at the tempo in force before the change. With 480 ticks a quarter
    // note, a change to 250000 at tick 960 and the end at 1920, that is 1.0 s + 0.5 s = 1.5 s. The
    // stretch after the last change is added below the loop.
    for (const auto& [tick, next] : tempos) {
        if (tick >= lastTick)
            break;
        seconds += static_cast<double>(tick - at) * tempo / 1e6 / division;
        at = tick;
        tempo = next;
    }
    seconds += static_cast<double>(lastTick - at) * tempo / 1e6 / division;
    return seconds;
}

qsizetype midiCueFrames(const qint16* samples, qsizetype frames, int channels, int rate,
                        std::optional<double> musicSeconds) {
    // Searching from the end finds the last frame with any channel above the threshold, so quiet
    // passages inside the music are kept. A wholly quiet cue keeps no frames.
    qsizetype keep = 0;
    for (qsizetype f = frames; f > 0; --f) {
        const qint16* frame = samples + (f - 1) * channels;
        if (std::any_of(frame, frame + channels, [](qint16 s) { return std::abs(int(s)) > MidiTailThreshold; })) {
            keep = f;
            break;
        }
    }
    if (musicSeconds) {
        // The limit can only shorten the result: 2 s of music at 44100 Hz allows 2.25 s, or 99225
        // frames, and a sound that faded earlier stays at its own length.
        const double limit = (*musicSeconds + MidiReleaseMs / 1000.0) * rate;
        if (limit < static_cast<double>(keep))
            keep = static_cast<qsizetype>(limit);
    }
    return keep;
}

void fadeOutTail(qint16* samples, qsizetype frames, int channels, qsizetype fadeFrames) {
    // A sound shorter than the fade is faded over its whole length. An empty one returns before
    // the division by fadeFrames.
    fadeFrames = std::min(fadeFrames, frames);
    if (fadeFrames <= 0)
        return;
    const qsizetype start = frames - fadeFrames;
    for (qsizetype f = start; f < frames; ++f) {
        // Over four frames the gains are 0.75, 0.5, 0.25 and 0, so the last frame is exact silence
        // and the cut makes no click.
        const double gain = static_cast<double>(frames - 1 - f) / fadeFrames;
        for (int c = 0; c < channels; ++c) {
            qint16& s = samples[f * channels + c];
            s = static_cast<qint16>(s * gain);
        }
    }
}
