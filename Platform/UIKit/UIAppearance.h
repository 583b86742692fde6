#pragma once
// Appearance proxies: property values recorded for a class of views, for all of them or only for
// those inside an instance of a container class (a view or a controller up the responder chain).
// A view takes the values of every proxy that matches it when it joins a window, the general
// proxies first and the contained ones after them, each in the order its values were written; a
// value written again replaces the earlier one. A property the view was given itself keeps its
// value, whenever it was set (UIView::isAppearancePropertySet). Proxies of classes that are not
// views only keep their values for readers. Main thread only.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

class UIResponder;
class UIView;

namespace uiappearance_detail {

using Applier = std::function<void(UIView&, const std::any&)>;
using Matcher = std::function<bool(const UIResponder&)>;

struct Proxy {
    std::type_index target;
    std::optional<std::type_index> container;
    Matcher isTarget;                                      // null for classes that are not views
    Matcher isContainer;                                   // null for the general proxy
    std::vector<std::pair<std::string, std::any>> values;  // in write order
    std::vector<std::pair<std::string, Applier>> appliers;
};

Proxy& proxy(std::type_index target, std::optional<std::type_index> container, Matcher isTarget,
             Matcher isContainer);
void set(Proxy& proxy, const std::string& property, std::any value, Applier applier);
const std::any* value(const Proxy& proxy, const std::string& property);

}  // namespace uiappearance_detail

template <class T>
class UIAppearanceProxy {
  public:
    explicit UIAppearanceProxy(uiappearance_detail::Proxy& proxy) : proxy_(&proxy) {}

    // Records the value and, for views, how it is applied.
    template <class V>
    void set(const std::string& property, V value,
             std::function<void(T&, const V&)> apply = nullptr) {
        uiappearance_detail::Applier applier;
        if (apply) {
            applier = [apply = std::move(apply)](UIView& view, const std::any& stored) {
                if (auto* target = dynamic_cast<T*>(&view))
                    apply(*target, std::any_cast<const V&>(stored));
            };
        }
        uiappearance_detail::set(*proxy_, property, std::any(std::move(value)), std::move(applier));
    }
    // The value written last, when it has that type.
    template <class V>
    std::optional<V> get(const std::string& property) const {
        const std::any* stored = uiappearance_detail::value(*proxy_, property);
        if (!stored)
            return std::nullopt;
        if (const V* typed = std::any_cast<V>(stored))
            return *typed;
        return std::nullopt;
    }
    bool has(const std::string& property) const {
        return uiappearance_detail::value(*proxy_, property) != nullptr;
    }

  private:
    uiappearance_detail::Proxy* proxy_;
};

namespace UIAppearance {

template <class T>
UIAppearanceProxy<T> appearance() {
    uiappearance_detail::Matcher isTarget;
    if constexpr (std::is_base_of_v<UIResponder, T>)
        isTarget = [](const UIResponder& object) { return dynamic_cast<const T*>(&object); };
    return UIAppearanceProxy<T>(
        uiappearance_detail::proxy(typeid(T), std::nullopt, std::move(isTarget), nullptr));
}

template <class T, class Container>
UIAppearanceProxy<T> appearanceWhenContainedIn() {
    uiappearance_detail::Matcher isTarget;
    if constexpr (std::is_base_of_v<UIResponder, T>)
        isTarget = [](const UIResponder& object) { return dynamic_cast<const T*>(&object); };
    return UIAppearanceProxy<T>(uiappearance_detail::proxy(
        typeid(T), std::type_index(typeid(Container)), std::move(isTarget),
        [](const UIResponder& object) { return dynamic_cast<const Container*>(&object); }));
}

// Applies every matching proxy to the view (not to its subviews), but not to the properties set on
// the view itself.
void apply(UIView& view);
// Whether the proxies are being applied to the view, so that its setters do not count as its own.
bool isApplying(const UIView& view);
// Forgets every proxy; for tests.
void resetAll();

}  // namespace UIAppearance
