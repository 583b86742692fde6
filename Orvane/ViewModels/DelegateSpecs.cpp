#include "Orvane/ViewModels/DelegateSpecs.h"

#include "Orvane/ViewModels/AttachmentViewModelDelegate.h"
#include "Orvane/ViewModels/ContainerDelegates.h"
#include "Orvane/ViewModels/FieldDelegates.h"
#include "Orvane/ViewModels/FieldFeatureDelegates.h"
#include "Orvane/ViewModels/ListViewModelDelegate.h"
#include "Orvane/ViewModels/NavigationDelegates.h"
#include "Orvane/ViewModels/RecordListDelegates.h"
#include "Orvane/ViewModels/SelectableViewModelDelegate.h"
#include "Orvane/ViewModels/SetPropertiesDelegates.h"

namespace orvane::view::delegates {

namespace {

template <class D>
DelegateSpec made(std::string name) {
    return DelegateSpec{std::move(name), [] { return DelegatePtr(std::make_shared<D>()); }};
}

}  // namespace

DelegateSpec fieldSetProperties() {
    return made<FieldSetPropertiesViewModelDelegate>("FieldSetPropertiesViewModelDelegate");
}
DelegateSpec multiRecordListSetProperties() {
    return made<MultiRecordListWidgetSetPropertiesViewModelDelegate>(
        "MultiRecordListWidgetSetPropertiesViewModelDelegate");
}
DelegateSpec viewSetProperties() {
    return made<ViewWidgetSetPropertiesViewModelDelegate>(
        "ViewWidgetSetPropertiesViewModelDelegate");
}
DelegateSpec regionSetProperties() {
    return made<RegionWidgetSetPropertiesViewModelDelegate>(
        "RegionWidgetSetPropertiesViewModelDelegate");
}
DelegateSpec groupSetProperties() {
    return made<GroupSetPropertiesViewModelDelegate>("GroupSetPropertiesViewModelDelegate");
}
DelegateSpec dataReferenceSetProperties() {
    return made<DataReferenceWidgetSetPropertiesViewModelDelegate>(
        "DataReferenceWidgetSetPropertiesViewModelDelegate");
}
DelegateSpec listViewSetProperties() {
    return made<ListViewWidgetSetPropertiesViewModelDelegate>(
        "ListViewWidgetSetPropertiesViewModelDelegate");
}
DelegateSpec unsupportedSetProperties() {
    return made<UnsupportedWidgetSetPropertiesViewModelDelegate>(
        "UnsupportedWidgetSetPropertiesViewModelDelegate");
}
DelegateSpec field() {
    return made<FieldViewModelDelegate>("FieldViewModelDelegate");
}
DelegateSpec phone() {
    return made<PhoneViewModelDelegate>("PhoneViewModelDelegate");
}
DelegateSpec container() {
    return made<ContainerViewModelDelegate>("ContainerViewModelDelegate");
}
DelegateSpec deferLoad() {
    return made<DeferLoadViewModelDelegate>("DeferLoadViewModelDelegate");
}

DelegateSpec address() {
    return made<AddressViewModelDelegate>("AddressViewModelDelegate");
}
DelegateSpec attachment() {
    return made<AttachmentViewModelDelegate>("AttachmentViewModelDelegate");
}
DelegateSpec location() {
    return made<LocationViewModelDelegate>("LocationViewModelDelegate");
}
DelegateSpec selectable() {
    return made<SelectableViewModelDelegate>("SelectableViewModelDelegate");
}
DelegateSpec operatorField() {
    return made<OperatorFieldViewModelDelegate>("OperatorFieldViewModelDelegate");
}
DelegateSpec simpleTableSelect() {
    return made<SimpleTableSelectViewModelDelegate>("SimpleTableSelectViewModelDelegate");
}
DelegateSpec multiRecordList() {
    return made<MultiRecordListViewModelDelegate>("MultiRecordListViewModelDelegate");
}
DelegateSpec todo() {
    return made<TodoViewModelDelegate>("TodoViewModelDelegate");
}
DelegateSpec listView(std::string arguments, std::optional<std::string> className,
                      std::vector<SwipeAction> leftActions, std::vector<SwipeAction> rightActions) {
    return DelegateSpec{
        "ListViewModelDelegate(" + arguments + ")",
        [className = std::move(className), left = std::move(leftActions),
         right = std::move(rightActions)] {
            return DelegatePtr(std::make_shared<ListViewModelDelegate>(className, left, right));
        }};
}
DelegateSpec caseView(std::string arguments, std::optional<std::string> caseId,
                      std::string editActionId, std::string editActionName) {
    return DelegateSpec{
        "CaseViewModelDelegate(" + arguments + ")",
        [caseId = std::move(caseId), id = std::move(editActionId),
         name = std::move(editActionName)] {
            return DelegatePtr(std::make_shared<CaseViewModelDelegate>(caseId, id, name));
        }};
}

}  // namespace orvane::view::delegates
