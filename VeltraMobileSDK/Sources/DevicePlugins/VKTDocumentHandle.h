#pragma once
// What pages see of stored documents: a handle (the identifier a store issued, with the file's
// name, size and MIME type) and a location, which is a stored document or an http(s) address.
// Both are read from the page's values with the rules the documents plug-in publishes; the
// readings throw the platform's coding or URL errors.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Foundation/URL.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

struct VKTDocumentHandle {
    std::string id;
    std::string name;
    std::uint64_t size = 0;
    // Empty when unknown.
    std::string type;

    // {"id", "name", "size", "type"}, every key always present.
    VKTJSValue jsValue() const;
    static VKTJSValue jsValue(const std::vector<VKTDocumentHandle>& handles);
    // "id" must be a text (else CocoaError coderValueNotFound, with no user info); the others
    // default when absent or of another type; "size" is cut to a whole number, never below 0.
    static VKTDocumentHandle fromJSValue(const VKTJSValue& value);

    bool operator==(const VKTDocumentHandle&) const = default;
};

class VKTDocumentLocation {
  public:
    static VKTDocumentLocation local(VKTDocumentHandle handle) {
        return VKTDocumentLocation(std::move(handle));
    }
    static VKTDocumentLocation remote(URL url) { return VKTDocumentLocation(std::move(url)); }

    // An object is a stored document; a text parsed as a URL whose scheme holds "http" is a web
    // address (any other URL: URLError badURL, "Only remote URLs are supported.", logged); anything
    // else, a text that is no URL among them, is CocoaError coderInvalidValue, "Invalid argument
    // provided.".
    static VKTDocumentLocation fromJSValue(const VKTJSValue& value);

    bool isLocal() const { return std::holds_alternative<VKTDocumentHandle>(value_); }
    // Null for the other case.
    const VKTDocumentHandle* handle() const { return std::get_if<VKTDocumentHandle>(&value_); }
    const URL* url() const { return std::get_if<URL>(&value_); }

  private:
    explicit VKTDocumentLocation(VKTDocumentHandle handle) : value_(std::move(handle)) {}
    explicit VKTDocumentLocation(URL url) : value_(std::move(url)) {}

    std::variant<VKTDocumentHandle, URL> value_;
};
