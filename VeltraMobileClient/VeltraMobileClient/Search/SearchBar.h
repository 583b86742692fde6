#pragma once
// The client's themed search bar and the search controller that owns one, and how list screens
// put such a controller into their navigation bar. Main thread only.

#include <chrono>
#include <memory>
#include <optional>

#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UISearchController.h"
#include "Platform/UIKit/UITextField.h"

class DispatchWorkItem;
class SearchLoadingIndicatorView;
class UIButton;
class UINavigationItem;

// Its own text field's delegate, as the platform's bar is its own delegate.
class SearchBar : public UISearchBar, public UITextFieldDelegate {
  public:
    static std::shared_ptr<SearchBar> make();
    std::string kind() const override { return "SearchBar"; }

    // The typed text's colour; the magnifier takes it at three quarters.
    const std::optional<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::optional<UIColor> color);
    // Pill-shaped text field, once the bar is in a window.
    bool roundsCorners() const { return roundsCorners_; }
    void setRoundsCorners(bool rounds) { roundsCorners_ = rounds; }
    // The text field's tint, once the bar is in a window.
    const std::optional<UIColor>& textFieldTint() const { return textFieldTint_; }
    void setTextFieldTint(std::optional<UIColor> color) { textFieldTint_ = std::move(color); }
    // The text field's background follows the bar's tint.
    void setBarTintColor(std::optional<UIColor> color) override;

    // Outside the theme, the placeholder takes the text colour at half strength, so that it shows
    // on the bar's tint; the theme styles the field itself.
    void applyTheme();

    void didMoveToWindow() override;
    // Typed text takes the bar's text colour, which the skin chose for the bar's tint.
    bool textFieldShouldBeginEditing(UITextField& field) override;
    // The clear button sits at the field's right end while there is text.
    void layoutSubviews() override;

    // The spinner shows in the clear button while results load; stopping hides it 250
    // milliseconds later, so that a search that starts meanwhile keeps it from flickering.
    static constexpr std::chrono::milliseconds loadingHideDelay{250};
    void startLoading();
    void stopLoading();
    // The first button among the text field's direct subviews, and the spinner in it.
    std::shared_ptr<UIButton> clearButton() const;
    std::shared_ptr<SearchLoadingIndicatorView> loadingIndicator() const;

  private:
    std::optional<UIColor> textColor_;
    bool roundsCorners_ = false;
    std::optional<UIColor> textFieldTint_;
    // The colour the placeholder was last given.
    std::optional<UIColor> placeholderColor_;
    std::shared_ptr<DispatchWorkItem> pendingHide_;
};

class SearchController;

// Told when the search controller is presented and dismissed.
class SearchControllerDelegate {
  public:
    virtual ~SearchControllerDelegate() = default;
    virtual void willPresentSearchController(SearchController& controller) { (void)controller; }
    virtual void willDismissSearchController(SearchController& controller) { (void)controller; }
    virtual void didDismissSearchController(SearchController& controller) { (void)controller; }
};

// A search controller whose bar is always a `SearchBar`. Made with make(), it turns active when
// the user types into its bar, telling its delegate first, and tells its results updater of every
// change of the text; its cancel empties the bar and ends the search.
class SearchController : public UISearchController {
  public:
    static std::shared_ptr<SearchController> make();
    SearchController() : UISearchController(SearchBar::make()) {}

    // Presenting tells the delegate's will-present; dismissing its will-dismiss, then the
    // updater, then its did-dismiss.
    void setActive(bool active) override;
    // The bar's cancel button: shown while the search is active.
    bool showsCancelButton() const { return isActive(); }

    // Styled anew whenever it is read.
    std::shared_ptr<SearchBar> searchBar() const {
        auto bar = std::static_pointer_cast<SearchBar>(UISearchController::searchBar());
        bar->applyTheme();
        return bar;
    }
    std::shared_ptr<SearchControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SearchControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

  protected:
    // Typing in the bar activates the search and updates the results.
    void observeTyping();
    // Puts the results where the search sits as it turns active, and takes them away as it ends;
    // a controller without results controller has nothing to show.
    virtual void showResults(bool shown) { (void)shown; }

  private:
    void updateResults();

    std::weak_ptr<SearchControllerDelegate> delegate_;
};

// What a list screen hands over as both the results updater and the controller's delegate.
class SearchControllerUpdating : public UISearchResultsUpdating, public SearchControllerDelegate {};

// Installs a new search controller without a results controller on the item: the content stays
// uncovered and the bar stays when the content scrolls; an item with a title gives the bar the
// placeholder "Search <title>".
void setUpSearchController(UINavigationItem& item,
                           const std::shared_ptr<SearchControllerUpdating>& updater);

// The case search's controller on the item: the navigation bar hides while it searches, the
// content stays uncovered, the placeholder is "Search" and the bar stays when the content scrolls.
void setUpCaseSearchController(UINavigationItem& item,
                               const std::shared_ptr<SearchControllerUpdating>& updater);
