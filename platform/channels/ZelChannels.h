// The channels through which a runner controls and observes the composition: a control channel (ZeroMQ REP socket
// at the control address, one JSON request and one JSON reply at a time), a telemetry channel (ZeroMQ PUB socket at
// the telemetry address, one JSON message per report), and the watch over the runner's process and pipe.
//
// The runtime state starts them at the end of its init and stops them in its fini, through the channel hooks that
// this module installs when libZelHeap is loaded. A runtime state given no address, no runner pid and no runner pipe
// gets nothing: no ZeroMQ context, no thread.
//
// Threads: start and stop are called by the runtime state (init's thread, fini's thread), never on its lifecycle
// queue. Control requests run one at a time on the runtime state's lifecycle queue, the queue of every call that
// enters the composition from outside, in order with its start and stop.
// Ownership: the channels' record hangs from the runtime state's `channelData` slot from start to stop.
#pragma once

class ZelRuntimeState;

/// Binds the channels asked for and starts the control thread and the runner watch. Throws ZelException (and leaves
/// nothing behind) when an address can't be bound or can't be made private to the owner.
void ZelChannels_start(ZelRuntimeState *runtimeState);
/// Stops the threads, unregisters the telemetry sink, closes the sockets and removes the ipc socket files. Does
/// nothing for a runtime state whose channels weren't started. Safe to call twice.
void ZelChannels_stop(ZelRuntimeState *runtimeState);
