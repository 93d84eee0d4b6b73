// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoded.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Reads a recorded media file back through FFmpeg so that tests can check it. probe looks at
// stream headers and packet times without decoding, frameAt decodes video up to a moment, and
// monoSound decodes the whole sound, which rms then measures. Each of the three opens the file
// anew through its own Input, so calls share no state and can come in any order. Input and Decoder
// free their FFmpeg contexts on scope exit, early returns included.
struct Input {
    AVFormatContext* fmt = nullptr;
    ~Input() { avformat_close_input(&fmt); }
    bool open(const QString& path) {
        // A failed avformat_open_input leaves fmt null, so the && must stop before the stream
        // search, and the destructor then has nothing to close.
        return avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) >= 0 &&
               avformat_find_stream_info(fmt, nullptr) >= 0;
    }
};

// Owns one codec context. It stays null until open runs, and avcodec_free_context accepts that.
struct Decoder {
    AVCodecContext* ctx = nullptr;
    ~Decoder() { avcodec_free_context(&ctx); }
    bool open(AVStream* s) {
        const AVCodec* c = avcodec_find_decoder(s->codecpar->codec_id);
        // With no decoder found, c is null; the allocation still works, and the return line turns
        // the null into a failure.
        ctx = avcodec_alloc_context3(c);
        return c && ctx && avcodec_parameters_to_context(ctx, s->codecpar) >= 0 && avcodec_open2(ctx, c, nullptr) >= 0;
    }
};

// A decoded 4:2:0 frame as RGB (limited-range BT.601, as the encoder's conversion writes
// it), pixel by pixel: a scaler's vector code may leave the last columns of a width that
// is no multiple of 8 undefined.
QImage toImage(const AVFrame* f) {
    QImage img(f->width, f->height, QImage::Format_RGB32);
    if (f->format != AV_PIX_FMT_YUV420P)
        return {};
    for (int y = 0; y < f->height; ++y) {
        const uint8_t* Y = f->data[0] + y * f->linesize[0];
        // Chroma planes have half the height and width: picture rows 2 and 3 both read chroma row
        // 1. Rows are linesize apart, which may exceed the width.
        const uint8_t* U = f->data[1] + (y / 2) * f->linesize[1];
        const uint8_t* V = f->data[2] + (y / 2) * f->linesize[2];
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < f->width; ++x) {
            // With neutral chroma (128), Y = 16 gives c = 0, black, and Y = 235 gives 254.9, which
            // rounds to white.
            const double c = 1.164 * (Y[x] - 16), d = U[x / 2] - 128, e = V[x / 2] - 128;
            const auto clip = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
            out[x] = qRgb(clip(c + 1.596 * e), clip(c - 0.392 * d - 0.813 * e), clip(c + 2.017 * d));
        }
    }
    return img;
}

}  // namespace

Probe probe(const QString& path) {
    Probe p;
    Input in;
    if (!in.open(path)) {
        p.error = QStringLiteral("cannot open");
        return p;
    }
    // An unknown duration is a negative marker value, reported as 0.
    p.durationS = in.fmt->duration > 0 ? in.fmt->duration / double(AV_TIME_BASE) : 0;
    int video = -1;
    for (unsigned i = 0; i < in.fmt->nb_streams; ++i) {
        const AVCodecParameters* par = in.fmt->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++p.videoStreams;
            p.videoCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
            p.width = par->width;
            p.height = par->height;
            // With several video streams the last one supplies the details and the packet times.
            video = static_cast<int>(i);
            const AVRational r = in.fmt->streams[i]->avg_frame_rate;
            p.fps = r.den ? av_q2d(r) : 0;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++p.audioStreams;
            p.audioCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
        }
    }
    if (video < 0)
        return p;
    // Every video packet's time: consecutive frames, one frame apart.
    const AVStream* s = in.fmt->streams[video];
    std::vector<qint64> pts;
    AVPacket* pkt = av_packet_alloc();
    qint64 lastDuration = 0;
    while (av_read_frame(in.fmt, pkt) >= 0) {
        if (pkt->stream_index == video) {
            pts.push_back(pkt->pts);
            lastDuration = pkt->duration;
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    // Packets arrive in decoding order, which can differ from the order of display, so neighbours
    // are comparable only after sorting.
    std::sort(pts.begin(), pts.end());
    p.videoFrames = static_cast<qint64>(pts.size());
    const double tb = av_q2d(s->time_base);
    // The 1.5 ms tolerance below absorbs times rounded to the container's time base: at 30 fps a
    // frame lasts 33.33 ms but may be stored as 33 or 34.
    const double frame = p.fps > 0 ? 1 / p.fps : 0;
    for (size_t i = 1; i < pts.size(); ++i)
        if (std::abs((pts[i] - pts[i - 1]) * tb - frame) > 0.0015)
            p.videoGapless = false;
    if (!pts.empty())
        p.videoDurationS = (pts.back() + lastDuration) * tb;
    return p;
}

QImage frameAt(const QString& path, double seconds) {
    Input in;
    if (!in.open(path))
        return {};
    const int video = av_find_best_stream(in.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return {};
    AVStream* s = in.fmt->streams[video];
    Decoder dec;
    if (!dec.open(s))
        return {};
    // Decoded from the start, as a player plays the file (the files here are short).
    const qint64 target = std::llround(seconds / av_q2d(s->time_base));
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    AVFrame* kept = av_frame_alloc();  // the last frame at or before the moment
    bool done = false;
    // Frames come out in display order, so the first one past the target ends the search. With 10
    // fps and a millisecond time base, 1.25 s gives target 1250: the frame at 1200 is kept and the
    // one at 1300 sets done.
    const auto take = [&] {
        while (avcodec_receive_frame(dec.ctx, f) >= 0) {
            if (f->best_effort_timestamp > target) {
                done = true;
                return;
            }
            // av_frame_ref needs an empty destination; without this the previous frame's buffers
            // would leak.
            av_frame_unref(kept);
            av_frame_ref(kept, f);
        }
    };
    while (!done && av_read_frame(in.fmt, pkt) >= 0) {
        if (pkt->stream_index == video && avcodec_send_packet(dec.ctx, pkt) >= 0)
            take();
        av_packet_unref(pkt);
    }
    if (!done) {
        // The null packet makes the decoder give up frames it still holds back, needed for moments
        // near the end.
        avcodec_send_packet(dec.ctx, nullptr);
        take();
    }
    // No frame at or before the target leaves kept empty and gives a null image. toImage copies
    // the pixels, so the frames can be freed after it.
    const QImage best = kept->data[0] ? toImage(kept) : QImage();
    av_frame_free(&kept);
    av_frame_free(&f);
    av_packet_free(&pkt);
    return best;
}

std::vector<float> monoSound(const QString& path, int& rate) {
    std::vector<float> out;
    rate = 0;
    Input in;
    if (!in.open(path))
        return out;
    const int audio = av_find_best_stream(in.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio < 0)
        return out;
    Decoder dec;
    if (!dec.open(in.fmt->streams[audio]))
        return out;
    // Set only once the decoder is open; a rate of 0 therefore tells the caller that nothing could
    // be decoded.
    rate = dec.ctx->sample_rate;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    const auto take = [&] {
        while (avcodec_receive_frame(dec.ctx, f) >= 0) {
            const int ch = f->ch_layout.nb_channels;
            for (int i = 0; i < f->nb_samples; ++i) {
                float sum = 0;
                for (int c = 0; c < ch; ++c) {
                    switch (f->format) {
                    case AV_SAMPLE_FMT_FLTP: sum += reinterpret_cast<const float*>(f->data[c])[i]; break;
                    case AV_SAMPLE_FMT_FLT: sum += reinterpret_cast<const float*>(f->data[0])[i * ch + c]; break;
                    case AV_SAMPLE_FMT_S16: sum += reinterpret_cast<const qint16*>(f->data[0])[i * ch + c] / 32768.f; break;
                    case AV_SAMPLE_FMT_S16P: sum += reinterpret_cast<const qint16*>(f->data[c])[i] / 32768.f; break;
                    // Any other sample format adds nothing: its samples come out as zeros, with
                    // the length kept.
                    default: break;
                    }
                }
                out.push_back(sum / ch);
            }
        }
    };
    while (av_read_frame(in.fmt, pkt) >= 0) {
        if (pkt->stream_index == audio && avcodec_send_packet(dec.ctx, pkt) >= 0)
            take();
        av_packet_unref(pkt);
    }
    // Drains the samples the decoder still holds, so the end of the sound is not cut off.
    avcodec_send_packet(dec.ctx, nullptr);
    take();
    av_frame_free(&f);
    av_packet_free(&pkt);
    return out;
}

double rms(const std::vector<float>& sound, int rate, double from, double to) {
    // At 48000 Hz, 0.05 to 0.6 s is samples 2400 up to 28800. Both ends are clamped to the sound,
    // and an empty range gives 0, not a division by zero.
    const qint64 a = std::max<qint64>(0, std::llround(from * rate));
    const qint64 b = std::min<qint64>(static_cast<qint64>(sound.size()), std::llround(to * rate));
    if (b <= a)
        return 0;
    double sum = 0;
    for (qint64 i = a; i < b; ++i)
        sum += double(sound[i]) * sound[i];
    return std::sqrt(sum / double(b - a));
}
