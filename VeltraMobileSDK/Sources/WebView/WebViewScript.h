#pragma once
// A bridge script of the web view: a script message handler with its handler name and the page
// script it installs. The scripts installed in a web view are listed on its user content
// controller, which holds them for its lifetime.

#include <memory>
#include <string>
#include <vector>

#include "Platform/WebKit/WKScriptMessage.h"
#include "Platform/WebKit/WKUserContentController.h"
#include "Platform/WebKit/WKUserScript.h"

class WebViewScript : public WKScriptMessageHandler {
  public:
    // The message handler name, also the script's key among the installed ones.
    virtual std::string name() const = 0;
    virtual std::shared_ptr<WKUserScript> userScript() const = 0;
};

// The scripts installed in the controller, in installation order; empty when none was.
std::vector<std::shared_ptr<WebViewScript>> installedScripts(
    const WKUserContentController& controller);
// The installed script of that name, or null.
std::shared_ptr<WebViewScript> installedScript(const WKUserContentController& controller,
                                               const std::string& name);
// Lists the script, adds it as message handler under its name and adds its page script.
void installScript(WKUserContentController& controller,
                   const std::shared_ptr<WebViewScript>& script);
// Removes every page script of the controller, the message handler of each listed script, and
// forgets the list.
void removeAllScripts(WKUserContentController& controller);
