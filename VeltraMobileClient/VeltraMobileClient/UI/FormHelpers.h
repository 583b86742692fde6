#pragma once
// Small pieces that single native screens rely on: the identity of an autocomplete option, the
// page names of the rich-text editor, escaping a text for a single- or double-quoted script
// string, installing a search controller in a navigation item, and the form's scroll handler.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UISearchController.h"

// A row of the autocomplete list: equal when all three fields are.
struct FormAutocompleteOption {
    std::string primaryLabel;
    std::optional<std::string> secondaryLabel;
    std::string value;  // the key of the engine's option

    // primaryLabel, value and secondaryLabel run together, without separators.
    std::string id() const { return primaryLabel + value + secondaryLabel.value_or(""); }
    // The shared option that stands for no selection.
    static const FormAutocompleteOption& empty();
    bool operator==(const FormAutocompleteOption&) const = default;
};

// The editor page each mode of the rich-text view loads.
enum class RichTextViewMode { simple, advanced, viewer };
std::string_view rawValue(RichTextViewMode mode);
std::optional<RichTextViewMode> richTextViewModeFromRawValue(std::string_view raw);

// Backslashes first, then quotes, line breaks, tabs and the separators U+0085, U+2028 and
// U+2029, so that the text stays one string literal of a script.
std::string javaScriptEscaped(std::string_view text);

// Sets the search controller, which keeps the navigation bar out of the way and the content
// readable while searching, and keeps the search bar when the content scrolls.
void installSearchController(UINavigationItem& item,
                             const std::shared_ptr<UISearchController>& controller);

// Brings a view of the form into sight, at most once per half second: the first view sent in
// each half-second window wins and is scrolled to when the window ends. Main thread only.
class FormScrollHandler : public std::enable_shared_from_this<FormScrollHandler> {
  public:
    static constexpr std::chrono::milliseconds window{500};

    static std::shared_ptr<FormScrollHandler> make(std::weak_ptr<UIScrollView> scrollView);

    // Asks for the view to be scrolled into sight.
    void send(const std::shared_ptr<UIView>& view);
    // Makes the view's frame visible, moved into the scroll view's coordinates at x = 0; nothing
    // when the scroll view is gone or the view has left the hierarchy.
    static void scrollToVisible(const std::shared_ptr<UIView>& view,
                                const std::shared_ptr<UIScrollView>& scrollView);

  private:
    FormScrollHandler(std::weak_ptr<UIScrollView> scrollView)
        : scrollView_(std::move(scrollView)), start_(Clock::current()->now()) {}
    void endWindow();

    std::weak_ptr<UIScrollView> scrollView_;
    Clock::TimePoint start_;  // windows are counted from here
    std::weak_ptr<UIView> pending_;
    bool hasPending_ = false;
    std::shared_ptr<DispatchWorkItem> windowEnd_;
};
