#pragma once
// The search screen's results: the data page "D_qySearch" queried with the phrase and filters,
// each row a result whose values carry the display format of their field, ranked when the phrase
// has the shape of a case id ("W-12"), kept when their status begins with a chosen one.

#include <string>
#include <vector>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/UseCases/EngineUseCases.h"

namespace orvane {

class SearchResultImpl final : public SearchResult {
  public:
    static constexpr const char* kDataPage = "D_qySearch";

    explicit SearchResultImpl(Injector& injector) : useCases_(injector.inject<UseCases>()) {}
    Task<std::vector<view::SearchViewState::Result>> invoke(
        std::string searchString, view::SearchViewState::Filters filters) const override;

    static PageRef createDataViewParam(const std::string& searchString,
                                       const view::SearchViewState::Filters& filters);
    // Equal, then starting with, then containing the phrase, then the rest (each in row order),
    // by the last blank-separated part of the result's id, ignoring ASCII case; equal results
    // once.
    static std::vector<view::SearchViewState::Result> sortResult(
        const std::vector<view::SearchViewState::Result>& results, const std::string& searchString);
    // Letters, digits or underscores, a hyphen, digits: the whole text.
    static bool looksLikeCaseId(std::string_view text);

  private:
    Injected<UseCases> useCases_;
};

}  // namespace orvane
