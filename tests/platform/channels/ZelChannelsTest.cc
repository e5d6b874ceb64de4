// The control and telemetry channels and the runner watch, driven the way a runner drives them: a REQ socket sends
// requests to the control address, a SUB socket reads the telemetry, a child process plays the runner. The
// composition is a small one of this test's own, exported from the test program, which the runtime state starts
// through the same entry points as the compiled one.
#include "platform/channels/ZelChannelEndpoint.h"
#include "platform/channels/ZelChannels_internal.h"
#include "platform/runtime/ZelCompositionRuntime.h"
#include "platform/runtime/ZelRuntimeState.h"
#include "tests/support/ZelTestLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <json-c/json.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zmq.h>

// --- The composition ------------------------------------------------------------------------------------------------

namespace fake {

// The runtime state that the exported entry points build their composition states from; start sets
// it before init and finish clears it.
ZelRuntimeState *runtimeState = nullptr;
// Guards fires, which fireTriggerPortEvent writes and the tests read.
std::mutex mutex;
// Each trigger port identifier given to fireTriggerPortEvent, in order, refused ones included;
// cleared in SetUp.
std::vector<std::string> fires;

struct Port {
    // Node identifier and port name joined by a colon, as requests name ports.
    const char *identifier;
    const char *name;
    uint32_t typeIndex; // 6 real, 23 event only
    // The port's initial value as JSON text, handed to zelAddPortMetadata; empty for event-only
    // ports.
    const char *initialValue;
};
struct Node {
    const char *identifier;
    std::vector<Port> ports;
};

// The composition's nodes in order: zelSetup registers them in this order and createContextForNode
// looks a node up by its index, so the two must agree. Speed starts at 0.24 and Wave:period at 1,
// the values the tests expect before they change anything.
const std::vector<Node> &nodes() {
    static const std::vector<Node> n = {
        {"PublishedInputsTrigger",
         {{"PublishedInputsTrigger:refresh", "refresh", 23, ""},
          {"PublishedInputsTrigger:spunOff", "spunOff", 23, ""}}},
        {"PublishedInputs",
         {{"PublishedInputs:refresh", "refresh", 23, ""},
          {"PublishedInputs:Speed", "Speed", 6, "0.24"},
          {"PublishedInputs:Scale", "Scale", 6, "1"}}},
        {"Wave",
         {{"Wave:refresh", "refresh", 23, ""}, {"Wave:period", "period", 6, "1"}, {"Wave:value", "value", 6, "0"}}},
        // A trigger that the composition refuses to fire from outside.
        {"Guarded", {{"Guarded:spunOff", "spunOff", 23, ""}}},
    };
    return n;
}

ZelNodeContext *createContextForNode(uint64_t nodeIndex) {
    const Node &node = nodes()[nodeIndex];
    ZelNodeContext *context = zelCreateNodeContext(false, false, 0);
    // One port context pointer per port, handed with the count to zelSetNodeContextPortContexts.
    auto **ports = static_cast<ZelPortContext **>(malloc(sizeof(ZelPortContext *) * node.ports.size()));
    for (size_t i = 0; i < node.ports.size(); ++i) {
        // As in the compiled composition, trigger ports get their queue.
        bool isTrigger = strcmp(node.ports[i].name, "spunOff") == 0;
        std::string label = std::string("org.zel.composition.") + node.ports[i].identifier;
        // Event-only ports carry no data; every other port gets 8 zeroed bytes, read and written
        // as one double by setPortValue, getPortValue and runEvent.
        ports[i] = zelCreatePortContext(node.ports[i].typeIndex == 23 ? nullptr : calloc(1, 8), isTrigger,
                                        isTrigger ? label.c_str() : "");
    }
    zelSetNodeContextPortContexts(context, ports, node.ports.size());
    return context;
}

// Text form 0 gives %g's six significant digits, any other form 17, enough to read the double back
// exactly: 0.1 prints "0.1" in form 0 and "0.10000000000000001" otherwise, while 2.5 prints the
// same in both.
std::string format(double value, int textForm) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, textForm == 0 ? "%g" : "%.17g", value);
    return buffer;
}

// Sets a port from JSON text; the flags choose whether the node is locked, whether the text is
// stored and whether an inputPortsUpdated report goes out, and the two unnamed flags are not read.
// A port without data, an event-only one, is left alone with no report.
void setPortValue(ZelCompositionState *state, const char *portIdentifier, const char *valueText, int lock, int,
                  int telemetry, int, int store) {
    // A null pointer means the port has no data to set.
    auto *data = static_cast<double *>(zelGetDataForPort(state, portIdentifier));
    if (!data)
        return;
    uint64_t node = zelGetNodeIndexForPort(state, portIdentifier);
    // The node is locked under a fresh event ID for as long as the value is written, and unlocked
    // before the report goes out.
    if (lock)
        zelLockNode(state, node, zelGetNextEventId(state));
    if (store) {
        json_object *value = json_tokener_parse(valueText);
        *data = json_object_get_double(value); // what isn't a number reads as 0, as the real type does
        json_object_put(value);
    }
    if (lock)
        zelUnlockNode(state, node);
    if (telemetry)
        zelSendInputPortsUpdated(state, portIdentifier, false, true, format(*data, 0).c_str());
}

// Returns the value of a port as text in the given form, in memory from strdup, or null for a port
// with no data; the node is locked while the double is read.
char *getPortValue(ZelCompositionState *state, const char *portIdentifier, int textForm, int lock) {
    auto *data = static_cast<double *>(zelGetDataForPort(state, portIdentifier));
    if (!data)
        return nullptr;
    uint64_t node = zelGetNodeIndexForPort(state, portIdentifier);
    if (lock)
        zelLockNode(state, node, zelGetNextEventId(state));
    std::string text = format(*data, textForm);
    if (lock)
        zelUnlockNode(state, node);
    return strdup(text.c_str());
}

/// One event from the published inputs through the wave, reported as the compiled composition reports it.
void runEvent(ZelCompositionState *state, const std::vector<std::string> &inputs) {
    uint64_t eventId = zelGetNextEventId(state);
    // A paused composition still takes the event ID and reports it finished, so the runner sees
    // eventFinished and no node report.
    if (zelIsPaused(state)) {
        zelSendEventFinished(state, eventId);
        return;
    }
    zelSendNodeExecutionStarted(state, "PublishedInputs");
    for (const std::string &input : inputs)
        zelSendOutputPortsUpdated(state, ("PublishedInputs:" + input).c_str(), true, true, nullptr);
    zelSendNodeExecutionFinished(state, "PublishedInputs");
    zelSendNodeExecutionStarted(state, "Wave");
    // Wave's value is twice the speed: a speed of 1.5 gives 3, the summary "=3" the tests see once
    // Wave:value is wanted.
    double speed = *static_cast<double *>(zelGetDataForPort(state, "PublishedInputs:Speed"));
    *static_cast<double *>(zelGetDataForPort(state, "Wave:value")) = speed * 2;
    std::string summary = format(speed * 2, 0);
    // The summary is made in any case but sent only when the runner has asked for this port's
    // data.
    bool wanted = zelShouldSendPortDataTelemetry(state, "Wave:value");
    zelSendOutputPortsUpdated(state, "Wave:value", true, true, wanted ? summary.c_str() : nullptr);
    zelSendNodeExecutionFinished(state, "Wave");
    zelSendEventFinished(state, eventId);
}

// Records every firing, then runs one event with no inputs for PublishedInputsTrigger:spunOff, or
// refuses Guarded:spunOff with the reason the control reply quotes; any other port is only
// recorded.
void fireTriggerPortEvent(ZelCompositionState *state, const char *portIdentifier) {
    {
        // The lock ends before the event runs, so it is never held across calls into the runtime.
        std::lock_guard<std::mutex> lock(mutex);
        fires.push_back(portIdentifier);
    }
    if (strcmp(portIdentifier, "PublishedInputsTrigger:spunOff") == 0)
        runEvent(state, {});
    if (strcmp(portIdentifier, "Guarded:spunOff") == 0)
        zelRefuseTriggerPortEvent(state, "Error: \"Guarded:spunOff\" can't be fired from outside.");
}

// Nothing is released per port.
void releasePortData(void *, uint64_t) {}

// Parallel to inputTypes and inputDetails: index i of each describes the same published input, and
// getPublishedInputPortCount gives their length, 2.
const char *inputNames[] = {"Speed", "Scale"};
const char *inputTypes[] = {"ZelReal", "ZelReal"};
// Numbers such as "0." are what the compiled composition's details hold.
const char *inputDetails[] = {"{\"suggestedMin\":0.,\"suggestedMax\":4,\"default\":0.24}",
                              "{\"suggestedMin\":0.,\"suggestedMax\":1.,\"default\":1.0}"};

// Exact, case-sensitive match on the two published input names; null is no input.
bool isInput(const char *name) { return name && (!strcmp(name, "Speed") || !strcmp(name, "Scale")); }

} // namespace fake

extern "C" {

// Registers each node with the callbacks above and each of its ports, then sets up the top-level
// composition; the composition state is only a handle made for the call and freed after it.
__attribute__((visibility("default"))) void zelSetup(void) {
    ZelCompositionState *state = zelCreateCompositionState(fake::runtimeState, "Top");
    for (const fake::Node &node : fake::nodes()) {
        zelAddNodeMetadata(state, node.identifier, fake::createContextForNode, fake::setPortValue, fake::getPortValue,
                           fake::fireTriggerPortEvent, fake::releasePortData);
        for (const fake::Port &port : node.ports)
            zelAddPortMetadata(state, port.identifier, port.name, port.typeIndex, port.initialValue);
    }
    zelInitContextForTopLevelComposition(state, true, 0);
    zelFreeCompositionState(state);
}
// Finishes the top-level composition through a composition state made for the call.
__attribute__((visibility("default"))) void zelCleanup(void) {
    ZelCompositionState *state = zelCreateCompositionState(fake::runtimeState, "Top");
    zelFiniContextForTopLevelComposition(state);
    zelFreeCompositionState(state);
}
// The composition keeps no instance data and starts no triggers of its own, so these do nothing.
__attribute__((visibility("default"))) void zelInstanceInit(void) {}
__attribute__((visibility("default"))) void zelInstanceFini(void) {}
__attribute__((visibility("default"))) void zelInstanceTriggerStart(void *) {}
__attribute__((visibility("default"))) void zelInstanceTriggerStop(void *) {}

// Must match the length of the three arrays below.
__attribute__((visibility("default"))) unsigned int getPublishedInputPortCount(void) { return 2; }
__attribute__((visibility("default"))) char **getPublishedInputPortNames(void) {
    // The runtime gets the static array itself.
    return const_cast<char **>(fake::inputNames);
}
__attribute__((visibility("default"))) char **getPublishedInputPortTypes(void) {
    return const_cast<char **>(fake::inputTypes);
}
__attribute__((visibility("default"))) char **getPublishedInputPortDetails(void) {
    return const_cast<char **>(fake::inputDetails);
}
// Null for any name that is not a published input; otherwise the runtime's text of
// PublishedInputs:<name> in the form asked for.
__attribute__((visibility("default"))) char *getPublishedInputPortValue(const char *name, int textForm) {
    if (!fake::isInput(name))
        return nullptr;
    ZelCompositionState *state = zelCreateCompositionState(fake::runtimeState, "Top");
    char *text = zelGetInputPortString(state, ("PublishedInputs:" + std::string(name)).c_str(), textForm);
    zelFreeCompositionState(state);
    return text;
}
__attribute__((visibility("default"))) void setPublishedInputPortValue(const char *name, const char *valueText) {
    if (!fake::isInput(name))
        return;
    ZelCompositionState *state = zelCreateCompositionState(fake::runtimeState, "Top");
    // Locked, stored and reported: every flag is set, and setPortValue does not read the unnamed
    // ones.
    fake::setPortValue(state, ("PublishedInputs:" + std::string(name)).c_str(), valueText, 1, 1, 1, 1, 1);
    zelFreeCompositionState(state);
}
// Names that are no published input are left out, and the rest go into one event.
__attribute__((visibility("default"))) void firePublishedInputPortEvent(const char **names, unsigned int count) {
    std::vector<std::string> inputs;
    for (unsigned i = 0; i < count; ++i)
        if (fake::isInput(names[i]))
            inputs.push_back(names[i]);
    ZelCompositionState *state = zelCreateCompositionState(fake::runtimeState, "Top");
    fake::runEvent(state, inputs);
    zelFreeCompositionState(state);
}

} // extern "C"

// --- The runner's side ----------------------------------------------------------------------------------------------

namespace {

/// Generous: a deadline only turns a hang into a failure; nothing here measures time.
const int patienceMs = 20000;

// Polls every 5 ms until the condition holds, giving true, or patienceMs have passed, giving
// false.
bool waitUntil(const std::function<bool()> &condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Owns one parsed reply. object stays null when the text is not strict UTF-8 JSON, and the
// accessors then answer as for a missing key: get null, text empty, flag false. Copying is deleted
// because the destructor puts the object.
struct Json {
    json_object *object = nullptr;
    explicit Json(const std::string &text) {
        // Strict: replies must be JSON in UTF-8 that any reader accepts.
        json_tokener *tokener = json_tokener_new();
        json_tokener_set_flags(tokener, JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
        // A reply that strict parsing refuses leaves object null, which the tests assert against.
        object = json_tokener_parse_ex(tokener, text.c_str(), static_cast<int>(text.size()));
        json_tokener_free(tokener);
    }
    ~Json() { json_object_put(object); }
    Json(const Json &) = delete;
    json_object *get(const char *key) const {
        json_object *value = nullptr;
        // The value is borrowed from object and lives as long as this Json.
        return object && json_object_object_get_ex(object, key, &value) ? value : nullptr;
    }
    std::string text(const char *key) const { return get(key) ? json_object_get_string(get(key)) : ""; }
    bool flag(const char *key) const { return get(key) && json_object_get_boolean(get(key)); }
};

// A runner's two sockets: a REQ socket connected to the control address and a SUB socket to the
// telemetry address, each made only when its address isn't empty.
class Runner {
public:
    Runner(const std::string &control, const std::string &telemetry) {
        context = zmq_ctx_new();
        if (!control.empty()) {
            request = zmq_socket(context, ZMQ_REQ);
            int linger = 0;
            // A linger of 0 lets close drop unsent messages, so zmq_ctx_term in the destructor
            // doesn't wait for a peer that is gone.
            zmq_setsockopt(request, ZMQ_LINGER, &linger, sizeof linger);
            zmq_connect(request, control.c_str());
        }
        if (!telemetry.empty()) {
            subscriber = zmq_socket(context, ZMQ_SUB);
            int linger = 0;
            zmq_setsockopt(subscriber, ZMQ_LINGER, &linger, sizeof linger);
            // The empty prefix subscribes to every message.
            zmq_setsockopt(subscriber, ZMQ_SUBSCRIBE, "", 0);
            zmq_connect(subscriber, telemetry.c_str());
        }
    }
    // Sockets are closed before the context is terminated, since zmq_ctx_term waits until every
    // socket of the context is closed.
    ~Runner() {
        if (request)
            zmq_close(request);
        if (subscriber)
            zmq_close(subscriber);
        zmq_ctx_term(context);
    }

    /// Sends the parts as one request and returns the reply text ("" when none came within `patience` ms).
    std::string sendParts(const std::vector<std::string> &parts, int patience = patienceMs) {
        // Every part but the last is sent with ZMQ_SNDMORE, so the parts travel as one multi-part
        // message. A REQ socket that got no reply still waits for one and refuses another send,
        // which is why a test expecting no reply uses a Runner of its own.
        for (size_t i = 0; i < parts.size(); ++i)
            zmq_send(request, parts[i].data(), parts[i].size(), i + 1 < parts.size() ? ZMQ_SNDMORE : 0);
        return receive(request, patience);
    }
    std::string send(const std::string &text) { return sendParts({text}); }

    /// The next telemetry message ("" when none came).
    std::string nextReport() { return receive(subscriber); }

    /// The next telemetry message as a "report:subject" line, with "=summary" when it carries one ("" when none came).
    std::string nextReportLine() {
        std::string report = nextReport();
        if (report.empty())
            return "";
        Json message(report);
        // Every report must name the top composition.
        EXPECT_EQ(message.text("composition"), "Top");
        std::string subject = message.get("node") ? message.text("node") : message.text("port");
        // Traced: a report with report "outputPortsUpdated", port "Wave:value" and summary "3"
        // becomes "outputPortsUpdated:Wave:value=3"; a node key wins over a port key as the
        // subject.
        std::string line = message.text("report") + ":" + subject;
        if (message.get("summary"))
            line += "=" + message.text("summary");
        return line;
    }

    /// Returns once the subscription is in place: a published input is set until its report arrives, then another
    /// port is set as a mark (to the value it holds), and everything up to the mark's report is read away.
    void syncTelemetry() {
        // A SUB socket joins its publisher some time after connect returns, and reports published
        // before it has joined are lost, so the setting is repeated, up to patienceMs / 50 = 400
        // tries with 50 ms polls, until a report gets through.
        bool arrived = false;
        for (int attempt = 0; attempt < patienceMs / 50 && !arrived; ++attempt) {
            send(R"({"request":"setPublishedInput","name":"Scale","value":1})");
            zmq_pollitem_t item{subscriber, 0, ZMQ_POLLIN, 0};
            arrived = zmq_poll(&item, 1, 50) > 0;
        }
        ASSERT_TRUE(arrived) << "no telemetry reached the subscriber";
        // Setting Wave:period to 1, the value it holds, changes nothing but leaves a report that
        // marks the end of whatever the tries produced.
        send(R"({"request":"setPortValue","port":"Wave:period","value":1})");
        for (;;) {
            std::string line = nextReportLine();
            ASSERT_FALSE(line.empty());
            // A prefix match, so the mark is found with or without a summary.
            if (line.rfind("inputPortsUpdated:Wave:period", 0) == 0)
                return;
        }
    }

    /// Reads reports up to and including "eventFinished" and returns them as "report:subject" lines.
    std::vector<std::string> reportsOfOneEvent() {
        // The eventFinished line ends the list and is not in it; a timeout stops the read with a
        // failure.
        std::vector<std::string> lines;
        for (;;) {
            std::string line = nextReportLine();
            if (line.empty()) {
                ADD_FAILURE() << "the event never finished";
                return lines;
            }
            if (line.rfind("eventFinished:", 0) == 0)
                return lines;
            lines.push_back(line);
        }
    }

private:
    // Waits up to patience ms; zmq_poll gives 0 on timeout and -1 on error, and both give "". Only
    // one message part is read.
    std::string receive(void *socket, int patience = patienceMs) {
        zmq_pollitem_t item{socket, 0, ZMQ_POLLIN, 0};
        if (zmq_poll(&item, 1, patience) <= 0)
            return "";
        zmq_msg_t message;
        zmq_msg_init(&message);
        std::string text;
        if (zmq_msg_recv(&message, socket, 0) >= 0)
            text.assign(static_cast<const char *>(zmq_msg_data(&message)), zmq_msg_size(&message));
        zmq_msg_close(&message);
        return text;
    }

    void *context = nullptr;
    void *request = nullptr;
    void *subscriber = nullptr;
};

// Each test gets a private directory made by mkdtemp, with mode 0700, holding its control and
// telemetry ipc sockets; TearDown finishes any running composition and removes the directory,
// which rmdir only does when it is empty.
class ChannelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/zel-channels-test-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        directory = templ;
        controlPath = directory + "/control";
        telemetryPath = directory + "/telemetry";
        control = "ipc://" + controlPath;
        telemetry = "ipc://" + telemetryPath;
        {
            std::lock_guard<std::mutex> lock(fake::mutex);
            fake::fires.clear();
        }
    }

    void TearDown() override {
        finish();
        rmdir(directory.c_str());
    }

    // Makes and starts a runtime state; runnerPid 0 and runnerPipe -1 mean no runner to watch, and
    // withChannels false leaves both channel addresses null.
    void start(bool paused = false, pid_t runnerPid = 0, int runnerPipe = -1, bool continueIfRunnerDies = false,
               bool withChannels = true) {
        runtimeState = new ZelRuntimeState;
        // Set before init, since the exported entry points the runtime state calls build their
        // composition states from it.
        fake::runtimeState = runtimeState;
        runtimeState->init(nullptr, withChannels ? control.c_str() : nullptr,
                           withChannels ? telemetry.c_str() : nullptr, paused, runnerPid, runnerPipe,
                           continueIfRunnerDies, "", dlopen(nullptr, RTLD_NOW));
        runtimeState->startComposition();
        ASSERT_FALSE(runtimeState->isStopped());
    }

    // Does nothing when no runtime state is running, so a test may finish early and TearDown still
    // call it.
    void finish() {
        if (!runtimeState)
            return;
        runtimeState->fini();
        delete runtimeState;
        runtimeState = nullptr;
        fake::runtimeState = nullptr;
    }

    std::string directory, controlPath, telemetryPath, control, telemetry;
    ZelRuntimeState *runtimeState = nullptr;
};

// Reads Speed through getPublishedInput; its value may be a JSON integer or double and is returned
// as a double.
double speedOf(Runner &runner) {
    Json reply(runner.send(R"({"request":"getPublishedInput","name":"Speed"})"));
    EXPECT_TRUE(reply.flag("ok"));
    EXPECT_EQ(reply.text("name"), "Speed");
    EXPECT_TRUE(json_object_is_type(reply.get("value"), json_type_double) ||
                json_object_is_type(reply.get("value"), json_type_int));
    return json_object_get_double(reply.get("value"));
}

// --- Tests ----------------------------------------------------------------------------------------------------------

TEST_F(ChannelsTest, SocketFilesAreOwnerOnlyAndRemovedAtTheEnd) {
    // Owner-only means mode 0600 and no other bit, setuid, setgid and sticky included, as the
    // 07777 mask shows.
    start();
    for (const std::string &path : {controlPath, telemetryPath}) {
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
        EXPECT_TRUE(S_ISSOCK(info.st_mode)) << path;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << path;
    }
    Runner runner(control, "");
    EXPECT_TRUE(Json(runner.send(R"({"request":"pause"})")).flag("ok"));
    finish();
    // Both files are gone, and nothing else was left beside them (the private directories they were bound in).
    struct stat info;
    EXPECT_NE(stat(controlPath.c_str(), &info), 0);
    EXPECT_NE(stat(telemetryPath.c_str(), &info), 0);
    EXPECT_EQ(rmdir(directory.c_str()), 0) << "the directory holds something left behind";
    // The directory is made again so that TearDown's rmdir has one to remove.
    mkdir(directory.c_str(), 0700);
}

TEST_F(ChannelsTest, StartsPausedAndPausesAndUnpauses) {
    // Started paused; the runner connects and waits until its subscription receives.
    start(/*paused=*/true);
    Runner runner(control, telemetry);
    runner.syncTelemetry();

    // Paused: the event is discarded, reported finished, and reaches no node.
    EXPECT_TRUE(Json(runner.send(R"({"request":"firePublishedInputs","names":["Speed"]})")).flag("ok"));
    EXPECT_EQ(runner.reportsOfOneEvent(), std::vector<std::string>{});

    // The unpause reply carries the new paused state as well as ok.
    Json unpaused(runner.send(R"({"request":"unpause"})"));
    EXPECT_TRUE(unpaused.flag("ok"));
    ASSERT_NE(unpaused.get("paused"), nullptr);
    EXPECT_FALSE(unpaused.flag("paused"));
    EXPECT_TRUE(Json(runner.send(R"({"request":"firePublishedInputs","names":["Speed"]})")).flag("ok"));
    // Unpaused, the same request reaches the nodes and they report.
    EXPECT_FALSE(runner.reportsOfOneEvent().empty());

    // Whitespace around the JSON object is taken.
    Json paused(runner.send(" {\"request\":\"pause\"}\n"));
    EXPECT_TRUE(paused.flag("ok"));
    EXPECT_TRUE(paused.flag("paused"));
    // An empty names list still makes an event, and while paused it too is only reported finished.
    EXPECT_TRUE(Json(runner.send(R"({"request":"firePublishedInputs","names":[]})")).flag("ok"));
    EXPECT_EQ(runner.reportsOfOneEvent(), std::vector<std::string>{});
}

TEST_F(ChannelsTest, SetsAPublishedInputAndReadsItBack) {
    start();
    Runner runner(control, "");
    // 0.24 is the initial value from the port metadata.
    EXPECT_EQ(speedOf(runner), 0.24);
    EXPECT_TRUE(Json(runner.send(R"({"request":"setPublishedInput","name":"Speed","value":2.5})")).flag("ok"));
    EXPECT_EQ(speedOf(runner), 2.5);

    // The same port by identifier, in each text form.
    struct Case {
        int form;
        const char *text;
    } cases[] = {{0, "2.5"}, {1, "2.5"}, {2, "2.5"}};
    for (const Case &c : cases) {
        Json reply(runner.send(R"({"request":"getPortValue","port":"PublishedInputs:Speed","form":)" +
                               std::to_string(c.form) + "}"));
        EXPECT_TRUE(reply.flag("ok")) << c.form;
        EXPECT_EQ(reply.text("text"), c.text) << c.form;
    }
    // A port that is no published input, set by identifier.
    EXPECT_TRUE(Json(runner.send(R"({"request":"setPortValue","port":"Wave:period","value":0.125})")).flag("ok"));
    // Form 1 gives 17 significant digits, and 0.125 prints exactly.
    Json period(runner.send(R"({"request":"getPortValue","port":"Wave:period","form":1})"));
    EXPECT_EQ(period.text("text"), "0.125");
}

// The composition's details hold numbers such as 0., which strict JSON forbids, yet the reply must
// still parse strictly and give suggestedMin as 0.
TEST_F(ChannelsTest, ListsThePublishedInputsAsStrictJson) {
    start();
    Runner runner(control, "");
    Json reply(runner.send(R"({"request":"listPublishedInputs"})"));
    ASSERT_NE(reply.object, nullptr) << "the reply must be JSON that a strict reader accepts";
    ASSERT_TRUE(reply.flag("ok"));
    json_object *inputs = reply.get("publishedInputs");
    // Two inputs, in the order of the arrays: Speed first.
    ASSERT_EQ(json_object_array_length(inputs), 2u);
    json_object *speed = json_object_array_get_idx(inputs, 0);
    json_object *name, *type, *details, *minimum, *defaultValue;
    ASSERT_TRUE(json_object_object_get_ex(speed, "name", &name));
    ASSERT_TRUE(json_object_object_get_ex(speed, "type", &type));
    ASSERT_TRUE(json_object_object_get_ex(speed, "details", &details));
    EXPECT_STREQ(json_object_get_string(name), "Speed");
    EXPECT_STREQ(json_object_get_string(type), "ZelReal");
    ASSERT_TRUE(json_object_object_get_ex(details, "suggestedMin", &minimum));
    ASSERT_TRUE(json_object_object_get_ex(details, "default", &defaultValue));
    EXPECT_EQ(json_object_get_double(minimum), 0.0);
    EXPECT_EQ(json_object_get_double(defaultValue), 0.24);
}

TEST_F(ChannelsTest, FiringShowsTheNodesItReachesWithTheWantedSummaries) {
    start();
    Runner runner(control, telemetry);
    runner.syncTelemetry();
    // 1.5 makes Wave's value 1.5 × 2 = 3 in the events below.
    EXPECT_TRUE(Json(runner.send(R"({"request":"setPublishedInput","name":"Speed","value":1.5})")).flag("ok"));
    EXPECT_EQ(runner.nextReportLine(), "inputPortsUpdated:PublishedInputs:Speed");

    // Without wanted ports no summary travels; with one, that port's does.
    EXPECT_TRUE(Json(runner.send(R"({"request":"firePublishedInputs","names":["Speed"]})")).flag("ok"));
    // Speed was fired by name, so PublishedInputs reports it as an output; no port is wanted yet,
    // so Wave:value has no summary.
    EXPECT_EQ(
        runner.reportsOfOneEvent(),
        (std::vector<std::string>{"nodeExecutionStarted:PublishedInputs", "outputPortsUpdated:PublishedInputs:Speed",
                                  "nodeExecutionFinished:PublishedInputs", "nodeExecutionStarted:Wave",
                                  "outputPortsUpdated:Wave:value", "nodeExecutionFinished:Wave"}));
    // From now on Wave:value's summary travels.
    EXPECT_TRUE(Json(runner.send(R"({"request":"setWantedPortData","ports":["Wave:value"]})")).flag("ok"));
    EXPECT_TRUE(Json(runner.send(R"({"request":"firePublishedInputs","names":[]})")).flag("ok"));
    // No input named this time, so PublishedInputs reports no output; Wave:value carries =3.
    EXPECT_EQ(runner.reportsOfOneEvent(),
              (std::vector<std::string>{"nodeExecutionStarted:PublishedInputs", "nodeExecutionFinished:PublishedInputs",
                                        "nodeExecutionStarted:Wave", "outputPortsUpdated:Wave:value=3",
                                        "nodeExecutionFinished:Wave"}));

    // A trigger port fired by identifier goes through the composition's own fire function.
    EXPECT_TRUE(
        Json(runner.send(R"({"request":"fireTriggerPort","port":"PublishedInputsTrigger:spunOff"})")).flag("ok"));
    // The five reports of an event with no inputs, Wave:value among them.
    EXPECT_EQ(runner.reportsOfOneEvent().size(), 5u);
    std::lock_guard<std::mutex> lock(fake::mutex);
    EXPECT_EQ(fake::fires, std::vector<std::string>{"PublishedInputsTrigger:spunOff"});
}

TEST_F(ChannelsTest, PortsSetFromOutsideCarryTheirSummariesOnlyWhenWanted) {
    start();
    Runner runner(control, telemetry);
    runner.syncTelemetry();
    // Each request is answered ok and, when report is given, causes that report next.
    // setWantedPortData replaces the whole wanted set: Speed carries =2.5 only while it alone is
    // wanted, Wave:period carries =0.125 only once the set is Wave:period alone, and the empty
    // list drops every summary.
    struct Step {
        const char *request;
        const char *report; // the report the request causes, if any
    } steps[] = {
        {R"({"request":"setPublishedInput","name":"Speed","value":1.5})", "inputPortsUpdated:PublishedInputs:Speed"},
        {R"({"request":"setPortValue","port":"Wave:period","value":0.5})", "inputPortsUpdated:Wave:period"},
        {R"({"request":"setWantedPortData","ports":["PublishedInputs:Speed"]})", nullptr},
        {R"({"request":"setPublishedInput","name":"Speed","value":2.5})",
         "inputPortsUpdated:PublishedInputs:Speed=2.5"},
        {R"({"request":"setPortValue","port":"Wave:period","value":0.25})", "inputPortsUpdated:Wave:period"},
        {R"({"request":"setWantedPortData","ports":["Wave:period"]})", nullptr},
        {R"({"request":"setPublishedInput","name":"Speed","value":3.5})", "inputPortsUpdated:PublishedInputs:Speed"},
        {R"({"request":"setPortValue","port":"Wave:period","value":0.125})", "inputPortsUpdated:Wave:period=0.125"},
        {R"({"request":"setWantedPortData","ports":[]})", nullptr},
        {R"({"request":"setPortValue","port":"Wave:period","value":1})", "inputPortsUpdated:Wave:period"},
    };
    for (const Step &step : steps) {
        EXPECT_TRUE(Json(runner.send(step.request)).flag("ok")) << step.request;
        if (step.report) {
            EXPECT_EQ(runner.nextReportLine(), step.report) << step.request;
        }
    }
}

// Each case must be answered with ok false and an error that starts with Error: and holds the
// given piece, and the composition must be left as it was.
TEST_F(ChannelsTest, MalformedRequestsGetErrorRepliesAndChangeNothing) {
    start();
    Runner runner(control, "");
    // The NUL case is 19 bytes: the 18 of a valid stop request and a NUL after them.
    struct Case {
        // More than one part makes a multi-part message, which is refused as a whole.
        std::vector<std::string> parts;
        const char *error; // a piece of the error text
    } cases[] = {
        {{""}, "empty"},
        {{"pause"}, "not JSON"},
        {{R"({"request":"pause")"}, "ends too early"},
        {{R"({"request":"pause"} {"request":"stop"})"}, "not JSON"},
        {{R"({'request':'stop'})"}, "not JSON"},
        {{std::string("{\"request\":\"stop\"}\0", 19)}, "NUL"},
        {{R"(["stop"])"}, "not a JSON object"},
        {{R"({})"}, "no \"request\""},
        {{R"({"request":5})"}, "no \"request\""},
        {{R"({"request":"explode"})"}, "Unknown control request 'explode'"},
        {{R"({"request":"Stop"})"}, "Unknown control request 'Stop'"},
        {{R"({"request":"stop","now":true})"}, "takes no key 'now'"},
        {{R"({"request":"unpause","when":1})"}, "takes no key 'when'"},
        {{R"({"request":"setPublishedInput","name":"speed","value":9})"}, "no published input named 'speed'"},
        {{R"({"request":"setPublishedInput","name":"Speed"})"}, "needs a \"value\""},
        {{R"({"request":"setPublishedInput","name":7,"value":9})"}, "needs a text \"name\""},
        {{R"({"request":"getPublishedInput","name":"Nope"})"}, "no published input named 'Nope'"},
        {{R"({"request":"firePublishedInputs","names":["Speed","Nope"]})"}, "no published input named 'Nope'"},
        {{R"({"request":"firePublishedInputs","names":"Speed"})"}, "needs an array of texts"},
        {{R"({"request":"firePublishedInputs","names":["Speed",1]})"}, "item 1 is no text"},
        {{R"({"request":"getPortValue","port":"Wave:period","form":3})"}, "needs a \"form\""},
        {{R"({"request":"getPortValue","port":"Wave:period"})"}, "needs a \"form\""},
        {{R"({"request":"getPortValue","port":"Wave:refresh","form":1})"}, "carries events only"},
        {{R"({"request":"setPortValue","port":"Nope:x","value":1})"}, "no port 'Nope:x'"},
        {{R"({"request":"setPortValue","port":"Wave:refresh","value":1})"}, "carries events only"},
        {{R"({"request":"fireTriggerPort","port":"Nope"})"}, "no port 'Nope'"},
        {{R"({"request":"fireTriggerPort","port":"Wave:period"})"}, "is not a trigger port"},
        {{R"({"request":"setWantedPortData","ports":[true]})"}, "item 0 is no text"},
        // One name that is no port, and the others aren't wanted either.
        {{R"({"request":"setWantedPortData","ports":["Wave:value","Nope:x"]})"}, "no port 'Nope:x'"},
        {{R"({"request":"pause"})", R"({"request":"stop"})"}, "single message part"},
    };

    // Captures the log so each refusal can be counted.
    ZelTestLog capture;
    for (const Case &c : cases) {
        // sendParts, since some cases send more than one part.
        Json reply(runner.sendParts(c.parts));
        ASSERT_NE(reply.object, nullptr) << c.parts[0];
        EXPECT_FALSE(reply.flag("ok")) << c.parts[0];
        EXPECT_NE(reply.text("error").find(c.error), std::string::npos) << c.parts[0] << " -> " << reply.text("error");
        EXPECT_EQ(reply.text("error").rfind("Error: ", 0), 0u) << reply.text("error");
    }
    capture.stop();
    // At least one logged error per case.
    EXPECT_GE(capture.count("Error: "), std::size(cases));

    // Nothing changed: not stopped, not paused, no value set, nothing fired.
    EXPECT_FALSE(runtimeState->persistentState->isStopRequested());
    EXPECT_FALSE(runtimeState->isStopped());
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    EXPECT_FALSE(zelIsPaused(state));
    EXPECT_FALSE(zelShouldSendPortDataTelemetry(state, "Wave:value"));
    zelFreeCompositionState(state);
    // Speed still has its initial 0.24 and Wave:period its 1.
    EXPECT_EQ(speedOf(runner), 0.24);
    Json period(runner.send(R"({"request":"getPortValue","port":"Wave:period","form":1})"));
    EXPECT_EQ(period.text("text"), "1");
    std::lock_guard<std::mutex> lock(fake::mutex);
    EXPECT_TRUE(fake::fires.empty());
}

// Each request must be refused with the given piece of error, and the reply must still parse as
// strict UTF-8 JSON.
TEST_F(ChannelsTest, RequestsThatAreNotStrictJsonInUtf8AreRefused) {
    start();
    Runner runner(control, "");
    struct Case {
        std::string request;
        const char *error;
    } cases[] = {
        // Bytes that are no UTF-8 character are refused, never echoed back.
        {"{\"request\":\"\xff\xfe\"}", "not valid UTF-8"},
        {"{\"request\":\"setPortValue\",\"port\":\"Wave:\xc3(\",\"value\":1}", "not valid UTF-8"},
        {"{\"request\":\"setPortValue\",\"port\":\"\xed\xa0\x80\",\"value\":1}", "not valid UTF-8"}, // a surrogate
        {"{\"request\":\"setPortValue\",\"port\":\"\xc0\xaf\",\"value\":1}", "not valid UTF-8"},     // overlong
        {"{\"request\":\"setPortValue\",\"port\":\"\xf4\x90\x80\x80\",\"value\":1}", "not valid UTF-8"},
        {"{\"request\":\"setPortValue\",\"port\":\"Wave:period\",\"value\":\"\xc3\"}", "not valid UTF-8"},
        // Numbers JSON has no form for.
        {R"({"request":"setPortValue","port":"Wave:period","value":NaN})", "'NaN' is no JSON number"},
        {R"({"request":"setPortValue","port":"Wave:period","value":Infinity})", "'Infinity' is no JSON number"},
        {R"({"request":"setPortValue","port":"Wave:period","value":-Infinity})", "is no JSON number"},
        {R"({"request":"setPortValue","port":"Wave:period","value":1.})", "'1.' is no JSON number"},
        {R"({"request":"setPortValue","port":"Wave:period","value":[2,1.e5]})", "'1.e5' is no JSON number"},
        // Texts that JSON would have escaped or that a C text would end at.
        {"{\"request\":\"setPortValue\",\"port\":\"Wave:period\",\"value\":\"a\x01\"}", "control character"},
        {R"({"request":"setPortValue","port":"Wave:period\u0000x","value":2})", "a text holds a NUL character"},
        // Keys too: json-c would end this one at the NUL and take it for "request".
        {R"({"request\u0000junk":"pause"})", "a key holds a NUL character"},
        {R"({"request":"setPortValue","port":"Wave:period","value":[{"x\u0000" : 2}]})", "a key holds a NUL"},
    };
    ZelTestLog capture;
    for (const Case &c : cases) {
        std::string text = runner.send(c.request);
        Json reply(text);
        // Even the refusal of bytes that are no UTF-8 must itself be strict JSON.
        ASSERT_NE(reply.object, nullptr) << c.request << " -> " << text;
        EXPECT_FALSE(reply.flag("ok")) << c.request;
        EXPECT_NE(reply.text("error").find(c.error), std::string::npos) << c.request << " -> " << reply.text("error");
    }
    capture.stop();
    // Every refusal is logged with this opening.
    EXPECT_GE(capture.count("Error: The control request is not "), std::size(cases));
    // None of the refused requests reached the port.
    Json period(runner.send(R"({"request":"getPortValue","port":"Wave:period","form":1})"));
    EXPECT_EQ(period.text("text"), "1");
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    EXPECT_FALSE(zelIsPaused(state));
    zelFreeCompositionState(state);

    // An escaped backslash before "u0000" makes no NUL: the key is read as written (and refused as unknown).
    Json unknownKey(runner.send(R"({"request":"pause","a\\u0000":1})"));
    EXPECT_EQ(unknownKey.text("error"), R"(Error: The control request 'pause' takes no key 'a\u0000'.)");

    // Strict JSON itself is taken, escapes and characters beyond ASCII included.
    EXPECT_TRUE(Json(runner.send(R"({"request":"setPortValue","port":"Wave:period","value":-2.5e-1})")).flag("ok"));
    // -2.5e-1 is -0.25, printed back in form 1.
    EXPECT_EQ(Json(runner.send(R"({"request":"getPortValue","port":"Wave:period","form":1})")).text("text"), "-0.25");
    Json unknown(runner.send("{\"request\":\"getPortValue\",\"port\":\"W\\u00e4ve \xe2\x82\xac\",\"form\":1}"));
    // The unknown name is quoted with the escape turned into its UTF-8 bytes and the raw bytes
    // kept as they came.
    EXPECT_EQ(unknown.text("error"), "Error: The composition has no port 'W\xc3\xa4ve \xe2\x82\xac'.");
}

// Numbers beyond a double, whose largest finite value is about 1.8e308, or beyond a 64-bit integer
// are refused wherever they stand, nested in arrays and objects too.
TEST_F(ChannelsTest, NumbersOutOfRangeAreRefusedAndChangeNothing) {
    start();
    Runner runner(control, "");
    // -9223372036854775809 is one below the smallest signed 64-bit integer, and
    // 99999999999999999999 is above the largest unsigned one, 18446744073709551615.
    struct Case {
        std::string request;
        const char *error;
    } cases[] = {
        {R"({"request":"setPublishedInput","name":"Speed","value":1e309})", "'1e309' is out of range of a double"},
        {R"({"request":"setPublishedInput","name":"Speed","value":-1E+400})", "'-1E+400' is out of range of a double"},
        {R"({"request":"setPortValue","port":"Wave:period","value":[1,{"x":2.5e308}]})", "'2.5e308' is out of range"},
        {R"({"request":"setPortValue","port":"Wave:period","value":99999999999999999999})",
         "'99999999999999999999' is out of range of a 64-bit integer"},
        {R"({"request":"setPortValue","port":"Wave:period","value":-9223372036854775809})",
         "'-9223372036854775809' is out of range of a 64-bit integer"},
        // Digits in texts are no numbers, escaped quotes included.
        {R"({"request":"setPublishedInput","name":"1e999","value":1})", "no published input named '1e999'"},
        {R"({"request":"setPortValue","port":"W\"1e999\\","value":1})", "no port 'W\"1e999\\'"},
    };
    ZelTestLog capture;
    for (const Case &c : cases) {
        Json reply(runner.send(c.request));
        ASSERT_NE(reply.object, nullptr) << c.request;
        EXPECT_FALSE(reply.flag("ok")) << c.request;
        EXPECT_NE(reply.text("error").find(c.error), std::string::npos) << c.request << " -> " << reply.text("error");
        EXPECT_EQ(reply.text("error").rfind("Error: ", 0), 0u) << reply.text("error");
    }
    capture.stop();
    // Exactly five: the digits in the name and in the port text of the last two cases are not read
    // as numbers.
    EXPECT_EQ(capture.count("is out of range of a"), 5u);
    EXPECT_EQ(speedOf(runner), 0.24);
    EXPECT_EQ(Json(runner.send(R"({"request":"getPortValue","port":"Wave:period","form":1})")).text("text"), "1");

    // The largest numbers that fit are taken, and so is one too small for a double, which holds it as 0.
    struct Taken {
        const char *value;
        double held;
    } taken[] = {{"1.7e308", 1.7e308}, {"-1e-400", 0}, {"18446744073709551615", 18446744073709551615.0}, {"0.5", 0.5}};
    for (const Taken &t : taken) {
        std::string request = std::string(R"({"request":"setPublishedInput","name":"Speed","value":)") + t.value + "}";
        EXPECT_TRUE(Json(runner.send(request)).flag("ok")) << t.value;
        EXPECT_EQ(speedOf(runner), t.held) << t.value;
    }
}

// A name of 1 + 200000 × 2 = 400001 bytes must be quoted in its first part only, ended with ...,
// in an error under 400 bytes, and the cut must fall between characters so the reply stays valid
// UTF-8.
TEST_F(ChannelsTest, LongNamesAreQuotedInPartWithoutCuttingACharacter) {
    start();
    Runner runner(control, "");
    // One ASCII letter first, so that an even byte count falls inside a two-byte character.
    std::string name = "x";
    for (int i = 0; i < 200000; ++i)
        name += "\xc3\xa9";
    ZelTestLog capture;
    // The same long text as a port to set, a trigger to fire, a published input and the request
    // name itself.
    for (const std::string &request : {R"({"request":"setPortValue","port":")" + name + R"(","value":1})",
                                       R"({"request":"fireTriggerPort","port":")" + name + R"("})",
                                       R"({"request":"setPublishedInput","name":")" + name + R"(","value":1})",
                                       R"({"request":")" + name + R"("})"}) {
        std::string text = runner.send(request);
        Json reply(text);
        ASSERT_NE(reply.object, nullptr) << text.substr(0, 300);
        EXPECT_FALSE(reply.flag("ok"));
        std::string error = reply.text("error");
        EXPECT_LT(error.size(), 400u);
        // The quote opens with the name's first bytes.
        EXPECT_NE(error.find("'x\xc3\xa9\xc3\xa9"), std::string::npos) << error;
        EXPECT_NE(error.find("...'"), std::string::npos) << error;
    }
    capture.stop();
    // At least one log line per request, and none of them long either.
    EXPECT_GE(capture.lines().size(), 4u);
    for (const std::string &line : capture.lines())
        EXPECT_LT(line.size(), 400u) << line.substr(0, 300);
}

TEST_F(ChannelsTest, ARefusedFiringIsAnsweredWithTheCompositionsReason) {
    start();
    Runner runner(control, "");
    ZelTestLog capture;
    // Guarded:spunOff makes the composition refuse with its own reason.
    Json reply(runner.send(R"({"request":"fireTriggerPort","port":"Guarded:spunOff"})"));
    capture.stop();
    ASSERT_NE(reply.object, nullptr);
    EXPECT_FALSE(reply.flag("ok"));
    // The reply names the request refused, then gives the composition's reason.
    EXPECT_EQ(reply.text("error"), "Error: The control request 'fireTriggerPort' can't be carried out: "
                                   "\"Guarded:spunOff\" can't be fired from outside.");
    // Logged once, by the composition.
    EXPECT_EQ(capture.count("can't be fired from outside"), 1u);
    // A firing that the composition takes is still answered ok.
    EXPECT_TRUE(
        Json(runner.send(R"({"request":"fireTriggerPort","port":"PublishedInputsTrigger:spunOff"})")).flag("ok"));
    std::lock_guard<std::mutex> lock(fake::mutex);
    // The refused firing was recorded too: the composition saw it before refusing.
    EXPECT_EQ(fake::fires, (std::vector<std::string>{"Guarded:spunOff", "PublishedInputsTrigger:spunOff"}));
}

TEST_F(ChannelsTest, ARequestBeyondTheSizeLimitIsDroppedUnread) {
    start();
    ZelTestLog capture;
    {
        Runner runner(control, "");
        // Valid, and taken if it were read: 5 MB in one port name.
        std::string request = R"({"request":"setWantedPortData","ports":[")" + std::string(5 << 20, 'p') + R"("]})";
        // Waits 1000 ms for a reply that must not come; this runner's socket is then left waiting,
        // so it is closed at the end of the block.
        EXPECT_EQ(runner.sendParts({request}, 1000), "") << "the request was read and answered";
    }
    // The channel goes on serving other runners.
    Runner runner(control, "");
    EXPECT_TRUE(Json(runner.send(R"({"request":"setWantedPortData","ports":["Wave:value"]})")).flag("ok"));
    capture.stop();
    for (const std::string &line : capture.lines())
        EXPECT_LT(line.size(), 400u) << line.substr(0, 300);
}

/// Leaves a socket file at `path` that nobody listens on, as a process that died would.
void leaveStaleSocket(const std::string &path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its NUL must fit in sun_path.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0) << strerror(errno);
    ASSERT_EQ(listen(fd, 1), 0);
    close(fd);
}

TEST_F(ChannelsTest, AnIpcPathInUseOrOutOfReachIsRefused) {
    // A regular file at an ipc path, and below a path too long for a socket address.
    std::string file = directory + "/notes.txt";
    std::ofstream(file) << "keep me";
    // 120 letters after the directory make the path longer than sun_path holds.
    std::string longPath = directory + "/" + std::string(120, 'l');
    start(); // the control and telemetry sockets are in use from here on
    struct Case {
        std::string control;
        const char *error;
    } cases[] = {
        {"ipc://" + file, "isn't a socket"},
        {control, "another process is listening"},
        {"ipc://" + telemetryPath, "another process is listening"},
        {"ipc://" + longPath, "bytes long"},
        {"inproc://zel-control", "inproc"},
    };
    // Each address must make init throw a ZelException with the given piece and leave the exit
    // status at 1.
    for (const Case &c : cases) {
        auto *state = new ZelRuntimeState;
        try {
            state->init(nullptr, c.control.c_str(), nullptr, false, 0, -1, false, "", dlopen(nullptr, RTLD_NOW));
            ADD_FAILURE() << c.control << " was accepted";
        } catch (const ZelException &e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        EXPECT_EQ(state->getExitStatus(), 1);
        delete state;
    }
    // What was there is untouched: the file keeps its text, the running channel still answers.
    std::ifstream in(file);
    // Reads the whole file back.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep me");
    Runner runner(control, "");
    EXPECT_TRUE(Json(runner.send(R"({"request":"pause"})")).flag("ok"));
    struct stat info;
    // The long path was never created.
    EXPECT_NE(stat(longPath.c_str(), &info), 0);
    finish();
    unlink(file.c_str());
}

TEST_F(ChannelsTest, AStaleSocketLeftByADeadProcessIsReplaced) {
    // A socket file with no listener where the control socket goes; start must take its place,
    // unlike a path another process listens on.
    leaveStaleSocket(controlPath);
    start();
    Runner runner(control, "");
    EXPECT_TRUE(Json(runner.send(R"({"request":"pause"})")).flag("ok"));
}

TEST(ChannelEndpointTest, TcpAddressesOnEveryInterfaceAreRecognised) {
    struct Case {
        const char *address;
        bool everyInterface;
    } cases[] = {
        {"tcp://*:5555", true},
        {"tcp://0.0.0.0:5555", true},
        {"tcp://[::]:5555", true},
        {"tcp://*:*", true},
        {"tcp://127.0.0.1:5555", false},
        {"tcp://[::1]:5555", false},
        {"tcp://localhost:5555", false},
        {"ipc:///tmp/x", false},
        {"ipc://*", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZelChannelEndpoint_listensOnEveryInterface(c.address), c.everyInterface) << c.address;
}

TEST_F(ChannelsTest, AControlChannelOnEveryInterfaceIsWarnedAbout) {
    // The control address replaces the fixture's ipc one for each start; the telemetry channel
    // keeps its ipc path. Only the wildcard host draws the warning, once.
    for (const char *address : {"tcp://127.0.0.1:*", "tcp://*:*"}) {
        control = address;
        ZelTestLog capture;
        start(false, 0, -1, false);
        capture.stop();
        bool everyInterface = strcmp(address, "tcp://*:*") == 0;
        EXPECT_EQ(capture.count("listens on every network interface: anyone who can reach the port controls the "
                                "program"),
                  everyInterface ? 1u : 0u)
            << address;
        // Finished within the loop so each address gets a fresh runtime state.
        finish();
    }
}

TEST_F(ChannelsTest, StopRequestStopsTheComposition) {
    start();
    Runner runner(control, "");
    // The reply comes before the stop has happened, so the test waits for it.
    EXPECT_TRUE(Json(runner.send(R"({"request":"stop"})")).flag("ok"));
    EXPECT_TRUE(waitUntil([&] { return runtimeState->isStopped(); }));
    // The channel still answers, and refuses what needs a running composition.
    Json reply(runner.send(R"({"request":"setPublishedInput","name":"Speed","value":1})"));
    EXPECT_FALSE(reply.flag("ok"));
    // Requests that need a running composition are refused with an error saying it isn't running.
    EXPECT_NE(reply.text("error").find("isn't running"), std::string::npos);
}

// Traced: an abstract socket name and the * ipc path can't be made private, a missing directory is
// reported, an unknown scheme is blamed on the control channel, a refused telemetry address on the
// telemetry channel, and both channels at one address are refused; each init throws and sets the
// exit status to 1.
TEST_F(ChannelsTest, AddressesThatCantBeMadePrivateAreRefused) {
    struct Case {
        std::string control, telemetry;
        const char *error;
    } cases[] = {
        {"ipc://@zel-abstract", "", "can't be kept private"},
        {"ipc://*", "", "can't be kept private"},
        {"ipc://" + directory + "/missing/control", "", "private directory"},
        {"nonsense://x", "", "control channel"},
        {"", "ipc://@zel-abstract", "telemetry channel"},
        {control, control, "can't share the address"},
    };
    for (const Case &c : cases) {
        auto *state = new ZelRuntimeState;
        try {
            state->init(nullptr, c.control.c_str(), c.telemetry.c_str(), false, 0, -1, false, "",
                        dlopen(nullptr, RTLD_NOW));
            ADD_FAILURE() << c.control << " was accepted";
        } catch (const ZelException &e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        EXPECT_EQ(state->getExitStatus(), 1);
        delete state;
    }
    // Nothing was left behind by the refused starts.
    EXPECT_EQ(rmdir(directory.c_str()), 0);
    mkdir(directory.c_str(), 0700);
}

// --- The runner ---------------------------------------------------------------------------------------------------

pid_t startFakeRunner() {
    // The child never returns to the tests: it pauses until a signal ends it.
    pid_t pid = fork();
    if (pid == 0) {
        for (;;)
            pause();
    }
    return pid;
}

enum class RunnerEnd { Killed, PipeClosed };

// The runner's end is seen either by its process being killed or by the write end of its pipe
// being closed; the composition stops unless told to continue.
TEST_F(ChannelsTest, TheRunnerEndingStopsTheCompositionUnlessToldToContinue) {
    struct Case {
        RunnerEnd end;
        bool continueIfRunnerDies;
    } cases[] = {
        {RunnerEnd::Killed, false},
        {RunnerEnd::PipeClosed, false},
        {RunnerEnd::Killed, true},
        {RunnerEnd::PipeClosed, true},
    };
    for (const Case &c : cases) {
        // Names the case in any failure message from this pass.
        SCOPED_TRACE(std::string(c.end == RunnerEnd::Killed ? "killed" : "pipe closed") +
                     (c.continueIfRunnerDies ? ", continuing" : ""));
        pid_t runner = startFakeRunner();
        ASSERT_GT(runner, 0);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The read end goes to the runtime state; without channels only the runner watch is
        // tested.
        start(false, runner, fds[0], c.continueIfRunnerDies, /*withChannels=*/false);

        if (c.end == RunnerEnd::Killed) {
            kill(runner, SIGKILL);
            // Reaped so the process ID is really gone.
            waitpid(runner, nullptr, 0);
        } else {
            // With the write end closed, the read end sees end of file.
            close(fds[1]);
            fds[1] = -1;
        }
        // The watch must notice the end in either case before the outcome is checked.
        EXPECT_TRUE(waitUntil([&] { return ZelChannels_hasSeenRunnerEnd(runtimeState); }));
        if (c.continueIfRunnerDies) {
            EXPECT_FALSE(runtimeState->persistentState->isStopRequested());
            EXPECT_FALSE(runtimeState->isStopped());
        } else {
            EXPECT_TRUE(waitUntil([&] { return runtimeState->isStopped(); }));
        }
        // Finished before the child is killed in the pipe case, where the child is still alive.
        finish();
        if (c.end == RunnerEnd::PipeClosed) {
            kill(runner, SIGKILL);
            waitpid(runner, nullptr, 0);
        }
        // Both descriptors are closed; the write end only if the pipe case hasn't closed it
        // already.
        close(fds[0]);
        if (fds[1] >= 0)
            close(fds[1]);
    }
}

// A runner that is dead and reaped before init: init itself asks for the stop. The composition is
// never started, and TearDown's finish cleans up.
TEST_F(ChannelsTest, ARunnerThatIsAlreadyGoneAsksForTheStop) {
    pid_t runner = startFakeRunner();
    ASSERT_GT(runner, 0);
    kill(runner, SIGKILL);
    waitpid(runner, nullptr, 0);
    runtimeState = new ZelRuntimeState;
    fake::runtimeState = runtimeState;
    runtimeState->init(nullptr, nullptr, nullptr, false, runner, -1, false, "", dlopen(nullptr, RTLD_NOW));
    EXPECT_TRUE(runtimeState->persistentState->isStopRequested());
}

} // namespace
