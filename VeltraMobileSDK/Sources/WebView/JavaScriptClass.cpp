#include "VeltraMobileSDK/Sources/WebView/JavaScriptClass.h"

#include <algorithm>

#include "Platform/Foundation/ASCII.h"

namespace {

bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string withFirstLetter(std::string text, bool upper) {
    if (!text.empty()) {
        text[0] = upper ? asciiUpper(text[0]) : asciiLower(text[0]);
    }
    return text;
}

}  // namespace

JavaScriptMethod::JavaScriptMethod(std::string id, const std::string& nativeSelector,
                                   std::string nativeTypeEncoding,
                                   std::weak_ptr<JavaScriptClass> parent,
                                   const VKTJSExportedMethod* native)
    : id_(std::move(id)),
      parent_(std::move(parent)),
      nativeSelector_(nativeSelector),
      nativeTypeEncoding_(std::move(nativeTypeEncoding)),
      native_(native) {
    name_ = jsName(nativeSelector_, &acceptsPromise_);
}

std::string JavaScriptMethod::jsName(const std::string& selector, bool* acceptsPromise) {
    std::string s = selector;
    const std::string lower = asciiLowercase(selector);
    bool promise = false;
    if (endsWith(lower, ":promise:")) {
        s.resize(s.size() - 8);
        promise = true;
    } else if (endsWith(lower, "withpromise:")) {
        s.resize(s.size() - 12);
        promise = true;
    }
    if (acceptsPromise)
        *acceptsPromise = promise;
    std::string name;
    bool marked = false;
    for (char c : s) {
        if (c == ':') {
            marked = true;
        } else if (marked) {
            name.push_back(asciiUpper(c));
            marked = false;
        } else {
            name.push_back(c);
        }
    }
    return name;
}

JavaScriptProperty::JavaScriptProperty(std::string id, std::string name, Attributes attributes,
                                       std::weak_ptr<JavaScriptClass> parent,
                                       const VKTJSExportedProperty* native)
    : id_(std::move(id)),
      name_(std::move(name)),
      attributes_(std::move(attributes)),
      parent_(std::move(parent)),
      native_(native) {}

JavaScriptProperty::Attributes JavaScriptProperty::parseAttributes(
    const std::string& attributeList) {
    Attributes attributes;
    std::size_t start = 0;
    while (start <= attributeList.size()) {
        std::size_t end = attributeList.find(',', start);
        if (end == std::string::npos)
            end = attributeList.size();
        const std::string_view item(attributeList.data() + start, end - start);
        if (!item.empty()) {
            switch (item.front()) {
                case 'G':
                case 'S':
                case 'D':
                case 'N':
                case 'R':
                case 'T':
                case 'W':
                    attributes.insert_or_assign(static_cast<AttributeKey>(item.front()),
                                                std::string(item.substr(1)));
                    break;
                default:
                    break;
            }
        }
        start = end + 1;
    }
    return attributes;
}

std::string JavaScriptProperty::nativeGetter() const {
    auto custom = attributes_.find(AttributeKey::customGetter);
    return custom != attributes_.end() ? custom->second : name_;
}

std::optional<std::string> JavaScriptProperty::nativeSetter() const {
    if (attributes_.contains(AttributeKey::readonly))
        return std::nullopt;
    auto custom = attributes_.find(AttributeKey::customSetter);
    if (custom != attributes_.end())
        return custom->second;
    return "set" + withFirstLetter(name_, true) + ":";
}

std::string JavaScriptClass::className() const {
    return withFirstLetter(name_, true);
}

std::string JavaScriptClass::instanceName() const {
    return withFirstLetter(name_, false);
}

bool JavaScriptClass::insertMethod(std::shared_ptr<JavaScriptMethod> method) {
    const bool taken = std::any_of(instanceMethods_.begin(), instanceMethods_.end(),
                                   [&](const auto& m) { return m->name() == method->name(); });
    if (!taken)
        instanceMethods_.push_back(std::move(method));
    return !taken;
}

bool JavaScriptClass::insertProperty(std::shared_ptr<JavaScriptProperty> property) {
    const bool taken = propertyNamed(property->name()) != nullptr;
    if (!taken)
        instanceProperties_.push_back(std::move(property));
    return !taken;
}

const JavaScriptMethod* JavaScriptClass::methodWithSelector(const std::string& selector) const {
    for (const auto& method : instanceMethods_) {
        if (method->nativeSelector() == selector)
            return method.get();
    }
    return nullptr;
}

const JavaScriptProperty* JavaScriptClass::propertyWithSetter(const std::string& selector) const {
    for (const auto& property : instanceProperties_) {
        if (property->nativeSetter() == selector)
            return property.get();
    }
    return nullptr;
}

const JavaScriptProperty* JavaScriptClass::propertyNamed(const std::string& name) const {
    for (const auto& property : instanceProperties_) {
        if (property->name() == name)
            return property.get();
    }
    return nullptr;
}
