#pragma once
// Assembles the user script of a web view's plug-ins: the page-side bridge runtime, one class and
// one instance per plug-in under window.vkt.plugins, each plug-in's own scripts, and a closing
// prompt() that pulls the property changes made in the meantime.

#include <memory>
#include <string>
#include <vector>

#include "VeltraMobileSDK/Sources/WebView/JavaScriptClass.h"

class JavaScriptAssembler {
  public:
    static std::string script(const std::vector<std::shared_ptr<JavaScriptClass>>& classes);
    // The page-side bridge runtime: window.vkt.plugins with __call, __callP and the four
    // functions the native side calls.
    static std::string bridgeRuntimeSource();

  private:
    static std::string classBlock(const JavaScriptClass& javaScriptClass);
    static std::string classText(const JavaScriptClass& javaScriptClass);
};
