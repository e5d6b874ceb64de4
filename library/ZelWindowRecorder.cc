#include "library/ZelWindowRecorder.h"

#include "library/ZelGraphicsLayer.h"
#include "library/ZelGraphicsView.h"
#include "library/ZelGraphicsWindow.h"
#include "platform/glcontext/ZelGlContext.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "platform/surface/ZelSurface.h"
#include "type/ZelImage.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

const char *ZelWindowRecorder__moduleDetails =
    "{ \"title\" : \"ZelWindowRecorder\", \"dependencies\" : [ \"AVFoundation.framework\", \"CoreMedia.framework\", "
    "\"OpenGL.framework\", \"ZelFont\", \"ZelGlPool\", \"ZelGraphicsWindow\", \"ZelGraphicsLayer\", \"ZelImage\", "
    "\"ZelImageRenderer\", \"ZelImageResize\", \"ZelImageText\", \"ZelShader\" ] }";

namespace {

std::string errorText(int code) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return buffer;
}

/// Frames that the encoder may hold before it counts as not keeping up.
constexpr int encoderBacklog = 2;
/// Frames that may wait for read-back before capture drops new ones.
constexpr int readBackBacklog = 3;

void freeNothing(ZelGlTextureRecord *) {}

uint64_t bigEndian(const unsigned char *bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

/// Where the movie in `fd` (`size` bytes) can end and still play: after its last whole fragment. The muxer writes
/// ftyp, then a moov that describes the first fragment with that fragment's mdat after it, then moof + mdat for
/// each later fragment, and mfra last. A write that failed leaves a prefix of that, so the walk stops at the first
/// box that the file doesn't hold whole. Returns the end of the boxes ahead of the first fragment when there is no
/// whole fragment (`*whole` false then), or -1 (errno set) when the file can't be read.
off_t endOfWholeFragments(int fd, off_t size, bool *whole) {
    *whole = false;
    off_t offset = 0, kept = 0;
    bool described = false; // a moov or moof whose mdat hasn't come yet
    while (size - offset >= 8) {
        unsigned char header[16];
        ssize_t got = pread(fd, header, sizeof header, offset);
        if (got < 0)
            return -1;
        if (got < 8)
            break;
        uint64_t boxSize = bigEndian(header, 4);
        uint64_t headerSize = 8;
        if (boxSize == 1) { // the size follows the type, in 64 bits
            if (got < 16)
                break;
            boxSize = bigEndian(header + 8, 8);
            headerSize = 16;
        }
        // A size of 0 means "up to the end of the file", which a cut file doesn't have.
        if (boxSize < headerSize || boxSize > static_cast<uint64_t>(size - offset))
            break;
        off_t end = offset + static_cast<off_t>(boxSize);
        const unsigned char *type = header + 4;
        if (!memcmp(type, "moov", 4) || !memcmp(type, "moof", 4)) {
            described = true;
        } else if (!memcmp(type, "mdat", 4)) {
            if (described) {
                kept = end;
                *whole = true;
            }
            described = false;
        } else if (!memcmp(type, "mfra", 4) || (!*whole && !described)) {
            kept = end; // the complete file's index, or a box ahead of the first fragment (ftyp)
        }
        offset = end;
    }
    return kept;
}

} // namespace

/// The movie file: one H.264 track in a QuickTime container, written in fragments of 10 s so that a recording cut
/// short still plays up to its last fragment. Frames are encoded on the writer's own queue, in order.
struct ZelMovieWriter {
    enum Status { writing = 1, completed = 2, failed = 3 };

    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    SwsContext *scaler = nullptr;
    AVFrame *yuv = nullptr;
    AVPacket *packet = nullptr;
    ZelDispatchQueue encoderQueue = nullptr;
    std::atomic<int> status{0};
    std::atomic<int> inFlight{0};
    int width = 0, height = 0;
    std::string path;
    /// The queue's only: the file was completed, or cut back after a failure; nothing touches it any more.
    bool closed = false;
    std::mutex errorMutex;
    std::string error;
    /// Whether the failure was logged already (it is logged once, when it happens or when the file is completed).
    std::atomic<bool> failureReported{false};
    /// Called on the encoder's queue, once, when a frame can't be encoded or written.
    std::function<void()> writingFailed;

    ~ZelMovieWriter() {
        if (encoderQueue) {
            ZelDispatch_sync(encoderQueue, [] {});
            ZelDispatchQueue_release(encoderQueue);
        }
        if (format && !(format->oformat->flags & AVFMT_NOFILE) && format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&codec);
        sws_freeContext(scaler);
        av_frame_free(&yuv);
        av_packet_free(&packet);
    }

    std::string errorDescription() {
        std::lock_guard lock(errorMutex);
        return error.empty() ? "no error" : error;
    }

    void fail(const std::string &text) {
        {
            std::lock_guard lock(errorMutex);
            error = text;
        }
        status.store(failed);
    }

    /// Sets up the file, the track and the encoder; false with `error` set when any of them fails.
    bool start(const char *moviePath, int w, int h) {
        width = w;
        height = h;
        path = moviePath;
        // The file's name has no extension: the container is named, not guessed.
        int result = avformat_alloc_output_context2(&format, nullptr, "mov", moviePath);
        if (result < 0 || !format) {
            fail("Couldn't make the QuickTime writer: " + errorText(result));
            return false;
        }
        const AVCodec *encoder = avcodec_find_encoder_by_name("libx264");
        if (!encoder)
            encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
        if (!encoder) {
            fail("There is no H.264 encoder.");
            return false;
        }
        stream = avformat_new_stream(format, nullptr);
        codec = avcodec_alloc_context3(encoder);
        yuv = av_frame_alloc();
        packet = av_packet_alloc();
        if (!stream || !codec || !yuv || !packet) {
            fail("Out of memory.");
            return false;
        }
        codec->codec_id = encoder->id;
        codec->width = w;
        codec->height = h;
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->time_base = {1, ZelWindowRecorderTimescale};
        codec->framerate = {ZelWindowRecorderTimescale, 1};
        codec->gop_size = 120;
        codec->max_b_frames = 0;
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Real-time input: no look-ahead, so each frame leaves the encoder as it arrives.
        av_opt_set(codec->priv_data, "preset", "superfast", 0);
        av_opt_set(codec->priv_data, "tune", "zerolatency", 0);
        result = avcodec_open2(codec, encoder, nullptr);
        if (result < 0) {
            fail("Couldn't open the H.264 encoder: " + errorText(result));
            return false;
        }
        result = avcodec_parameters_from_context(stream->codecpar, codec);
        if (result < 0) {
            fail("Couldn't describe the video track: " + errorText(result));
            return false;
        }
        stream->time_base = codec->time_base;
        yuv->format = AV_PIX_FMT_YUV420P;
        yuv->width = w;
        yuv->height = h;
        result = av_frame_get_buffer(yuv, 0);
        if (result < 0) {
            fail("Couldn't make the encoder's frame: " + errorText(result));
            return false;
        }
        scaler = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
        if (!scaler) {
            fail("Couldn't make the colour converter.");
            return false;
        }
        result = avio_open(&format->pb, moviePath, AVIO_FLAG_WRITE);
        if (result < 0) {
            fail(std::string("Couldn't open ") + moviePath + ": " + errorText(result));
            return false;
        }
        AVDictionary *options = nullptr;
        av_dict_set(&options, "frag_duration", "10000000", 0); // microseconds
        result = avformat_write_header(format, &options);
        av_dict_free(&options);
        if (result < 0) {
            fail("Couldn't write the movie's header: " + errorText(result));
            return false;
        }
        encoderQueue =
            ZelDispatchQueue_createSerial("org.zel.ZelWindowRecorder.encoder", ZelDispatchQueueAttribute_Default);
        status.store(writing);
        return true;
    }

    bool isReadyForMoreMediaData() const { return status.load() == writing && inFlight.load() < encoderBacklog; }

    /// The queue's only: drains what the encoder has ready into the file.
    bool writePackets() {
        for (;;) {
            int result = avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0) {
                fail("Couldn't encode a frame: " + errorText(result));
                return false;
            }
            if (packet->duration <= 0)
                packet->duration = 1; // a sixtieth: the next frame's time is not known yet
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            result = av_interleaved_write_frame(format, packet);
            av_packet_unref(packet);
            if (result < 0) {
                fail("Couldn't write a frame: " + errorText(result));
                return false;
            }
        }
    }

    /// Takes the BGRA frame (freed here). A writer that no longer writes drops it: one that failed has said so,
    /// and one that was completed is stopping.
    void appendPixelBuffer(AVFrame *bgra, int64_t presentationTime) {
        if (status.load() != writing) {
            av_frame_free(&bgra);
            return;
        }
        inFlight.fetch_add(1);
        ZelDispatch_async(encoderQueue, [this, bgra, presentationTime]() mutable {
            if (status.load() == writing) {
                int result = av_frame_make_writable(yuv);
                if (result < 0) {
                    fail("Couldn't reuse the encoder's frame: " + errorText(result));
                } else {
                    sws_scale(scaler, bgra->data, bgra->linesize, 0, height, yuv->data, yuv->linesize);
                    yuv->pts = presentationTime;
                    result = avcodec_send_frame(codec, yuv);
                    if (result < 0)
                        fail("Couldn't encode a frame: " + errorText(result));
                    else
                        writePackets();
                }
                // The first failure is the one worth telling (a full disk, say); every later frame would only be
                // dropped, so the recording ends here, and the file is cut back at once to what plays (which also
                // gives a full disk its space back).
                if (status.load() == failed) {
                    ZEL_LOG("Error: %s; recording stopped.", errorDescription().c_str());
                    failureReported.store(true);
                    closeMovie();
                    if (writingFailed)
                        writingFailed();
                }
            }
            av_frame_free(&bgra);
            inFlight.fetch_sub(1);
        });
    }

    /// The queue's only, once: completes the file (the encoder flushed, the last fragment and the index written).
    /// After a failure, then or earlier, the file is cut back to its last whole fragment instead: the fragment
    /// being written when a write failed is only partly in the file, and a player would stop at it with an error.
    void closeMovie() {
        if (closed)
            return;
        closed = true;
        if (status.load() == writing && completeFile()) {
            status.store(completed);
            return;
        }
        // A context whose writes failed writes nothing more, so closing it leaves the file as it stands.
        if (format && format->pb)
            avio_closep(&format->pb);
        keepWholeFragments();
    }

    /// Flush, trailer and close; false with `error` set when one of them fails.
    bool completeFile() {
        int result = avcodec_send_frame(codec, nullptr);
        if (result < 0 && result != AVERROR_EOF) {
            fail("Couldn't flush the encoder: " + errorText(result));
            return false;
        }
        if (!writePackets())
            return false;
        result = av_write_trailer(format);
        if (result < 0) {
            fail("Couldn't complete the movie: " + errorText(result));
            return false;
        }
        result = avio_closep(&format->pb);
        if (result < 0) {
            fail("Couldn't close the movie file: " + errorText(result));
            return false;
        }
        return true;
    }

    /// Truncates the closed file after its last whole fragment; says so when not even the first one is whole.
    void keepWholeFragments() {
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            ZEL_LOG("Error: Couldn't open the movie %s to keep its whole fragments: %s", path.c_str(), strerror(errno));
            return;
        }
        struct stat file {};
        bool whole = false;
        off_t end = fstat(fd, &file) == 0 ? endOfWholeFragments(fd, file.st_size, &whole) : -1;
        if (end < 0)
            ZEL_LOG("Error: Couldn't read the movie %s to keep its whole fragments: %s", path.c_str(), strerror(errno));
        else if (end < file.st_size && ftruncate(fd, end) != 0)
            ZEL_LOG("Error: Couldn't cut the movie %s back to its whole fragments: %s", path.c_str(), strerror(errno));
        else if (!whole)
            ZEL_LOG("Warning: Not even the movie's first 10 seconds could be written: %s holds nothing playable.",
                    path.c_str());
        ::close(fd);
    }

    /// Any thread but the queue's: waits until every appended frame is in the file, then closes it (see closeMovie).
    /// A failure that wasn't logged when it happened is logged here, once.
    void finishWriting() {
        ZelDispatch_sync(encoderQueue, [this] {
            closeMovie();
            if (status.load() != completed && !failureReported.exchange(true))
                ZEL_LOG("Error: %s", errorDescription().c_str());
        });
    }
};

ZelWindowRecorder::~ZelWindowRecorder() {
    if (queue) {
        ZelDispatch_sync(queue, [] {});
        ZelDispatchQueue_release(queue);
    }
    writer_.reset();
    if (resize)
        ZelRelease(resize);
}

void ZelWindowRecorder::destroy(void *recorder) { delete static_cast<ZelWindowRecorder *>(recorder); }

int ZelWindowRecorder::writerStatus() const { return writer_ ? writer_->status.load() : 0; }

bool ZelWindowRecorder::isReadyForMoreMediaData() const { return writer_ && writer_->isReadyForMoreMediaData(); }

ZelWindowRecorder *ZelWindowRecorder::initWithWindow(ZelGraphicsWindow *window, const char *path) {
    if (!window || !path) {
        ZEL_LOG("Error: Couldn't start recording: %s", !window ? "no window" : "no movie file");
        return nullptr;
    }
    // FFmpeg's own chatter (encoder statistics) stays out of the program's output; its errors are reported here.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    auto *recorder = new ZelWindowRecorder;
    recorder->queue = ZelDispatchQueue_createSerial("org.zel.ZelWindowRecorder", ZelDispatchQueueAttribute_Default);
    recorder->first.store(true);
    recorder->priorFrameTime.store(-1);

    ZelGraphicsView *view = window->contentView();
    ZelRect pixels = view ? view->convertRectToBacking(view->frame()) : ZelRect{};
    // H.264 samples colour at half resolution: both sides must be even.
    recorder->originalWidth = std::max(2, static_cast<int32_t>(pixels.width) & ~1);
    recorder->originalHeight = std::max(2, static_cast<int32_t>(pixels.height) & ~1);

    recorder->resize = ZelImageResize_make();
    ZelRetain(recorder->resize);

    recorder->writer_ = std::make_unique<ZelMovieWriter>();
    if (!recorder->writer_->start(path, recorder->originalWidth, recorder->originalHeight)) {
        // The writer could not take its video input or begin the file.
        bool added = recorder->writer_->format && recorder->writer_->codec && recorder->writer_->scaler;
        if (!added)
            ZEL_LOG("Error adding AVAssetWriterInput: %s", recorder->writer_->errorDescription().c_str());
        else
            ZEL_LOG("Error starting writing: %s", recorder->writer_->errorDescription().c_str());
        recorder->writer_.reset();
        // Nothing useful was written.
        remove(path);
        delete recorder;
        return nullptr;
    }
    ZelRegister(recorder, destroy);
    recorder->window.store(window);
    recorder->writer_->writingFailed = [recorder] { recorder->stopRecordingAfterFailure(); };

    // The movie begins with the picture on screen. The layer's surface belongs to its draw thread, so the capture
    // is queued there, ahead of the next frame. Its reference is the recorder's only one until the caller, on this
    // thread, retains what it was given, and on a busy machine the draw thread may be done before that: so the
    // reference is given back on the main queue, which runs only once the caller is back in the event loop.
    if (ZelGraphicsLayer *layer = window->layer()) {
        ZelRetain(recorder);
        ZelDispatch_async(layer->drawQueue, [recorder, layer] {
            if (layer->ioSurface && !layer->isClosed())
                recorder->saveImage(layer->ioSurface);
            ZelDispatch_async(ZelDispatch_getMainQueue(), [recorder] { ZelRelease(recorder); });
        });
    }
    return recorder;
}

void ZelWindowRecorder::saveImage(ZelIoSurface surface) {
    if (!surface) {
        ZEL_LOG("Error: NULL IOSurface. Skipping frame.");
        return;
    }
    unsigned short width = ZelIoSurfacePool_getWidth(surface), height = ZelIoSurfacePool_getHeight(surface);
    if (width == 0 || height == 0) {
        ZEL_LOG("Error: Invalid viewport size %dx%d. Skipping frame.", static_cast<int>(width),
                static_cast<int>(height));
        return;
    }
    double start = ZelLogGetElapsedTime();
    if (stopping.load() || writerStatus() == ZelMovieWriter::failed)
        return;
    // The drawing thread must not wait behind read-backs: when they pile up, this frame is dropped.
    if (pendingReadBacks.load() >= readBackBacklog) {
        ZEL_LOG("Warning: AVFoundation video encoder isn't keeping up. Dropping this frame.");
        return;
    }
    ZelDispatch_sync(queue, [&] {
        if (stopping.load())
            return;
        ZelImage frame = nullptr;
        bool resizeFailed = false;
        ZelGlContext_perform([&](CGLContextObj) {
            IOSurfaceRef ref = ZelIoSurfacePool_getIOSurfaceRef(surface);
            // The producer's drawing must be complete before it is copied.
            ZelSurface_waitForHandOver(ref);
            ZelImage image = ZelImage_makeClientOwnedGlTextureRectangle(ZelIoSurfacePool_getTexture(surface), GL_RGBA8,
                                                                        width, height, freeNothing, nullptr);
            if (!image)
                return;
            ZelRetain(image);
            if (width == originalWidth && height == originalHeight) {
                frame = ZelImage_makeCopy(image, false, 0, 0, false);
            } else {
                frame =
                    ZelImageResize_resize(image, resize, ZelSizingMode_Fit, static_cast<unsigned long>(originalWidth),
                                          static_cast<unsigned long>(originalHeight));
                resizeFailed = !frame;
            }
            if (frame)
                ZelRetain(frame);
            // Only the copy is read back: the surface may go back to its pool once the copy has been drawn.
            ZelRelease(image);
            ZelSurface_handOver(ref);
        });
        if (resizeFailed) {
            ZEL_LOG("Error: Failed to resize image.");
            return;
        }
        if (!frame)
            return;
        pendingReadBacks.fetch_add(1);
        ZelRetain(this);
        ZelDispatch_async(queue, [this, frame] {
            double readStart = ZelLogGetElapsedTime();
            const unsigned char *pixels = stopping.load() ? nullptr : ZelImage_getBuffer(frame, GL_BGRA);
            if (!pixels) {
                if (!stopping.load())
                    ZEL_LOG("Error: Couldn't download image.");
            } else {
                appendBuffer(pixels, originalWidth, originalHeight);
                totalAsyncTime.store(totalAsyncTime.load() + ZelLogGetElapsedTime() - readStart);
                frameCount.fetch_add(1);
            }
            ZelRelease(frame);
            pendingReadBacks.fetch_sub(1);
            ZelRelease(this);
        });
        totalSyncTime.store(totalSyncTime.load() + ZelLogGetElapsedTime() - start);
    });
}

void ZelWindowRecorder::appendBuffer(const unsigned char *pixels, int width, int height) {
    double now = ZelLogGetTime();
    int64_t time = 0;
    if (first.exchange(false))
        startTime = ZelLogGetTime();
    else
        time = static_cast<int64_t>((now - startTime) * ZelWindowRecorderTimescale);
    if (stopping.load())
        return;
    // A writer that failed said so once; the window is stopping the recording meanwhile.
    if (!writer_ || writer_->status.load() == ZelMovieWriter::failed)
        return;
    if (!writer_->isReadyForMoreMediaData()) {
        ZEL_LOG("Warning: AVFoundation video encoder isn't keeping up. Dropping this frame.");
        return;
    }
    AVFrame *buffer = av_frame_alloc();
    int result = buffer ? 0 : AVERROR(ENOMEM);
    if (buffer) {
        buffer->format = AV_PIX_FMT_BGRA;
        buffer->width = width;
        buffer->height = height;
        result = av_frame_get_buffer(buffer, 0);
    }
    if (result != 0) {
        ZEL_LOG("Error: Couldn't get buffer from pool: %d", result);
        av_frame_free(&buffer);
        return;
    }
    result = av_frame_make_writable(buffer);
    if (result != 0) {
        ZEL_LOG("Error locking buffer: %d", result);
        av_frame_free(&buffer);
        return;
    }
    unsigned char *base = buffer->data[0];
    if (!base) {
        ZEL_LOG("Error getting buffer base address.");
        av_frame_free(&buffer);
        return;
    }
    // The source comes bottom row first (OpenGL's order); the movie's rows go top row first.
    size_t bytesPerRow = static_cast<size_t>(buffer->linesize[0]);
    size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        memcpy(base + static_cast<size_t>(height - 1 - y) * bytesPerRow, pixels + static_cast<size_t>(y) * rowBytes,
               rowBytes);

    // Times strictly increase: a frame in the same sixtieth as the last one goes one sixtieth later.
    int64_t prior = priorFrameTime.load();
    if (time <= prior)
        time = prior + 1;
    // A writer that failed or was completed since the checks above drops the frame without a word.
    writer_->appendPixelBuffer(buffer, time);
    priorFrameTime.store(time);
}

void ZelWindowRecorder::stopRecordingAfterFailure() {
    // `window` is set until finish, and finish waits for this queue: while it is set here, the window still holds
    // its reference, so the recorder is alive to take one more.
    if (!window.load())
        return;
    ZelRetain(this);
    ZelDispatch_async(ZelDispatch_getMainQueue(), [this] {
        // The main thread, as finish: a window that let go of this recorder has finished it, and then `window` is
        // cleared. Stopping the recording keeps the movie and asks where it goes, as the menu command does.
        ZelGraphicsWindow *recording = window.load();
        if (recording && recording->recorder == this)
            recording->stopRecording();
        ZelRelease(this);
    });
}

void ZelWindowRecorder::completeAfterFailure() {
    // Frames still queued for read-back, or caught in it, are dropped when they get here; the writer's queue does
    // nothing but encode and write, so it can't be held up by a lost display.
    stopping.store(true);
    if (writer_)
        writer_->finishWriting();
}

void ZelWindowRecorder::finish() {
    stopping.store(true);
    window.store(nullptr);
    ZelDispatch_sync(queue, [this] {
        if (writer_)
            writer_->finishWriting();
    });
    // Every capture that started before `stopping` was set has finished or dropped its frame by now; the resize
    // object is used only inside such a capture.
    if (resize) {
        ZelRelease(resize);
        resize = nullptr;
    }
    if (ZelIsDebugEnabled()) {
        double count = static_cast<double>(frameCount.load());
        ZEL_LOG("Average render-blocking record time per frame: %g", totalSyncTime.load() / count);
        ZEL_LOG("Average background      record time per frame: %g", totalAsyncTime.load() / count);
    }
}
