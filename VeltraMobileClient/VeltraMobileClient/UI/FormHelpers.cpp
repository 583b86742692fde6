#include "VeltraMobileClient/VeltraMobileClient/UI/FormHelpers.h"

#include "Platform/Foundation/MainThread.h"

#include <array>
#include <utility>

const FormAutocompleteOption& FormAutocompleteOption::empty() {
    static const FormAutocompleteOption option{"", std::nullopt, ""};
    return option;
}

namespace {

constexpr std::array<std::pair<RichTextViewMode, std::string_view>, 3> modes{{
    {RichTextViewMode::simple, "index_simple"},
    {RichTextViewMode::advanced, "index"},
    {RichTextViewMode::viewer, "index_viewer"},
}};

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string_view rawValue(RichTextViewMode mode) {
    for (const auto& [candidate, raw] : modes)
        if (candidate == mode)
            return raw;
    return {};
}

std::optional<RichTextViewMode> richTextViewModeFromRawValue(std::string_view raw) {
    for (const auto& [mode, candidate] : modes)
        if (candidate == raw)
            return mode;
    return std::nullopt;
}

std::string javaScriptEscaped(std::string_view text) {
    std::string escaped(text);
    static constexpr std::pair<std::string_view, std::string_view> steps[] = {
        {"\\", "\\\\"},          {"\"", "\\\""},          {"'", "\\'"},
        {"\n", "\\n"},           {"\r", "\\r"},           {"\t", "\\t"},
        {"\u0085", "\\u{0085}"}, {"\u2028", "\\u{2028}"}, {"\u2029", "\\u{2029}"},
    };
    for (const auto& [from, to] : steps)
        replaceAll(escaped, from, to);
    return escaped;
}

void installSearchController(UINavigationItem& item,
                             const std::shared_ptr<UISearchController>& controller) {
    item.setSearchController(controller);
    if (const auto& installed = item.searchController()) {
        installed->setHidesNavigationBarDuringPresentation(true);
        installed->setObscuresBackgroundDuringPresentation(false);
    }
    item.setHidesSearchBarWhenScrolling(false);
}

std::shared_ptr<FormScrollHandler> FormScrollHandler::make(std::weak_ptr<UIScrollView> scrollView) {
    return std::shared_ptr<FormScrollHandler>(new FormScrollHandler(std::move(scrollView)));
}

void FormScrollHandler::send(const std::shared_ptr<UIView>& view) {
    veltra::checkOnMainThread();
    if (hasPending_)
        return;  // a later view of the same window is dropped
    pending_ = view;
    hasPending_ = true;
    const auto now = Clock::current()->now();
    const auto elapsed = now - start_;
    const auto windows = elapsed / std::chrono::duration_cast<Clock::Duration>(window) + 1;
    const auto end = start_ + windows * std::chrono::duration_cast<Clock::Duration>(window);
    const std::weak_ptr<FormScrollHandler> weak = weak_from_this();
    windowEnd_ = DispatchQueue::main()->asyncAfter(end, [weak] {
        if (auto self = weak.lock())
            self->endWindow();
    });
}

void FormScrollHandler::endWindow() {
    auto view = pending_.lock();
    pending_.reset();
    hasPending_ = false;
    windowEnd_.reset();
    if (view)
        scrollToVisible(view, scrollView_.lock());
}

void FormScrollHandler::scrollToVisible(const std::shared_ptr<UIView>& view,
                                        const std::shared_ptr<UIScrollView>& scrollView) {
    if (!scrollView || !view || !view->superview())
        return;
    // The frame's origin, from the superview's coordinates up to the scroll view's content.
    CGFloat y = view->frame().origin.y;
    for (auto ancestor = view->superview(); ancestor != scrollView;
         ancestor = ancestor->superview()) {
        if (!ancestor)
            return;  // not inside this scroll view
        y += ancestor->frame().origin.y;
        if (const auto* scrolling = dynamic_cast<const UIScrollView*>(ancestor.get()))
            y -= scrolling->contentOffset().y;
    }
    const CGSize size = view->frame().size;
    scrollView->scrollRectToVisible(CGRect::make(0, y, size.width, size.height), true);
}
