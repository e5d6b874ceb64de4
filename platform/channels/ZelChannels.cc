/*
 * Starts and stops the runner channels of one runtime state. A file-scope object installs start
 * and stop hooks into ZelRuntimeState when the code is loaded. ZelChannels_start reads the
 * addresses, runner pid and runner pipe from the state, makes one ZeroMQ context for both sockets,
 * opens telemetry, then control, then the runner watch, and hangs the record on channelData.
 * ZelChannels_stop detaches that record, and closeAll tears it down in reverse order; a failure
 * while starting closes whatever was opened and throws.
 */
#include "platform/channels/ZelChannels.h"

#include "platform/channels/ZelChannels_internal.h"
#include "platform/channels/ZelControlChannel.h"
#include "platform/channels/ZelRunnerWatch.h"
#include "platform/channels/ZelTelemetryChannel.h"
#include "platform/heap/ZelLog.h"
#include "platform/runtime/ZelRuntimeState.h"

#include <zmq.h>

namespace {

// One record per started runtime state; a member stays null when its channel wasn't asked for or
// wasn't opened yet, so closeAll is also given records filled only in part.
struct Channels {
    void *zmqContext = nullptr;
    ZelTelemetryChannel *telemetry = nullptr;
    ZelControlChannel *control = nullptr;
    ZelRunnerWatch *runnerWatch = nullptr;
};

void closeAll(Channels *channels) {
    ZelRunnerWatch_stop(channels->runnerWatch);
    ZelControlChannel_close(channels->control);
    ZelTelemetryChannel_close(channels->telemetry);
    // The context is ended last because ZeroMQ's zmq_ctx_term waits until every socket made in it
    // is closed; the channels are closed first so that it doesn't block.
    if (channels->zmqContext && zmq_ctx_term(channels->zmqContext) != 0)
        ZEL_LOG("Warning: Couldn't end the channels' ZeroMQ context: %s", zmq_strerror(zmq_errno()));
    delete channels;
}

void startHook(ZelRuntimeState *runtimeState) { ZelChannels_start(runtimeState); }
void stopHook(ZelRuntimeState *runtimeState) { ZelChannels_stop(runtimeState); }

/// Every runtime state made in this process gets the channels it is given addresses for.
struct InstallHooks {
    // Runs while the code is loaded, before any runtime state starts; the hooks table is static so
    // the pointer handed over stays valid for the life of the process.
    InstallHooks() {
        static const ZelRuntimeChannelHooks hooks{startHook, stopHook};
        ZelRuntimeState::setChannelHooks(&hooks);
    }
} installHooks;

} // namespace

void ZelChannels_start(ZelRuntimeState *runtimeState) {
    // A state whose channelData is already set was started before: a second start does nothing.
    if (!runtimeState || runtimeState->channelData)
        return;
    const std::string &controlAddress = runtimeState->getControlAddress();
    const std::string &telemetryAddress = runtimeState->getTelemetryAddress();
    pid_t runnerPid = runtimeState->getRunnerPid();
    int runnerPipe = runtimeState->getRunnerPipe();
    if (controlAddress.empty() && telemetryAddress.empty() && runnerPid <= 0 && runnerPipe < 0)
        return;

    // Bound twice, one path would end up naming only the second socket: the runner would lose the first channel.
    if (!controlAddress.empty() && controlAddress == telemetryAddress)
        throw ZelException("Error: The control and telemetry channels can't share the address '" + controlAddress +
                           "'.");

    auto *channels = new Channels;
    std::string error;
    // Only sockets need the ZeroMQ context; a state given just a runner pid or pipe gets the
    // runner watch alone.
    if (!controlAddress.empty() || !telemetryAddress.empty()) {
        channels->zmqContext = zmq_ctx_new();
        if (!channels->zmqContext) {
            std::string message =
                std::string("Error: Couldn't make a ZeroMQ context for the channels: ") + zmq_strerror(zmq_errno());
            closeAll(channels);
            throw ZelException(message);
        }
    }
    // Telemetry first: reports of the very first request or event already reach it.
    if (!telemetryAddress.empty()) {
        channels->telemetry = ZelTelemetryChannel_open(runtimeState, channels->zmqContext, telemetryAddress, error);
        if (!channels->telemetry) {
            closeAll(channels);
            throw ZelException("Error: Couldn't open the telemetry channel at '" + telemetryAddress + "': " + error);
        }
    }
    if (!controlAddress.empty()) {
        channels->control =
            ZelControlChannel_open(runtimeState, channels->zmqContext, controlAddress,
                                   ZelControlEntryPoints_lookUp(runtimeState->getExecutableHandle()), error);
        if (!channels->control) {
            closeAll(channels);
            throw ZelException("Error: Couldn't open the control channel at '" + controlAddress + "': " + error);
        }
    }
    channels->runnerWatch =
        ZelRunnerWatch_start(runtimeState, runnerPid, runnerPipe, runtimeState->shouldContinueIfRunnerDies());
    // Set only once everything has opened, so a throw above leaves the slot null and a later
    // ZelChannels_stop does nothing.
    runtimeState->channelData = channels;
}

void ZelChannels_stop(ZelRuntimeState *runtimeState) {
    if (!runtimeState || !runtimeState->channelData)
        return;
    auto *channels = static_cast<Channels *>(runtimeState->channelData);
    // Cleared before closing, so a second stop finds no record and returns at once.
    runtimeState->channelData = nullptr;
    closeAll(channels);
}

bool ZelChannels_hasSeenRunnerEnd(ZelRuntimeState *runtimeState) {
    auto *channels = runtimeState ? static_cast<Channels *>(runtimeState->channelData) : nullptr;
    return channels && ZelRunnerWatch_hasSeenRunnerEnd(channels->runnerWatch);
}
