/*
 * Makes composition states as one malloc block each, with the identifier copied right after the
 * record, and keeps a per-thread stack of current states, so adds nest and each remove brings back
 * the state added before it.
 */
#include "platform/runtime/ZelCompositionState.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
thread_local std::vector<ZelCompositionState *> threadStates;
}

extern "C" ZelCompositionState *zelCreateCompositionState(ZelRuntimeState *runtimeState,
                                                          const char *compositionIdentifier) {
    const char *identifier = compositionIdentifier ? compositionIdentifier : "";
    size_t length = strlen(identifier);
    // The record and the identifier's bytes, terminator included, share one block, so a single
    // free releases both; the identifier "ab" needs sizeof(ZelCompositionState) + 3 bytes.
    auto *state = static_cast<ZelCompositionState *>(malloc(sizeof(ZelCompositionState) + length + 1));
    if (!state)
        return nullptr;
    char *copy = reinterpret_cast<char *>(state + 1);
    memcpy(copy, identifier, length + 1);
    state->runtimeState = runtimeState;
    state->compositionIdentifier = copy;
    return state;
}

extern "C" void zelFreeCompositionState(ZelCompositionState *state) { free(state); }

extern "C" void zelAddCompositionStateToThreadLocalStorage(ZelCompositionState *state) {
    threadStates.push_back(state);
}

extern "C" void zelRemoveCompositionStateFromThreadLocalStorage(void) {
    // A remove on an empty stack is ignored.
    if (!threadStates.empty())
        threadStates.pop_back();
}

extern "C" ZelCompositionState *zelGetCompositionStateFromThreadLocalStorage(void) {
    return threadStates.empty() ? nullptr : threadStates.back();
}
