/*
 * Exercises the composition runtime's C interface through a gtest fixture that gives each test a
 * fresh composition state, bound to a runtime-state key of its own. Tests build nodes with the
 * support helpers, then check port registration and lookups, the errors logged on misuse, claiming
 * nodes by event id across threads, chains that wait on upstream chains, the lifetime of event
 * records, pausing and telemetry sinks. Chain tests call zelGrantThreadsToChain,
 * zelScheduleChainWorker and zelReturnThreadsForChainWorker in orders that make a chain ready at a
 * known step. They then read markers on a plugged serial queue, thread ids or stack addresses to
 * see where and when a worker ran. Most of them end by returning every chain and expecting the
 * live event count to be zero.
 */
#include "platform/runtime/ZelCompositionRuntime.h"

#include "platform/runtime/ZelTelemetry.h"
#include "tests/platform/runtime/ZelRuntimeTestSupport.h"
#include "tests/support/ZelTestLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace ZelRuntimeTest;

namespace {

// Builds a malloc'd array of chain indices from a brace list, for the upstream-list argument of
// zelScheduleChainWorker. The count that follows that argument in each call matches the list's
// length, so an empty list goes with a count of 0.
uint64_t *list(std::initializer_list<uint64_t> items) {
    auto *l = static_cast<uint64_t *>(malloc(sizeof(uint64_t) * items.size()));
    size_t i = 0;
    for (uint64_t v : items)
        l[i++] = v;
    return l;
}

/// Each test runs against a runtime state of its own: any distinct address names one.
class CompositionRuntime : public ::testing::Test {
protected:
    // The runtime state is only used as a key here: the fixture's own tag array gives each test a
    // distinct address, and the test never dereferences it.
    void SetUp() override {
        runtimeState = reinterpret_cast<ZelRuntimeState *>(&runtimeStateTag);
        state = zelCreateCompositionState(runtimeState, "Top");
        // Empties the support library's shared record of set, fire and release calls, so each
        // test's counts start at zero.
        calls().clear();
    }
    // Drops whatever the runtime keeps under this test's key first, then frees the composition
    // state created in SetUp.
    void TearDown() override {
        ZelCompositionRuntime_destroy(runtimeState);
        zelFreeCompositionState(state);
    }
    // Eight zeroed bytes whose address alone matters; runtimeState points at them.
    char runtimeStateTag[8] = {};
    ZelRuntimeState *runtimeState = nullptr;
    ZelCompositionState *state = nullptr;
};

// --- Metadata and contexts ----------------------------------------------------------------------------------------

TEST_F(CompositionRuntime, RegistrationGivesIndicesAndContextsHoldInitialValues) {
    // Three nodes; the cases below show that node 1 alone gets the extra trigger port "fired",
    // which sits at port index 2 of its context.
    std::vector<Node> nodes = makeNodes(3, {1});
    setUpComposition(state, nodes);

    // One row per port: the node index and type index registration must report, and whether the
    // port has data storage (trigger ports have none).
    struct Case {
        const char *port;
        uint64_t node;
        uint64_t type;
        bool hasData;
    } cases[] = {
        {"N0:refresh", 0, 23, false}, {"N0:in", 0, 6, true},        {"N1:in", 1, 6, true},
        {"N1:fired", 1, 23, false},   {"N2:refresh", 2, 23, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(zelGetNodeIndexForPort(state, c.port), c.node);
        EXPECT_EQ(zelGetTypeIndexForPort(state, c.port), c.type);
        EXPECT_EQ(zelGetDataForPort(state, c.port) != nullptr, c.hasData);
    }
    // Every port went through the set function once, storing its initial value without lock or telemetry.
    EXPECT_EQ(calls().sets.size(), 7u);
    // Index 1 is N0:in because registration goes through N0:refresh first, as the order of the
    // cases shows.
    EXPECT_EQ(calls().sets[1], "N0:in=0 00001");
    EXPECT_EQ(*static_cast<double *>(zelGetDataForPort(state, "N2:in")), 2.0);

    // Port index 1 of node 1 is "in" and index 2 is "fired", so the port context of "in" must
    // share the data pointer returned by the by-name lookup.
    ZelNodeContext *node1 = zelGetNodeContext(state, 1);
    ASSERT_NE(node1, nullptr);
    EXPECT_EQ(zelGetPortContextData(zelGetNodeContextPortContext(node1, 1)), zelGetDataForPort(state, "N1:in"));
    ZelPortContext *trigger = zelGetNodeContextPortContext(node1, 2);
    ASSERT_NE(zelGetPortContextTriggerQueue(trigger), nullptr);
    EXPECT_STREQ(ZelDispatchQueue_getLabel(zelGetPortContextTriggerQueue(trigger)), "org.zel.composition.N1:fired");
    ZelDispatchSemaphore semaphore = zelGetPortContextTriggerSemaphore(trigger);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_TRUE(ZelDispatchSemaphore_wait(semaphore, 0)); // a count of one
    // A second zero-timeout wait must fail, which proves the count of one.
    EXPECT_FALSE(ZelDispatchSemaphore_wait(semaphore, 0));
    // Puts back the count taken by the first wait.
    ZelDispatchSemaphore_signal(semaphore);
    EXPECT_EQ(zelGetPortContextTriggerQueue(zelGetNodeContextPortContext(node1, 1)), nullptr);

    int marker = 0;
    // The trigger function slot is stored and returned as a plain pointer, so any address can
    // stand in for it.
    zelSetPortContextTriggerFunction(trigger, &marker);
    EXPECT_EQ(zelGetPortContextTriggerFunction(trigger), &marker);
}

// Lookups of unknown names return UINT64_MAX for indices and null for data, strings and contexts;
// a null port name is handled the same way.
TEST_F(CompositionRuntime, UnknownNodesAndPortsAreReportedAndGiveNothing) {
    std::vector<Node> nodes = makeNodes(2);
    setUpComposition(state, nodes);
    ZelTestLog log;
    EXPECT_EQ(zelGetNodeIndexForPort(state, "Nope:in"), UINT64_MAX);
    EXPECT_EQ(zelGetTypeIndexForPort(state, "Nope:in"), UINT64_MAX);
    EXPECT_EQ(zelGetDataForPort(state, "Nope:in"), nullptr);
    EXPECT_EQ(zelGetDataForPort(state, nullptr), nullptr);
    EXPECT_EQ(zelGetInputPortString(state, "Nope:in", 1), nullptr);
    EXPECT_EQ(zelGetNodeContext(state, 2), nullptr);
    EXPECT_EQ(zelGetNodeContextPortContext(zelGetNodeContext(state, 0), 5), nullptr);
    EXPECT_EQ(zelGetNodeContextPortContext(nullptr, 0), nullptr);
    // Node 7 does not exist, so the claim is refused and logged.
    zelLockNode(state, 7, zelGetNextEventId(state));
    // Releasing a node no event holds only logs a warning.
    zelUnlockNode(state, 0);
    // Event id 0 is refused, which agrees with zelGetNextEventId never handing out 0.
    zelLockNode(state, 0, 0);
    // None of the three bad calls above may leave a node claimed.
    EXPECT_EQ(ZelCompositionRuntime_getClaimedNodeCount(runtimeState), 0u);
    EXPECT_TRUE(log.contains("Error: No port 'Nope:in' is registered."));
    EXPECT_TRUE(log.contains("Error: Node 7 cannot be claimed: no such node is registered."));
    EXPECT_TRUE(log.contains("Warning: Node 0 was released without being claimed."));
    EXPECT_TRUE(log.contains("Error: Nodes cannot be claimed for event 0"));
}

// Each misuse must be logged and must leave registration and the event bookkeeping consistent.
TEST_F(CompositionRuntime, MisuseIsReportedAndRefused) {
    ZelTestLog log;
    zelAddPortMetadata(state, "Early:port", "port", 6, "");
    // A node with null composition functions is not registered, so node index 1 stays empty after
    // the one real node is set up.
    zelAddNodeMetadata(state, "NoFunctions", nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<Node> nodes = makeNodes(1);
    setUpComposition(state, nodes);
    // N0:in was already registered by setUpComposition, so this second registration is reported.
    zelAddPortMetadata(state, "N0:in", "in", 6, "");
    EXPECT_EQ(zelGetNodeIndexForPort(state, "Early:port"), UINT64_MAX);
    EXPECT_EQ(zelGetNodeContext(state, 1), nullptr); // the node without functions was not registered

    uint64_t id = zelGetNextEventId(state);
    std::atomic<int> ran{0};
    // Grants chain 0 of event id its threads; chains 1 and 2 below list chain 0 upstream.
    zelGrantThreadsToChain(state, 1, 1, id, 0);
    // Chain 1 lists itself and chain 0; the self entry is dropped with a warning, so it waits only
    // for chain 0 and bumps ran when it runs.
    zelScheduleChainWorker(
        state, ZelDispatch_getGlobalQueue(), &ran, [](void *c) { ++*static_cast<std::atomic<int> *>(c); }, 1, 1, id, 1,
        list({1, 0}), 2);
    // Chain 2 is scheduled with a null worker and a null context.
    zelScheduleChainWorker(state, ZelDispatch_getGlobalQueue(), nullptr, nullptr, 1, 1, id, 2, list({0}), 1);
    zelReturnThreadsForChainWorker(state, id, 0);
    // Returning chain 0 a second time must be reported rather than counted again.
    zelReturnThreadsForChainWorker(state, id, 0);
    // Chain 1 became ready when chain 0 first returned; spin until its worker has run.
    while (ran.load() == 0)
        std::this_thread::yield();
    zelReturnThreadsForChainWorker(state, id, 1);
    // The test expects the event record to be gone once chain 1 returns, even though chain 2 never
    // returns its threads.
    EXPECT_EQ(ZelCompositionRuntime_getLiveEventCount(runtimeState), 0u);

    EXPECT_TRUE(log.contains("Error: The port 'Early:port' was registered before any node."));
    EXPECT_TRUE(
        log.contains("Error: A node was registered without an identifier or without its composition functions"));
    EXPECT_TRUE(log.contains("Error: The port 'N0:in' was registered twice."));
    EXPECT_TRUE(log.contains("Warning: Chain 1 lists itself as upstream; that entry is ignored."));
    EXPECT_TRUE(log.contains("Error: Chain 2 of event"));
    EXPECT_TRUE(log.contains("returned its threads twice."));
}

TEST_F(CompositionRuntime, PortValuesAsTextGoThroughTheNodesFunctions) {
    std::vector<Node> nodes = makeNodes(2);
    setUpComposition(state, nodes);
    // The returned text is malloc'd and the caller frees it. The last argument picks between the
    // two forms shown here: "1" from zelGetInputPortString and "<1>" from the runtime's
    // getPortValue.
    char *text = zelGetInputPortString(state, "N1:in", 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "1");
    free(text);
    text = ZelCompositionRuntime_getPortValue(runtimeState, "N1:in", 0);
    EXPECT_STREQ(text, "<1>");
    free(text);

    // The text is parsed into the port's double through the node's set function, and the call is
    // recorded like any other set.
    ZelCompositionRuntime_setPortValue(runtimeState, "N0:in", "4.5");
    EXPECT_EQ(*static_cast<double *>(zelGetDataForPort(state, "N0:in")), 4.5);
    EXPECT_EQ(calls().sets.back(), "N0:in=4.5 11111");
    // Setting a value from outside leaves no node claimed afterwards.
    EXPECT_EQ(ZelCompositionRuntime_getClaimedNodeCount(runtimeState), 0u);

    // Firing a trigger by name reaches the node's fire function exactly once, recorded under the
    // port's name.
    ZelCompositionRuntime_fireTriggerPortEvent(runtimeState, "N1:refresh");
    ASSERT_EQ(calls().fires.size(), 1u);
    EXPECT_EQ(calls().fires[0], "N1:refresh");
}

TEST_F(CompositionRuntime, FiniReleasesEveryDataPortAndForgetsTheGraph) {
    std::vector<Node> nodes = makeNodes(3, {0});
    setUpComposition(state, nodes);
    // Instance data is an opaque pointer kept on the node context; the test only checks that it
    // comes back unchanged.
    void *cell = malloc(8);
    zelSetNodeContextInstanceData(zelGetNodeContext(state, 2), cell);
    EXPECT_EQ(zelGetNodeContextInstanceData(zelGetNodeContext(state, 2)), cell);
    // Finishing the top-level composition releases the port data through each port's type and
    // clears the registered graph.
    zelFiniContextForTopLevelComposition(state);
    // Three real ports released by type; event-only ports have no storage and are skipped.
    EXPECT_EQ(calls().releases, (std::vector<uint64_t>{6, 6, 6}));
    // Port lookups fail after fini, because the graph is gone.
    EXPECT_EQ(zelGetDataForPort(state, "N0:in"), nullptr);

    // A second set-up starts from node index 0 again.
    std::vector<Node> again = makeNodes(1);
    setUpComposition(state, again);
    EXPECT_EQ(zelGetNodeIndexForPort(state, "N0:in"), 0u);
    EXPECT_NE(zelGetNodeContext(state, 0), nullptr);
    EXPECT_EQ(zelGetNodeContext(state, 1), nullptr);
}

// Event flags live on each port context; resetting one node must clear all of its flags and leave
// other nodes untouched.
TEST_F(CompositionRuntime, EventFlagsSetAndResetPerNode) {
    std::vector<Node> nodes = makeNodes(2, {0});
    setUpComposition(state, nodes);
    ZelNodeContext *node = zelGetNodeContext(state, 0);
    // Node 0 has three ports here (indices 0 to 2), so every one of them is set and checked.
    for (uint64_t p = 0; p < 3; ++p) {
        EXPECT_FALSE(zelGetPortContextEvent(zelGetNodeContextPortContext(node, p)));
        zelSetPortContextEvent(zelGetNodeContextPortContext(node, p), true);
        EXPECT_TRUE(zelGetPortContextEvent(zelGetNodeContextPortContext(node, p)));
    }
    // A flag set on node 1 beforehand must survive the reset of node 0.
    zelSetPortContextEvent(zelGetNodeContextPortContext(zelGetNodeContext(state, 1), 1), true);
    zelResetNodeContextEvents(node);
    for (uint64_t p = 0; p < 3; ++p)
        EXPECT_FALSE(zelGetPortContextEvent(zelGetNodeContextPortContext(node, p)));
    EXPECT_TRUE(zelGetPortContextEvent(zelGetNodeContextPortContext(zelGetNodeContext(state, 1), 1)));
}

TEST_F(CompositionRuntime, ThreadsStateIsCopiedForAnotherThread) {
    ZelTestLog log;
    // With nothing stored for this thread, copying gives null and logs a warning.
    EXPECT_EQ(zelCopyCompositionStateFromThreadLocalStorage(), nullptr);
    EXPECT_TRUE(log.contains("Warning: This thread has no current composition state to copy."));
    zelAddCompositionStateToThreadLocalStorage(state);
    // The copy is a separate allocation that carries the same runtime state, identifier and unique
    // identifier; it is freed with plain free at the end.
    ZelCompositionState *copy = zelCopyCompositionStateFromThreadLocalStorage();
    // Removed before the checks, so nothing is left stored for this thread when the test ends.
    zelRemoveCompositionStateFromThreadLocalStorage();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, state);
    EXPECT_EQ(copy->runtimeState, runtimeState);
    EXPECT_STREQ(copy->compositionIdentifier, "Top");
    EXPECT_EQ(zelGetCompositionUniqueIdentifier(copy), zelGetCompositionUniqueIdentifier(state));
    EXPECT_NE(zelGetCompositionUniqueIdentifier(state), 0u);
    // Any other address serves as a distinct runtime state; a state made with it must get a
    // different unique identifier even though its name is the same.
    ZelCompositionState *other = zelCreateCompositionState(reinterpret_cast<ZelRuntimeState *>(&copy), "Top");
    EXPECT_NE(zelGetCompositionUniqueIdentifier(other), zelGetCompositionUniqueIdentifier(state));
    EXPECT_EQ(zelGetCompositionUniqueIdentifier(nullptr), 0u);
    zelFreeCompositionState(other);
    free(copy);
}

TEST_F(CompositionRuntime, NodesAreAddedOnceAndRemovedOnce) {
    // Starts at a non-null dummy value so the test can see the call overwrite it with null.
    struct json_object *json = reinterpret_cast<struct json_object *>(0x1);
    // The first add of a name answers true and each later add answers false. A removal answers
    // true once, and only for a name that was added. After the removal the name can be added
    // again.
    EXPECT_TRUE(zelIsNodeBeingAddedOrReplaced(state, "Wave2", &json));
    EXPECT_EQ(json, nullptr);
    EXPECT_FALSE(zelIsNodeBeingAddedOrReplaced(state, "Wave2", &json));
    EXPECT_TRUE(zelIsNodeBeingRemovedOrReplaced(state, "Wave2", &json));
    EXPECT_FALSE(zelIsNodeBeingRemovedOrReplaced(state, "Wave2", &json));
    EXPECT_FALSE(zelIsNodeBeingRemovedOrReplaced(state, "Other", &json));
    EXPECT_TRUE(zelIsNodeBeingAddedOrReplaced(state, "Wave2", &json));
}

TEST_F(CompositionRuntime, WorkerRecordsHoldTheirWords) {
    auto *copy = static_cast<double *>(malloc(8));
    *copy = 1.5;
    auto *box = static_cast<uint64_t *>(malloc(8));
    *box = 42;
    // The trigger worker context keeps the two pointers it is given; the test reads the event id
    // through eventIdPtr.
    auto *context = static_cast<ZelTriggerWorkerContext *>(zelCreateTriggerWorkerContext(state, copy, box));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->compositionState, state);
    EXPECT_EQ(context->dataCopy, copy);
    EXPECT_EQ(*context->eventIdPtr, 42u);
    zelFreeTriggerWorkerContext(context);
    // Freeing a null context must be harmless.
    zelFreeTriggerWorkerContext(nullptr);

    const char *id = "PublishedInputs:Speed";
    const char *value = "1";
    // The published-input record keeps the caller's string pointers as they are (compared by
    // address) and stores the flag as 1.
    auto *record =
        static_cast<ZelPublishedInputWorkerContext *>(zelCreatePublishedInputWorkerContext(state, id, value, true));
    EXPECT_EQ(record->compositionState, state);
    EXPECT_EQ(record->portIdentifier, id);
    EXPECT_EQ(record->valueAsString, value);
    EXPECT_EQ(record->isCompositionRunning, 1);
    free(record);
}

// --- Events and claims --------------------------------------------------------------------------------------------

TEST_F(CompositionRuntime, EventIdsAreFreshAndNeverZero) {
    // Taken before the threads start, so every id they draw must be greater.
    uint64_t first = zelGetNextEventId(state);
    EXPECT_NE(first, 0u);
    std::vector<std::thread> threads;
    std::vector<std::vector<uint64_t>> seen(4);
    // Four threads draw 1000 ids each; after sorting, adjacent_find must find no two equal among
    // the 4000.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i)
                seen[t].push_back(zelGetNextEventId(state));
        });
    for (auto &t : threads)
        t.join();
    std::vector<uint64_t> all;
    for (auto &s : seen)
        all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_GT(all.front(), first);
}

// Nodes 0 to 2 are claimed three times for event a: as a set, then node 1 alone, then the set
// again. An event that already holds a node gets it back at once instead of waiting on itself.
TEST_F(CompositionRuntime, HoldingEventReclaimsAtOnceAndOneReleaseFrees) {
    std::vector<Node> nodes = makeNodes(4);
    setUpComposition(state, nodes);
    uint64_t a = zelGetNextEventId(state);
    uint64_t set[] = {0, 1, 2};
    zelLockNodes(state, set, 3, a);
    zelLockNode(state, 1, a);
    zelLockNodes(state, set, 3, a);
    // Repeated claims by one event do not stack: the three nodes count once each.
    EXPECT_EQ(ZelCompositionRuntime_getClaimedNodeCount(runtimeState), 3u);

    // Another event waits for node 1 and gets it after one release made on yet another thread.
    uint64_t b = zelGetNextEventId(state);
    std::atomic<bool> got{false};
    // Event b blocks on node 1 until the releaser thread lets it go. One release is enough even
    // though event a claimed node 1 three times.
    std::thread waiter([&] {
        zelLockNode(state, 1, b);
        got = true;
    });
    std::thread releaser([&] { zelUnlockNode(state, 1); });
    releaser.join();
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(ZelCompositionRuntime_getClaimedNodeCount(runtimeState), 3u); // 0 and 2 for a, 1 for b
    // Releasing the set frees node 1 as well, although b now holds it, because a release names
    // only the node and not the event.
    zelUnlockNodes(state, set, 3);
    EXPECT_EQ(ZelCompositionRuntime_getClaimedNodeCount(runtimeState), 0u);
}

// A second event must not get node 0 while the first still holds it.
TEST_F(CompositionRuntime, WaitingClaimIsGrantedOnlyAfterTheRelease) {
    std::vector<Node> nodes = makeNodes(2);
    setUpComposition(state, nodes);
    uint64_t a = zelGetNextEventId(state);
    zelLockNode(state, 0, a);
    std::atomic<bool> released{false};
    std::atomic<bool> grantedEarly{false};
    std::thread other([&] {
        zelLockNode(state, 0, zelGetNextEventId(state));
        // Records whether the claim went through before the main thread set released, which it
        // does just before its unlock.
        grantedEarly = !released.load();
        zelUnlockNode(state, 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // give the claim a chance to be wrongly granted
    released = true;
    zelUnlockNode(state, 0);
    other.join();
    EXPECT_FALSE(grantedEarly);
}

// Six threads each claim 400 random ascending node sets under fresh event ids. Every thread must
// finish (no deadlock), and the checker must never see a node in use by two events at once.
TEST_F(CompositionRuntime, AscendingLockSetsFromManyThreadsNeverDeadlockNorShareANode) {
    const int nodeCount = 16;
    std::vector<Node> nodes = makeNodes(nodeCount);
    setUpComposition(state, nodes);
    Checker checker(nodeCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            uint32_t seed = 1234u + t;
            for (int i = 0; i < 400; ++i) {
                std::vector<uint64_t> set;
                // Nodes are visited in increasing order, so each set is ascending; about one node
                // in three is picked.
                for (uint64_t n = 0; n < nodeCount; ++n) {
                    // A linear congruential step; the high bits decide whether node n joins the
                    // set, and each thread's seed differs so the sets differ.
                    seed = seed * 1103515245u + 12345u;
                    if ((seed >> 16) % 3 == 0)
                        set.push_back(n);
                }
                uint64_t id = zelGetNextEventId(state);
                // A set can come out empty, in which case the count passed is 0.
                zelLockNodes(state, set.data(), set.size(), id);
                EventRun run{&checker, nullptr, state, id, nullptr, {0}};
                // workOnNode reports each claimed node to the checker through run; the checker's
                // violation count must stay zero.
                for (uint64_t n : set)
                    workOnNode(&run, n);
                // Released one by one, some from the middle first: order of release does not matter.
                for (size_t k = set.size(); k-- > 0;)
                    zelUnlockNode(state, set[k]);
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(checker.sharedNodeViolations, 0);
    // Every claim made by the threads has been released again.
    EXPECT_EQ(ZelCompositionRuntime_getClaimedNodeCount(runtimeState), 0u);
}

TEST_F(CompositionRuntime, StartedEventsArePickedUpInOrder) {
    // The state hands back the same composition context each time it is asked.
    ZelCompositionContext *context = zelGetCompositionContext(state);
    EXPECT_EQ(context, zelGetCompositionContext(state));
    // Started events queue up and are picked up first in, first out: 7 before 9.
    zelStartedExecutingEvent(context, 7);
    zelStartedExecutingEvent(context, 9);
    EXPECT_EQ(zelGetOneExecutingEvent(context), 7u);
    EXPECT_EQ(zelGetOneExecutingEvent(context), 9u);
    ZelTestLog log;
    // With the queue empty, a warning is logged and a fresh nonzero id is returned; the next id
    // drawn afterwards must differ from it.
    uint64_t fresh = zelGetOneExecutingEvent(context);
    EXPECT_NE(fresh, 0u);
    EXPECT_NE(fresh, zelGetNextEventId(state));
    EXPECT_TRUE(log.contains("Warning: No started event is waiting to be picked up"));
    // Spinning off an event is only called here; nothing is checked after it.
    zelSpunOffExecutingEvent(context, 11);
}

// --- Chain scheduling ---------------------------------------------------------------------------------------------

/// A serial queue held shut by its first item; markers put on it between the steps of a test show, by FIFO order,
/// at which step a chain worker was handed to it.
struct PluggedQueue {
    // The serial queue whose first item blocks until plug is signalled, so everything queued after
    // it waits.
    ZelDispatchQueue queue = ZelDispatchQueue_createSerial("test.plugged", ZelDispatchQueueAttribute_Default);
    ZelDispatchSemaphore plug = ZelDispatchSemaphore_create(0);
    // Signalled by chain once the chain worker has run, so the test can wait for it.
    ZelDispatchSemaphore ran = ZelDispatchSemaphore_create(0);
    int lastMarker = 0;     ///< written and read on the queue only
    int markerAtChain = -1; ///< the last marker before the chain ran
    PluggedQueue() {
        // The plug: it holds the serial queue until the test signals plug.
        ZelDispatch_async_f(queue, this, [](void *c) {
            ZelDispatchSemaphore_wait(static_cast<PluggedQueue *>(c)->plug, ZEL_DISPATCH_FOREVER);
        });
    }
    ~PluggedQueue() {
        // An empty synchronous item returns only after every queued marker has run, so no marker
        // writes into this object after it is destroyed.
        ZelDispatch_sync_f(queue, nullptr, [](void *) {}); // the markers still queued write into this record
        ZelDispatchQueue_release(queue);
        ZelDispatchSemaphore_release(plug);
        ZelDispatchSemaphore_release(ran);
    }
    // Queues a step marker; markers and the chain worker run in the order they were queued, so
    // lastMarker tells how far the test had got when the chain was handed over.
    void marker(int k) {
        struct M {
            PluggedQueue *q;
            int k;
        };
        // The marker record is heap-allocated and deleted by the block itself, since the block
        // runs after marker returns.
        ZelDispatch_async_f(queue, new M{this, k}, [](void *c) {
            auto *m = static_cast<M *>(c);
            m->q->lastMarker = m->k;
            delete m;
        });
    }
    // Worker for the chain under test: it copies the last marker seen and signals ran.
    static void chain(void *c) {
        auto *q = static_cast<PluggedQueue *>(c);
        q->markerAtChain = q->lastMarker;
        ZelDispatchSemaphore_signal(q->ran);
    }
};

TEST_F(CompositionRuntime, ChainWaitsForUpstreamChainsScheduledAfterIt) {
    PluggedQueue q;
    auto noop = [](void *) {};
    uint64_t id = zelGetNextEventId(state);
    zelGrantThreadsToChain(state, 1, 1, id, 0);
    // Chain 1 has no upstream chains, so it is dispatched at once, and it is returned at once.
    zelScheduleChainWorker(state, ZelDispatch_getGlobalQueue(), nullptr, noop, 1, 1, id, 1, list({}), 0);
    zelReturnThreadsForChainWorker(state, id, 1);
    q.marker(1);
    // Chain 4 waits for 1 (finished), 2 and 3 (not even scheduled yet; 3 listed twice).
    zelScheduleChainWorker(state, q.queue, &q, PluggedQueue::chain, 1, 1, id, 4, list({1, 2, 3, 3}), 4);
    q.marker(2);
    zelGrantThreadsToChain(state, 1, 1, id, 2);
    zelScheduleChainWorker(state, ZelDispatch_getGlobalQueue(), nullptr, noop, 1, 1, id, 3, list({0}), 1);
    q.marker(3);
    zelReturnThreadsForChainWorker(state, id, 2);
    q.marker(4);
    zelReturnThreadsForChainWorker(state, id, 0);
    q.marker(5);
    zelReturnThreadsForChainWorker(state, id, 3); // the last upstream chain: chain 4 is handed to its queue now
    q.marker(6);
    // Unplugs the queue: the markers and chain 4's worker now run in the order they were queued.
    ZelDispatchSemaphore_signal(q.plug);
    ASSERT_TRUE(ZelDispatchSemaphore_wait(q.ran, 30));
    // Marker 5 was queued just before chain 3's return, and marker 6 right after it. Seeing 5
    // shows that chain 4 was handed over inside that return and not earlier.
    EXPECT_EQ(q.markerAtChain, 5);
    // Chain 4 still holds the event until it returns; after that the record must be gone.
    zelReturnThreadsForChainWorker(state, id, 4);
    EXPECT_EQ(ZelCompositionRuntime_getLiveEventCount(runtimeState), 0u);
}

TEST_F(CompositionRuntime, EventRecordsEndWithTheAnnouncedChains) {
    std::vector<Node> nodes = makeNodes(1, {0});
    setUpComposition(state, nodes);
    ZelDispatchSemaphore done = ZelDispatchSemaphore_create(0);
    // Node 0's trigger port at index 2 has its own queue; the trigger workers below run on it.
    ZelDispatchQueue queue =
        zelGetPortContextTriggerQueue(zelGetNodeContextPortContext(zelGetNodeContext(state, 0), 2));

    // No chains: the trigger worker gives its threads back and the record goes.
    uint64_t id = zelGetNextEventId(state);
    // The last argument is 0 here, so no chains are announced: the record lasts only until the
    // trigger worker returns its threads.
    zelScheduleTriggerWorker(
        state, queue, done, [](void *d) { ZelDispatchSemaphore_signal((ZelDispatchSemaphore)d); }, 1, 1, id, 0);
    ASSERT_TRUE(ZelDispatchSemaphore_wait(done, 30));
    EXPECT_EQ(ZelCompositionRuntime_getLiveEventCount(runtimeState), 1u);
    zelReturnThreadsForTriggerWorker(state, id);
    EXPECT_EQ(ZelCompositionRuntime_getLiveEventCount(runtimeState), 0u);

    // Two chains announced: the record stays until both have returned, although the first ends with nothing running.
    id = zelGetNextEventId(state);
    // Two chains are announced this time, so the record must wait for both of them to return.
    zelScheduleTriggerWorker(
        state, queue, done, [](void *d) { ZelDispatchSemaphore_signal((ZelDispatchSemaphore)d); }, 1, 2, id, 2);
    ASSERT_TRUE(ZelDispatchSemaphore_wait(done, 30));
    // Chain 1 gets threads and returns them at once; chain 0 is still due, so one record remains.
    zelGrantThreadsToChain(state, 1, 1, id, 1);
    zelReturnThreadsForChainWorker(state, id, 1);
    EXPECT_EQ(ZelCompositionRuntime_getLiveEventCount(runtimeState), 1u);
    // Chain 0 lists chain 1, which has already returned, so its worker is dispatched at once.
    zelScheduleChainWorker(
        state, ZelDispatch_getGlobalQueue(), done,
        [](void *d) { ZelDispatchSemaphore_signal((ZelDispatchSemaphore)d); }, 1, 1, id, 0, list({1}), 1);
    ASSERT_TRUE(ZelDispatchSemaphore_wait(done, 30));
    zelReturnThreadsForChainWorker(state, id, 0);
    EXPECT_EQ(ZelCompositionRuntime_getLiveEventCount(runtimeState), 0u);
    ZelDispatchSemaphore_release(done);

    ZelTestLog log;
    // Returning threads for an event whose record is gone only logs a warning.
    zelReturnThreadsForChainWorker(state, id, 0);
    EXPECT_TRUE(log.contains("Warning: Chain 0 returned its threads for event"));
}

// Composition states of one runtime state share a single group that tracks scheduled trigger
// workers.
TEST_F(CompositionRuntime, TriggerWorkersGroupIsSharedByEveryState) {
    ZelCompositionState *other = zelCreateCompositionState(runtimeState, "Top");
    ZelDispatchGroup group = zelGetTriggerWorkersScheduled(state);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(zelGetTriggerWorkersScheduled(other), group);
    // A zero-timeout wait succeeds because no trigger worker is scheduled in this test.
    EXPECT_TRUE(ZelDispatchGroup_wait(group, 0));
    zelFreeCompositionState(other);
}

// --- Pause and telemetry ------------------------------------------------------------------------------------------

TEST_F(CompositionRuntime, PauseIsAskedPerRuntimeState) {
    // Pausing is kept per runtime state and read through any composition state bound to it.
    EXPECT_FALSE(zelIsPaused(state));
    ZelCompositionRuntime_setPaused(runtimeState, true);
    EXPECT_TRUE(zelIsPaused(state));
    // A state with a null runtime state matches nothing that was paused.
    ZelCompositionState *unrelated = zelCreateCompositionState(nullptr, "Top");
    EXPECT_FALSE(zelIsPaused(unrelated));
    zelFreeCompositionState(unrelated);
    ZelCompositionRuntime_setPaused(runtimeState, false);
    EXPECT_FALSE(zelIsPaused(state));
}

// Collects one line per telemetry report; the mutex lets sink callbacks append from any thread.
struct Recorded {
    std::mutex mutex;
    std::vector<std::string> lines;
    void add(std::string line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(std::move(line));
    }
};

// Fills every sink callback with one that writes a line naming the report and its arguments.
// Booleans print as 1 or 0 and a null summary as "(none)", so "in Wave2:period 11 0.5" comes from
// true, true and "0.5".
ZelTelemetrySink recordingSink(Recorded &r) {
    ZelTelemetrySink sink{};
    sink.context = &r;
    sink.nodeExecutionStarted = [](void *c, const char *comp, const char *node) {
        static_cast<Recorded *>(c)->add(std::string("started ") + comp + " " + node);
    };
    sink.nodeExecutionFinished = [](void *c, const char *comp, const char *node) {
        static_cast<Recorded *>(c)->add(std::string("finished ") + comp + " " + node);
    };
    sink.inputPortsUpdated = [](void *c, const char *, const char *port, bool e, bool d, const char *s) {
        static_cast<Recorded *>(c)->add(std::string("in ") + port + " " + std::to_string(e) + std::to_string(d) + " " +
                                        (s ? s : "(none)"));
    };
    sink.outputPortsUpdated = [](void *c, const char *, const char *port, bool e, bool d, const char *s) {
        static_cast<Recorded *>(c)->add(std::string("out ") + port + " " + std::to_string(e) + std::to_string(d) + " " +
                                        (s ? s : "(none)"));
    };
    sink.publishedOutputPortsUpdated = [](void *c, const char *, const char *port, bool d, const char *s) {
        static_cast<Recorded *>(c)->add(std::string("published ") + port + " " + std::to_string(d) + " " +
                                        (s ? s : "(none)"));
    };
    sink.eventFinished = [](void *c, const char *, uint64_t id) {
        static_cast<Recorded *>(c)->add("event " + std::to_string(id));
    };
    sink.eventDropped = [](void *c, const char *, const char *port) {
        static_cast<Recorded *>(c)->add(std::string("dropped ") + port);
    };
    return sink;
}

TEST_F(CompositionRuntime, TelemetryReachesTheRegisteredSink) {
    // Without a sink every report is dropped quietly.
    zelSendNodeExecutionStarted(state, "Wave2");
    zelSendEventFinished(state, 3);

    Recorded recorded;
    ZelTelemetrySink sink = recordingSink(recorded);
    ZelTelemetry_setSink(runtimeState, &sink);
    // A writable buffer, because zelSendInputPortsUpdated takes the summary as a non-const char
    // pointer.
    char summary[] = "0.5";
    zelSendNodeExecutionStarted(state, "Wave2");
    zelSendNodeExecutionFinished(state, "Wave2");
    zelSendInputPortsUpdated(state, "Wave2:period", true, true, summary);
    zelSendOutputPortsUpdated(state, "Wave2:wave", true, false, nullptr);
    zelSendPublishedOutputPortsUpdated(state, "refresh", false, nullptr);
    zelSendEventFinished(state, 12);
    zelSendEventDropped(state, "FireOnDisplayRefresh_Driver:requestedFrame");
    // The composition name "Top" appears only in the start and finish lines, because the other
    // callbacks drop their composition argument.
    std::vector<std::string> expected = {
        "started Top Wave2",
        "finished Top Wave2",
        "in Wave2:period 11 0.5",
        "out Wave2:wave 10 (none)",
        "published refresh 0 (none)",
        "event 12",
        "dropped FireOnDisplayRefresh_Driver:requestedFrame",
    };
    EXPECT_EQ(recorded.lines, expected);

    // After the sink is removed, further reports are dropped and the recorded lines stay as they
    // were.
    ZelTelemetry_setSink(runtimeState, nullptr);
    zelSendEventFinished(state, 13);
    EXPECT_EQ(recorded.lines.size(), expected.size());
}

// A sink that counts its calls and also counts any call that arrives after it was marked retired.
struct GuardedSink {
    std::atomic<bool> retired{false};
    std::atomic<int> calls{0};
    std::atomic<int> lateCalls{0};
    ZelTelemetrySink sink() {
        ZelTelemetrySink s{};
        s.context = this;
        s.nodeExecutionStarted = [](void *c, const char *, const char *) {
            auto *g = static_cast<GuardedSink *>(c);
            // Retired is read before calls is bumped, so a report that began before the sink was
            // replaced is not counted as late.
            if (g->retired)
                ++g->lateCalls;
            ++g->calls;
        };
        return s;
    }
};

// Four threads keep reporting while the sink is swapped twice. The test expects setSink not to
// return while a report to the old sink is still running, so no call may land after retired is
// set.
TEST_F(CompositionRuntime, ReplacedSinkIsNoLongerCalledOnceSetSinkReturns) {
    GuardedSink first, second;
    ZelTelemetrySink s1 = first.sink(), s2 = second.sink();
    ZelTelemetry_setSink(runtimeState, &s1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> reporters;
    for (int t = 0; t < 4; ++t)
        reporters.emplace_back([&] {
            while (!stop)
                zelSendNodeExecutionStarted(state, "Wave2");
        });
    // Waits until the first sink is surely in use before it is replaced.
    while (first.calls < 1000)
        std::this_thread::yield();
    ZelTelemetry_setSink(runtimeState, &s2);
    first.retired = true; // its owner could free it now
    while (second.calls < 1000)
        std::this_thread::yield();
    ZelTelemetry_setSink(runtimeState, nullptr);
    second.retired = true;
    // With no sink at all, these reports must reach neither of the old ones.
    for (int i = 0; i < 1000; ++i)
        zelSendNodeExecutionStarted(state, "Wave2");
    stop = true;
    for (auto &r : reporters)
        r.join();
    EXPECT_EQ(first.lateCalls, 0);
    EXPECT_EQ(second.lateCalls, 0);
}

TEST_F(CompositionRuntime, PortDataIsWantedOnlyForTheSinksPorts) {
    // Before any wanted set is given, no port's data is wanted.
    EXPECT_FALSE(zelShouldSendPortDataTelemetry(state, "ChangeSpeed:time"));
    std::string owned = "ChangeSpeed:time";
    const char *wanted[] = {owned.c_str(), "AllowFirstValue_Driver10:value"};
    // Replaces the wanted set with these two names.
    ZelTelemetry_setWantedPortData(runtimeState, wanted, 2);
    owned = "overwritten"; // the set keeps copies
    // Matching is exact and case-sensitive; an empty name and a null name are never wanted.
    struct Case {
        const char *port;
        bool wanted;
    } cases[] = {{"ChangeSpeed:time", true},
                 {"AllowFirstValue_Driver10:value", true},
                 {"ChangeSpeed:speed", false},
                 {"changespeed:time", false},
                 {"", false},
                 {nullptr, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port ? c.port : "(null)");
        EXPECT_EQ(zelShouldSendPortDataTelemetry(state, c.port), c.wanted);
    }
    // Names can be removed and added one at a time after the set is given.
    ZelTelemetry_removeWantedPortData(runtimeState, "ChangeSpeed:time");
    EXPECT_FALSE(zelShouldSendPortDataTelemetry(state, "ChangeSpeed:time"));
    ZelTelemetry_addWantedPortData(runtimeState, "Wave2:wave");
    EXPECT_TRUE(zelShouldSendPortDataTelemetry(state, "Wave2:wave"));
    // An empty set clears every wanted port.
    ZelTelemetry_setWantedPortData(runtimeState, nullptr, 0);
    EXPECT_FALSE(zelShouldSendPortDataTelemetry(state, "Wave2:wave"));
}

} // namespace

// --- Chains handed on to the thread that readied them -------------------------------------------------------------

namespace {

/// A run of chains, each the only successor of the one before: chain k schedules chain k + 1 (waiting for k) and
/// returns its threads.
struct ChainSequence {
    // Length of the run; the test expects all of them to run before chain 0's return comes back.
    static constexpr int count = 200;
    ZelCompositionState *state = nullptr;
    uint64_t id = 0;
    ZelDispatchSemaphore done = ZelDispatchSemaphore_create(0);
    // Thread each chain ran on, indexed by chain number.
    std::thread::id thread[count];
    // Address of a local in each worker's frame, used to tell a loop from nested calls.
    const void *stack[count] = {};
    // Set by chain 0 once its return has come back: the number of chains that had run by then.
    int ranBeforeTheFirstReturned = -1;
    std::atomic<int> ran{0};
    struct Link {
        ChainSequence *run;
        int k;
    } links[count];
    ChainSequence() {
        for (int k = 0; k < count; ++k)
            links[k] = {this, k};
    }
    ~ChainSequence() { ZelDispatchSemaphore_release(done); }
    // Records where it ran, schedules chain k + 1 to wait only for chain k, then returns chain k's
    // threads, which readies k + 1.
    static void worker(void *context) {
        auto *link = static_cast<Link *>(context);
        ChainSequence &run = *link->run;
        // Volatile so the local really lives in this frame and its address shows the depth of the
        // call.
        volatile char here = 0;
        run.thread[link->k] = std::this_thread::get_id();
        run.stack[link->k] = const_cast<const char *>(&here);
        run.ran.fetch_add(1);
        if (link->k + 1 < count)
            zelScheduleChainWorker(run.state, ZelDispatch_getGlobalQueue(), &run.links[link->k + 1], worker, 1, 1,
                                   run.id, static_cast<uint64_t>(link->k + 1), list({static_cast<uint64_t>(link->k)}),
                                   1);
        zelReturnThreadsForChainWorker(run.state, run.id, static_cast<uint64_t>(link->k));
        // Only chain 0's return ends here last, after the whole run; signalling then lets the test
        // read the results.
        if (link->k == 0) {
            run.ranBeforeTheFirstReturned = run.ran.load();
            ZelDispatchSemaphore_signal(run.done);
        }
    }
};

/// Chain 0 readies two chains at once (or one bound to another queue); neither may run inside its return.
struct Fork {
    // State for a test where chain 0 readies several chains at once, or one chain bound to another
    // queue.
    ZelCompositionState *state = nullptr;
    uint64_t id = 0;
    ZelDispatchQueue successorQueue = nullptr;
    int successors = 0;
    std::thread::id firstThread;
    // True only while chain 0 is inside its return call, so a successor can tell whether it was
    // run from there.
    std::atomic<bool> returning{false};
    std::atomic<int> ranInsideTheReturn{0};
    ZelDispatchSemaphore done = ZelDispatchSemaphore_create(0);
    ~Fork() { ZelDispatchSemaphore_release(done); }
    // Schedules each successor to wait for chain 0, then returns chain 0's threads with returning
    // set.
    static void first(void *context) {
        auto *fork = static_cast<Fork *>(context);
        fork->firstThread = std::this_thread::get_id();
        for (int k = 1; k <= fork->successors; ++k)
            zelScheduleChainWorker(fork->state, fork->successorQueue, fork, successor, 1, 1, fork->id,
                                   static_cast<uint64_t>(k), list({0}), 1);
        fork->returning = true;
        zelReturnThreadsForChainWorker(fork->state, fork->id, 0);
        fork->returning = false;
        ZelDispatchSemaphore_signal(fork->done);
    }
    static void successor(void *context) {
        auto *fork = static_cast<Fork *>(context);
        // Counts only a successor that runs on chain 0's thread while chain 0 is still inside its
        // return.
        if (fork->returning && std::this_thread::get_id() == fork->firstThread)
            fork->ranInsideTheReturn.fetch_add(1);
        ZelDispatchSemaphore_signal(fork->done);
    }
};

/// Chain 0 readies chain 1, which runs on chain 0's thread; chain 1's worker then returns the threads of chain 4
/// (readying chain 3) and its own (readying chain 2): two chains handed on from one worker.
struct TwoHandOffs {
    // State for a test where one worker readies two chains, one through each of two returns.
    ZelCompositionState *state = nullptr;
    uint64_t id = 0;
    ZelDispatchSemaphore done = ZelDispatchSemaphore_create(0);
    // How many times chains 2 and 3 ran, indexed by chain number; entries 0 and 1 stay unused.
    std::atomic<int> ran[4] = {};
    struct Link {
        TwoHandOffs *run;
        int k;
    } links[4] = {{this, 0}, {this, 1}, {this, 2}, {this, 3}};
    ~TwoHandOffs() { ZelDispatchSemaphore_release(done); }
    // Chain 0: it schedules chain 1 to wait for it, then returns.
    static void first(void *context) {
        auto *run = static_cast<Link *>(context)->run;
        zelScheduleChainWorker(run->state, ZelDispatch_getGlobalQueue(), &run->links[1], second, 1, 1, run->id, 1,
                               list({0}), 1);
        zelReturnThreadsForChainWorker(run->state, run->id, 0);
    }
    // Chain 1: chain 2 waits for chain 1 and chain 3 waits for chain 4, which has no worker and
    // only gets threads granted. Returning chain 4 and then chain 1 readies chain 3 and then chain
    // 2, both inside this one worker.
    static void second(void *context) {
        auto *run = static_cast<Link *>(context)->run;
        zelScheduleChainWorker(run->state, ZelDispatch_getGlobalQueue(), &run->links[2], last, 1, 1, run->id, 2,
                               list({1}), 1);
        zelScheduleChainWorker(run->state, ZelDispatch_getGlobalQueue(), &run->links[3], last, 1, 1, run->id, 3,
                               list({4}), 1);
        zelGrantThreadsToChain(run->state, 1, 1, run->id, 4);
        zelReturnThreadsForChainWorker(run->state, run->id, 4);
        zelReturnThreadsForChainWorker(run->state, run->id, 1);
    }
    // Worker for chains 2 and 3: it counts its run and signals done.
    static void last(void *context) {
        auto *link = static_cast<Link *>(context);
        link->run->ran[link->k].fetch_add(1);
        ZelDispatchSemaphore_signal(link->run->done);
    }
};

} // namespace

// Both chains readied by chain 1's worker must run exactly once; a second wait that times out
// means one of them was lost.
TEST_F(CompositionRuntime, TwoChainsHandedOnByOneWorkerBothRun) {
    TwoHandOffs run;
    run.state = state;
    run.id = zelGetNextEventId(state);
    zelScheduleChainWorker(state, ZelDispatch_getGlobalQueue(), &run.links[0], TwoHandOffs::first, 1, 1, run.id, 0,
                           list({}), 0);
    for (int k = 2; k <= 3; ++k)
        ASSERT_TRUE(ZelDispatchSemaphore_wait(run.done, 30)) << "only one of chains 2 and 3 ran";
    EXPECT_EQ(run.ran[2].load(), 1);
    EXPECT_EQ(run.ran[3].load(), 1);
    // Chains 2 and 3 still hold the event until they return; every other chain has already
    // returned.
    for (uint64_t k = 2; k <= 3; ++k)
        zelReturnThreadsForChainWorker(state, run.id, k);
    EXPECT_EQ(ZelCompositionRuntime_getLiveEventCount(runtimeState), 0u);
}

TEST_F(CompositionRuntime, AChainsOnlyReadySuccessorRunsOnItsThreadWithoutNesting) {
    // Held on the heap and deleted only after chain 0 has signalled, because the workers write
    // into it.
    auto *run = new ChainSequence;
    run->state = state;
    run->id = zelGetNextEventId(state);
    // Chain 0 has no upstream chains, so it starts at once on the global queue.
    zelScheduleChainWorker(state, ZelDispatch_getGlobalQueue(), &run->links[0], ChainSequence::worker, 1, 1, run->id, 0,
                           list({}), 0);
    ASSERT_TRUE(ZelDispatchSemaphore_wait(run->done, 30));
    // The whole run went by before the first chain's return came back, on the first chain's thread.
    EXPECT_EQ(run->ranBeforeTheFirstReturned, ChainSequence::count);
    for (int k = 1; k < ChainSequence::count; ++k) {
        EXPECT_EQ(run->thread[k], run->thread[0]) << "chain " << k;
        // Each ran from the same frame, not from inside the chain before it.
        EXPECT_EQ(run->stack[k], run->stack[1]) << "chain " << k;
    }
    EXPECT_EQ(ZelCompositionRuntime_getLiveEventCount(runtimeState), 0u);
    delete run;
}

// When chain 0 readies two successors at once, or one bound to another queue, none may run inside
// chain 0's return; they go through their queues.
TEST_F(CompositionRuntime, SeveralReadySuccessorsOrOneOfAnotherQueueGoThroughTheirQueues) {
    ZelDispatchQueue serial = ZelDispatchQueue_createSerial("test.successor", ZelDispatchQueueAttribute_Default);
    const struct {
        const char *description;
        ZelDispatchQueue queue;
        int successors;
    } cases[] = {
        {"two on the global queue", ZelDispatch_getGlobalQueue(), 2},
        {"one on a serial queue", serial, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.description);
        // A fresh Fork and event id for each case.
        Fork fork;
        fork.state = state;
        fork.id = zelGetNextEventId(state);
        fork.successorQueue = c.queue;
        fork.successors = c.successors;
        zelScheduleChainWorker(state, ZelDispatch_getGlobalQueue(), &fork, Fork::first, 1, 1, fork.id, 0, list({}), 0);
        // Waits for one signal from chain 0 and one from each successor.
        for (int k = 0; k <= c.successors; ++k)
            ASSERT_TRUE(ZelDispatchSemaphore_wait(fork.done, 30));
        EXPECT_EQ(fork.ranInsideTheReturn.load(), 0);
        // Chain 0 returned inside its worker; the successors return here so the event record can
        // end.
        for (int k = 1; k <= c.successors; ++k)
            zelReturnThreadsForChainWorker(state, fork.id, static_cast<uint64_t>(k));
        EXPECT_EQ(ZelCompositionRuntime_getLiveEventCount(runtimeState), 0u);
    }
    ZelDispatchQueue_release(serial);
}
