#pragma once
// The records of the motion services. Timestamps are seconds on the motion clock, which counts
// from the device's start (the process clock here); dates are wall-clock time.

#include <chrono>
#include <cstdint>

enum class CMAuthorizationStatus : std::int64_t {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorized = 3
};

enum class CMMotionActivityConfidence : std::int64_t { low = 0, medium = 1, high = 2 };

struct CMMotionActivity {
    double timestamp = 0;
    CMMotionActivityConfidence confidence = CMMotionActivityConfidence::low;
    bool stationary = false;
    bool walking = false;
    bool running = false;
    bool automotive = false;
    bool cycling = false;
    std::chrono::system_clock::time_point startDate{};
};

struct CMAltitudeData {
    double timestamp = 0;
    double relativeAltitude = 0;  // metres
    double pressure = 0;          // kilopascals
};

struct CMPedometerData {
    std::chrono::system_clock::time_point startDate{};
    std::chrono::system_clock::time_point endDate{};
    std::int64_t numberOfSteps = 0;
};

struct CMVector {
    double x = 0, y = 0, z = 0;
};

enum class CMMagneticFieldCalibrationAccuracy : std::int32_t {
    uncalibrated = -1,
    low = 0,
    medium = 1,
    high = 2
};

struct CMDeviceMotion {
    double timestamp = 0;
    double yaw = 0, roll = 0, pitch = 0;  // radians
    CMVector rotationRate;                // radians per second
    CMVector gravity;                     // g
    CMVector userAcceleration;            // g
    CMVector magneticField;               // microtesla
    CMMagneticFieldCalibrationAccuracy magneticFieldAccuracy =
        CMMagneticFieldCalibrationAccuracy::uncalibrated;
};

// Seconds on the motion clock now.
double CMMotionClockNow();
