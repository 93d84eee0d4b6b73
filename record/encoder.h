// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A video file written with FFmpeg's libraries: VP9 + Opus in WebM, or H.264 + AAC in MP4.
// Frames come as images, sound as interleaved 16-bit PCM; both start at time 0, so they
// stay in step. Every call returns the reason it failed, or an empty text.

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

enum class VideoFormat { WebM, Mp4 };

struct EncoderSettings {
    VideoFormat format = VideoFormat::WebM;
    int width = 0;   // of the images given; the picture is padded to even sizes
    int height = 0;
    int fps = 25;
    bool audio = true;
    int audioRate = 48000;  // of the PCM given
    int audioChannels = 2;
    int threads = 1;
    // Speed: in WebM a repeated frame is a one-byte VP9 frame that shows the last one
    // again instead of a frame the encoder codes afresh (a key frame still every two seconds).
    bool repeatByReference = true;
};

class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();  // a file not finished is closed as it stands
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Opens the file at path (written as it is; the caller picks a temporary name).
    QString open(const QString& path, const EncoderSettings& settings);
    // The next frame; an image of another size is drawn scaled.
    QString addFrame(const QImage& image);
    // The same picture as the frame before, for one more frame.
    QString repeatFrame();
    // Frames coded afresh so far (the rest showed the frame before by reference).
    qint64 framesCoded() const;
    // PCM frames (samples of all channels) in the settings' format.
    QString addAudio(const qint16* samples, qsizetype frames);
    // Flushes the encoders and writes the file's index; the file is then complete.
    QString finish();

    qint64 framesWritten() const;
    // The encoders' names for a format, as FFmpeg knows them ("libvpx-vp9", "libopus").
    static QStringList encoderNames(VideoFormat format);
    // Which of them this FFmpeg build has.
    static bool hasEncoder(const QString& name);

private:
    struct State;
    std::unique_ptr<State> d;
};
