#pragma once
// What a page plug-in class exports to its page: its JavaScript name and one or more export
// protocols, each declaring the methods (by selector) and properties (with their attribute
// texts) that the page may use. The page-side class is generated from it, and the bridge calls
// nothing a plug-in does not declare here.
//
//   const VKTJSExport& CalendarPlugin::exportTable() {
//       static const VKTJSExport table =
//           VKTJSExport::of<CalendarPlugin>("calendar")
//               .protocol("CalendarWebViewPluginExport")
//               .method<&CalendarPlugin::fetchEvents>("fetchEvents:::promise:")
//               .property("onLine", "T@\"VKTJSValue\",R,N", &CalendarPlugin::onLine);
//       return table;
//   }
//
// Only the protocols of the plug-in's own class count: a subclass that declares no table of its
// own keeps its superclass's JavaScript name but exports no members.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "VeltraMobileSDK/Sources/WebView/VKTJSPromise.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

class VKTWebViewPlugin;

// A method the page may call. Its parameters are page values, the last one optionally the
// promise through which it answers.
struct VKTJSExportedMethod {
    using Invoker = std::function<void(VKTWebViewPlugin& plugin, std::vector<VKTJSValue> arguments,
                                       std::shared_ptr<VKTJSPromise> promise)>;

    std::string selector;      // "fetchEvents:::promise:"
    std::string typeEncoding;  // "v48@0:8@16@24@32@40"
    std::size_t valueParameterCount = 0;
    bool takesPromise = false;
    // Called with exactly valueParameterCount arguments, and a promise when takesPromise.
    Invoker invoke;
};

// A property the page reads (and, unless read-only, writes).
struct VKTJSExportedProperty {
    using Getter = std::function<std::optional<VKTJSValue>(const VKTWebViewPlugin& plugin)>;
    using Setter = std::function<void(VKTWebViewPlugin& plugin, const VKTJSValue& value)>;

    std::string name;
    // The attribute list as the object runtime writes it: "T@\"VKTJSValue\",R,N",
    // "T@\"VKTJSValue\",&,N,GisOnline,SsetIsOnline:".
    std::string attributes;
    Getter get;
    Setter set;  // empty for a read-only property
};

struct VKTJSExportProtocol {
    std::string name;
    std::vector<VKTJSExportedProperty> properties;
    std::vector<VKTJSExportedMethod> methods;
};

class VKTJSExport {
  public:
    template <class Plugin>
    static VKTJSExport of(std::string name) {
        static_assert(std::is_base_of_v<VKTWebViewPlugin, Plugin>);
        return VKTJSExport(std::move(name), typeid(Plugin));
    }

    // The JavaScript name: the key of the registry, of the bridge and of the page object.
    const std::string& name() const { return name_; }
    // The class whose own protocols these are.
    std::type_index declaringClass() const { return declaringClass_; }
    const std::vector<VKTJSExportProtocol>& protocols() const { return protocols_; }

    // Starts the next protocol; methods and properties join the latest one.
    VKTJSExport&& protocol(std::string protocolName) &&;

    // A method with page-value parameters (VKTJSValue, by value or const reference) and
    // optionally a std::shared_ptr<VKTJSPromise> last; its selector has one colon per parameter.
    template <auto Method>
    VKTJSExport&& method(std::string selector) && {
        addMethod(makeMethod<Method>(std::move(selector)));
        return std::move(*this);
    }

    // A property read through `getter` (returning a VKTJSValue or an optional one) and, when
    // given, written through `setter` (taking a VKTJSValue).
    template <class Plugin, class Value>
    VKTJSExport&& property(std::string propertyName, std::string attributes,
                           Value (Plugin::*getter)() const) && {
        addProperty({std::move(propertyName), std::move(attributes), getterFor(getter), {}});
        return std::move(*this);
    }
    template <class Plugin, class Value, class Argument>
    VKTJSExport&& property(std::string propertyName, std::string attributes,
                           Value (Plugin::*getter)() const, void (Plugin::*setter)(Argument)) && {
        VKTJSExportedProperty::Setter set = [setter](VKTWebViewPlugin& plugin,
                                                     const VKTJSValue& value) {
            (static_cast<Plugin&>(plugin).*setter)(value);
        };
        addProperty(
            {std::move(propertyName), std::move(attributes), getterFor(getter), std::move(set)});
        return std::move(*this);
    }
    // A property with hand-made accessors.
    VKTJSExport&& property(VKTJSExportedProperty property) && {
        addProperty(std::move(property));
        return std::move(*this);
    }
    VKTJSExport&& method(VKTJSExportedMethod method) && {
        addMethod(std::move(method));
        return std::move(*this);
    }

    // The colons of a selector: the number of parameters of its method.
    static std::size_t parameterCount(std::string_view selector);
    // The type encoding of a method returning nothing and taking `parameters` objects.
    static std::string objectMethodTypeEncoding(std::size_t parameters);

  private:
    VKTJSExport(std::string name, std::type_index declaringClass)
        : name_(std::move(name)), declaringClass_(declaringClass) {}

    void addMethod(VKTJSExportedMethod method);
    void addProperty(VKTJSExportedProperty property);

    template <class T>
    static constexpr bool isValueParameter = std::is_same_v<std::remove_cvref_t<T>, VKTJSValue>;
    template <class T>
    static constexpr bool isPromiseParameter =
        std::is_same_v<std::remove_cvref_t<T>, std::shared_ptr<VKTJSPromise>>;

    template <class Plugin, class Value>
    static VKTJSExportedProperty::Getter getterFor(Value (Plugin::*getter)() const) {
        static_assert(std::is_constructible_v<std::optional<VKTJSValue>, Value>,
                      "an exported property reads as a VKTJSValue");
        return [getter](const VKTWebViewPlugin& plugin) -> std::optional<VKTJSValue> {
            return (static_cast<const Plugin&>(plugin).*getter)();
        };
    }

    template <class... Parameters>
    struct MethodShape {
        static constexpr std::size_t count = sizeof...(Parameters);
        // Shifted by one, so that an empty list asks for `void`.
        static constexpr bool takesPromise =
            isPromiseParameter<std::tuple_element_t<count, std::tuple<void, Parameters...>>>;
        static constexpr std::size_t valueCount = takesPromise ? count - 1 : count;
        static constexpr bool isValid() {
            constexpr bool values[] = {isValueParameter<Parameters>..., true};
            for (std::size_t i = 0; i < valueCount; ++i) {
                if (!values[i])
                    return false;
            }
            return true;
        }
    };

    template <auto Method, class Plugin, class Self, class... Parameters>
    static VKTJSExportedMethod makeMethodOf(std::string selector) {
        using Shape = MethodShape<Parameters...>;
        static_assert(Shape::isValid(),
                      "exported methods take VKTJSValue parameters and optionally a promise last");
        VKTJSExportedMethod method;
        method.selector = std::move(selector);
        method.typeEncoding = objectMethodTypeEncoding(Shape::count);
        method.valueParameterCount = Shape::valueCount;
        method.takesPromise = Shape::takesPromise;
        method.invoke = [](VKTWebViewPlugin& plugin, std::vector<VKTJSValue> arguments,
                           std::shared_ptr<VKTJSPromise> promise) {
            auto& self = static_cast<Self&>(plugin);
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                if constexpr (Shape::takesPromise) {
                    (self.*Method)(arguments[I]..., std::move(promise));
                } else {
                    (void)promise;
                    (self.*Method)(arguments[I]...);
                }
            }
            (std::make_index_sequence<Shape::valueCount>());
        };
        return method;
    }

    template <auto Method, class Plugin, class... Parameters>
    static VKTJSExportedMethod makeMethodFor(std::string selector,
                                             void (Plugin::*)(Parameters...)) {
        return makeMethodOf<Method, Plugin, Plugin, Parameters...>(std::move(selector));
    }
    template <auto Method, class Plugin, class... Parameters>
    static VKTJSExportedMethod makeMethodFor(std::string selector,
                                             void (Plugin::*)(Parameters...) const) {
        return makeMethodOf<Method, Plugin, const Plugin, Parameters...>(std::move(selector));
    }

    template <auto Method>
    static VKTJSExportedMethod makeMethod(std::string selector) {
        return makeMethodFor<Method>(std::move(selector), Method);
    }

    std::string name_;
    std::type_index declaringClass_;
    std::vector<VKTJSExportProtocol> protocols_;
};
