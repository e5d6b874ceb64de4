/*
 * Routes the composition's telemetry reports to a sink registered per runtime state, and keeps the
 * set of port identifiers whose data is wanted. Each report builds a SinkUse, which pins the
 * current sink record by counting itself in that record's reportsUnderWay. ZelTelemetry_setSink
 * swaps the record atomically and then spins until the old record's count falls to zero. The
 * wanted set sits behind a shared mutex, with its size mirrored in an atomic, so the per-cable
 * query returns without locking while nothing is wanted. Each report function drops the report
 * when the sink, its member or the identifier is null.
 */
#include "platform/runtime/ZelTelemetry.h"

#include "platform/heap/ZelLog.h"
#include "platform/runtime/ZelCompositionRuntime.h"
#include "platform/runtime/ZelCompositionRuntime_internal.h"

#include <thread>

using namespace ZelCompositionRuntimeDetail;

namespace {

/// Holds the runtime's current sink for one report (or nothing when none is set).
class SinkUse {
public:
    // Loops until the count is raised on a record that is still current. If setSink exchanged the
    // pointer between the load and the increment, it may already have seen zero reports under way
    // and returned, so the recheck must follow the increment.
    explicit SinkUse(ZelCompositionState *state) : rt(runtimeFor(state)) {
        for (;;) {
            record = rt.sink.load(std::memory_order_seq_cst);
            if (!record)
                return;
            record->reportsUnderWay.fetch_add(1, std::memory_order_seq_cst);
            // Replaced meanwhile: the replacement may already have seen no report under way, so use the new one.
            if (rt.sink.load(std::memory_order_seq_cst) == record)
                return;
            // Undoes the count on the replaced record and tries again; the record is still valid
            // memory because setSink keeps it in retiredSinks.
            record->reportsUnderWay.fetch_sub(1, std::memory_order_seq_cst);
        }
    }
    // Releases the hold when the report function returns, after the sink callback has run.
    ~SinkUse() {
        if (record)
            record->reportsUnderWay.fetch_sub(1, std::memory_order_seq_cst);
    }
    SinkUse(const SinkUse &) = delete;
    SinkUse &operator=(const SinkUse &) = delete;
    // Null when no sink was set at construction; every report function then drops its report.
    const ZelTelemetrySink *get() const { return record ? &record->sink : nullptr; }
    Runtime &runtime() { return rt; }

private:
    Runtime &rt;
    SinkRecord *record = nullptr;
};

} // namespace

// The caller's struct is copied before the lock is taken, so its storage need not outlive the
// call; a null sink stores null.
extern "C" void ZelTelemetry_setSink(ZelRuntimeState *runtimeState, const ZelTelemetrySink *sink) {
    Runtime &rt = runtimeFor(runtimeState);
    SinkRecord *copy = nullptr;
    if (sink) {
        copy = new SinkRecord;
        copy->sink = *sink;
    }
    // Serialises concurrent setters, so each old record is retired and waited for by exactly one
    // of them.
    std::lock_guard<std::mutex> lock(rt.sinkMutex);
    SinkRecord *old = rt.sink.exchange(copy, std::memory_order_seq_cst);
    if (!old)
        return;
    // Kept rather than deleted: a reporter may have loaded this pointer just before the exchange
    // and still be about to touch its counter.
    rt.retiredSinks.push_back(old);
    // Returns only once no report runs through the old sink, so its owner may free its context afterwards.
    while (old->reportsUnderWay.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

extern "C" void ZelTelemetry_setWantedPortData(ZelRuntimeState *runtimeState, const char *const *portIdentifiers,
                                               size_t count) {
    Runtime &rt = runtimeFor(runtimeState);
    std::unique_lock<std::shared_mutex> lock(rt.wantedMutex);
    // Cleared and refilled under the exclusive lock, so a query sees the old set or the new one. A
    // null array or a count of 0 leaves the set empty, and null entries are skipped.
    rt.wantedPorts.clear();
    for (size_t i = 0; portIdentifiers && i < count; ++i)
        if (portIdentifiers[i])
            rt.wantedPorts.insert(portIdentifiers[i]);
    // Mirrors the size after every change, so queries can skip the lock while the set is empty.
    rt.wantedCount.store(rt.wantedPorts.size(), std::memory_order_release);
}

extern "C" void ZelTelemetry_addWantedPortData(ZelRuntimeState *runtimeState, const char *portIdentifier) {
    if (!portIdentifier)
        return;
    Runtime &rt = runtimeFor(runtimeState);
    std::unique_lock<std::shared_mutex> lock(rt.wantedMutex);
    rt.wantedPorts.insert(portIdentifier);
    rt.wantedCount.store(rt.wantedPorts.size(), std::memory_order_release);
}

extern "C" void ZelTelemetry_removeWantedPortData(ZelRuntimeState *runtimeState, const char *portIdentifier) {
    if (!portIdentifier)
        return;
    Runtime &rt = runtimeFor(runtimeState);
    std::unique_lock<std::shared_mutex> lock(rt.wantedMutex);
    rt.wantedPorts.erase(portIdentifier);
    rt.wantedCount.store(rt.wantedPorts.size(), std::memory_order_release);
}

extern "C" bool zelShouldSendPortDataTelemetry(ZelCompositionState *state, const char *portIdentifier) {
    if (!portIdentifier)
        return false;
    Runtime &rt = runtimeFor(state);
    // Asked for every cable of every event: with nothing wanted (the usual case) no lock is taken.
    if (rt.wantedCount.load(std::memory_order_acquire) == 0)
        return false;
    // A shared lock lets many reporting threads look up at once; only the setters exclude them.
    std::shared_lock<std::shared_mutex> lock(rt.wantedMutex);
    return rt.wantedPorts.count(portIdentifier) != 0;
}

extern "C" void zelSendNodeExecutionStarted(ZelCompositionState *state, const char *nodeIdentifier) {
    SinkUse use(state);
    const ZelTelemetrySink *sink = use.get();
    if (sink && sink->nodeExecutionStarted && nodeIdentifier)
        sink->nodeExecutionStarted(sink->context, compositionIdentifierOf(state), nodeIdentifier);
}

extern "C" void zelSendNodeExecutionFinished(ZelCompositionState *state, const char *nodeIdentifier) {
    SinkUse use(state);
    const ZelTelemetrySink *sink = use.get();
    if (sink && sink->nodeExecutionFinished && nodeIdentifier)
        sink->nodeExecutionFinished(sink->context, compositionIdentifierOf(state), nodeIdentifier);
}

extern "C" void zelSendInputPortsUpdated(ZelCompositionState *state, const char *portIdentifier, bool receivedEvent,
                                         bool receivedData, const char *portDataSummary) {
    SinkUse use(state);
    const ZelTelemetrySink *sink = use.get();
    if (sink && sink->inputPortsUpdated && portIdentifier)
        sink->inputPortsUpdated(sink->context, compositionIdentifierOf(state), portIdentifier, receivedEvent,
                                receivedData, portDataSummary);
}

extern "C" void zelSendOutputPortsUpdated(ZelCompositionState *state, const char *portIdentifier, bool sentEvent,
                                          bool sentData, const char *portDataSummary) {
    SinkUse use(state);
    const ZelTelemetrySink *sink = use.get();
    if (sink && sink->outputPortsUpdated && portIdentifier)
        sink->outputPortsUpdated(sink->context, compositionIdentifierOf(state), portIdentifier, sentEvent, sentData,
                                 portDataSummary);
}

extern "C" void zelSendPublishedOutputPortsUpdated(ZelCompositionState *state, const char *portIdentifier,
                                                   bool sentData, const char *portDataSummary) {
    SinkUse use(state);
    const ZelTelemetrySink *sink = use.get();
    if (sink && sink->publishedOutputPortsUpdated && portIdentifier)
        sink->publishedOutputPortsUpdated(sink->context, compositionIdentifierOf(state), portIdentifier, sentData,
                                          portDataSummary);
}

extern "C" void zelSendEventFinished(ZelCompositionState *state, uint64_t eventId) {
    SinkUse use(state);
    const ZelTelemetrySink *sink = use.get();
    {
        // The event leaves the composition context's executing events whether or not a sink is
        // set, and before the sink hears of it.
        std::lock_guard<std::mutex> lock(use.runtime().compositionContext.mutex);
        use.runtime().compositionContext.executingEvents.erase(eventId);
    }
    if (sink && sink->eventFinished)
        sink->eventFinished(sink->context, compositionIdentifierOf(state), eventId);
}

extern "C" void zelSendEventDropped(ZelCompositionState *state, const char *portIdentifier) {
    SinkUse use(state);
    const ZelTelemetrySink *sink = use.get();
    if (sink && sink->eventDropped && portIdentifier)
        sink->eventDropped(sink->context, compositionIdentifierOf(state), portIdentifier);
}
