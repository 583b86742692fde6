#pragma once
// The device's hardware model identifier (the platform's "hw.machine"): here the machine field of
// uname(2), for example "x86_64" or "aarch64". The client and the offline library put it into
// diagnostic and analytics data.

#include <string>

std::string UIDeviceMachine();
