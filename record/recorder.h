// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Records a run of a route as a video file: the program's own windows, drawn offscreen on
// a clock of the recorder's, driven as an operator would drive them (the route setting
// with its lamp test, a step at each stop's time, the announcements), with the cue sounds
// and the speech mixed in. The file is written under a temporary name beside the target
// and renamed over it only when complete; an interrupted run keeps what was recorded as
// a complete, shorter file, a failed one leaves nothing.

#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

#include "record/encoder.h"

struct RecordOptions {
    QString route;                  // route digits, as typed on the keypad
    QString section = QStringLiteral("1");
    QString dataDir;                // the fare and announcement files; empty: the settings' folders
    QString settingsPath;           // the look; empty: the settings of a first start
    QString voicePath;              // the voice settings; empty: the voice's defaults
    qreal scale = 1.0;              // the panel's zoom
    int fps = 25;
    bool console = false;           // the control panel beside the panel
    int fromRow = 0;                // first row recorded (1-based); 0: the section's row
    int toRow = 0;                  // last row recorded; 0: the route's last
    qint64 intervalMs = 10000;      // between two steps when there are no times
    double speed = 1.0;             // the timetable compressed this many times
    bool audio = true;
    VideoFormat format = VideoFormat::WebM;
    QString output;
    int threads = 1;                // the video encoder's threads
    // Speed: a frame in which nothing changed is neither drawn nor coded again; the file
    // shows the frame before once more (in WebM by reference, a one-byte frame).
    bool reuseFrames = true;
    // For measurements: every frame's pixels (RGB32, the frame size) also go to this file.
    QString rawFramesPath;
};

struct RecordProgress {
    qint64 recordedMs = 0;  // of the video so far
    qint64 expectedMs = 0;  // about how long the whole video will be
    int rowsDone = 0;
    int rows = 0;
    double realTime = 0;    // seconds of video per second of work
};

struct RecordResult {
    QString error;             // empty when the file was written
    bool interrupted = false;  // cancelled: the file holds what was done
    QString path;              // the file written (none on an error)
    qint64 durationMs = 0;
    qint64 frames = 0;
    qint64 framesDrawn = 0;    // frames drawn afresh (the rest repeat the one before)
    qint64 framesCoded = 0;    // frames the video encoder coded (the rest shown by reference)
    QSize frameSize;
    int firstRow = 0, lastRow = 0;
    bool fromTimetable = false;
    double seconds = 0;        // of work
    // What happened when, in ms of the video: each row first shown, each speech.
    struct Shown {
        int row;
        qint64 atMs;
    };
    std::vector<Shown> rowsShown;
    struct Spoken {
        qint64 atMs, endMs;
        QString text;
    };
    std::vector<Spoken> spoken;
    QString note;  // a remark for the user (a route file that could not be used)
    bool ok() const { return error.isEmpty(); }
};

// Needs a QApplication (any platform; nothing is shown). `cancel`, when set, ends the run
// at the next frame.
RecordResult recordRun(const RecordOptions& options, const std::function<void(const RecordProgress&)>& progress = {},
                       const std::atomic<bool>* cancel = nullptr);

// The target of a recording: a regular file or a new one in a folder; why not, or empty.
QString outputProblem(const QString& path);
