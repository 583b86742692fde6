#pragma once
// The engine's earlier name of the screen model base.

#include "Orvane/Engine/Contract/ViewModel.h"

namespace orvane {

using ScreenState = ViewModel;

}  // namespace orvane
