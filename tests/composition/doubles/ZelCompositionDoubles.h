// Test doubles for the composition: a deterministic stand-in for the composition runtime (workers run one at a time
// when the test drains them, in scheduling order, each chain once its upstream chains have returned their threads),
// node classes that record their calls and produce plain values, and graphics and window types held on the real
// reference-counting heap.
//
// Everything the doubles see is appended to one log, one line per call, so that tests can assert the exact order
// of class calls, telemetry, claims and scheduling. Lines:
//   "call <class function>"                 a node-class call (lifecycle calls included)
//   "started <node>" / "finished <node>"    execution telemetry
//   "ask <port>"                            zelShouldSendPortDataTelemetry
//   "out <port> <event> <data> <summary>"   zelSendOutputPortsUpdated ("-" for no summary)
//   "in <port> <event> <data> <summary>"    zelSendInputPortsUpdated
//   "pubout <port> <data> <summary>"        zelSendPublishedOutputPortsUpdated
//   "eventFinished <id>" / "dropped <port>"
//   "lock <n>" / "lock <a,b,...>" / "unlock <n>" / "unlock <a,b,...>"
//   "schedule <chain> [<upstream,...>]" / "grant <chain>" / "return <chain>" / "returnTrigger"
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace ZelDoubles {

std::vector<std::string> log();
void clearLog();
/// Appends one line to the log (thread-safe).
void record(const std::string &line);
/// The log lines that begin with `prefix` (a word and a space, e.g. "call ").
std::vector<std::string> logLines(const std::string &prefix);

/// Runs pending trigger and chain workers until none is ready; returns how many ran.
size_t drain();
size_t pendingWorkerCount();

void setPaused(bool paused);
void setWantedPorts(const std::set<std::string> &portIdentifiers);
/// When false, zelIsNodeBeingAddedOrReplaced and zelIsNodeBeingRemovedOrReplaced answer false for every node.
void setNodesReported(bool reported);
/// When true, zelCreatePublishedInputWorkerContext finds no memory and gives NULL, as the runtime's does then.
void setOutOfMemoryForRecords(bool outOfMemory);

/// Nodes claimed now, and claims refused because another event held the node (always a fault here).
size_t claimedNodeCount();
size_t conflictingClaimCount();
/// Events reported finished, in order.
std::vector<uint64_t> finishedEvents();

/// Drops every context and record, as if the process had started again.
void reset();

// ---- Node-class doubles ----------------------------------------------------------------------------------------

/// The trigger function that the display-refresh class was started with (NULL before), and the window's.
void *displayRefreshTrigger();
/// Instance data records made and freed by the class doubles, per class function prefix ("zel_image_frost").
int instanceDataMade(const std::string &classPrefix);
int instanceDataFreed(const std::string &classPrefix);
void resetClassDoubles();

// ---- Graphics and window doubles ---------------------------------------------------------------------------------

/// A new, unretained heap-registered image / layer / rendered layers / window description with a fresh id.
void *makeImage();
void *makeRenderedLayers();
/// The id of a graphics double (0 for NULL), and whether it is still alive.
int graphicsId(const void *value);
bool graphicsAlive(int id);
/// Its current reference count (read by a retain and a release).
int referenceCount(const void *value);

} // namespace ZelDoubles
