// ZelTriggerSet<T>: a set of trigger functions of one value type, serialised on its own serial queue
// "ZelTriggerSet". Every operation runs synchronously on that queue, so a trigger added or removed while another
// thread fires is either called or not, never half-handled. Triggers run while the queue is held and must not add
// or remove triggers of the same set. A function is held at most once; fire calls them in ascending order of
// their addresses.
#pragma once

#include "platform/dispatch/ZelDispatch.h"

#include <cstddef>
#include <set>

template <typename T> class ZelTriggerSet {
public:
    using Trigger = void (*)(T);

    ZelTriggerSet() : queue_(ZelDispatchQueue_createSerial("ZelTriggerSet", ZelDispatchQueueAttribute_Default)) {}
    ~ZelTriggerSet() { ZelDispatchQueue_release(queue_); }
    ZelTriggerSet(const ZelTriggerSet &) = delete;
    ZelTriggerSet &operator=(const ZelTriggerSet &) = delete;

    void addTrigger(Trigger trigger) {
        ZelDispatch_sync(queue_, [&] { triggers_.insert(trigger); });
    }
    void removeTrigger(Trigger trigger) {
        ZelDispatch_sync(queue_, [&] { triggers_.erase(trigger); });
    }
    void fire(T value) {
        ZelDispatch_sync(queue_, [&] {
            for (Trigger trigger : triggers_)
                trigger(value);
        });
    }
    size_t size() {
        size_t n = 0;
        ZelDispatch_sync(queue_, [&] { n = triggers_.size(); });
        return n;
    }

private:
    ZelDispatchQueue queue_;
    std::set<Trigger> triggers_; // ordered by address
};
