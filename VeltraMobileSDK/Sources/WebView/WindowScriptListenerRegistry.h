#pragma once
// The component-event listeners a page registered, by window name and event name. Several
// listeners of one window and event are kept each under its own identifier, oldest first.
// Main thread only.

#include <map>
#include <optional>
#include <string>
#include <vector>

class WindowScriptListenerRegistry {
  public:
    // Adds the identifier unless it is registered for the pair already.
    void add(const std::string& identifier, const std::string& eventName,
             const std::string& windowName);
    // The oldest identifier registered for the pair, or nothing.
    std::optional<std::string> identifier(const std::string& eventName,
                                          const std::string& windowName) const;
    bool contains(const std::string& identifier, const std::string& eventName,
                  const std::string& windowName) const;
    // Removes one identifier; a window keeps its map when it becomes empty.
    void remove(const std::string& identifier, const std::string& eventName,
                const std::string& windowName);

  private:
    std::map<std::string, std::map<std::string, std::vector<std::string>>> managedListeners_;
};
