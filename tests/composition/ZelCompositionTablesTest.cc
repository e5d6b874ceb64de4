// The graph tables checked against each other: counts, port identifiers, cables, lock sets derived from the cables,
// chain partitions and upstream lists, data-only lock sets, execution rows, and the exported names.
#include "composition/ZelComposition.h"
#include "composition/ZelCompositionGraph_internal.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Copies the list into an ordered set, so comparisons ignore both order and repeats. Tests that
// care about order check it separately with `ascending`.
std::set<uint64_t> toSet(const ZelIndexList &list) { return std::set<uint64_t>(list.items, list.items + list.count); }

// Requires strictly rising items, so a repeated item fails just as a falling one does. Empty and
// one-item lists pass because the loop starts at index 1.
bool ascending(const ZelIndexList &list) {
    for (uint32_t i = 1; i < list.count; ++i)
        if (list.items[i - 1] >= list.items[i])
            return false;
    return true;
}

/// All cables that carry events inside the graph: ordinary transmissions and the published-inputs node's.
std::vector<ZelCableRow> eventCables() {
    // Builds a fresh copy on every call. Ordinary cables come first and the published-input node's
    // cables follow, so callers can scan one list for both kinds.
    std::vector<ZelCableRow> cables(kZelCables, kZelCables + kZelCableCount);
    cables.insert(cables.end(), kZelPublishedInputCables, kZelPublishedInputCables + kZelPublishedInputCableCount);
    return cables;
}

/// Whether an event arriving at this input goes on to the node's outputs (passing or door) or stops (blocking).
bool letsEventsPass(uint32_t node, uint32_t port) {
    // Node 2 has no execution row (ExecutionRowsDescribeEveryInputOnce checks this). Without this
    // early answer, the lookup below would treat every input of node 2 as blocking.
    if (node == 2)
        return true; // refresh passes, the twelve published inputs are doors
    const ZelExecutionRow *row = zelExecutionRow(node);
    // Any other node without an execution row counts as stopping the event at every input.
    if (!row)
        return false;
    // Reads the bit for this input in the union of the passing and door masks. For example, port 3
    // tests bit 3. A port whose bit is clear in both masks is blocking.
    return ((row->passing | row->door) >> port) & 1u;
}

/// The nodes that an event reaches from the given cables, following events through inputs that let them pass;
/// `passedOn` receives the nodes whose outputs the event reaches.
std::set<uint64_t> reach(const std::vector<ZelCableRow> &start, std::set<uint64_t> *passedOn = nullptr) {
    // Works as a depth-first walk over a worklist of cables. `reached` collects every destination,
    // and `expanded` collects the nodes whose outgoing cables have been followed.
    std::set<uint64_t> reached;
    std::vector<ZelCableRow> work = start;
    const std::vector<ZelCableRow> cables = eventCables();
    std::set<uint64_t> expanded;
    while (!work.empty()) {
        ZelCableRow cable = work.back();
        work.pop_back();
        // A destination counts as reached even when its input blocks, because the event still
        // arrives there.
        reached.insert(cable.destinationNode);
        // A blocking input stops here without marking the node expanded, so the same node can
        // still be expanded later if the event also reaches it through a passing input. The insert
        // test expands each node at most once, which ends cycles.
        if (!letsEventsPass(cable.destinationNode, cable.destinationPort) ||
            !expanded.insert(cable.destinationNode).second)
            continue;
        // Follows every cable that leaves the node, whatever its output port, because pass and
        // door masks describe inputs only.
        for (const ZelCableRow &next : cables)
            if (next.sourceNode == cable.destinationNode)
                work.push_back(next);
    }
    // Only the expanded nodes let the event through to their outputs, so they are what `passedOn`
    // reports.
    if (passedOn)
        *passedOn = expanded;
    return reached;
}

// Starts from every event cable that leaves the node. For node 2 this includes the published-input
// cables. The node itself is in the result only if a cycle leads back to it.
std::set<uint64_t> reachFromNode(uint32_t node) {
    std::vector<ZelCableRow> start;
    for (const ZelCableRow &cable : eventCables())
        if (cable.sourceNode == node)
            start.push_back(cable);
    return reach(start);
}

} // namespace

TEST(ZelCompositionTables, CountsDerivedFromThePortTableMatchTheGraph) {
    // Walks nodes in table order and totals their ports, instance-data flags and trigger ports.
    // Each port is then checked against its name, its uniqueness and the port lookup.
    uint32_t ports = 0, instanceNodes = 0, triggerPorts = 0;
    std::map<uint32_t, uint32_t> perType;
    std::set<std::string> identifiers;
    for (uint32_t n = 0; n < kZelNodeCount; ++n) {
        const ZelNodeRow &node = kZelNodes[n];
        // Ports are laid out back to back. Each node's first port equals the sum of the port
        // counts before it, so if node 0 had 5 ports, node 1 would start at 5.
        EXPECT_EQ(node.firstPort, ports) << node.identifier;
        ports += node.portCount;
        instanceNodes += node.hasInstanceData;
        // A negative trigger port means the node has none. The comparison adds 0 or 1.
        triggerPorts += node.triggerPort >= 0;
        // Port 0 of every node is its refresh input: event-only, with an empty initial value.
        EXPECT_STREQ(zelPortRow(n, 0).name, "refresh");
        EXPECT_EQ(zelPortRow(n, 0).typeIndex, kZelEventOnlyType);
        EXPECT_STREQ(zelPortRow(n, 0).initialValue, "");
        for (uint32_t p = 0; p < node.portCount; ++p) {
            const ZelPortRow &port = zelPortRow(n, p);
            EXPECT_EQ(std::string(port.identifier), std::string(node.identifier) + ":" + port.name);
            // The insert fails on a repeated identifier, which makes the expectation fail and
            // names the duplicate.
            EXPECT_TRUE(identifiers.insert(port.identifier).second) << port.identifier;
            ++perType[port.typeIndex];
            // 99 is no valid index here, so a lookup that returned true without writing its
            // outputs would be caught.
            uint32_t foundNode = 99, foundPort = 99;
            ASSERT_TRUE(zelFindPort(port.identifier, &foundNode, &foundPort));
            EXPECT_EQ(foundNode, n);
            EXPECT_EQ(foundPort, p);
        }
        // Inputs occupy the ports from 0 up to the input count, and outputs follow. A node may
        // have no outputs, but never more inputs than ports.
        EXPECT_LE(kZelInputCounts[n], node.portCount);
        if (node.triggerPort >= 0) {
            EXPECT_GE(static_cast<uint32_t>(node.triggerPort), kZelInputCounts[n]) << "trigger ports are outputs";
        }
    }
    // These totals are fixed for this graph. The port table's own count must agree with the sum
    // built from the node rows.
    EXPECT_EQ(ports, 301u);
    EXPECT_EQ(kZelPortCount, 301u);
    EXPECT_EQ(instanceNodes, 33u);
    EXPECT_EQ(triggerPorts, 6u);
    const uint32_t expectedPerType[24] = {32, 14, 3, 2, 2, 19, 97, 6, 2, 4, 4, 2, 3, 1, 2, 2, 5, 5, 2, 2, 1, 1, 2, 88};
    // `perType[t]` reads 0 for a type index no port used, so an unused type is compared against
    // its expected count too.
    for (uint32_t t = 0; t < kZelTypeCount; ++t) {
        EXPECT_EQ(perType[t], expectedPerType[t]) << "type index " << t;
    }

    uint32_t node = 0, port = 0;
    // Published outputs of node 2 follow its twelve published inputs. Output i+13 pairs with input
    // i+1, so the last input, at port 12, has its output at port 24.
    EXPECT_TRUE(zelFindPort("PublishedInputs:SpeedOut", &node, &port));
    EXPECT_EQ(node, 2u);
    EXPECT_EQ(port, 24u);
    EXPECT_STREQ(kZelNodes[0].identifier, "FireOnDisplayRefresh_Driver");
    EXPECT_STREQ(kZelNodes[59].identifier, "RadiallyOffsetImageRGBChannels");
    // Lookup fails for an unknown port name, for a bare node identifier without a port, and for a
    // null string.
    EXPECT_FALSE(zelFindPort("Wave2:Period", &node, &port));
    EXPECT_FALSE(zelFindPort("Wave2", &node, &port));
    EXPECT_FALSE(zelFindPort(nullptr, &node, &port));
}

TEST(ZelCompositionTables, TypeRowsFollowTheStorageWidthsAndRetention) {
    // One width and one retention flag per type index, in type table order.
    const uint32_t widths[24] = {8, 8, 8, 8, 4, 8, 8, 16, 8, 8, 8, 8, 24, 4, 8, 4, 4, 4, 4, 8, 4, 4, 4, 0};
    const std::set<uint32_t> retained = {1, 2, 3, 7, 9, 10, 11, 12, 19};
    for (uint32_t t = 0; t < kZelTypeCount; ++t) {
        EXPECT_EQ(kZelTypes[t].width, widths[t]) << t;
        // The retained flag, the presence of a retain function and membership in `retained` must
        // all agree for every type.
        EXPECT_EQ(kZelTypes[t].retained, retained.count(t) > 0) << t;
        EXPECT_EQ(kZelTypes[t].retain != nullptr, retained.count(t) > 0) << t;
        // Only type 1 offers an interprocess string. Every type except the event-only one offers a
        // summary.
        EXPECT_EQ(kZelTypes[t].getInterprocessString != nullptr, t == 1) << t;
        EXPECT_EQ(kZelTypes[t].getSummary != nullptr, t != kZelEventOnlyType) << t;
    }
}

TEST(ZelCompositionTables, CablesJoinOutputsToInputsOfTheSameType) {
    EXPECT_EQ(kZelCableCount, 60u);
    size_t eventOnly = 0;
    for (size_t i = 0; i < kZelCableCount; ++i) {
        const ZelCableRow &cable = kZelCables[i];
        eventOnly += cable.eventOnly;
        // Cables are sorted by source node, then by source port. Equal pairs are allowed, since
        // one output may feed several inputs.
        if (i > 0) {
            const ZelCableRow &previous = kZelCables[i - 1];
            EXPECT_LE(std::make_pair(previous.sourceNode, previous.sourcePort),
                      std::make_pair(cable.sourceNode, cable.sourcePort));
        }
        // A cable always leaves an output, at or past the input count, and always enters an input,
        // below it.
        EXPECT_GE(cable.sourcePort, kZelInputCounts[cable.sourceNode]);
        EXPECT_LT(cable.destinationPort, kZelInputCounts[cable.destinationNode]);
        uint32_t sourceType = zelPortRow(cable.sourceNode, cable.sourcePort).typeIndex;
        uint32_t destinationType = zelPortRow(cable.destinationNode, cable.destinationPort).typeIndex;
        // The single cable from node 3 into node 25 is exempt from type equality. Every other
        // cable joins ports of one type.
        if (!(cable.sourceNode == 3 && cable.destinationNode == 25)) {
            EXPECT_EQ(sourceType, destinationType)
                << zelPortRow(cable.destinationNode, cable.destinationPort).identifier;
        }
        // The rule goes one way only. A cable from a value-carrying port may still be event-only,
        // as the display-refresh cables below show.
        if (sourceType == kZelEventOnlyType) {
            EXPECT_TRUE(cable.eventOnly);
        }
    }
    // Of the 60 cables, 13 are event-only and 47 carry data.
    EXPECT_EQ(eventOnly, 13u);
    EXPECT_EQ(kZelCableCount - eventOnly, 47u);

    EXPECT_EQ(kZelTriggerCableCount, 22u);
    EXPECT_EQ(kZelPublishedInputCableCount, 24u);
    for (size_t i = 0; i < kZelPublishedInputCableCount; ++i) {
        const ZelCableRow &cable = kZelPublishedInputCables[i];
        // Each published output has two cables, listed in port order. For example, i = 0 and 1
        // give port 13, and i = 22 and 23 give port 24.
        EXPECT_EQ(cable.sourcePort, 13 + i / 2);
        EXPECT_FALSE(cable.eventOnly);
        // The type is read from node 2, the source of every published-input cable.
        EXPECT_EQ(zelPortRow(2, cable.sourcePort).typeIndex,
                  zelPortRow(cable.destinationNode, cable.destinationPort).typeIndex);
    }
    // Only one cable out of the display-refresh port carries its value.
    size_t carried = 0;
    // Scans only the trigger's own cable list and counts the cables that carry a value as well as
    // the event.
    for (uint32_t i = 0; i < kZelTriggers[ZelTrigger_DisplayRefresh].cableCount; ++i)
        if (!kZelTriggers[ZelTrigger_DisplayRefresh].cables[i].eventOnly) {
            ++carried;
            EXPECT_STREQ(zelPortRow(16, 1).identifier, "ChangeSpeed:time");
            EXPECT_EQ(kZelTriggers[ZelTrigger_DisplayRefresh].cables[i].destinationNode, 16u);
        }
    EXPECT_EQ(carried, 1u);
}

TEST(ZelCompositionTables, LockSetsAreTheNodesThatTheCablesReach) {
    for (uint32_t t = 0; t < kZelTriggerCount; ++t) {
        const ZelTriggerRow &trigger = kZelTriggers[t];
        SCOPED_TRACE(trigger.identifier);
        // Lock sets are stored sorted without repeats.
        EXPECT_TRUE(ascending(trigger.lockSet));
        // The trigger row and its node's row must name the same trigger port.
        EXPECT_EQ(kZelNodes[trigger.node].triggerPort, static_cast<int32_t>(trigger.port));
        std::string identifier = zelPortRow(trigger.node, trigger.port).identifier;
        EXPECT_EQ(identifier, trigger.identifier);

        std::set<uint64_t> expected;
        // The published-inputs event starts at node 2's outputs, so the walk starts from every
        // cable leaving node 2, and node 2 itself is added.
        if (t == ZelTrigger_PublishedInputs) {
            // The twelve published inputs of node 2 carry the event.
            expected = reachFromNode(2);
            expected.insert(2);
        } else {
            // Every other trigger starts the walk from its own cable list.
            expected = reach(std::vector<ZelCableRow>(trigger.cables, trigger.cables + trigger.cableCount));
        }
        // Any trigger whose events reach at least one node also locks node 57, which runs last
        // (see the chain test).
        if (!expected.empty())
            expected.insert(57);
        // The trigger's own node is always locked, so a trigger with no cables locks just itself.
        expected.insert(trigger.node);
        EXPECT_EQ(toSet(trigger.lockSet), expected);
    }
    EXPECT_EQ(kZelTriggers[ZelTrigger_DisplayRefresh].lockSet.count, 45u);
    EXPECT_EQ(kZelTriggers[ZelTrigger_PublishedInputs].lockSet.count, 28u);
    // The paused unlock order is a 28-entry array. It must hold exactly the lock set's nodes; the
    // order itself is not checked here.
    std::set<uint64_t> paused(kZelPublishedInputsPausedUnlockOrder, kZelPublishedInputsPausedUnlockOrder + 28);
    EXPECT_EQ(paused, toSet(kZelTriggers[ZelTrigger_PublishedInputs].lockSet));
}

TEST(ZelCompositionTables, ChainsPartitionEachEventAndWaitForWhatFeedsThem) {
    for (uint32_t t = 0; t < kZelTriggerCount; ++t) {
        const ZelTriggerRow &trigger = kZelTriggers[t];
        SCOPED_TRACE(trigger.identifier);
        // Chains must cover the lock set minus the trigger node. Node 57 stays in.
        std::set<uint64_t> expected = toSet(trigger.lockSet);
        expected.erase(trigger.node);
        // The nodes whose outputs this trigger's events reach: only they claim anything downstream.
        std::set<uint64_t> passedOn;
        // For published inputs, `passedOn` starts from the published-input cables only, and node 2
        // is added by hand as the origin.
        if (t == ZelTrigger_PublishedInputs) {
            std::vector<ZelCableRow> start(kZelPublishedInputCables,
                                           kZelPublishedInputCables + kZelPublishedInputCableCount);
            reach(start, &passedOn);
            passedOn.insert(2);
        } else {
            reach(std::vector<ZelCableRow>(trigger.cables, trigger.cables + trigger.cableCount), &passedOn);
        }
        std::map<uint64_t, uint32_t> chainOf;
        for (uint32_t c = 0; c < trigger.chainCount; ++c)
            for (uint32_t s = 0; s < trigger.chains[c].stepCount; ++s) {
                // `emplace` fails when the node already has a chain, so every node belongs to
                // exactly one chain.
                EXPECT_TRUE(chainOf.emplace(trigger.chains[c].steps[s].node, c).second) << "node in two chains";
            }
        std::set<uint64_t> covered;
        for (auto &entry : chainOf)
            covered.insert(entry.first);
        EXPECT_EQ(covered, expected);
        // A trigger without chains marks its inline chain as -1. The remaining checks need a last
        // chain, so they are skipped.
        if (trigger.chainCount == 0) {
            EXPECT_EQ(trigger.inlineChain, -1);
            continue;
        }

        // PublishedOutputs runs last, alone, in the highest-numbered chain.
        const ZelChainRow &last = trigger.chains[trigger.chainCount - 1];
        ASSERT_EQ(last.stepCount, 1u);
        EXPECT_EQ(last.steps[0].node, 57u);
        EXPECT_EQ(last.steps[0].claim.count, 0u);

        // Counts how often each chain is scheduled, whether by another chain or by the worker, to
        // check below that this happens once.
        std::vector<int> scheduledTimes(trigger.chainCount, 0);
        std::set<uint64_t> noUpstream;
        for (uint32_t c = 0; c < trigger.chainCount; ++c) {
            const ZelChainRow &chain = trigger.chains[c];
            SCOPED_TRACE(c);
            // Only the inline chain has no worker function, since it runs on the trigger's own
            // worker.
            EXPECT_EQ(chain.worker == nullptr, static_cast<int32_t>(c) == trigger.inlineChain);
            if (chain.upstream.count == 0)
                noUpstream.insert(c);
            // What each node claims after executing lies downstream of it and holds at least the nodes that its
            // cables carry this event into; a node that the event reached through blocking inputs only claims
            // nothing but PublishedOutputs.
            for (uint32_t s = 0; s < chain.stepCount; ++s) {
                const ZelChainStep &step = chain.steps[s];
                EXPECT_TRUE(ascending(step.claim));
                std::set<uint64_t> claimed = toSet(step.claim);
                claimed.erase(57);
                std::set<uint64_t> downstream, direct;
                // Nodes outside `passedOn` keep empty `downstream` and `direct`. The first check
                // then forces their claim, minus node 57, to be empty.
                if (passedOn.count(step.node)) {
                    downstream = reachFromNode(step.node);
                    for (const ZelCableRow &cable : eventCables())
                        if (cable.sourceNode == step.node)
                            direct.insert(cable.destinationNode);
                }
                // Everything a node claims lies downstream of it.
                EXPECT_TRUE(std::includes(downstream.begin(), downstream.end(), claimed.begin(), claimed.end()))
                    << kZelNodes[step.node].identifier;
                // A node must claim at least every destination of its own event cables.
                EXPECT_TRUE(std::includes(claimed.begin(), claimed.end(), direct.begin(), direct.end()))
                    << kZelNodes[step.node].identifier;
                // Node 57 is included again here: every claimed node must be in the trigger's lock
                // set.
                for (uint64_t node : toSet(step.claim)) {
                    EXPECT_TRUE(toSet(trigger.lockSet).count(node)) << "claims only what the event holds";
                }
                // Each step claims the next step of its chain, so the next step can run after it.
                if (s + 1 < chain.stepCount) {
                    EXPECT_TRUE(toSet(step.claim).count(chain.steps[s + 1].node));
                }
            }
            // The upstream chains hold the nodes feeding the first node (PublishedOutputs has no cables in).
            if (chain.steps[0].node != 57) {
                std::set<uint64_t> feeding;
                for (const ZelCableRow &cable : eventCables())
                    if (cable.destinationNode == chain.steps[0].node && chainOf.count(cable.sourceNode))
                        feeding.insert(chainOf[cable.sourceNode]);
                EXPECT_EQ(toSet(chain.upstream), feeding);
            }
            // Each chain a chain schedules must record that chain as its scheduler and list it as
            // upstream.
            for (uint32_t i = 0; i < chain.schedules.count; ++i) {
                const uint64_t scheduled = chain.schedules.items[i];
                ++scheduledTimes[scheduled];
                EXPECT_EQ(trigger.chains[scheduled].scheduledBy, static_cast<int32_t>(c));
                EXPECT_TRUE(toSet(trigger.chains[scheduled].upstream).count(c)) << "a scheduler is upstream";
            }
        }
        // Chains the worker schedules record -1 as their scheduler.
        for (uint32_t i = 0; i < trigger.scheduledByWorker.count; ++i) {
            ++scheduledTimes[trigger.scheduledByWorker.items[i]];
            EXPECT_EQ(trigger.chains[trigger.scheduledByWorker.items[i]].scheduledBy, -1);
        }
        EXPECT_TRUE(ascending(trigger.scheduledByWorker));
        // The worker schedules the chains without upstream chains and runs the highest-numbered of them itself.
        std::set<uint64_t> byWorker = toSet(trigger.scheduledByWorker);
        // The worker-scheduled chains plus the inline chain are exactly the chains with no
        // upstream. The inline chain has the highest index among them, so no upstream {0, 2, 5}
        // gives inline 5 and worker-scheduled {0, 2}.
        byWorker.insert(static_cast<uint64_t>(trigger.inlineChain));
        EXPECT_EQ(byWorker, noUpstream);
        EXPECT_EQ(static_cast<uint64_t>(trigger.inlineChain), *noUpstream.rbegin());
        // Each chain is scheduled exactly once, except the inline chain, which never is.
        for (uint32_t c = 0; c < trigger.chainCount; ++c) {
            EXPECT_EQ(scheduledTimes[c], static_cast<int32_t>(c) == trigger.inlineChain ? 0 : 1) << c;
        }

        // Every other chain is upstream of the PublishedOutputs chain, directly or through others.
        std::set<uint64_t> before, work = toSet(last.upstream);
        while (!work.empty()) {
            uint64_t c = *work.begin();
            work.erase(work.begin());
            if (!before.insert(c).second)
                continue;
            for (uint64_t u : toSet(trigger.chains[c].upstream))
                work.insert(u);
        }
        // Reaching all chains but the last one means every chain feeds PublishedOutputs at some
        // distance.
        EXPECT_EQ(before.size(), trigger.chainCount - 1);
    }
}

TEST(ZelCompositionTables, ChainWorkersAreNamedAfterTheirTriggerAndFirstNode) {
    int workers = 0;
    for (uint32_t t = 0; t < kZelTriggerCount; ++t) {
        const ZelTriggerRow &trigger = kZelTriggers[t];
        std::string prefix = trigger.identifier;
        // The first ':' becomes "__". For example, trigger "A:b" with first node "C" gives
        // "A__b__C__worker".
        prefix.replace(prefix.find(':'), 1, "__");
        for (uint32_t c = 0; c < trigger.chainCount; ++c) {
            const ZelChainRow &chain = trigger.chains[c];
            if (!chain.worker)
                continue;
            ++workers;
            std::string name = prefix + "__" + kZelNodes[chain.steps[0].node].identifier + "__worker";
            EXPECT_EQ(name, chain.workerName);
            // `dlsym` with RTLD_DEFAULT searches the running process, so the worker must be
            // exported under exactly this name.
            EXPECT_EQ(dlsym(RTLD_DEFAULT, name.c_str()), reinterpret_cast<void *>(chain.worker)) << name;
        }
    }
    // 63 chains have worker functions across all triggers.
    EXPECT_EQ(workers, 35 + 3 + 1 + 5 + 19);
}

TEST(ZelCompositionTables, EveryGeneratedNameIsVisibleToDlsym) {
    int executes = 0;
    for (uint32_t n = 0; n < kZelNodeCount; ++n) {
        const std::string node = kZelNodes[n].identifier;
        // Nodes with an execution row, plus nodes 2 and 57, export both an execute and a transmit
        // symbol. All other nodes export neither.
        bool executed = zelExecutionRow(n) || n == 2 || n == 57;
        EXPECT_EQ(dlsym(RTLD_DEFAULT, (node + "__execute").c_str()) != nullptr, executed) << node;
        EXPECT_EQ(dlsym(RTLD_DEFAULT, (node + "__transmit").c_str()) != nullptr, executed) << node;
        executes += executed;
    }
    // 51 execution rows plus nodes 2 and 57 give 53.
    EXPECT_EQ(executes, 53);
    const char *names[] = {
        "zelSetup",
        "zelCleanup",
        "zelInstanceInit",
        "zelInstanceFini",
        "zelInstanceTriggerStart",
        "zelInstanceTriggerStop",
        "getPublishedInputPortCount",
        "getPublishedOutputPortCount",
        "getPublishedInputPortNames",
        "getPublishedInputPortTypes",
        "getPublishedInputPortDetails",
        "getPublishedOutputPortNames",
        "getPublishedOutputPortTypes",
        "getPublishedOutputPortDetails",
        "getPublishedInputPortValue",
        "getPublishedOutputPortValue",
        "setPublishedInputPortValue",
        "firePublishedInputPortEvent",
        "zelSetInputPortValue",
        "zelShouldShowSplashWindow",
        "ZelCompositionMgoD8ex86_64__compositionAddNodeMetadata",
        "ZelCompositionMgoD8ex86_64__compositionCreateContextForNode",
        "ZelCompositionMgoD8ex86_64__compositionSetPortValue",
        "ZelCompositionMgoD8ex86_64__compositionGetPortValue",
        "ZelCompositionMgoD8ex86_64__compositionFireTriggerPortEvent",
        "ZelCompositionMgoD8ex86_64__compositionReleasePortData",
        "ZelCompositionMgoD8ex86_64__compositionSetPublishedInputPortValue",
        "ZelCompositionMgoD8ex86_64__compositionPerformDataOnlyTransmissions",
        "ZelCompositionMgoD8ex86_64__nodeInstanceInit",
        "ZelCompositionMgoD8ex86_64__nodeInstanceFini",
        "ZelCompositionMgoD8ex86_64__nodeInstanceTriggerStart",
        "ZelCompositionMgoD8ex86_64__nodeInstanceTriggerStop",
        "Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame",
        "Top__ZelCompositionMgoD8ex86_64__RenderImageToWindow_Driver__updatedWindow",
        "Top__ZelCompositionMgoD8ex86_64__FireOnLiveEditingReload_Driver__reloaded",
        "Top__ZelCompositionMgoD8ex86_64__FireOnStart_Driver__started",
        "Top__ZelCompositionMgoD8ex86_64__PublishedInputsTrigger__spunOff",
        "Top__ZelCompositionMgoD8ex86_64__ManuallyFirableTrigger__spunOff",
        "ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame",
        "ZelCompositionMgoD8ex86_64__RenderImageToWindow_Driver__updatedWindow",
        "ZelCompositionMgoD8ex86_64__FireOnLiveEditingReload_Driver__reloaded",
        "ZelCompositionMgoD8ex86_64__FireOnStart_Driver__started",
        "ZelCompositionMgoD8ex86_64__PublishedInputsTrigger__spunOff",
        "ZelCompositionMgoD8ex86_64__ManuallyFirableTrigger__spunOff",
        "zelFreeChainWorkerContext",
        "ZelCompositionMgoD8ex86_64__moduleDetails",
        "zel_out_0__nodeEvent",
        "zel_out_0__moduleDetails",
        "zel_in_12_Sharpness_Opacity_Width_Height_Color_NoiseAmount_NoiseScale_HorizontalReflection_"
        "VerticalReflection_FBslideXY_Rotation_Speed_ZelReal_ZelReal_ZelReal_ZelReal_ZelColor_ZelReal_ZelReal_"
        "ZelHorizontalReflection_ZelVerticalReflection_ZelPoint2d_ZelReal_ZelReal__nodeEvent",
        "zel_in_12_Sharpness_Opacity_Width_Height_Color_NoiseAmount_NoiseScale_HorizontalReflection_"
        "VerticalReflection_FBslideXY_Rotation_Speed_ZelReal_ZelReal_ZelReal_ZelReal_ZelColor_ZelReal_ZelReal_"
        "ZelHorizontalReflection_ZelVerticalReflection_ZelPoint2d_ZelReal_ZelReal__moduleDetails",
    };
    // Each listed name must resolve in the process.
    for (const char *name : names) {
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
    }
}

TEST(ZelCompositionTables, ExecutionRowsDescribeEveryInputOnce) {
    std::set<uint32_t> executed;
    for (const ZelExecutionRow &row : kZelExecutions) {
        SCOPED_TRACE(kZelNodes[row.node].identifier);
        EXPECT_TRUE(executed.insert(row.node).second);
        // One bit per input. For example, 3 inputs give (1 << 3) - 1 = 0b111.
        const uint32_t inputs = (1u << kZelInputCounts[row.node]) - 1;
        // Together these three checks put every input in exactly one of passing, door or blocking.
        EXPECT_EQ(row.passing | row.door | row.blocking, inputs);
        EXPECT_EQ(row.passing & row.door, 0u);
        EXPECT_EQ((row.passing | row.door) & row.blocking, 0u);
        EXPECT_TRUE(row.passing & 1u) << "refresh always passes";
        // A node has at most one door input.
        EXPECT_LE(__builtin_popcount(row.door), 1);
        // `ownFlags` uses no bit that belongs to an input.
        EXPECT_EQ(row.ownFlags & inputs, 0u);
        // A cell is given exactly when the node has instance data.
        EXPECT_EQ(row.cell != ZelCell_None, kZelNodes[row.node].hasInstanceData);
        // Node 43 is the only node flagged as producing no output event.
        EXPECT_EQ(row.noOutputEvent, row.node == 43);
    }
    // 51 nodes have execution rows. The nodes listed next have none.
    EXPECT_EQ(executed.size(), 51u);
    for (uint32_t node : {0u, 1u, 2u, 44u, 45u, 46u, 47u, 48u, 57u}) {
        EXPECT_EQ(zelExecutionRow(node), nullptr) << node;
    }
}

TEST(ZelCompositionTables, StatefulNodesAreTheNodesWithInstanceData) {
    std::set<uint32_t> stateful;
    for (const ZelStatefulRow &row : kZelStatefulNodes) {
        // Each node appears once among the stateful rows, and only nodes with instance data
        // appear.
        EXPECT_TRUE(stateful.insert(row.node).second);
        EXPECT_TRUE(kZelNodes[row.node].hasInstanceData) << row.node;
        // Only node 25 keeps a layer id in its cell. Every node but 25 and 44 has a fini step.
        EXPECT_EQ(row.cell == ZelCell_LayerId, row.node == 25u);
        EXPECT_EQ(row.hasFini, row.node != 25u && row.node != 44u);
        const ZelExecutionRow *execution = zelExecutionRow(row.node);
        // Node 44 has no execution row, so the cell cross-check is skipped for it.
        if (execution) {
            EXPECT_EQ(execution->cell, row.cell);
        }
    }
    // 33 matches the instance-data count in the first test, so the stateful rows cover every node
    // with instance data. The row order is fixed, starting at node 45 and ending at node 17.
    EXPECT_EQ(stateful.size(), 33u);
    EXPECT_EQ(kZelStatefulNodes[0].node, 45u);
    EXPECT_EQ(kZelStatefulNodes[32].node, 17u);
}

TEST(ZelCompositionTables, DataOnlyLockSetsAreTheDestinationsOfTheirCables) {
    // Data-only rows come in this fixed order, with node 2 last.
    const uint32_t order[5] = {24, 47, 27, 46, 2};
    for (int i = 0; i < 5; ++i) {
        const ZelDataOnlyRow &row = kZelDataOnlyNodes[i];
        SCOPED_TRACE(kZelNodes[row.node].identifier);
        EXPECT_EQ(row.node, order[i]);
        std::set<uint64_t> destinations;
        for (uint32_t c = 0; c < row.cableCount; ++c) {
            EXPECT_EQ(row.cables[c].sourceNode, row.node);
            EXPECT_GE(row.cables[c].sourcePort, kZelInputCounts[row.node]);
            EXPECT_EQ(zelPortRow(row.node, row.cables[c].sourcePort).typeIndex,
                      zelPortRow(row.cables[c].destinationNode, row.cables[c].destinationPort).typeIndex);
            destinations.insert(row.cables[c].destinationNode);
        }
        // The locked set is sorted and equals the cables' distinct destinations. The unlock order
        // holds the same nodes with the same count, so it has no repeats either.
        EXPECT_EQ(toSet(row.lockedDownstream), destinations);
        EXPECT_TRUE(ascending(row.lockedDownstream));
        EXPECT_EQ(toSet(row.unlockOrder), destinations);
        EXPECT_EQ(row.unlockOrder.count, row.lockedDownstream.count);
        // Where the node also transmits with events, the data goes along the same cables.
        if (row.node == 24 || row.node == 27) {
            // The first ordinary cable from node 24 or 27 must enter the same input as its first
            // data-only cable.
            auto it = std::find_if(kZelCables, kZelCables + kZelCableCount,
                                   [&](const ZelCableRow &cable) { return cable.sourceNode == row.node; });
            ASSERT_NE(it, kZelCables + kZelCableCount);
            EXPECT_EQ(it->destinationNode, row.cables[0].destinationNode);
            EXPECT_EQ(it->destinationPort, row.cables[0].destinationPort);
        }
    }
    // Node 2's data-only cables are the published-input cable array itself, not a copy. Its 24
    // cables reach 17 distinct nodes.
    EXPECT_EQ(kZelDataOnlyNodes[4].cables, kZelPublishedInputCables);
    EXPECT_EQ(kZelDataOnlyNodes[4].lockedDownstream.count, 17u);
}

TEST(ZelCompositionTables, PublishedInputsMatchTheirPorts) {
    EXPECT_EQ(getPublishedInputPortCount(), 12u);
    EXPECT_EQ(getPublishedOutputPortCount(), 0u);
    for (int i = 0; i < 12; ++i) {
        // Published input i is port i + 1 of node 2, after the refresh port. Its output is port i
        // + 13, named after the input plus "Out".
        const ZelPortRow &input = zelPortRow(2, i + 1);
        EXPECT_STREQ(getPublishedInputPortNames()[i], input.name);
        EXPECT_EQ(std::string(kZelPublishedInputIdentifiers[i]), input.identifier);
        EXPECT_STREQ(getPublishedInputPortTypes()[i], kZelTypes[input.typeIndex].name);
        EXPECT_EQ(std::string(zelPortRow(2, i + 13).name), std::string(input.name) + "Out");
        // The details carry the default that set-up gives the input.
        json_object *details = json_tokener_parse(getPublishedInputPortDetails()[i]);
        ASSERT_NE(details, nullptr) << getPublishedInputPortDetails()[i];
        json_object *value = nullptr;
        EXPECT_TRUE(json_object_object_get_ex(details, "default", &value));
        json_object_put(details);
    }
    // Input 5's details are checked in full, including the default written with 17 significant
    // digits.
    EXPECT_STREQ(getPublishedInputPortDetails()[5],
                 "{\"suggestedMin\":0.,\"suggestedMax\":1.,\"suggestedStep\":0.1,\"default\":0.070000000000000007}");
    // With no published outputs, the names array starts with a null entry.
    EXPECT_EQ(getPublishedOutputPortNames()[0], nullptr);
    EXPECT_FALSE(zelShouldShowSplashWindow());
}

TEST(ZelCompositionTables, MetadataNamesTheTypesAndClassesInByteOrder) {
    json_object *metadata = json_tokener_parse(ZelCompositionMgoD8ex86_64__moduleDetails);
    ASSERT_NE(metadata, nullptr);
    const char *keys[] = {"title", "description", "keywords", "dependencies", "node"};
    int k = 0;
    // json-c keeps keys in the order they were parsed. The keys must therefore come in exactly
    // this order, and there may be no more than five.
    json_object_object_foreach(metadata, key, value) {
        (void)value;
        ASSERT_LT(k, 5);
        EXPECT_STREQ(key, keys[k++]);
    }
    json_object *title = nullptr, *dependencies = nullptr;
    json_object_object_get_ex(metadata, "title", &title);
    EXPECT_STREQ(json_object_get_string(title), "Zel Composition- Mgo D 8e-x 86_ 64");
    json_object_object_get_ex(metadata, "dependencies", &dependencies);
    std::vector<std::string> names;
    // Copies each name into a std::string before the put below, because the returned strings
    // belong to `metadata`.
    for (size_t i = 0; i < json_object_array_length(dependencies); ++i)
        names.push_back(json_object_get_string(json_object_array_get_idx(dependencies, i)));
    json_object_put(metadata);
    // A std::set sorts by byte order and merges class names shared by several nodes. The
    // dependencies must equal that sorted list exactly, 46 names in all.
    std::set<std::string> expected = {"ZelColor", "ZelHorizontalReflection", "ZelPoint2d", "ZelReal",
                                      "ZelVerticalReflection"};
    for (const ZelNodeRow &node : kZelNodes)
        expected.insert(node.className);
    EXPECT_EQ(names.size(), 46u);
    EXPECT_EQ(std::vector<std::string>(expected.begin(), expected.end()), names);
}
