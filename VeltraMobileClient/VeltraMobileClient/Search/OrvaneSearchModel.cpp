/*
 * Mirrors the engine's search widget for the screen and translates picked filter positions into
 * engine filters. Widget states arrive through the subscription made in make, and apply copies
 * them and notifies the one listener. Phrases go the other way as a delayed work item, which a
 * newer phrase replaces before it reaches the widget.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/OrvaneSearchModel.h"

#include <chrono>

#include "Orvane/Widgets/View/OwnedSubscription.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

// Selections store positions in these lists, so the order is part of the contract: status 2 is NEW
// and update period 4 is TODAY. Titles are localised on the first call and kept from then on.
const OrvaneSearch::Choices& OrvaneSearch::filters() {
    static const Choices choices = [] {
        using F = Filters;
        Choices made;
        for (const auto& [key, value] :
             {std::pair{"BLOCKED", F::Status::BLOCKED}, std::pair{"PENDING", F::Status::PENDING},
              std::pair{"NEW", F::Status::NEW}, std::pair{"OPEN", F::Status::OPEN},
              std::pair{"RESOLVED", F::Status::RESOLVED}})
            made.status.push_back({VKTLocalizedString(key), value});
        for (const auto& [key, value] : {std::pair{"Last 90 days", F::UpdatedOn::LAST_90_DAYS},
                                         std::pair{"Last 30 days", F::UpdatedOn::LAST_30_DAYS},
                                         std::pair{"Last 7 days", F::UpdatedOn::LAST_7_DAYS},
                                         std::pair{"Yesterday", F::UpdatedOn::YESTERDAY},
                                         std::pair{"Today", F::UpdatedOn::TODAY}})
            made.updateOn.push_back({VKTLocalizedString(key), value});
        for (const auto& [key, value] :
             {std::pair{"All unresolved work", F::TypeOfWork::UNRESOLVED},
              std::pair{"Work created by me", F::TypeOfWork::CREATED_BY_ME},
              std::pair{"Work last updated by me", F::TypeOfWork::UPDATED_BY_ME}})
            made.typeOfWork.push_back({VKTLocalizedString(key), value});
        return made;
    }();
    return choices;
}

OrvaneSearch::Filters OrvaneSearch::engineFilters(
    const OrvaneSearchSelections& selections,
    const std::vector<OrvaneBootstrapConfigurationCaseType>& caseTypes) {
    // For example, statuses {0, 3} with type of work 1 and no period give BLOCKED and OPEN,
    // CREATED_BY_ME and ANYTIME.
    const Choices& choices = filters();
    const auto at = [](const auto& list, std::size_t position) -> const auto& {
        veltra::precondition(position < list.size(), "Filter position out of range");
        return list[position];
    };
    Filters made;
    for (std::size_t position : selections.selectedStatuses)
        made.status.push_back(at(choices.status, position).filter);
    made.updatedOn = selections.selectedUpdateOn
                         ? at(choices.updateOn, *selections.selectedUpdateOn).updateOn
                         : Filters::UpdatedOn::ANYTIME;
    made.typeOfWork = selections.selectedTypeOfWork
                          ? at(choices.typeOfWork, *selections.selectedTypeOfWork).typeOfWork
                          : Filters::TypeOfWork::ALL;
    // These positions refer to the caller's list, which must be the one the selections were made
    // from.
    for (std::size_t position : selections.selectedCases)
        made.caseTypes.push_back(at(caseTypes, position));
    return made;
}

std::shared_ptr<OrvaneSearchModel> OrvaneSearchModel::make(
    std::shared_ptr<OrvaneSearchViewWidget> widget) {
    auto model = std::make_shared<OrvaneSearchModel>(std::move(widget));
    std::weak_ptr<OrvaneSearchModel> weak = model;
    // Subscribing needs a weak reference to the finished model, which a constructor cannot supply.
    // A strong one would form a cycle through the stored subscription.
    model->subscription_ = orvane::view::ownedSubscription(model->searchWidget_->onChanged(
        [weak](const std::shared_ptr<const OrvaneSearchViewState>& state) {
            auto self = weak.lock();
            if (self && state)
                self->apply(*state);
        }));
    return model;
}

OrvaneSearchModel::OrvaneSearchModel(std::shared_ptr<OrvaneSearchViewWidget> widget)
    : searchWidget_(std::move(widget)) {
    veltra::checkOnMainThread();
    veltra::precondition(searchWidget_ != nullptr, "A case search needs its widget");
    // Case types are read only here and apply leaves them alone, so selected positions stay valid
    // for the model's lifetime. Without a first state the list stays empty.
    if (auto state = searchWidget_->state())
        caseTypeList_ = state->filters.caseTypes;
}

OrvaneSearchModel::~OrvaneSearchModel() {
    if (pendingQuery_)
        pendingQuery_->cancel();
}

void OrvaneSearchModel::apply(const OrvaneSearchViewState& state) {
    if (isLoading_ != state.loading) {
        // The flag changes before the notice because the listener reads isLoading() to decide what
        // to show.
        isLoading_ = state.loading;
        notify(Update::loading);
    }
    results_ = state.results;
    // Results that arrive during loading are stored but not announced. A search going from loading
    // to done therefore reports loading, then loading and results.
    if (!isLoading_)
        notify(Update::results);
}

void OrvaneSearchModel::search(const std::string& phrase,
                               const OrvaneSearchViewStateFilters& filters) {
    veltra::checkOnMainThread();
    // Phrases at 0, 0.2 and 0.4 seconds lead to a single query, at 0.9 seconds, for the last one.
    if (pendingQuery_)
        pendingQuery_->cancel();
    pendingQuery_ = nullptr;
    if (phrase.empty())
        return;
    std::weak_ptr<OrvaneSearchModel> weak = weak_from_this();
    pendingQuery_ = DispatchQueue::main()->asyncAfter(
        std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(startDelay)),
        [weak, phrase, filters] {
            if (auto self = weak.lock())
                self->searchWidget_->search(phrase, filters);
        });
}

void OrvaneSearchModel::clear() {
    veltra::checkOnMainThread();
    // Only this mirror is emptied; the widget is not told, and its next state fills the mirror
    // again.
    results_.clear();
    if (!isLoading_)
        notify(Update::results);
    if (isLoading_) {
        isLoading_ = false;
        notify(Update::loading);
    }
}
