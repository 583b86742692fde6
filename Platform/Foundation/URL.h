#pragma once
// URL values: parsing (RFC 3986), components, file URLs, path editing, resolution against a base,
// query items and percent-encoding.

#include <bitset>
#include <compare>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The ASCII characters that percent-encoding leaves as they are; every other byte, and every
// byte outside ASCII, is encoded.
class URLCharacterSet {
  public:
    URLCharacterSet() = default;
    explicit URLCharacterSet(std::string_view characters);

    static const URLCharacterSet& urlUserAllowed();
    static const URLCharacterSet& urlPasswordAllowed();
    static const URLCharacterSet& urlHostAllowed();
    static const URLCharacterSet& urlPathAllowed();
    static const URLCharacterSet& urlQueryAllowed();
    static const URLCharacterSet& urlFragmentAllowed();

    bool contains(char c) const {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 128 && bits_.test(byte);
    }
    URLCharacterSet inserting(std::string_view characters) const;
    URLCharacterSet removing(std::string_view characters) const;

  private:
    std::bitset<128> bits_;
};

// Encodes every byte of `text` outside `allowed` as "%XX" (upper-case hex).
std::string addingPercentEncoding(std::string_view text, const URLCharacterSet& allowed);
// Nothing when a "%" is not followed by two hex digits or the result is not UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text);

class URL {
  public:
    // Nothing for text that is not a URI reference (RFC 3986), for the empty text and for a
    // port beyond 65535. Relative references are accepted as they are.
    static std::optional<URL> make(std::string_view string);
    // Resolves a reference against an absolute base; nothing when either does not parse or the
    // base has no scheme.
    static std::optional<URL> make(std::string_view string, const URL& base);
    // A "file://" URL of the absolute form of `path` (relative to the working directory);
    // directories end in "/".
    static URL fileURL(const std::filesystem::path& path, bool isDirectory = false);

    // Copies share the text; a moved-from URL keeps it too (there is no empty URL).
    URL(const URL&) = default;
    URL& operator=(const URL&) = default;

    const std::string& absoluteString() const { return *string_; }
    bool isFileURL() const;
    bool hasDirectoryPath() const;

    // As written; the scheme is not folded to lower case.
    std::optional<std::string> scheme() const;
    // Percent-decoded; an IPv6 host comes without its brackets.
    std::optional<std::string> host() const;
    std::optional<int> port() const;
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    // Percent-decoded, without a trailing "/" (except the root "/").
    std::string path() const;
    std::string percentEncodedPath() const;
    // Percent-encoded, as written.
    std::optional<std::string> query() const;
    std::optional<std::string> fragment() const;

    // "/" first for an absolute path, then each decoded segment.
    std::vector<std::string> pathComponents() const;
    std::string lastPathComponent() const;
    // The text after the last "." of the last component; empty when none.
    std::string pathExtension() const;

    // `component` is plain text: it is percent-encoded, and a "/" inside it separates segments.
    // Exactly one "/" joins it to the path; the query and fragment stay.
    URL appendingPathComponent(std::string_view component, bool isDirectory = false) const;
    URL appendingPathExtension(std::string_view extension) const;
    URL deletingLastPathComponent() const;
    URL deletingPathExtension() const;
    // Removes "." and ".." segments.
    URL standardized() const;

    std::strong_ordering operator<=>(const URL& other) const {
        return string_ == other.string_ ? std::strong_ordering::equal : *string_ <=> *other.string_;
    }
    bool operator==(const URL& other) const {
        return string_ == other.string_ || *string_ == *other.string_;
    }

  private:
    explicit URL(std::string string)
        : string_(std::make_shared<const std::string>(std::move(string))) {}
    URL withPercentEncodedPath(std::string_view path) const;

    // Shared by the copies: a URL never changes, and loading copies it into every request,
    // response and error it makes.
    std::shared_ptr<const std::string> string_;
};

template <>
struct std::hash<URL> {
    std::size_t operator()(const URL& url) const noexcept {
        return std::hash<std::string>()(url.absoluteString());
    }
};

struct URLQueryItem {
    std::string name;
    // Absent for an item written without "=", empty for "name=".
    std::optional<std::string> value;

    bool operator==(const URLQueryItem&) const = default;
};

// A URL taken apart into editable components, held percent-encoded. The plain accessors decode
// and encode; the percentEncoded ones read and write the text as it appears in the URL.
class URLComponents {
  public:
    URLComponents() = default;
    explicit URLComponents(const URL& url);
    // Nothing when the text does not parse as a URL.
    static std::optional<URLComponents> make(std::string_view string);

    // Nothing when the components do not form a URL (for example a path without a leading "/"
    // after a host), or when an encoded component holds what its part may not.
    std::optional<URL> url() const;
    std::optional<std::string> string() const;

    const std::optional<std::string>& scheme() const { return scheme_; }
    void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }
    std::optional<int> port() const { return port_; }
    void setPort(std::optional<int> port) { port_ = port; }

    std::optional<std::string> user() const;
    void setUser(const std::optional<std::string>& user);
    std::optional<std::string> password() const;
    void setPassword(const std::optional<std::string>& password);
    std::optional<std::string> host() const;
    void setHost(const std::optional<std::string>& host);
    std::string path() const;
    void setPath(std::string_view path);
    std::optional<std::string> query() const;
    void setQuery(const std::optional<std::string>& query);
    std::optional<std::string> fragment() const;
    void setFragment(const std::optional<std::string>& fragment);

    const std::optional<std::string>& percentEncodedUser() const { return user_; }
    void setPercentEncodedUser(std::optional<std::string> user) { user_ = std::move(user); }
    const std::optional<std::string>& percentEncodedPassword() const { return password_; }
    void setPercentEncodedPassword(std::optional<std::string> p) { password_ = std::move(p); }
    const std::optional<std::string>& percentEncodedHost() const { return host_; }
    void setPercentEncodedHost(std::optional<std::string> host) { host_ = std::move(host); }
    const std::string& percentEncodedPath() const { return path_; }
    void setPercentEncodedPath(std::string path) { path_ = std::move(path); }
    const std::optional<std::string>& percentEncodedQuery() const { return query_; }
    void setPercentEncodedQuery(std::optional<std::string> query) { query_ = std::move(query); }
    const std::optional<std::string>& percentEncodedFragment() const { return fragment_; }
    void setPercentEncodedFragment(std::optional<std::string> f) { fragment_ = std::move(f); }

    // Items in order, split at "&" and at the first "=" of each; decoded. Nothing without a
    // query; no items for the empty query.
    std::optional<std::vector<URLQueryItem>> queryItems() const;
    // Encodes each name and value so that "&", "=", "+" and "#" inside them survive; nothing
    // removes the query.
    void setQueryItems(const std::optional<std::vector<URLQueryItem>>& items);
    // The same, with names and values taken and given percent-encoded.
    std::optional<std::vector<URLQueryItem>> percentEncodedQueryItems() const;
    void setPercentEncodedQueryItems(const std::optional<std::vector<URLQueryItem>>& items);

    bool operator==(const URLComponents&) const = default;

  private:
    std::optional<std::string> scheme_;
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    std::optional<std::string> host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};
