#pragma once
// Every widget state record.

#include "Orvane/WidgetModel/ContainerStates.h"
#include "Orvane/WidgetModel/FieldStates.h"
#include "Orvane/WidgetModel/RecordListStates.h"
#include "Orvane/WidgetModel/ScreenStates.h"
#include "Orvane/WidgetModel/SelectableStates.h"
