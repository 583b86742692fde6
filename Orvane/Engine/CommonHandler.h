#pragma once
// The tasks every screen accepts, which each screen kind's handler hands on here: open a case on
// top of the screen's stack, and go back from a pushed screen.

#include "Orvane/Engine/Engine.h"

namespace orvane {

void handleCommonTask(ViewModelHost& host, const CommonTask& task);

}  // namespace orvane
