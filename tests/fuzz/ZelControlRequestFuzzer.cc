// Feeds arbitrary bytes to the control channel's request handling, as if a runner had sent them as one message. The
// runtime state runs a small composition of this program's own (exported, as the compiled one is), so that requests
// get past their checks into the composition; a request that stops it gets a fresh one for the next input.
#include "platform/channels/ZelControlChannel.h"
#include "platform/runtime/ZelCompositionRuntime.h"
#include "platform/runtime/ZelRuntimeState.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <json-c/json.h>
#include <string>
#include <thread>

namespace {

// Set by start() on the first input and cleared by finish() once a request stops the composition,
// so null means the next input starts a fresh runtime. The exported functions below build their
// composition states from it.
ZelRuntimeState *runtimeState = nullptr;
// Looked up from this program's own exported symbols in start() and passed with every request.
// finish() does not clear it, and the next start() overwrites it.
ZelControlEntryPoints entryPoints{};

// One description serves both the node contexts built in createContextForNode and the metadata
// zelSetup registers, so the two stay in step.
struct Port {
    const char *identifier, *name;
    uint32_t typeIndex; // 6 real, 23 event only
};
// Indexed by node: node 0 ("Trigger") and node 1 ("Guarded") each have a single event-only trigger
// port.
const Port triggerPorts[] = {{"Trigger:fired", "fired", 23}, {"Guarded:fired", "fired", 23}};
// Node 2 ("Value") has two input ports: an event-only refresh, and a real whose data is one
// double.
const Port valuePorts[] = {{"Value:refresh", "refresh", 23}, {"Value:real", "real", 6}};

// Nodes 0 and 1 get their own trigger port, and every later index gets both value ports. For
// example, nodeIndex 1 gives one port labelled "org.zel.composition.Guarded:fired", and nodeIndex
// 2 gives two ports with empty labels.
ZelNodeContext *createContextForNode(uint64_t nodeIndex) {
    ZelNodeContext *context = zelCreateNodeContext(false, false, 0);
    bool trigger = nodeIndex < 2;
    size_t count = trigger ? 1 : 2;
    // The array is passed to the node context by zelSetNodeContextPortContexts and is not freed
    // here.
    auto **ports = static_cast<ZelPortContext **>(malloc(sizeof(ZelPortContext *) * count));
    for (size_t i = 0; i < count; ++i) {
        const Port &port = trigger ? triggerPorts[nodeIndex] : valuePorts[i];
        std::string label = std::string("org.zel.composition.") + port.identifier;
        // Event-only ports get null data. A real port gets one zeroed double, which setPortValue
        // and getPortValue reach through zelGetDataForPort.
        ports[i] = zelCreatePortContext(port.typeIndex == 23 ? nullptr : calloc(1, sizeof(double)), trigger,
                                        trigger ? label.c_str() : "");
    }
    zelSetNodeContextPortContexts(context, ports, count);
    return context;
}

// Ports without data and calls with store 0 do nothing, and the unnamed parameters are ignored.
// With lock set, the double is written while its node is locked under a fresh event id, and the
// node is unlocked afterwards.
void setPortValue(ZelCompositionState *state, const char *portIdentifier, const char *valueText, int lock, int, int,
                  int, int store) {
    auto *data = static_cast<double *>(zelGetDataForPort(state, portIdentifier));
    if (!data || !store)
        return;
    uint64_t node = zelGetNodeIndexForPort(state, portIdentifier);
    if (lock)
        zelLockNode(state, node, zelGetNextEventId(state));
    json_object *value = json_tokener_parse(valueText);
    *data = json_object_get_double(value);
    json_object_put(value);
    if (lock)
        zelUnlockNode(state, node);
}

// Prints the double with 17 significant digits, which is enough for it to read back as the same
// double. The caller frees the result with free(). A port without data gives null.
char *getPortValue(ZelCompositionState *state, const char *portIdentifier, int, int) {
    auto *data = static_cast<double *>(zelGetDataForPort(state, portIdentifier));
    if (!data)
        return nullptr;
    char text[64];
    snprintf(text, sizeof text, "%.17g", *data);
    return strdup(text);
}

// Only "Guarded:fired" refuses an outside fire and reports an error message, so requests can reach
// the refusal path. Firing any other port does nothing here.
void fireTriggerPortEvent(ZelCompositionState *state, const char *portIdentifier) {
    if (strcmp(portIdentifier, "Guarded:fired") == 0)
        zelRefuseTriggerPortEvent(state, "Error: \"Guarded:fired\" can't be fired from outside.");
}

// Does nothing: no port data is freed through this hook.
void releasePortData(void *, uint64_t) {}

// runtimeState is assigned before init and startComposition because the exported functions below
// read it.
void start() {
    runtimeState = new ZelRuntimeState;
    // dlopen(nullptr) returns a handle to this program itself, so the runtime and the entry-point
    // look-up both find the extern "C" functions defined below.
    void *self = dlopen(nullptr, RTLD_NOW);
    runtimeState->init(nullptr, nullptr, nullptr, false, 0, -1, false, "", self);
    entryPoints = ZelControlEntryPoints_lookUp(self);
    runtimeState->startComposition();
}

// Polls once per millisecond until the requested stop has completed, then tears the state down and
// clears the pointer so the next input calls start() again.
void finish() {
    while (!runtimeState->isStopped())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    runtimeState->fini();
    delete runtimeState;
    runtimeState = nullptr;
}

// The single published input, "Real", is backed by the Value node's real port.
// getPublishedInputPortCount returns 1 to match these one-element arrays.
const char *inputNames[] = {"Real"};
const char *inputTypes[] = {"ZelReal"};
const char *inputDetails[] = {"{\"default\":0.}"};

} // namespace

extern "C" {

// All three nodes share the same callbacks. The first two each get their trigger port, and the
// third gets both value ports, with the real one defaulting to text "0". The top-level context is
// then initialised from this metadata.
__attribute__((visibility("default"))) void zelSetup(void) {
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    const char *nodes[] = {"Trigger", "Guarded", "Value"};
    for (int n = 0; n < 3; ++n) {
        zelAddNodeMetadata(state, nodes[n], createContextForNode, setPortValue, getPortValue, fireTriggerPortEvent,
                           releasePortData);
        if (n < 2)
            zelAddPortMetadata(state, triggerPorts[n].identifier, triggerPorts[n].name, 23, "");
        else
            for (const Port &port : valuePorts)
                zelAddPortMetadata(state, port.identifier, port.name, port.typeIndex, port.typeIndex == 6 ? "0" : "");
    }
    zelInitContextForTopLevelComposition(state, false, 0);
    zelFreeCompositionState(state);
}
// Undoes zelSetup's top-level context, working through a fresh composition state.
__attribute__((visibility("default"))) void zelCleanup(void) {
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    zelFiniContextForTopLevelComposition(state);
    zelFreeCompositionState(state);
}
__attribute__((visibility("default"))) void zelInstanceInit(void) {}
__attribute__((visibility("default"))) void zelInstanceFini(void) {}
__attribute__((visibility("default"))) void zelInstanceTriggerStart(void *) {}
__attribute__((visibility("default"))) void zelInstanceTriggerStop(void *) {}

__attribute__((visibility("default"))) unsigned int getPublishedInputPortCount(void) { return 1; }
__attribute__((visibility("default"))) char **getPublishedInputPortNames(void) {
    return const_cast<char **>(inputNames);
}
__attribute__((visibility("default"))) char **getPublishedInputPortTypes(void) {
    return const_cast<char **>(inputTypes);
}
__attribute__((visibility("default"))) char **getPublishedInputPortDetails(void) {
    return const_cast<char **>(inputDetails);
}
// Any name other than "Real" gives null. Otherwise the text is read from the Value node's real
// port through the runtime.
__attribute__((visibility("default"))) char *getPublishedInputPortValue(const char *name, int textForm) {
    if (strcmp(name, "Real") != 0)
        return nullptr;
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    char *text = zelGetInputPortString(state, "Value:real", textForm);
    zelFreeCompositionState(state);
    return text;
}
// Passes lock and store as 1, so the Value node is locked around the write.
__attribute__((visibility("default"))) void setPublishedInputPortValue(const char *name, const char *valueText) {
    if (strcmp(name, "Real") != 0)
        return;
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    setPortValue(state, "Value:real", valueText, 1, 1, 1, 1, 1);
    zelFreeCompositionState(state);
}
__attribute__((visibility("default"))) void firePublishedInputPortEvent(const char **, unsigned int) {}

// Each input is one request. The reply must be a single strict-JSON object in valid UTF-8 that
// spans the whole reply; anything else aborts, so the fuzzer records it as a crash.
int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!runtimeState)
        start();
    std::string reply =
        ZelControlChannel_handleRequest(runtimeState, entryPoints, reinterpret_cast<const char *>(data), size);
    // Every reply is one strict JSON object in UTF-8.
    json_tokener *tokener = json_tokener_new();
    json_tokener_set_flags(tokener, JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
    json_object *parsed = json_tokener_parse_ex(tokener, reply.c_str(), static_cast<int>(reply.size()));
    // A failed parse leaves null, which is not of object type, so an unparsable reply aborts too.
    // The parse-end check catches text trailing the object.
    if (!json_object_is_type(parsed, json_type_object) || json_tokener_get_parse_end(tokener) != reply.size())
        abort();
    json_object_put(parsed);
    json_tokener_free(tokener);
    // A request that stopped the composition, or asked it to stop, ends this runtime state, and
    // the next input starts a fresh one.
    if (runtimeState->persistentState->isStopRequested() || runtimeState->isStopped())
        finish();
    return 0;
}

} // extern "C"
