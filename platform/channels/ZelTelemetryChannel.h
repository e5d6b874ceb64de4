// The telemetry channel: a ZeroMQ PUB socket that publishes one JSON object per report of the composition runtime.
//
// Messages (keys in this order; "summary" only for the ports whose data the runner asked for with the control
// request "setWantedPortData", and only where the composition made one):
//   {"report":"nodeExecutionStarted","composition":"Top","node":"Wave2"}
//   {"report":"nodeExecutionFinished","composition":"Top","node":"Wave2"}
//   {"report":"inputPortsUpdated","composition":"Top","port":"Wave2:period","receivedEvent":true,
//    "receivedData":true,"summary":"1"}
//   {"report":"outputPortsUpdated","composition":"Top","port":"Wave2:value","sentEvent":true,"sentData":true,
//    "summary":"0.5"}
//   {"report":"publishedOutputPortsUpdated","composition":"Top","port":"...","sentData":true,"summary":"..."}
//   {"report":"eventFinished","composition":"Top","eventId":12}
//   {"report":"eventDropped","composition":"Top","port":"FireOnDisplayRefresh_Driver:requestedFrame"}
//
// Threads: reports arrive on any thread, at the same time; one mutex serialises them onto the socket. Publishing
// never blocks a reporting thread: a subscriber that can't keep up loses messages, never the composition time.
// Ownership: the channel's record outlives its socket (see ZelTelemetryChannel_close), since the runtime may still
// be handing a report to a sink it just replaced.
#pragma once

#include <string>

class ZelRuntimeState;
struct ZelTelemetryChannel;

/// A channel bound at `address`, registered as the runtime state's telemetry sink. NULL on failure, with the
/// reason in `error`.
ZelTelemetryChannel *ZelTelemetryChannel_open(ZelRuntimeState *runtimeState, void *zmqContext,
                                              const std::string &address, std::string &error);
/// Unregisters the sink and closes the socket; reports still arriving are dropped. The record itself stays (a few
/// bytes), because a report under way may still be reading it.
void ZelTelemetryChannel_close(ZelTelemetryChannel *channel);
