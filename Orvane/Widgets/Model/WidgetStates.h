#pragma once
// Every widget state record.

#include "Orvane/Widgets/Model/ContainerStates.h"
#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/RecordListStates.h"
#include "Orvane/Widgets/Model/ScreenStates.h"
#include "Orvane/Widgets/Model/SelectableStates.h"
