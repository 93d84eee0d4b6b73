// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plain audio data helpers: RIFF wave images, the length of a MIDI file's music, and
// cutting the release tail that a MIDI synthesiser leaves after the music.

#include <QByteArray>
#include <optional>

// A RIFF/WAVE file image of 16-bit signed PCM (interleaved when channels > 1).
QByteArray makeWav(const qint16* samples, qsizetype sampleCount, int rate, int channels);

// Seconds from the start of a standard MIDI file to its last event (the end of its
// longest track), following its tempo changes; nothing when the file is malformed.
std::optional<double> midiDurationSeconds(const QByteArray& smf);

// How many frames of a rendered MIDI cue to keep: the sound stops where it has faded to
// near silence, and at most ReleaseMs after the music's end when that is known.
inline constexpr int MidiTailThreshold = 16;  // |sample| at or below this counts as silence
inline constexpr int MidiReleaseMs = 250;     // room left for the last notes to ring
inline constexpr int MidiFadeMs = 30;         // fade applied where a sound is cut

qsizetype midiCueFrames(const qint16* samples, qsizetype frames, int channels, int rate,
                        std::optional<double> musicSeconds);

// Fades the last fadeFrames frames of the first `frames` frames linearly down to silence.
void fadeOutTail(qint16* samples, qsizetype frames, int channels, qsizetype fadeFrames);
