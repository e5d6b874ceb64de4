// What the channels' tests look at; not for the program.
#pragma once

class ZelRuntimeState;

/// True once the runner watch of the runtime state has seen its runner end. False without channels.
bool ZelChannels_hasSeenRunnerEnd(ZelRuntimeState *runtimeState);
