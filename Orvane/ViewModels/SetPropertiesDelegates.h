#pragma once
// The delegates that apply a SetProperties intent (properties evaluated from expressions and
// when-conditions) to a widget's state, one per family of kinds. Each takes the properties its
// kind has and keeps the current value of those the map lacks. Fields, multi-record lists and
// list views that become visible on a loaded screen are first asked to show (load) their data;
// a field that becomes read-only, optional or disabled loses its error.

#include <memory>

#include "Orvane/ViewModels/WidgetViewModel.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane::view {

class SetPropertiesViewModelDelegate : public WidgetViewModelDelegate {
  public:
    using Values = OrderedMap<PropertyName, bool>;

    bool canHandle(const Intent& intent) const final;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) final;
    bool handlesAtOnce(const Intent&) const final { return true; }
    void handleAtOnce(WidgetViewModel& viewModel, const Intent& intent,
                      const StateUpdate& update) final;

  protected:
    virtual void setProperties(WidgetViewModel& viewModel, const Values& values,
                               const StateUpdate& update) = 0;
};

#define ORVANE_SET_PROPERTIES_DELEGATE(Name)                                 \
    class Name final : public SetPropertiesViewModelDelegate {               \
      protected:                                                             \
        void setProperties(WidgetViewModel& viewModel, const Values& values, \
                           const StateUpdate& update) override;              \
    }

// Every field kind and the scalar list.
ORVANE_SET_PROPERTIES_DELEGATE(FieldSetPropertiesViewModelDelegate);
ORVANE_SET_PROPERTIES_DELEGATE(MultiRecordListWidgetSetPropertiesViewModelDelegate);
ORVANE_SET_PROPERTIES_DELEGATE(ViewWidgetSetPropertiesViewModelDelegate);
ORVANE_SET_PROPERTIES_DELEGATE(RegionWidgetSetPropertiesViewModelDelegate);
ORVANE_SET_PROPERTIES_DELEGATE(GroupSetPropertiesViewModelDelegate);
ORVANE_SET_PROPERTIES_DELEGATE(DataReferenceWidgetSetPropertiesViewModelDelegate);
ORVANE_SET_PROPERTIES_DELEGATE(ListViewWidgetSetPropertiesViewModelDelegate);
ORVANE_SET_PROPERTIES_DELEGATE(UnsupportedWidgetSetPropertiesViewModelDelegate);

#undef ORVANE_SET_PROPERTIES_DELEGATE

// True when the screen hosting the view model's widget shows an opened, loaded tree.
// IllegalStateException "Unknown ViewModel implementation" for a host that is no widget host.
bool hostLoaded(const WidgetViewModel& viewModel);

}  // namespace orvane::view
