/*
 * Publishes the composition runtime's reports as JSON text on a ZeroMQ PUB socket.
 * ZelTelemetryChannel_open binds the socket and registers a sink whose callbacks each build one
 * JSON object with newReport, add their own fields, and pass it to publish, which sends under the
 * channel's mutex and then frees the object. Port summaries go through addSummary, which keeps
 * only those the runtime state marks as wanted. ZelTelemetryChannel_close unregisters the sink
 * first, closes the socket under the same mutex, and parks the record in closedChannels instead of
 * freeing it.
 */
#include "platform/channels/ZelTelemetryChannel.h"

#include "platform/channels/ZelChannelEndpoint.h"
#include "platform/heap/ZelLog.h"
#include "platform/runtime/ZelCompositionRuntime.h"
#include "platform/runtime/ZelTelemetry.h"

#include <json-c/json.h>
#include <mutex>
#include <vector>
#include <zmq.h>

struct ZelTelemetryChannel {
    ZelRuntimeState *runtimeState = nullptr;
    // Guards socket and hasLoggedSendFailure; publish and ZelTelemetryChannel_close both take it,
    // so a send never overlaps the socket being closed.
    std::mutex mutex;
    void *socket = nullptr; ///< NULL once closed
    ZelChannelEndpoint endpoint;
    bool hasLoggedSendFailure = false;
};

namespace {

/// Closed channels: kept (reachable) for the process's life, since a report under way may still be reading one.
std::mutex closedChannelsMutex;
std::vector<ZelTelemetryChannel *> *closedChannels = new std::vector<ZelTelemetryChannel *>; // never destroyed

// "report" and "composition" are always added first, so every message starts with them and the
// callers' fields follow. A null composition identifier becomes an empty string rather than a
// missing key.
json_object *newReport(const char *report, const char *compositionIdentifier) {
    json_object *message = json_object_new_object();
    json_object_object_add(message, "report", json_object_new_string(report));
    json_object_object_add(message, "composition",
                           json_object_new_string(compositionIdentifier ? compositionIdentifier : ""));
    return message;
}

void addString(json_object *message, const char *key, const char *value) {
    json_object_object_add(message, key, json_object_new_string(value));
}

/// Adds the summary of a port only when the runner asked for that port's data: the composition also makes summaries
/// that nobody asked for (a port set from outside always reports its new value's). Asking about the wanted set is
/// safe from a sink: it takes no lock that a report holds.
void addSummary(json_object *message, void *context, const char *compositionIdentifier, const char *portIdentifier,
                const char *summary) {
    if (!summary)
        return;
    // Built on the stack only for the wanted-port lookup, from the channel's runtime state and the
    // reporting composition.
    ZelCompositionState state{static_cast<ZelTelemetryChannel *>(context)->runtimeState, compositionIdentifier};
    if (zelShouldSendPortDataTelemetry(&state, portIdentifier))
        addString(message, "summary", summary);
}

/// Publishes the message and releases it.
void publish(void *context, json_object *message) {
    auto *channel = static_cast<ZelTelemetryChannel *>(context);
    size_t length = 0;
    // The returned text belongs to message and is freed with it, so the send must finish before
    // json_object_put below.
    const char *text =
        json_object_to_json_string_length(message, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE, &length);
    {
        std::lock_guard<std::mutex> lock(channel->mutex);
        // A closed channel (socket NULL) drops the message silently. With ZMQ_DONTWAIT a full send
        // queue fails with EAGAIN; that message is lost without a log entry. Any other send error
        // is logged at most once per channel.
        if (channel->socket && text && zmq_send(channel->socket, text, length, ZMQ_DONTWAIT) < 0 &&
            zmq_errno() != EAGAIN && !channel->hasLoggedSendFailure) {
            // Once: a broken channel would otherwise log on every node execution.
            channel->hasLoggedSendFailure = true;
            ZEL_LOG("Error: Couldn't publish telemetry at '%s': %s", channel->endpoint.address.c_str(),
                    zmq_strerror(zmq_errno()));
        }
    }
    json_object_put(message);
}

void nodeExecutionStarted(void *context, const char *compositionIdentifier, const char *nodeIdentifier) {
    json_object *message = newReport("nodeExecutionStarted", compositionIdentifier);
    addString(message, "node", nodeIdentifier);
    publish(context, message);
}

void nodeExecutionFinished(void *context, const char *compositionIdentifier, const char *nodeIdentifier) {
    json_object *message = newReport("nodeExecutionFinished", compositionIdentifier);
    addString(message, "node", nodeIdentifier);
    publish(context, message);
}

void inputPortsUpdated(void *context, const char *compositionIdentifier, const char *portIdentifier, bool receivedEvent,
                       bool receivedData, const char *portDataSummary) {
    json_object *message = newReport("inputPortsUpdated", compositionIdentifier);
    addString(message, "port", portIdentifier);
    json_object_object_add(message, "receivedEvent", json_object_new_boolean(receivedEvent));
    json_object_object_add(message, "receivedData", json_object_new_boolean(receivedData));
    addSummary(message, context, compositionIdentifier, portIdentifier, portDataSummary);
    publish(context, message);
}

void outputPortsUpdated(void *context, const char *compositionIdentifier, const char *portIdentifier, bool sentEvent,
                        bool sentData, const char *portDataSummary) {
    json_object *message = newReport("outputPortsUpdated", compositionIdentifier);
    addString(message, "port", portIdentifier);
    json_object_object_add(message, "sentEvent", json_object_new_boolean(sentEvent));
    json_object_object_add(message, "sentData", json_object_new_boolean(sentData));
    addSummary(message, context, compositionIdentifier, portIdentifier, portDataSummary);
    publish(context, message);
}

void publishedOutputPortsUpdated(void *context, const char *compositionIdentifier, const char *portIdentifier,
                                 bool sentData, const char *portDataSummary) {
    json_object *message = newReport("publishedOutputPortsUpdated", compositionIdentifier);
    addString(message, "port", portIdentifier);
    json_object_object_add(message, "sentData", json_object_new_boolean(sentData));
    addSummary(message, context, compositionIdentifier, portIdentifier, portDataSummary);
    publish(context, message);
}

void eventFinished(void *context, const char *compositionIdentifier, uint64_t eventId) {
    json_object *message = newReport("eventFinished", compositionIdentifier);
    // eventId goes out as a JSON number, not a string, as in the header's example.
    json_object_object_add(message, "eventId", json_object_new_uint64(eventId));
    publish(context, message);
}

void eventDropped(void *context, const char *compositionIdentifier, const char *portIdentifier) {
    json_object *message = newReport("eventDropped", compositionIdentifier);
    addString(message, "port", portIdentifier);
    publish(context, message);
}

} // namespace

ZelTelemetryChannel *ZelTelemetryChannel_open(ZelRuntimeState *runtimeState, void *zmqContext,
                                              const std::string &address, std::string &error) {
    void *socket = zmq_socket(zmqContext, ZMQ_PUB);
    if (!socket) {
        // The reason comes from ZeroMQ's error text; nothing else has been made yet, so nothing
        // needs undoing.
        error = zmq_strerror(zmq_errno());
        return nullptr;
    }
    // At close, give subscribers a moment for the last reports (the event that ended the composition); no longer,
    // since the process is on its way out.
    int linger = 1000;
    zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger);

    auto *channel = new ZelTelemetryChannel;
    channel->runtimeState = runtimeState;
    // On a failed bind the socket and the record are both discarded before the sink is registered,
    // so no report can ever reach this record.
    if (!ZelChannelEndpoint_bind(socket, address, channel->endpoint, error)) {
        zmq_close(socket);
        delete channel;
        return nullptr;
    }
    // Set only after a successful bind, so a registered channel always has a bound socket until
    // close.
    channel->socket = socket;

    // Value-initialised, so any callback field not assigned below stays null.
    ZelTelemetrySink sink{};
    sink.context = channel;
    sink.nodeExecutionStarted = nodeExecutionStarted;
    sink.nodeExecutionFinished = nodeExecutionFinished;
    sink.inputPortsUpdated = inputPortsUpdated;
    sink.outputPortsUpdated = outputPortsUpdated;
    sink.publishedOutputPortsUpdated = publishedOutputPortsUpdated;
    sink.eventFinished = eventFinished;
    sink.eventDropped = eventDropped;
    ZelTelemetry_setSink(runtimeState, &sink);
    return channel;
}

void ZelTelemetryChannel_close(ZelTelemetryChannel *channel) {
    if (!channel)
        return;
    // Unregistering comes before taking the mutex, so new reports stop arriving here. A report
    // already under way may still call publish; it blocks on the mutex and then finds the socket
    // NULL.
    ZelTelemetry_setSink(channel->runtimeState, nullptr);
    {
        std::lock_guard<std::mutex> lock(channel->mutex);
        // A second close of the same channel stops here, so the record is added to closedChannels
        // only once.
        if (!channel->socket)
            return;
        zmq_close(channel->socket);
        channel->socket = nullptr;
        ZelChannelEndpoint_removeSocketFile(channel->endpoint);
    }
    std::lock_guard<std::mutex> lock(closedChannelsMutex);
    // The record is never deleted: a report still inside publish may be holding it.
    closedChannels->push_back(channel);
}
