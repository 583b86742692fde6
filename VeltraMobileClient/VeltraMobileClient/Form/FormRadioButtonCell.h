#pragma once
// The radio-button row shares its file with the other toggles.
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSwitchCell.h"
