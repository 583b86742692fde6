#pragma once
// The engine's case search: a search bar on top, the results below with a header that counts
// them and opens the filters sheet, the table's refresh control spinning while the engine
// searches, and "No results found" for a phrase without results. A chosen row hands its case to
// the engine, which opens it. Dismissing the search forgets the phrase, the results and the
// filters. Main thread only.

#include <memory>
#include <string>

#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ScrollableContentViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/CaseSearchViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/OrvaneSearchModel.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"

class CollapsingBarController;
class KeyboardHandler;
class UITableView;

class OrvaneSearchController : public OrvaneViewController,
                               public ScrollableContentViewController,
                               public UITableViewDataSource,
                               public UITableViewDelegate,
                               public SearchControllerUpdating,
                               public FilterHeaderDelegate,
                               public CaseTransitionParticipant {
  public:
    CaseTransitionRole caseTransitionRole() const override { return CaseTransitionRole::search; }
    static constexpr const char* resultCellIdentifier = "ResultCell";
    static constexpr const char* filterHeaderIdentifier = "FilterHeaderView";
    // The accessibility identifier of the bar's text field.
    static constexpr const char* searchFieldIdentifier = "vka_case_search_field";
    static constexpr CGFloat rowHeight = 76;
    static constexpr CGFloat headerHeight = 44;

    // Takes over the model's change handler and puts a search controller on its item.
    static std::shared_ptr<OrvaneSearchController> make(std::shared_ptr<OrvaneSearchModel> model);
    explicit OrvaneSearchController(std::shared_ptr<OrvaneSearchModel> model);

    const std::shared_ptr<OrvaneSearchModel>& model() const { return model_; }
    const std::shared_ptr<UITableView>& tableView() const { return resultsView_; }
    const std::string& lastPhrase() const { return lastPhrase_; }
    const OrvaneSearchSelections& selectedFilters() const { return selectedFilters_; }
    // The item's search controller, once set up.
    std::shared_ptr<SearchController> searchController();
    // The header of the results section, made with the first section.
    const std::shared_ptr<FilterHeaderView>& filterHeader() const { return filterHeader_; }
    // In a navigation controller inside a tab bar controller, the bars that slide away while the
    // results scroll; made when the screen joins its parent.
    std::shared_ptr<CollapsingBarController> collapsingBarController() const {
        return collapsingBarController_.lock();
    }
    // Given by the layout; kept only.
    CGFloat bottomInset() const override { return bottomInset_; }
    void setBottomInset(CGFloat inset) override { bottomInset_ = inset; }
    void didMove(const std::shared_ptr<UIViewController>& parent) override;
    // The empty-state view, made on first use.
    const std::shared_ptr<UIView>& emptyBackground();
    const std::shared_ptr<NSLayoutConstraint>& emptyBackgroundBottom() const {
        return emptyBackgroundBottom_;
    }

    std::size_t numberOfSections(UITableView& tableView) override;
    std::size_t numberOfRowsInSection(UITableView& tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView, IndexPath path) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView,
                                                   std::size_t section) override;
    CGFloat heightForHeaderInSection(UITableView& tableView, std::size_t section) override;
    CGFloat heightForRowAt(UITableView& tableView, IndexPath path) override;
    void didSelectRowAt(UITableView& tableView, IndexPath path) override;

    void updateSearchResults(UISearchController& controller) override;
    void willPresentSearchController(SearchController& controller) override;
    void willDismissSearchController(SearchController& controller) override;
    void didDismissSearchController(SearchController& controller) override;

    void filterHeaderViewDidTapFilter(FilterHeaderView& header) override;
    // The refresh control's action.
    void refresh();

    // The description line of a result: its id, its update time as shown and its creator.
    static std::string descriptionOf(const OrvaneSearchModel::Result& result);

  protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

  private:
    void search(const std::string& phrase);
    void modelDidChange(OrvaneSearchModel::Update update);
    void updateEmptyState();
    void keyboardHeightDidChange(CGFloat height);

    std::weak_ptr<CollapsingBarController> collapsingBarController_;
    CGFloat bottomInset_ = 0;
    OrvaneSearchSelections selectedFilters_;
    std::shared_ptr<OrvaneSearchModel> model_;
    std::string lastPhrase_;
    std::shared_ptr<UITableView> resultsView_;
    std::shared_ptr<UIView> emptyBackground_;
    std::shared_ptr<NSLayoutConstraint> emptyBackgroundBottom_;
    std::shared_ptr<KeyboardHandler> keyboardHandler_;
    std::shared_ptr<FilterHeaderView> filterHeader_;
    bool setUp_ = false;
};
