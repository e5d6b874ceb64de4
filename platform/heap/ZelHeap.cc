#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace {

struct Block {
    void (*deallocate)(void *) = nullptr;
    long count = 0;
    bool singleton = false;
    const char *file = nullptr; // diagnostics only; callers pass string literals
    int line = 0;
    const char *name = nullptr;
};

// The registry is split into shards by address so that unrelated threads (trigger queues, pool threads, the display
// link) rarely contend for one lock.
struct Shard {
    std::mutex mutex;
    std::unordered_map<const void *, Block> blocks;
};

constexpr size_t shardCount = 64;
std::array<Shard, shardCount> &shards() {
    // Never destroyed: deallocators may run from static destructors of other modules after ours would have run.
    static auto *s = new std::array<Shard, shardCount>;
    return *s;
}

Shard &shardFor(const void *p) {
    auto v = reinterpret_cast<uintptr_t>(p);
    return shards()[(v >> 4 ^ v >> 12) % shardCount];
}

std::atomic<unsigned long> liveCount{0};

const char *orEmpty(const char *s) { return s ? s : ""; }

} // namespace

extern "C" int ZelRegisterF(void *pointer, void (*deallocate)(void *), const char *file, int line,
                            const char *function, const char *pointerName) {
    (void)function;
    if (!pointer) {
        ZelLog(orEmpty(file), line, orEmpty(function), "Error: Attempted to register a NULL pointer (%s).",
               orEmpty(pointerName));
        return -1;
    }
    Shard &shard = shardFor(pointer);
    {
        std::lock_guard lock(shard.mutex);
        auto [it, inserted] = shard.blocks.try_emplace(pointer);
        if (inserted) {
            it->second = Block{deallocate, 0, false, file, line, pointerName};
            ++liveCount;
            return 0;
        }
    }
    ZelLog(orEmpty(file), line, orEmpty(function), "Error: Pointer %p (%s) is already registered.", pointer,
           orEmpty(pointerName));
    return -1;
}

extern "C" int ZelRegisterSingletonF(void *pointer, const char *file, int line, const char *function,
                                     const char *pointerName) {
    if (!pointer)
        return -1;
    Shard &shard = shardFor(pointer);
    std::lock_guard lock(shard.mutex);
    auto [it, inserted] = shard.blocks.try_emplace(pointer);
    if (inserted)
        ++liveCount;
    // Registering an existing block as a singleton turns it into one: it is shared from now on and never freed.
    it->second.singleton = true;
    it->second.file = file;
    it->second.line = line;
    it->second.name = pointerName;
    (void)function;
    return 0;
}

extern "C" int ZelRetain(const void *pointer) {
    if (!pointer)
        return 0;
    Shard &shard = shardFor(pointer);
    {
        std::lock_guard lock(shard.mutex);
        auto it = shard.blocks.find(pointer);
        if (it != shard.blocks.end()) {
            if (it->second.singleton)
                return 1;
            return static_cast<int>(++it->second.count);
        }
    }
    ZEL_LOG("Error: Attempted to retain unregistered pointer %p.", pointer);
    return -1;
}

extern "C" int ZelRelease(const void *pointer) {
    if (!pointer)
        return 0;
    Shard &shard = shardFor(pointer);
    void (*deallocate)(void *) = nullptr;
    {
        std::lock_guard lock(shard.mutex);
        auto it = shard.blocks.find(pointer);
        if (it == shard.blocks.end()) {
            ZEL_LOG("Error: Attempted to release unregistered pointer %p.", pointer);
            return -1;
        }
        Block &block = it->second;
        if (block.singleton)
            return 1;
        if (block.count <= 0) {
            ZEL_LOG("Error: Attempted to release pointer %p (%s, registered at %s:%d) more times than it was "
                    "retained.",
                    pointer, orEmpty(block.name), orEmpty(block.file), block.line);
            return -1;
        }
        if (--block.count > 0)
            return static_cast<int>(block.count);
        deallocate = block.deallocate;
        shard.blocks.erase(it);
        --liveCount;
    }
    // Outside the lock: a deallocator commonly releases the values its block holds.
    if (deallocate)
        deallocate(const_cast<void *>(pointer));
    return 0;
}

extern "C" bool ZelHeap_isLive(const void *pointer) {
    if (!pointer)
        return false;
    Shard &shard = shardFor(pointer);
    std::lock_guard lock(shard.mutex);
    return shard.blocks.count(pointer) != 0;
}

extern "C" bool ZelHeap_retainIfLiveOfType(const void *pointer, void (*deallocate)(void *)) {
    if (!pointer)
        return false;
    Shard &shard = shardFor(pointer);
    std::lock_guard lock(shard.mutex);
    auto it = shard.blocks.find(pointer);
    if (it == shard.blocks.end())
        return false;
    // The type is the deallocator, singletons included (a shared mesh must not pass as an image).
    if (it->second.deallocate != deallocate)
        return false;
    if (!it->second.singleton)
        ++it->second.count;
    return true;
}

extern "C" unsigned long ZelHeap_getLiveCount(void) { return liveCount.load(); }
