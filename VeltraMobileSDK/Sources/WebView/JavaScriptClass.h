#pragma once
// The description of one page plug-in from which its page-side class is generated: its
// JavaScript name, methods, properties with their values when described, and extra scripts.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeltraMobileSDK/Sources/WebView/VKTJSExport.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPluginScript.h"

class JavaScriptClass;

class JavaScriptMethod {
  public:
    JavaScriptMethod(std::string id, const std::string& nativeSelector,
                     std::string nativeTypeEncoding, std::weak_ptr<JavaScriptClass> parent,
                     const VKTJSExportedMethod* native);

    // The JavaScript name of a selector: a promise ending (":promise:" or "WithPromise:", any
    // letter case) is cut off, and each letter after a colon is upper-cased with the colons
    // dropped. acceptsPromise tells whether such an ending was there.
    static std::string jsName(const std::string& selector, bool* acceptsPromise = nullptr);

    // A fresh upper-case UUID; not part of the generated text.
    const std::string& id() const { return id_; }
    const std::string& name() const { return name_; }
    bool isInstance() const { return true; }
    bool acceptsPromise() const { return acceptsPromise_; }
    std::shared_ptr<JavaScriptClass> parent() const { return parent_.lock(); }
    const std::string& nativeSelector() const { return nativeSelector_; }
    const std::string& nativeTypeEncoding() const { return nativeTypeEncoding_; }
    // The exported method the bridge invokes.
    const VKTJSExportedMethod& native() const { return *native_; }

  private:
    std::string id_;
    std::string name_;
    bool acceptsPromise_ = false;
    std::weak_ptr<JavaScriptClass> parent_;
    std::string nativeSelector_;
    std::string nativeTypeEncoding_;
    const VKTJSExportedMethod* native_;
};

class JavaScriptProperty {
  public:
    // The attribute codes a description keeps; the others (retain, copy, backing variable...)
    // are skipped.
    enum class AttributeKey : char {
        customGetter = 'G',
        customSetter = 'S',
        dynamic = 'D',
        nonatomic = 'N',
        readonly = 'R',
        typeEncoding = 'T',
        weak = 'W',
    };
    using Attributes = std::map<AttributeKey, std::string>;

    JavaScriptProperty(std::string id, std::string name, Attributes attributes,
                       std::weak_ptr<JavaScriptClass> parent, const VKTJSExportedProperty* native);

    // The retained attributes of an attribute list such as "T@\"VKTJSValue\",R,N".
    static Attributes parseAttributes(const std::string& attributeList);

    // A fresh upper-case UUID: the key of the value in the page's cache and in updates.
    const std::string& id() const { return id_; }
    const std::string& name() const { return name_; }
    bool isInstance() const { return true; }
    const Attributes& attributes() const { return attributes_; }
    std::shared_ptr<JavaScriptClass> parent() const { return parent_.lock(); }
    const VKTJSValue& initialValue() const { return initialValue_; }
    void setInitialValue(VKTJSValue value) { initialValue_ = std::move(value); }
    // The custom getter, else the name.
    std::string nativeGetter() const;
    // Nothing when read-only; else the custom setter, else "set" + Name + ":".
    std::optional<std::string> nativeSetter() const;
    const VKTJSExportedProperty& native() const { return *native_; }

  private:
    std::string id_;
    std::string name_;
    Attributes attributes_;
    std::weak_ptr<JavaScriptClass> parent_;
    VKTJSValue initialValue_;
    const VKTJSExportedProperty* native_;
};

class JavaScriptClass {
  public:
    explicit JavaScriptClass(std::string name) : name_(std::move(name)) {}

    // The plug-in's JavaScript name ("calendar", "__device").
    const std::string& name() const { return name_; }
    // The name with its first letter upper-cased: "Calendar".
    std::string className() const;
    // The name with its first letter lower-cased: "calendar".
    std::string instanceName() const;

    // Unique by name, in the order described.
    const std::vector<std::shared_ptr<JavaScriptMethod>>& instanceMethods() const {
        return instanceMethods_;
    }
    const std::vector<std::shared_ptr<JavaScriptProperty>>& instanceProperties() const {
        return instanceProperties_;
    }
    const std::vector<VKTWebViewPluginScript>& customScripts() const { return customScripts_; }

    // False when one of that name is there already (the earlier one stays).
    bool insertMethod(std::shared_ptr<JavaScriptMethod> method);
    bool insertProperty(std::shared_ptr<JavaScriptProperty> property);
    template <class Predicate>
    void removeMethodsIf(Predicate predicate) {
        std::erase_if(instanceMethods_, predicate);
    }
    void setCustomScripts(std::vector<VKTWebViewPluginScript> scripts) {
        customScripts_ = std::move(scripts);
    }

    const JavaScriptMethod* methodWithSelector(const std::string& selector) const;
    const JavaScriptProperty* propertyWithSetter(const std::string& selector) const;
    const JavaScriptProperty* propertyNamed(const std::string& name) const;

  private:
    std::string name_;
    std::vector<std::shared_ptr<JavaScriptMethod>> instanceMethods_;
    std::vector<std::shared_ptr<JavaScriptProperty>> instanceProperties_;
    std::vector<VKTWebViewPluginScript> customScripts_;
};
