// The record that names a composition to the runtime: its runtime state and its composition identifier.
//
// One malloc block (identifier stored after the record), so `free` releases it and the heap may hold it with `free`
// as its deallocator. It stays in the calling thread's local storage while node-class code runs.
#pragma once

#ifdef __cplusplus
class ZelRuntimeState;
#else
typedef struct ZelRuntimeState ZelRuntimeState;
#endif

typedef struct ZelCompositionState {
    ZelRuntimeState *runtimeState;
    const char *compositionIdentifier; ///< points into the same block
} ZelCompositionState;

#ifdef __cplusplus
extern "C" {
#endif

/// A new state in one malloc block; the identifier is copied (NULL gives ""). The caller frees it with `free` or
/// zelFreeCompositionState.
ZelCompositionState *zelCreateCompositionState(ZelRuntimeState *runtimeState, const char *compositionIdentifier);
void zelFreeCompositionState(ZelCompositionState *state);

/// Makes `state` the calling thread's current composition state until the matching remove. Adds nest.
void zelAddCompositionStateToThreadLocalStorage(ZelCompositionState *state);
void zelRemoveCompositionStateFromThreadLocalStorage(void);
/// The calling thread's current composition state, or NULL. Borrowed.
ZelCompositionState *zelGetCompositionStateFromThreadLocalStorage(void);

#ifdef __cplusplus
}
#endif
