#pragma once
// What the local server's sign-in modules share: pages laid out as a provider's sign-in pages
// are, the form and query items of a request, redirect URIs with answer items, and base64url.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Mutex.h"

namespace providerpages {

using Form = std::map<std::string, std::string>;

std::string base64URL(const unsigned char* data, std::size_t size);
std::string base64URL(const std::string& text);
// A page laid out for the phone's width, every field named by its label.
std::string providerPage(const std::string& title, const std::string& body);
// One labelled input; the label's "for" is the input's id. A `focused` one has the focus as the
// page opens.
std::string labelledInput(const std::string& label, const std::string& id, const std::string& name,
                          const std::string& type, const std::string& autocomplete,
                          const std::string& value = {}, bool focused = false);
Form formOf(const LocalServer::Request& request);
Form queryOf(const LocalServer::Request& request);
// The item's value, empty when absent.
std::string value(const Form& form, const std::string& name);
// `url` with the items appended to its query.
std::string withQuery(const std::string& url,
                      const std::vector<std::pair<std::string, std::string>>& items);

// What a module saw happen, in order. Thread-safe.
class EventLog {
  public:
    void add(std::string event);
    std::vector<std::string> all() const;
    int count(const std::string& event) const;

  private:
    mutable veltra::Mutex mutex_;
    std::vector<std::string> events_ GUARDED_BY(mutex_);
};

}  // namespace providerpages
