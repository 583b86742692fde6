#pragma once
// The form row of a selection field whose options are found by searching (auto-complete fields,
// user references in search-box mode): it looks like a one-line field showing the chosen option,
// and a tap opens the option list as a child screen of the bottom drawer. The row hands the list's
// search text to the engine as a filter 0.1 s after the last change, asks for the next page when
// the list nears its end, and hands a tapped option's key to the engine; the engine filters. And
// the list screen: a search field over the rows (each with a check mark for the selected one), a
// spinner while a search runs, or an empty state. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/FormHelpers.h"

class DispatchWorkItem;
class EmptyListControllerView;
class UIScrollView;
class UIStackView;
namespace orvane::view {
class SelectableWidget;
struct SelectableState;
struct SelectableOption;
}  // namespace orvane::view

// A value that tells its observers of each change (the current value at once).
template <class T>
class Published {
  public:
    explicit Published(T value = {}) : value_(std::move(value)) {}
    const T& get() const { return value_; }
    void set(T value) {
        value_ = std::move(value);
        const auto observers = observers_;
        for (const auto& [id, observer] : observers)
            if (isObserved(id))
                observer(value_);
    }
    ObservationToken observe(std::function<void(const T&)> observer) {
        const int id = ++nextId_;
        observers_.emplace_back(id, observer);
        observer(value_);
        return ObservationToken([this, id, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock())
                return;
            std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
        });
    }

  private:
    bool isObserved(int id) const {
        for (const auto& entry : observers_)
            if (entry.first == id)
                return true;
        return false;
    }
    T value_;
    std::vector<std::pair<int, std::function<void(const T&)>>> observers_;
    int nextId_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// What the option list shows and reports.
struct FormAutocompleteDataSource {
    Published<std::vector<FormAutocompleteOption>> options;
    Published<FormAutocompleteOption> selectedOption{FormAutocompleteOption::empty()};
    Published<bool> isLoading{false};
    Published<std::string> searchText;
    std::function<void()> loadMoreDataCallback;
    std::function<void(const FormAutocompleteOption&)> onClose;
    // Whatever the opening keeps alive (the subscriptions), ended when the list goes.
    std::vector<ObservationToken> tokens;
    std::vector<std::shared_ptr<void>> subscriptions;
};

// The option of an engine option: its display texts formatted, its key as the value.
FormAutocompleteOption autocompleteOption(const orvane::view::SelectableOption& option);

class FormAutocompleteView : public UIViewController, public UIScrollViewDelegate {
  public:
    static std::shared_ptr<FormAutocompleteView> make(
        std::shared_ptr<FormAutocompleteDataSource> dataSource);
    explicit FormAutocompleteView(std::shared_ptr<FormAutocompleteDataSource> dataSource);
    ~FormAutocompleteView() override;

    const std::shared_ptr<FormAutocompleteDataSource>& dataSource() const { return dataSource_; }
    const std::shared_ptr<UITextField>& searchField() const { return searchField_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    // Empties the search while editing.
    const std::shared_ptr<UIButton>& clearButton() const { return clearButton_; }
    // The rounded field around the glass, the text and the clear button.
    const std::shared_ptr<UIView>& searchBox() const { return searchBox_; }
    bool isEditing() const { return isEditing_; }
    // Under the search line: the rows, a spinner or the empty state.
    const std::shared_ptr<UIView>& content() const { return content_; }
    // The rows shown, in order.
    std::vector<std::shared_ptr<UIView>> rows() const;
    // A tap on the row of `index`.
    void selectRow(std::size_t index);
    // The row of `index` came into view.
    void rowDidAppear(std::size_t index);
    // Rows scrolled into view ask for more as a layout's do.
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void render();
    void cancelSearch();
    void clearSearch();

  protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

  private:
    // Editing shows the clear and cancel buttons and the focused border.
    void setEditing(bool editing);
    void applyEditing();
    // Rows inside the visible part of the list have come into view.
    void rowsMayHaveComeIntoView();

    std::shared_ptr<FormAutocompleteDataSource> dataSource_;
    std::shared_ptr<UITextField> searchField_;
    std::shared_ptr<UIButton> cancelButton_;
    std::shared_ptr<UIButton> clearButton_;
    std::shared_ptr<UIView> searchBox_;
    bool isEditing_ = false;
    // Made once, by the kind of the first empty list; its message follows the search text.
    std::shared_ptr<EmptyListControllerView> emptyView_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIStackView> rowsStack_;
    std::shared_ptr<UIView> content_;
    std::vector<ObservationToken> observations_;
    // The options whose rows were in view at the last layout: each asks once as it comes in.
    std::vector<FormAutocompleteOption> appeared_;
};

class FormAutocompleteCell : public FormTextFieldCell {
  public:
    static constexpr double searchDelaySeconds = 0.1;
    static std::shared_ptr<FormAutocompleteCell> make(
        const std::shared_ptr<orvane::view::SelectableWidget>& widget);
    explicit FormAutocompleteCell(const std::shared_ptr<orvane::view::SelectableWidget>& widget);
    std::string kind() const override { return "FormAutocompleteCell"; }

    void prepareSubviews() override;
    void widgetStateDidChange() override;
    void updateAccessory(bool loading);
    void showAutocomplete();
    std::shared_ptr<FormAutocompleteDataSource> makeDataSource();
    // The rows for a state: the selection first while the search text is empty.
    static std::vector<FormAutocompleteOption> autocompleteOptions(
        const orvane::view::SelectableState& state, const std::string& searchText);

  private:
    std::shared_ptr<orvane::view::SelectableWidget> selectable() const;
};
