#pragma once
// Describes page plug-ins for the class generation: reads the export protocols of the plug-in's
// own class, calls each property's getter once for its initial value, and leaves property
// accessors out of the methods. One parser serves any number of plug-ins, one at a time.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "VeltraMobileSDK/Sources/WebView/JavaScriptClass.h"

class VKTWebViewPlugin;

class JavaScriptParser {
  public:
    using IdentifierMaker = std::function<std::string()>;

    // Ids are fresh upper-case UUIDs unless `makeIdentifier` is given.
    explicit JavaScriptParser(IdentifierMaker makeIdentifier = {});

    // The plug-in must export (jsExport() not null). Main thread: it calls the getters.
    std::shared_ptr<JavaScriptClass> parseClass(const VKTWebViewPlugin& plugin);

  private:
    IdentifierMaker makeIdentifier_;
    std::set<std::string> classNameCache_;
    std::set<std::string> instanceNameCache_;
};
