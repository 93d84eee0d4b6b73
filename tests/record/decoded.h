// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A recorded file read back through FFmpeg's own demuxer and decoders: its streams and
// duration as ffprobe tells them, a video frame at a moment, the sound as mono samples.

#include <QImage>
#include <QString>
#include <vector>

struct Probe {
    QString error;
    int videoStreams = 0, audioStreams = 0;
    QString videoCodec, audioCodec;
    int width = 0, height = 0;
    double durationS = 0;        // of the file
    double videoDurationS = 0;   // last frame's end
    qint64 videoFrames = 0;
    bool videoGapless = true;    // every frame follows the one before by one frame
    double fps = 0;
};

Probe probe(const QString& path);
// The frame shown at `seconds` (the last one starting at or before it), as RGB32, decoded
// from the first frame on.
QImage frameAt(const QString& path, double seconds);
// The whole sound mixed to mono, with its rate.
std::vector<float> monoSound(const QString& path, int& rate);
// Root-mean-square level of samples [from, to) seconds.
double rms(const std::vector<float>& sound, int rate, double from, double to);
