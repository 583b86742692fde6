/*
 * Builds the description of one plug-in in two passes: properties first, whose accessor selectors
 * collect in instanceNameCache_, then methods, from which those selectors are taken out again. The
 * described members hold raw pointers to the exported entries they came from, so the entries have
 * to outlive the description. The cache is a member that parseClass fills and empties, so two
 * calls on one parser must not overlap.
 */
#include "VeltraMobileSDK/Sources/WebView/JavaScriptParser.h"

#include <typeinfo>

#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

JavaScriptParser::JavaScriptParser(IdentifierMaker makeIdentifier)
    : makeIdentifier_(makeIdentifier ? std::move(makeIdentifier)
                                     : IdentifierMaker(makeUUIDString)) {}

std::shared_ptr<JavaScriptClass> JavaScriptParser::parseClass(const VKTWebViewPlugin& plugin) {
    const VKTJSExport* exports =
        VKTRequireNotNull(plugin.jsExport(), "a parsed plug-in exports to the page");
    auto parsed = std::make_shared<JavaScriptClass>(exports->name());

    // Protocols adopted by a superclass only do not count.
    static const std::vector<VKTJSExportProtocol> none;
    // A subclass that merely inherits its superclass's export gets the empty list: its description
    // has the name and the custom scripts but no members.
    const auto& protocols =
        exports->declaringClass() == std::type_index(typeid(plugin)) ? exports->protocols() : none;

    for (const auto& protocol : protocols) {
        for (const auto& exported : protocol.properties) {
            auto property = std::make_shared<JavaScriptProperty>(
                makeIdentifier_(), exported.name,
                JavaScriptProperty::parseAttributes(exported.attributes), parsed, &exported);
            if (exported.get) {
                // A getter may yield nothing; the property then keeps its default-constructed
                // value.
                if (auto value = exported.get(plugin))
                    property->setInitialValue(std::move(*value));
            }
            parsed->insertProperty(std::move(property));
        }
    }
    // A writable "title" without custom accessors puts "title" and "setTitle:" in the cache, a
    // read-only one just "title".
    for (const auto& property : parsed->instanceProperties()) {
        instanceNameCache_.insert(property->nativeGetter());
        if (auto setter = property->nativeSetter())
            instanceNameCache_.insert(*setter);
    }
    for (const auto& protocol : protocols) {
        for (const auto& exported : protocol.methods) {
            if (exported.selector.empty() || exported.typeEncoding.empty() || !exported.invoke) {
                veltra::fatalError("Found method description " + exported.selector + " (" +
                                   exported.typeEncoding + ") without name or types.");
            }
            parsed->insertMethod(std::make_shared<JavaScriptMethod>(
                makeIdentifier_(), exported.selector, exported.typeEncoding, parsed, &exported));
        }
    }
    // The comparison is by native selector, not by JavaScript name, because the cache holds native
    // accessors.
    parsed->removeMethodsIf([&](const std::shared_ptr<JavaScriptMethod>& method) {
        return instanceNameCache_.contains(method->nativeSelector());
    });
    parsed->setCustomScripts(plugin.customScripts());

    classNameCache_.clear();
    // Names left here would strip equally named methods from the next plug-in parsed.
    instanceNameCache_.clear();
    return parsed;
}
