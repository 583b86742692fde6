#pragma once
// The scripts and message handlers of the web views that share a configuration. Changes reach
// those web views at once: a new handler is callable in the current documents, user scripts
// apply from the next document on. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/WebKit/WKScriptMessage.h"
#include "Platform/WebKit/WKUserScript.h"

class WKUserContentController : public std::enable_shared_from_this<WKUserContentController> {
  public:
    // What a web view learns of changes to a controller it uses.
    class Observer {
      public:
        virtual ~Observer() = default;
        virtual void userScriptAdded(const std::shared_ptr<WKUserScript>& script) = 0;
        virtual void allUserScriptsRemoved() = 0;
        virtual void scriptMessageHandlerAdded(const std::string& name) = 0;
        virtual void scriptMessageHandlerRemoved(const std::string& name) = 0;
    };

    static std::shared_ptr<WKUserContentController> make() {
        return std::make_shared<WKUserContentController>();
    }

    // In the order they were added, which is the order they run in.
    const std::vector<std::shared_ptr<WKUserScript>>& userScripts() const { return userScripts_; }
    void addUserScript(std::shared_ptr<WKUserScript> script);
    void removeAllUserScripts();

    // The controller keeps the handler. A second handler under a name in use throws
    // std::invalid_argument.
    void add(std::shared_ptr<WKScriptMessageHandler> handler, const std::string& name);
    void removeScriptMessageHandler(const std::string& name);
    void removeAllScriptMessageHandlers();
    std::shared_ptr<WKScriptMessageHandler> scriptMessageHandler(const std::string& name) const;
    std::vector<std::string> scriptMessageHandlerNames() const;

    // An object held for the controller's lifetime under a key of the caller's choosing.
    void setAttachment(const std::string& key, std::shared_ptr<void> value);
    std::shared_ptr<void> attachment(const std::string& key) const;

    // For web views: observers are held weakly.
    void addObserver(std::weak_ptr<Observer> observer);

  private:
    template <class F>
    void notify(F&& f);

    std::vector<std::shared_ptr<WKUserScript>> userScripts_;
    std::map<std::string, std::shared_ptr<WKScriptMessageHandler>> handlers_;
    std::map<std::string, std::shared_ptr<void>> attachments_;
    std::vector<std::weak_ptr<Observer>> observers_;
};
