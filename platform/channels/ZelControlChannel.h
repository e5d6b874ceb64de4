// The control channel: a ZeroMQ REP socket at the control address. Each request is one JSON object with a
// "request" key and the keys that request takes; each gets one JSON object in reply: {"ok":true, ...} or
// {"ok":false,"error":"Error: ..."}. A malformed or unknown request, or one naming a port or published input that
// doesn't exist, changes nothing and gets an error reply that names what is wrong (and the same line in the log).
// A request must be strict JSON in UTF-8, with no number beyond what a double (an integer: 64 bits) holds; one
// larger than a few MB is dropped by ZeroMQ unread. Replies are UTF-8 whatever the composition's texts hold, and
// quote at most a bounded prefix of a name, as the log does.
//
//   {"request":"stop"}                                    stops the composition
//   {"request":"pause"} / {"request":"unpause"}           reply {"ok":true,"paused":<bool>}
//   {"request":"listPublishedInputs"}                     reply {"ok":true,"publishedInputs":[{"name":..,
//                                                          "type":..,"details":{..}}, ...]}
//   {"request":"getPublishedInput","name":N}              reply {"ok":true,"name":N,"value":<JSON value>}
//   {"request":"setPublishedInput","name":N,"value":V}
//   {"request":"firePublishedInputs","names":[N, ...]}     one event through the named inputs ([] marks none)
//   {"request":"getPortValue","port":P,"form":F}          F 0 summary, 1 JSON text, 2 inter-process text;
//                                                          reply {"ok":true,"port":P,"form":F,"text":".."}
//   {"request":"setPortValue","port":P,"value":V}
//   {"request":"fireTriggerPort","port":P}               a firing the composition refuses is an error reply
//   {"request":"setWantedPortData","ports":[P, ...]}      ports whose telemetry carries value summaries
//
// Threads: the channel has a thread that receives and replies; each request is carried out on the runtime state's
// lifecycle queue (ZelRuntimeState::getLifecycleQueue), one at a time, in order with the composition's start and
// stop. Requests that reach the composition are refused while it isn't running.
#pragma once

#include <string>

class ZelRuntimeState;
struct ZelControlChannel;

/// The composition's entry points that the requests use, looked up once in the executable (any may be NULL).
struct ZelControlEntryPoints {
    unsigned int (*getPublishedInputPortCount)(void);
    char **(*getPublishedInputPortNames)(void);
    char **(*getPublishedInputPortTypes)(void);
    char **(*getPublishedInputPortDetails)(void);
    char *(*getPublishedInputPortValue)(const char *portName, int textForm);
    void (*setPublishedInputPortValue)(const char *portName, const char *valueAsString);
    void (*firePublishedInputPortEvent)(const char **portNames, unsigned int portNamesCount);
};

/// Looks the entry points up with dlsym in the executable's handle.
ZelControlEntryPoints ZelControlEntryPoints_lookUp(void *executableHandle);

/// Carries out one request (the bytes of one message) and returns the reply text. Runs on the calling thread: the
/// channel calls it on the lifecycle queue.
std::string ZelControlChannel_handleRequest(ZelRuntimeState *runtimeState, const ZelControlEntryPoints &entryPoints,
                                            const char *request, size_t length);

/// A channel bound at `address`, serving requests on its own thread. NULL on failure, with the reason in `error`.
ZelControlChannel *ZelControlChannel_open(ZelRuntimeState *runtimeState, void *zmqContext, const std::string &address,
                                          const ZelControlEntryPoints &entryPoints, std::string &error);
/// Ends the thread (after the request under way, if any, has been answered), closes the socket, removes its file,
/// frees the channel. NULL is ignored. Must not be called on the lifecycle queue.
void ZelControlChannel_close(ZelControlChannel *channel);
