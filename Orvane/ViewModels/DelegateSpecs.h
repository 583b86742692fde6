#pragma once
// The delegates the tree builder gives each widget kind, as specs: a name for dumps and a factory
// that makes a new delegate per view model. The delegates of the features that load data,
// transfer files, follow cases and navigate (selectable, attachment, location, address, operator,
// record lists, list views, to-do, case view) are named here without a factory: their view models
// leave them out, so intents meant for them are logged as misdirected.

#include <optional>
#include <string>

#include "Orvane/ViewModels/WidgetViewModel.h"

namespace orvane::view::delegates {

DelegateSpec fieldSetProperties();
DelegateSpec multiRecordListSetProperties();
DelegateSpec viewSetProperties();
DelegateSpec regionSetProperties();
DelegateSpec groupSetProperties();
DelegateSpec dataReferenceSetProperties();
DelegateSpec listViewSetProperties();
DelegateSpec unsupportedSetProperties();
DelegateSpec field();
DelegateSpec phone();
DelegateSpec container();
DelegateSpec deferLoad();

DelegateSpec address();
DelegateSpec attachment();
DelegateSpec location();
DelegateSpec selectable();
DelegateSpec operatorField();
DelegateSpec simpleTableSelect();
DelegateSpec multiRecordList();
DelegateSpec todo();
// `arguments`: the delegate's construction arguments as text, for dumps.
DelegateSpec listView(std::string arguments);
DelegateSpec caseView(std::string arguments);

}  // namespace orvane::view::delegates
