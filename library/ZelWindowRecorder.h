// ZelWindowRecorder: records what a graphics window shows into a QuickTime movie with one H.264 video track
// (FFmpeg: libavformat's "mov" muxer, libx264 through libavcodec, libswscale for the colour conversion).
//
// The movie has the pixel size that the window's content had when recording started (rounded down to even sides,
// which H.264's 4:2:0 sampling needs); frames of another size are fitted into it. Capturing a frame costs the
// drawing thread one GPU copy; read-back and timing run on the recorder's serial queue "org.zel.ZelWindowRecorder",
// and encoding and writing on the writer's own serial queue. A frame is dropped, with a warning, whenever the stage
// after it is still busy: the drawing thread never waits for read-back or encoding.
//
// Threads: initWithWindow and finish on the main thread; saveImage on the window's draw thread; appendBuffer on
// the recorder's queue only; completeAfterFailure on any thread but the recorder's and the writer's queues.
// Ownership: the recorder is a heap value (platform/heap/ZelHeap.h), returned unretained by initWithWindow; the
// window keeps one reference while it records, and the drawing thread takes its own for each frame it hands over,
// so a recording stopped while a frame is being captured is freed only after that frame. The capture of the first
// frame gives its reference back on the main queue, so the caller of initWithWindow may retain the recorder any
// time before it returns to the event loop. `stopping` and the writer's status are atomic; the queue lives as long
// as the recorder, so a capture that races with finish finds it still there (and drops its frame).
// A frame that can't be encoded or written (a full disk) ends the recording: the error is logged once, later frames
// are dropped without a word, the file is cut back to its last whole 10-second fragment (the one being written is
// only partly there, and would end the movie in an error), and the window is asked, on the main thread, to stop
// recording as its menu command does, so the movie written so far is kept and offered like any other. When not even
// the first fragment was written whole, the log says that the movie holds nothing playable.
#pragma once

#include "library/ZelImageResize.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/glpool/ZelGlPool.h"

#include <atomic>
#include <cstdint>
#include <memory>

class ZelGraphicsWindow;
struct ZelMovieWriter;

extern "C" {
extern const char *ZelWindowRecorder__moduleDetails;
}

/// Presentation times are counted in sixtieths of a second.
constexpr int32_t ZelWindowRecorderTimescale = 60;

class ZelWindowRecorder {
public:
    /// Main thread. A new recorder writing to the file at `path`, registered with the heap and unretained (the
    /// caller retains it before it serves the main queue again), with the picture that the window shows now queued
    /// as its first frame; NULL (logged) when the writer cannot be started.
    static ZelWindowRecorder *initWithWindow(ZelGraphicsWindow *window, const char *path);
    /// The heap's destructor.
    static void destroy(void *recorder);

    /// Captures one frame (any thread; the window's draw thread). NULL, a zero side or a stopping recorder records
    /// nothing.
    void saveImage(ZelIoSurface surface);
    /// The recorder's queue only: one read-back frame (BGRA, bottom row first) becomes one movie frame.
    void appendBuffer(const unsigned char *pixels, int width, int height);
    /// Main thread: drops every later and still-queued frame, completes the movie file and returns when it is
    /// complete (or has failed, logged once). A window calls it before it lets go of its recorder. Waits for the
    /// recorder's queue, then for the writer's.
    void finish();
    /// For ending the program when its display is lost: any thread but the recorder's queue and the writer's
    /// (the caller holds a reference). Marks the recorder stopping, so every later and still-queued frame is
    /// dropped, and completes the movie file on the writer's queue: the encoder flushed, the trailer written and the
    /// file closed, or, when writing had failed, the file cut back to its whole fragments. Returns when the file is
    /// complete (a failure is logged once, as finish does). Waits only for the writer's queue, which encodes and
    /// writes and nothing else: never for the recorder's queue (its read-back may hang in GL on a dead display), GL
    /// or the main thread. finish afterwards, or this again, leaves the file as it is.
    void completeAfterFailure();

    ZelDispatchQueue queue = nullptr;
    std::atomic<bool> first{true};
    std::atomic<bool> stopping{false};
    double startTime = 0; ///< the queue's only
    /// The presentation time of the last appended frame (sixtieths of a second); starts at -1.
    std::atomic<int64_t> priorFrameTime{-1};
    int32_t originalWidth = 0, originalHeight = 0;
    std::atomic<int32_t> frameCount{0};
    std::atomic<double> totalSyncTime{0}, totalAsyncTime{0};
    ZelImageResize resize = nullptr;

    /// Frames handed to the queue and not yet read back.
    std::atomic<int> pendingReadBacks{0};
    /// The writer's state: 1 writing, 2 completed, 3 failed (as the platform's asset writer counts).
    int writerStatus() const;
    /// Whether the encoder takes another frame now (false while it is still busy with earlier ones).
    bool isReadyForMoreMediaData() const;

private:
    ZelWindowRecorder() = default;
    ~ZelWindowRecorder();
    /// The writer's queue, when a frame failed: has the window stop recording (main queue).
    void stopRecordingAfterFailure();
    std::unique_ptr<ZelMovieWriter> writer_;
    /// The window that records with this recorder; cleared by finish (main thread).
    std::atomic<ZelGraphicsWindow *> window{nullptr};
};
