#include "Orvane/ViewModels/DelegateSpecs.h"

#include "Orvane/ViewModels/ContainerDelegates.h"
#include "Orvane/ViewModels/FieldDelegates.h"
#include "Orvane/ViewModels/SetPropertiesDelegates.h"

namespace orvane::view::delegates {

namespace {

template <class D>
DelegateSpec made(std::string name) {
    return DelegateSpec{std::move(name), [] { return DelegatePtr(std::make_shared<D>()); }};
}

DelegateSpec named(std::string name) {
    return DelegateSpec{std::move(name), nullptr};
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
    return named("AddressViewModelDelegate");
}
DelegateSpec attachment() {
    return named("AttachmentViewModelDelegate");
}
DelegateSpec location() {
    return named("LocationViewModelDelegate");
}
DelegateSpec selectable() {
    return named("SelectableViewModelDelegate");
}
DelegateSpec operatorField() {
    return named("OperatorFieldViewModelDelegate");
}
DelegateSpec simpleTableSelect() {
    return named("SimpleTableSelectViewModelDelegate");
}
DelegateSpec multiRecordList() {
    return named("MultiRecordListViewModelDelegate");
}
DelegateSpec todo() {
    return named("TodoViewModelDelegate");
}
DelegateSpec listView(std::string arguments) {
    return named("ListViewModelDelegate(" + arguments + ")");
}
DelegateSpec caseView(std::string arguments) {
    return named("CaseViewModelDelegate(" + arguments + ")");
}

}  // namespace orvane::view::delegates
