#pragma once
// The simulated motion hardware behind the motion services: the activity history, live samples
// and errors that tests (and the program's device scenario) hand to the services that are
// updating, and the device-motion sample the motion manager reads. Authorisation is the
// permission centre's "motion". Any thread; deliveries run on each service's queue.

#include <optional>
#include <vector>

#include "Platform/CoreMotion/CMLogItem.h"
#include "Platform/Foundation/Error.h"

namespace CMMotionDevice {

// Every service's authorisation: the permission centre's status of Permission::motion.
CMAuthorizationStatus authorizationStatus();

// What an activity history query answers: these activities (those in its date range), or the
// error when one is set.
void setActivityHistory(std::vector<CMMotionActivity> activities);
void setActivityHistoryError(ErrorPtr error);

void deliverActivity(const CMMotionActivity& activity);
// A sample, or none with an error, to every altimeter that is updating.
void deliverAltitude(std::optional<CMAltitudeData> data, ErrorPtr error = nullptr);
void deliverPedometerData(std::optional<CMPedometerData> data, ErrorPtr error = nullptr);
// What the motion manager's deviceMotion reads while its updates run.
void setDeviceMotion(std::optional<CMDeviceMotion> motion);

// Back to no history, no error and no sample.
void reset();

}  // namespace CMMotionDevice
