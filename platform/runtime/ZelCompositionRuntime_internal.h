// What the composition runtime keeps per runtime state; shared by its sources only.
#pragma once

#include "platform/runtime/ZelCompositionRuntime.h"
#include "platform/runtime/ZelTelemetry.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct ZelPortContext {
    bool event = false; ///< read and written only by the event that holds the node
    void *data = nullptr;
    std::atomic<void *> triggerFunction{nullptr};
    ZelDispatchQueue triggerQueue = nullptr;
    ZelDispatchSemaphore triggerSemaphore = nullptr;
};

struct ZelNodeContext {
    bool hasInstanceData = false;
    bool isComposition = false;
    uint64_t outputEventCount = 0;
    ZelPortContext **portContexts = nullptr; ///< malloc'd, owned
    uint64_t portCount = 0;
    std::atomic<void *> instanceData{nullptr}; ///< malloc'd cell, owned
};

struct ZelCompositionContext {
    std::mutex mutex;
    std::deque<uint64_t> startedEvents;                 ///< started by a caller, not yet picked up by a callback
    std::unordered_map<uint64_t, bool> executingEvents; ///< id -> spun off
    std::atomic<uint64_t> *eventIds = nullptr;          ///< the runtime's event-id counter
};

namespace ZelCompositionRuntimeDetail {

/// A mutex that spins a little before it sleeps: the scheduling records are held for a few hundred nanoseconds at a
/// time by many pool threads at once, where sleeping and waking in the kernel would cost far more than the wait.
class AdaptiveMutex {
public:
    AdaptiveMutex() {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~AdaptiveMutex() { pthread_mutex_destroy(&mutex); }
    AdaptiveMutex(const AdaptiveMutex &) = delete;
    AdaptiveMutex &operator=(const AdaptiveMutex &) = delete;
    void lock() { pthread_mutex_lock(&mutex); }
    void unlock() { pthread_mutex_unlock(&mutex); }

private:
    pthread_mutex_t mutex;
};

struct PortMetadata {
    const char *identifier;
    const char *name;
    uint32_t typeIndex;
    const char *initialValue;
};

struct NodeMetadata {
    const char *identifier;
    ZelCreateContextForNodeFunction createContext;
    ZelSetPortValueFunction setPortValue;
    ZelGetPortValueFunction getPortValue;
    ZelFireTriggerPortEventFunction fireTriggerPortEvent;
    ZelReleasePortDataFunction releasePortData;
    std::vector<PortMetadata> ports;
};

struct PortLocation {
    uint64_t nodeIndex;
    uint64_t portIndex;
};

/// One node's claim: the id of the event that holds it (0 = free). Claims and releases take no lock while nobody
/// waits; a waiting event sleeps on the node's condition variable under the table's mutex. No thread owns anything,
/// so claims and releases may come from different threads.
struct NodeClaim {
    std::atomic<uint64_t> owner{0};
    std::atomic<uint32_t> waiters{0};
    std::condition_variable released;
};

/// The claims of every registered node, in fixed chunks so that a node's record never moves while the table grows.
struct NodeClaims {
    static constexpr uint64_t chunkSize = 64;
    static constexpr uint64_t maxChunks = 1024;
    std::mutex mutex; ///< the slow path (waiting and waking) and growth
    std::atomic<NodeClaim *> chunks[maxChunks] = {};
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> claimedCount{0};

    NodeClaim *at(uint64_t nodeIndex) {
        if (nodeIndex >= count.load(std::memory_order_acquire))
            return nullptr;
        return &chunks[nodeIndex / chunkSize].load(std::memory_order_acquire)[nodeIndex % chunkSize];
    }
    ~NodeClaims() {
        for (auto &chunk : chunks)
            delete[] chunk.load();
    }
};

struct PendingChain {
    ZelDispatchQueue queue;
    void *context;
    ZelWorkerFunction worker;
    uint64_t chainIndex;
    uint64_t remaining; ///< upstream chains not yet finished
};

enum class ChainState : uint8_t { Unknown, Running, Finished };

/// The scheduling record of one event: which chains are running or finished and which wait for which.
struct EventRecord {
    uint64_t chainCount = UINT64_MAX; ///< UINT64_MAX when no trigger worker announced it
    std::vector<ChainState> chains;
    uint64_t finishedCount = 0;
    uint64_t outstanding = 0; ///< chains running or waiting
    std::unordered_multimap<uint64_t, PendingChain *> waitersByUpstream;
    uint64_t waitingCount = 0;
};

struct SinkRecord {
    ZelTelemetrySink sink;
    std::atomic<uint64_t> reportsUnderWay{0};
};

struct Runtime {
    ZelRuntimeState *key = nullptr;
    uint64_t uniqueIdentifier = 0;
    Runtime *next = nullptr;

    // Metadata and contexts. Written while no event runs; the context array is published with release so that
    // hot-path readers need no lock.
    std::shared_mutex metadataMutex;
    std::vector<NodeMetadata> nodes;
    std::unordered_map<std::string, PortLocation> portsByIdentifier;
    std::atomic<ZelNodeContext **> nodeContexts{nullptr};
    std::atomic<uint64_t> nodeContextCount{0};
    std::unordered_set<std::string> addedNodes;

    NodeClaims claims;

    std::atomic<uint64_t> lastEventId{0};

    AdaptiveMutex eventsMutex;
    std::unordered_map<uint64_t, EventRecord> events;

    std::mutex groupMutex;
    std::atomic<ZelDispatchGroup> triggerWorkersGroup{nullptr};

    std::atomic<bool> paused{false};

    ZelCompositionContext compositionContext;

    // Telemetry: the sink is an immutable copy swapped atomically. Each copy counts the reports under way through
    // it, so a replacement can wait until the old sink is no longer called; replaced copies are kept until reset,
    // since a reporter may still touch a copy's count after it was replaced.
    std::atomic<SinkRecord *> sink{nullptr};
    std::mutex sinkMutex;
    std::vector<SinkRecord *> retiredSinks;
    std::shared_mutex wantedMutex;
    std::unordered_set<std::string> wantedPorts;
    std::atomic<uint64_t> wantedCount{0};

    // Firings from outside under way, by the composition state handed to the fire function, with the reason the
    // composition gave if it refused one.
    std::mutex firingsMutex;
    std::unordered_map<const ZelCompositionState *, std::string> firings;
};

/// The record of the runtime state, made on first use. Records are never freed (reset keeps the shell), so a
/// pointer stays valid for the process's life.
Runtime &runtimeFor(ZelRuntimeState *runtimeState);
inline Runtime &runtimeFor(ZelCompositionState *state) { return runtimeFor(state ? state->runtimeState : nullptr); }
const char *compositionIdentifierOf(ZelCompositionState *state);

} // namespace ZelCompositionRuntimeDetail
