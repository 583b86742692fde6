#pragma once
// The case search's own views: the result row (title, a description line and a status tag), the
// section header with the result count and the "Filter" button whose icon tells whether filters
// are in force, and the filters sheet shown in the bottom drawer with its section titles and
// one-of-many groups. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UITableViewHeaderFooterView.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/OrvaneSearchModel.h"

class CheckboxView;
class TagView;
class UIScrollView;

class OrvaneSearchResultCell : public UITableViewCell {
  public:
    static constexpr const char* emptyTagPlaceholder = "\u2014\u2014";
    OrvaneSearchResultCell(Style style, std::string reuseIdentifier);
    std::string kind() const override { return "OrvaneSearchResultCell"; }

    // An empty status shows the placeholder tag.
    void configure(const std::string& title, const std::string& description,
                   const std::string& status);
    void applyTheme();

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<TagView>& statusView() const { return statusView_; }
    const std::shared_ptr<UIStackView>& subtitleStackView();

  private:
    void build();

    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> descriptionLabel_;
    std::shared_ptr<TagView> statusView_;
    std::shared_ptr<UIStackView> subtitleStackView_;
    bool built_ = false;
};

class FilterHeaderView;

class FilterHeaderDelegate {
  public:
    virtual ~FilterHeaderDelegate() = default;
    virtual void filterHeaderViewDidTapFilter(FilterHeaderView& header) = 0;
};

class FilterHeaderView : public UITableViewHeaderFooterView {
  public:
    static constexpr const char* selectedFilterVeltraIcon = "pi pi-filter-on";
    static constexpr const char* filterVeltraIcon = "pi pi-filter-filled";
    static constexpr const char* filterButtonTappedSelector = "filterButtonTapped";

    static std::shared_ptr<FilterHeaderView> make(std::string reuseIdentifier);
    explicit FilterHeaderView(std::string reuseIdentifier);
    std::string kind() const override { return "FilterHeaderView"; }

    std::shared_ptr<FilterHeaderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<FilterHeaderDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::shared_ptr<UILabel>& countLabel() const { return countLabel_; }
    const std::shared_ptr<UIButton>& filterButton() const { return filterButton_; }
    int count() const { return count_; }
    void setCount(int count) { count_ = count; }
    bool activeFilters() const { return activeFilters_; }
    void setActiveFilters(bool active) { activeFilters_ = active; }
    // The icon of the normal state's image, as last drawn.
    const std::string& shownIcon() const { return shownIcon_; }

    // "%i result(s)" with the count.
    void updateCount();
    // The normal state's image for whether filters are in force.
    void updateFilterIcon();
    void filterButtonTapped();

  private:
    void build();

    std::weak_ptr<FilterHeaderDelegate> delegate_;
    std::shared_ptr<UILabel> countLabel_;
    std::shared_ptr<UIButton> filterButton_;
    int count_ = 0;
    bool activeFilters_ = false;
    std::string shownIcon_;
};

// A section title of the filters sheet.
class SectionHeader : public UILabel {
  public:
    static std::shared_ptr<SectionHeader> make(const std::string& text);
    std::string kind() const override { return "SectionHeader"; }
};

// One-of-many rows with circular marks: a tapped row is the choice until Clear.
class RadioButtonGroupView : public UIStackView {
  public:
    static std::shared_ptr<RadioButtonGroupView> make(const std::vector<std::string>& titles,
                                                      std::optional<std::size_t> selectedIndex);
    std::string kind() const override { return "RadioButtonGroupView"; }

    const std::vector<std::shared_ptr<CheckboxView>>& buttons() const { return buttons_; }
    const std::optional<std::size_t>& selectedIndex() const { return selectedIndex_; }
    void toggleSelection(std::size_t index);
    // The choice goes at once; the marks on the next turn of the main queue.
    void clearSelection();

  private:
    std::vector<std::shared_ptr<CheckboxView>> buttons_;
    std::optional<std::size_t> selectedIndex_;
};

// The filters sheet: "Status", "Type of work", "Last updated" and, with case types, "Case type".
// Submit hands the choices back and closes the drawer; Clear empties the sheet only.
class OrvaneSearchFiltersController : public UIViewController, public DrawerViewControllerDelegate {
  public:
    using Selections = OrvaneSearchSelections;
    using SubmitHandler = std::function<void(const Selections&)>;

    // Also takes over the shared drawer's header actions and delegate.
    static std::shared_ptr<OrvaneSearchFiltersController> make(
        Selections selections, std::vector<OrvaneBootstrapConfigurationCaseType> caseTypes,
        SubmitHandler submitHandler);
    OrvaneSearchFiltersController(Selections selections,
                                  std::vector<OrvaneBootstrapConfigurationCaseType> caseTypes,
                                  SubmitHandler submitHandler);

    const std::vector<std::shared_ptr<CheckboxView>>& statusCheckboxes() const {
        return statusCheckboxes_;
    }
    const std::vector<std::shared_ptr<CheckboxView>>& casesCheckboxes() const {
        return casesCheckboxes_;
    }
    const std::shared_ptr<UIStackView>& statusView() const { return statusView_; }
    const std::shared_ptr<UIStackView>& caseListView() const { return caseListView_; }
    const std::shared_ptr<RadioButtonGroupView>& typeOfWorkView() const { return typeOfWorkView_; }
    const std::shared_ptr<RadioButtonGroupView>& updateOnView() const { return updateOnView_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }

    // The boxes' choices, positions ascending.
    Selections currentSelections() const;
    void toggleStatus(std::size_t position);
    void toggleCase(std::size_t position);
    void clear();

    void drawerDidTapPrimaryAction(DrawerViewController& drawer) override;
    void drawerDidTapSecondaryAction(DrawerViewController& drawer,
                                     DrawerActionButton& button) override;
    void drawerShouldDismiss(DrawerViewController& drawer,
                             UniqueFunction<void(bool)> decision) override;

  protected:
    void viewDidLoad() override;

  private:
    void setUpDrawer();
    void build();

    std::shared_ptr<UIScrollView> scrollView_;
    std::vector<std::shared_ptr<CheckboxView>> statusCheckboxes_;
    std::shared_ptr<UIStackView> caseListView_;
    std::vector<std::shared_ptr<CheckboxView>> casesCheckboxes_;
    std::shared_ptr<UIStackView> statusView_;
    std::shared_ptr<RadioButtonGroupView> typeOfWorkView_;
    std::shared_ptr<RadioButtonGroupView> updateOnView_;
    Selections selections_;
    std::vector<OrvaneBootstrapConfigurationCaseType> caseTypes_;
    SubmitHandler submitHandler_;
};
