#include "Platform/UIKit/UIAppearance.h"

#include <algorithm>
#include <list>
#include <utility>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/UIKit/UIView.h"

namespace uiappearance_detail {
namespace {

// A list, so that proxies handed out stay where they are.
std::list<Proxy>& proxies() {
    static NoDestructor<std::list<Proxy>> all;
    return *all;
}

bool isContained(const UIView& view, const Matcher& isContainer) {
    for (auto responder = view.nextResponder(); responder; responder = responder->nextResponder()) {
        if (isContainer(*responder))
            return true;
    }
    return false;
}

// The view whose proxies are being applied; setters that it calls on other views count as theirs.
const UIView*& viewBeingStyled() {
    static const UIView* view = nullptr;
    return view;
}

void applyProxy(const Proxy& proxy, UIView& view) {
    for (const auto& [property, value] : proxy.values) {
        if (view.isAppearancePropertySet(property))
            continue;
        auto applier = std::find_if(proxy.appliers.begin(), proxy.appliers.end(),
                                    [&](const auto& entry) { return entry.first == property; });
        if (applier != proxy.appliers.end() && applier->second)
            applier->second(view, value);
    }
}

}  // namespace

Proxy& proxy(std::type_index target, std::optional<std::type_index> container, Matcher isTarget,
             Matcher isContainer) {
    veltra::checkOnMainThread();
    auto& all = proxies();
    for (auto& existing : all) {
        if (existing.target == target && existing.container == container)
            return existing;
    }
    return all.emplace_back(
        Proxy{target, container, std::move(isTarget), std::move(isContainer), {}, {}});
}

void set(Proxy& proxy, const std::string& property, std::any value, Applier applier) {
    auto sameName = [&](const auto& entry) { return entry.first == property; };
    std::erase_if(proxy.values, sameName);
    std::erase_if(proxy.appliers, sameName);
    proxy.values.emplace_back(property, std::move(value));
    proxy.appliers.emplace_back(property, std::move(applier));
}

const std::any* value(const Proxy& proxy, const std::string& property) {
    for (const auto& [name, stored] : proxy.values) {
        if (name == property)
            return &stored;
    }
    return nullptr;
}

}  // namespace uiappearance_detail

namespace UIAppearance {

void apply(UIView& view) {
    veltra::checkOnMainThread();
    using namespace uiappearance_detail;
    const UIView* outer = std::exchange(viewBeingStyled(), &view);
    struct Restore {
        const UIView* outer;
        ~Restore() { viewBeingStyled() = outer; }
    } restore{outer};
    for (const auto& proxy : proxies()) {
        if (!proxy.isContainer && proxy.isTarget && proxy.isTarget(view))
            applyProxy(proxy, view);
    }
    for (const auto& proxy : proxies()) {
        if (proxy.isContainer && proxy.isTarget && proxy.isTarget(view) &&
            isContained(view, proxy.isContainer)) {
            applyProxy(proxy, view);
        }
    }
}

bool isApplying(const UIView& view) {
    return uiappearance_detail::viewBeingStyled() == &view;
}

void resetAll() {
    uiappearance_detail::proxies().clear();
}

}  // namespace UIAppearance
