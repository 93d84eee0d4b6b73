// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QPainter>

namespace {

// Turns images and 16-bit PCM into a compressed video file through FFmpeg. Pictures go from a
// padded RGB canvas through a colour conversion to the video encoder; sound goes through a
// resampler and a sample queue to the audio encoder. Both encoders' packets are rescaled and
// interleaved into one container. The FFmpeg objects live in one State, which open() builds and
// the destructor releases. Frames and sound may be added only after open() succeeded, and finish()
// comes last, once.
QString averror(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// Short names by which FFmpeg looks up the muxer and the two encoders.
struct Names {
    const char* container;
    const char* video;
    const char* audio;
};

Names namesOf(VideoFormat f) {
    return f == VideoFormat::WebM ? Names{"webm", "libvpx-vp9", "libopus"} : Names{"mp4", "libx264", "aac"};
}

}  // namespace

// Owns the FFmpeg objects. Pointers start null, so the destructor can clean up after an open()
// that stopped halfway. `audio` stays null when the settings ask for no sound.
struct VideoEncoder::State {
    EncoderSettings settings;
    AVFormatContext* out = nullptr;
    bool headerWritten = false;
    bool finished = false;
    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    AVFrame* picture = nullptr;
    SwsContext* sws = nullptr;
    QImage canvas;  // even-sized, the image drawn at its top left
    // Number of the next frame in ticks of 1/fps. Coded frames and frames repeated by reference
    // both advance it, so it is also the count of frames so far.
    qint64 videoPts = 0;
    qint64 videoSent = 0, videoReceived = 0;  // frames given to the encoder, packets back
    // In frame numbers like videoPts, taken from the packets the encoder returns.
    qint64 lastKeyPts = 0;
    qint64 coded = 0;
    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    SwrContext* swr = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* sound = nullptr;
    qint64 audioPts = 0;
    AVPacket* packet = nullptr;

    // The order matters: the trailer needs the open file and the format context, and the file
    // hangs on that context, so it is closed before the context goes. The streams belong to the
    // context and are not freed separately. Without a written header there is no valid file to
    // end, hence the flag.
    ~State() {
        if (out && headerWritten && !finished)
            av_write_trailer(out);  // what was written stays readable
        if (out && out->pb)
            avio_closep(&out->pb);
        avformat_free_context(out);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        sws_freeContext(sws);
        swr_free(&swr);
        if (fifo)
            av_audio_fifo_free(fifo);
    }

    // Sends a frame (null: the end) and writes every packet the encoder has ready.
    QString encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        // The loop below empties the encoder after each frame, so it has room for the next one and
        // this call is not refused for a full output.
        int rc = avcodec_send_frame(codec, frame);
        if (rc < 0)
            return QStringLiteral("符号化できません（%1）").arg(averror(rc));
        while (true) {
            rc = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input, EOF that a flush has delivered its last
            // packet. Neither is a failure.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return {};
            if (rc < 0)
                return QStringLiteral("符号化できません（%1）").arg(averror(rc));
            // Must come before the rescaling: here the packet's pts is still a frame number and
            // can be compared with videoPts.
            if (codec == video) {
                ++videoReceived;
                if (packet->flags & AV_PKT_FLAG_KEY)
                    lastKeyPts = packet->pts;
            }
            // The muxer may replace a stream's time base when the header is written. With 25 fps
            // and a stream in milliseconds, frame 3 becomes 120.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so the one
            // packet serves for every call.
            rc = av_interleaved_write_frame(out, packet);
            if (rc < 0)
                return QStringLiteral("書き込めません（%1）").arg(averror(rc));
        }
    }

    // Codes the picture as the next frame; a key frame when the last one is a key frame's
    // distance back (the encoder counts only the frames it coded).
    QString codePicture() {
        // At 25 fps gop_size is 50: with the last key frame at 0, frame 50 is forced to be one,
        // even if many of the frames between were only references.
        picture->pict_type = videoPts - lastKeyPts >= video->gop_size ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        picture->pts = videoPts++;
        ++videoSent;
        ++coded;
        return encode(video, videoStream, picture);
    }

    // Adds the video stream, opens its encoder and prepares the buffers a frame passes through. It
    // needs the output context and must run before the header is written.
    QString openVideo(const char* name) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec)
            return QStringLiteral("このFFmpegには符号化器 %1 がありません").arg(QString::fromLatin1(name));
        videoStream = avformat_new_stream(out, nullptr);
        video = avcodec_alloc_context3(codec);
        if (!videoStream || !video)
            return QStringLiteral("メモリーが足りません");
        // Rounds up to even, 641 to 642 and 640 to 640, because 4:2:0 keeps one colour sample for
        // each 2×2 block of pixels.
        video->width = (settings.width + 1) & ~1;
        video->height = (settings.height + 1) & ~1;
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick per frame, which is why a plain frame counter can serve as pts.
        video->time_base = AVRational{1, settings.fps};
        video->framerate = AVRational{settings.fps, 1};
        video->gop_size = settings.fps * 2;  // a key frame every two seconds, for seeking
        video->thread_count = settings.threads;
        // Such containers keep the codec's headers once in the file header instead of in the
        // stream. The encoder must know this before it is opened.
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (settings.format == VideoFormat::WebM) {
            // Real-time speed settings: the panel is mostly still, with small moving parts.
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            // Without look-ahead the encoder can return each frame's packet at once. repeatFrame()
            // depends on that: it uses a reference only when no packet is outstanding.
            av_dict_set(&options, "lag-in-frames", "0", 0);
            if (settings.threads > 1)
                av_dict_set(&options, "row-mt", "1", 0);
            av_dict_set(&options, "crf", "30", 0);
            // Screen content: blocks that did not change are skipped, no adaptive
            // quantisation (about an eighth faster at 2×, the same picture).
            av_dict_set(&options, "tune-content", "screen", 0);
            av_dict_set(&options, "static-thresh", "1000", 0);
            av_dict_set(&options, "aq-mode", "0", 0);
            // A zero bit rate together with crf selects constant quality, with no target rate.
            video->bit_rate = 0;
            video->rc_max_rate = 0;
            av_dict_set(&options, "b", "0", 0);
        } else {
            av_dict_set(&options, "preset", "veryfast", 0);
            av_dict_set(&options, "crf", "20", 0);
        }
        const int rc = avcodec_open2(video, codec, &options);
        av_dict_free(&options);
        if (rc < 0)
            return QStringLiteral("符号化器 %1 を開けません（%2）").arg(QString::fromLatin1(name), averror(rc));
        // Copied after opening, since the encoder fills in its header data only then.
        avcodec_parameters_from_context(videoStream->codecpar, video);
        videoStream->time_base = video->time_base;
        videoStream->avg_frame_rate = video->framerate;
        picture = av_frame_alloc();
        if (!picture)
            return QStringLiteral("メモリーが足りません");
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        // Format and size must be set first, as the buffer is sized from them.
        if (av_frame_get_buffer(picture, 0) < 0)
            return QStringLiteral("メモリーが足りません");
        canvas = QImage(video->width, video->height, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        // Source and target have the same size, so only the colour format changes and no scaling
        // takes place.
        sws = sws_getContext(video->width, video->height, AV_PIX_FMT_RGB32, video->width, video->height,
                             AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
        return sws ? QString() : QStringLiteral("画像を変換できません");
    }

    // Like openVideo(), plus the resampler from the caller's PCM to the encoder's format and the
    // queue that cuts it into encoder frames.
    QString openAudio(const char* name) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec)
            return QStringLiteral("このFFmpegには符号化器 %1 がありません").arg(QString::fromLatin1(name));
        audioStream = avformat_new_stream(out, nullptr);
        audio = avcodec_alloc_context3(codec);
        if (!audioStream || !audio)
            return QStringLiteral("メモリーが足りません");
        // Opus codes 48 kHz; AAC takes the mix's own rate when it is a usual one.
        int rate = 48000;
        // In MP4 44100 stays 44100, while 22050 is resampled to 48000.
        if (settings.format == VideoFormat::Mp4 && (settings.audioRate == 44100 || settings.audioRate == 48000))
            rate = settings.audioRate;
        audio->sample_rate = rate;
        av_channel_layout_default(&audio->ch_layout, settings.audioChannels >= 2 ? 2 : 1);
        // Takes the first sample format the encoder lists; the resampler below converts to
        // whatever that is.
        audio->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        audio->bit_rate = 128000;
        // One tick per sample, so audioPts is a sample count.
        audio->time_base = AVRational{1, rate};
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Announcements and chimes: Opus's middle effort sounds the same at half the work.
        AVDictionary* options = nullptr;
        if (settings.format == VideoFormat::WebM)
            av_dict_set(&options, "compression_level", "5", 0);
        int rc = avcodec_open2(audio, codec, &options);
        av_dict_free(&options);
        if (rc < 0)
            return QStringLiteral("符号化器 %1 を開けません（%2）").arg(QString::fromLatin1(name), averror(rc));
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        audioStream->time_base = audio->time_base;
        AVChannelLayout in;
        av_channel_layout_default(&in, settings.audioChannels);
        rc = swr_alloc_set_opts2(&swr, &audio->ch_layout, audio->sample_fmt, rate, &in, AV_SAMPLE_FMT_S16,
                                 settings.audioRate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (rc < 0 || swr_init(swr) < 0)
            return QStringLiteral("音声を変換できません");
        // 4096 is only the starting capacity; the queue grows when more is written.
        fifo = av_audio_fifo_alloc(audio->sample_fmt, audio->ch_layout.nb_channels, 4096);
        sound = av_frame_alloc();
        if (!fifo || !sound)
            return QStringLiteral("メモリーが足りません");
        return {};
    }

    // Samples per channel in one encoder frame. An encoder that accepts any length reports 0, and
    // 1024 is used then.
    int frameSize() const { return audio->frame_size > 0 ? audio->frame_size : 1024; }

    // Encodes whole frames from the queue; at the end also the rest.
    QString drainAudio(bool all) {
        // With a size of 1024 and 2500 samples queued, two frames go out and 452 samples wait for
        // more sound; with `all` they go out as a short last frame.
        const int size = frameSize();
        while (av_audio_fifo_size(fifo) >= size || (all && av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo));
            // Lets go of the previous buffer, which the encoder may still hold, instead of
            // overwriting it. This also clears the frame's fields, so they are set anew each time.
            av_frame_unref(sound);
            sound->nb_samples = n;
            sound->format = audio->sample_fmt;
            sound->sample_rate = audio->sample_rate;
            av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
            if (av_frame_get_buffer(sound, 0) < 0)
                return QStringLiteral("メモリーが足りません");
            av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), n);
            // The time follows from the samples sent so far alone, so the sound has no gaps and
            // silence must be passed in as samples.
            sound->pts = audioPts;
            audioPts += n;
            if (QString e = encode(audio, audioStream, sound); !e.isEmpty())
                return e;
        }
        return {};
    }

    // Resamples PCM into the queue and encodes the whole frames it then holds. A null `in` with 0
    // frames fetches the tail the resampler still keeps.
    QString queueAudio(const uint8_t** in, int frames) {
        // An upper bound that includes samples held back from earlier calls; swr_convert() tells
        // how many really came.
        const int room = swr_get_out_samples(swr, frames);
        if (room <= 0)
            return {};
        uint8_t** converted = nullptr;
        if (av_samples_alloc_array_and_samples(&converted, nullptr, audio->ch_layout.nb_channels, room,
                                               audio->sample_fmt, 0) < 0)
            return QStringLiteral("メモリーが足りません");
        const int got = swr_convert(swr, converted, room, in, frames);
        QString e;
        if (got < 0)
            e = QStringLiteral("音声を変換できません");
        else if (got > 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted), got) < got)
            e = QStringLiteral("メモリーが足りません");
        // The first pointer owns the sample memory of all channels and the array itself is a
        // second allocation, so both are freed.
        av_freep(&converted[0]);
        av_freep(&converted);
        return e.isEmpty() ? drainAudio(false) : e;
    }
};

VideoEncoder::VideoEncoder() = default;
// Defined here because unique_ptr can delete State only where the type is complete.
VideoEncoder::~VideoEncoder() = default;

QStringList VideoEncoder::encoderNames(VideoFormat format) {
    const Names n = namesOf(format);
    return {QString::fromLatin1(n.video), QString::fromLatin1(n.audio)};
}

bool VideoEncoder::hasEncoder(const QString& name) {
    return avcodec_find_encoder_by_name(name.toLatin1().constData()) != nullptr;
}

// The encoders are opened before the file, so a missing encoder leaves the path untouched. The
// header comes last because it describes all the streams.
QString VideoEncoder::open(const QString& path, const EncoderSettings& settings) {
    // This level holds for the whole process, not just for this encoder.
    av_log_set_level(AV_LOG_ERROR);  // failures are told through the return values
    d = std::make_unique<State>();
    d->settings = settings;
    // Checked first because fps becomes the denominator of the time base.
    if (settings.width <= 0 || settings.height <= 0 || settings.fps <= 0)
        return QStringLiteral("画像の大きさかコマ数が正しくありません");
    const Names names = namesOf(settings.format);
    const QByteArray file = path.toUtf8();
    int rc = avformat_alloc_output_context2(&d->out, nullptr, names.container, file.constData());
    if (rc < 0 || !d->out)
        return QStringLiteral("形式 %1 で書けません（%2）").arg(QString::fromLatin1(names.container), averror(rc));
    d->packet = av_packet_alloc();
    if (!d->packet)
        return QStringLiteral("メモリーが足りません");
    if (QString e = d->openVideo(names.video); !e.isEmpty())
        return e;
    if (settings.audio)
        if (QString e = d->openAudio(names.audio); !e.isEmpty())
            return e;
    rc = avio_open(&d->out->pb, file.constData(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return QStringLiteral("書き込めません（%1）").arg(averror(rc));
    rc = avformat_write_header(d->out, nullptr);
    if (rc < 0)
        return QStringLiteral("書き込めません（%1）").arg(averror(rc));
    d->headerWritten = true;
    return {};
}

QString VideoEncoder::addFrame(const QImage& image) {
    // An image that fits exactly is shared, not copied. Any other is painted unscaled at the top
    // left: a 641 pixel wide one leaves the last column of the 642 wide canvas as it was, black
    // from the start.
    if (image.size() == d->canvas.size() && image.format() == QImage::Format_RGB32) {
        d->canvas = image;
    } else {
        QPainter p(&d->canvas);
        p.drawImage(QPoint(0, 0), image);
    }
    // The encoder may still refer to the last picture's buffer; the frame then gets a buffer of
    // its own before new pixels are written.
    if (av_frame_make_writable(d->picture) < 0)
        return QStringLiteral("メモリーが足りません");
    const uint8_t* src[1] = {d->canvas.constBits()};
    const int stride[1] = {static_cast<int>(d->canvas.bytesPerLine())};
    sws_scale(d->sws, src, stride, 0, d->canvas.height(), d->picture->data, d->picture->linesize);
    return d->codePicture();
}

QString VideoEncoder::repeatFrame() {
    State& s = *d;
    // VP9's show_existing_frame: frame marker 2, profile 0, show_existing_frame 1, slot 0,
    // which holds the last frame coded (libvpx refreshes it with every frame in real-time
    // mode). It changes nothing the decoder keeps, so the encoder's next frame follows on.
    const bool byReference = s.settings.repeatByReference && s.settings.format == VideoFormat::WebM &&
                             s.coded > 0 && s.videoSent == s.videoReceived &&
                             s.videoPts - s.lastKeyPts < s.video->gop_size;
    // A reference needs a coded frame to show, no packet still inside the encoder that it could
    // overtake, and a key frame not yet due. Otherwise the unchanged picture is coded again.
    if (!byReference)
        return s.codePicture();
    av_packet_unref(s.packet);
    if (av_new_packet(s.packet, 1) < 0)
        return QStringLiteral("メモリーが足りません");
    // In bits 10 0 0 1 000: marker, the two profile bits, the show flag and the slot.
    s.packet->data[0] = 0x88;
    // Takes a frame number but leaves videoSent, videoReceived and coded alone, because the
    // encoder never sees this frame.
    s.packet->pts = s.packet->dts = s.videoPts++;
    s.packet->duration = 1;
    av_packet_rescale_ts(s.packet, s.video->time_base, s.videoStream->time_base);
    s.packet->stream_index = s.videoStream->index;
    const int rc = av_interleaved_write_frame(s.out, s.packet);
    return rc < 0 ? QStringLiteral("書き込めません（%1）").arg(averror(rc)) : QString();
}

qint64 VideoEncoder::framesCoded() const { return d ? d->coded : 0; }

QString VideoEncoder::addAudio(const qint16* samples, qsizetype frames) {
    if (!d->audio || frames <= 0)
        return {};
    // Interleaved PCM is a single plane, so one pointer is enough. 480 stereo frames are 960
    // values.
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    return d->queueAudio(in, static_cast<int>(frames));
}

// Empties the stages in the order sound passes them: resampler, queue, encoder. Then the video
// encoder is flushed and the trailer written. A flushed encoder takes no more frames.
QString VideoEncoder::finish() {
    if (d->audio) {
        if (QString e = d->queueAudio(nullptr, 0); !e.isEmpty())
            return e;
        if (QString e = d->drainAudio(true); !e.isEmpty())
            return e;
        if (QString e = d->encode(d->audio, d->audioStream, nullptr); !e.isEmpty())
            return e;
    }
    if (QString e = d->encode(d->video, d->videoStream, nullptr); !e.isEmpty())
        return e;
    // Set before the trailer is tried, so that the destructor does not write a second one if this
    // fails.
    d->finished = true;
    int rc = av_write_trailer(d->out);
    if (rc < 0)
        return QStringLiteral("書き込めません（%1）").arg(averror(rc));
    // Pushes out buffered bytes, so that a write error such as a full disk shows up in pb->error.
    avio_flush(d->out->pb);
    if (d->out->pb->error < 0)
        return QStringLiteral("書き込めません（%1）").arg(averror(d->out->pb->error));
    // Also sets pb to null, which keeps the destructor from closing it again.
    rc = avio_closep(&d->out->pb);
    if (rc < 0)
        return QStringLiteral("書き込めません（%1）").arg(averror(rc));
    return {};
}

// Includes the frames repeated by reference, unlike framesCoded(); 0 before open().
qint64 VideoEncoder::framesWritten() const { return d ? d->videoPts : 0; }
