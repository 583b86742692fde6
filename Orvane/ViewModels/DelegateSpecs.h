#pragma once
// The delegates the tree builder gives each widget kind, as specs: a name for dumps and a factory
// that makes a new delegate per view model.

#include <optional>
#include <string>
#include <vector>

#include "Orvane/ViewModels/SwipeAction.h"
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
DelegateSpec listView(std::string arguments, std::optional<std::string> className,
                      std::vector<SwipeAction> leftActions = {},
                      std::vector<SwipeAction> rightActions = {});
DelegateSpec caseView(std::string arguments, std::optional<std::string> caseId,
                      std::string editActionId, std::string editActionName);

}  // namespace orvane::view::delegates
