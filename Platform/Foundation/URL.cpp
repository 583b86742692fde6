/*
 * Keeps a URL as its text and answers questions about it by parsing that text with Boost.URL,
 * through a small cache of parses on each thread. An edit builds a new path, splices it into the
 * text and returns a new URL. URLComponents holds the parts percent-encoded: its plain setters
 * encode, its plain getters decode, and string() joins the parts and gives the text only if it
 * parses back to the same parts. Paths and queries are split before they are decoded, because a
 * decoded "%2F" or "%26" looks like a real separator.
 */
#include "Platform/Foundation/URL.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

#include <boost/url.hpp>

#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UTF8.h"

namespace urls = boost::urls;

namespace {

constexpr std::string_view alphanumerics =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

URLCharacterSet makeSet(std::string_view extra) {
    return URLCharacterSet(alphanumerics).inserting("-._~").inserting(extra);
}

// A query item must keep its own separators; "+" reads as a space to form decoders.
const URLCharacterSet& queryItemNameAllowed() {
    static const URLCharacterSet set = URLCharacterSet::urlQueryAllowed().removing("&=+#");
    return set;
}
const URLCharacterSet& queryItemValueAllowed() {
    // "=" may stay in a value, because splitQuery() cuts at the first one only; in a name it has
    // to be encoded.
    static const URLCharacterSet set = URLCharacterSet::urlQueryAllowed().removing("&+#");
    return set;
}

// A URL keeps only its text, and each accessor takes it apart again. A request reads the same
// few URLs many times over on one thread, so each thread keeps its last few parses; a parse
// handed out stays valid after the thread has moved on.
//
// A thread's cache goes at its end with a thread-specific key's destructor, not a thread_local's:
// the thread_local destructors run first, so a thread that read its first URL in a key's
// destructor (a library's per-thread clean-up) made its cache after they had run, and the cache
// was never destroyed. A cache made in a key's destructor is set for the next round of them.
class RecentParses {
  public:
    // Looks for the exact text among the thread's entries and parses it on a miss. Needs no lock,
    // as no other thread sees this cache.
    static std::shared_ptr<const urls::url> of(std::string_view text) {
        Cache* cache = current_;
        if (!cache) {
            // Once the thread's cache went, at its very end, every call parses anew.
            if (ended_)
                return parse(text);
            cache = current_ = new Cache;
            ::pthread_setspecific(key(), cache);
        }
        for (const auto& entry : cache->entries) {
            if (entry && entry->buffer() == text)
                return entry;
        }
        auto made = parse(text);
        cache->entries[cache->next] = made;
        // Slots are overwritten in turn, whether or not they were hit lately: with 4 slots, the
        // fifth new text goes into slot (3 + 1) % 4 = 0.
        cache->next = (cache->next + 1) % cache->entries.size();
        return made;
    }

  private:
    struct Cache {
        std::array<std::shared_ptr<const urls::url>, 4> entries;
        std::size_t next = 0;
    };

    static pthread_key_t key() {
        // One key serves the whole process. Its destructor runs on each ending thread that has set
        // a cache.
        static const pthread_key_t made = [] {
            pthread_key_t created{};
            ::pthread_key_create(&created, [](void* cache) {
                // Both variables are set before the cache is deleted, so a later call on this
                // thread neither follows the old pointer nor makes a cache again.
                current_ = nullptr;
                ended_ = true;
                delete static_cast<Cache*>(cache);
            });
            return created;
        }();
        return made;
    }

    static std::shared_ptr<const urls::url> parse(std::string_view text) {
        // Every URL was checked when it was made.
        return std::make_shared<const urls::url>(urls::parse_uri_reference(text).value());
    }

    // Trivially destroyed, so that a call at the thread's end reads them as the key's
    // destructor left them.
    static inline thread_local Cache* current_ = nullptr;
    static inline thread_local bool ended_ = false;
};

// Views taken from the parse point into its buffer. Keep the returned pointer in a local for as
// long as they are used, since the cache may drop its own reference at a later call.
std::shared_ptr<const urls::url> parsed(std::string_view string) {
    return RecentParses::of(string);
}

std::optional<std::string> decoded(const std::optional<std::string>& encoded) {
    if (!encoded)
        return std::nullopt;
    // An absent part and a part that does not decode to UTF-8 both come out as nullopt.
    return removingPercentEncoding(*encoded);
}

std::optional<std::string> encoded(const std::optional<std::string>& plain,
                                   const URLCharacterSet& allowed) {
    if (!plain)
        return std::nullopt;
    return addingPercentEncoding(*plain, allowed);
}

// Paths on Linux are bytes, so decoding does not insist on UTF-8.
std::optional<std::string> percentDecodedBytes(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        // Two digits must follow: "%41" passes with i = 0 and size 3, while "%4" fails because 0 +
        // 2 >= 2.
        if (i + 2 >= text.size())
            return std::nullopt;
        unsigned byte = 0;
        const char* digits = text.data() + i + 1;
        const auto [end, error] = std::from_chars(digits, digits + 2, byte, 16);
        // For "%4G" from_chars succeeds after one digit; only the check of `end` catches it.
        if (error != std::errc() || end != digits + 2)
            return std::nullopt;
        result += static_cast<char>(byte);
        // Skips the two digits; the loop's own step passes the "%".
        i += 2;
    }
    return result;
}

// For callers that must return some text: if one escape is malformed, the whole text comes back
// undecoded, as "100%" does.
std::string decodedOrRaw(std::string_view text) {
    auto plain = percentDecodedBytes(text);
    return plain ? std::move(*plain) : std::string(text);
}

std::string_view withoutTrailingSlash(std::string_view path) {
    // The root "/" stays as it is, and only one slash goes: "/a//" becomes "/a/".
    if (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// "a=1&b&c=x=y" gives a with "1", b with no value, and c with "x=y". A trailing "&" adds a last
// item with an empty name. The pieces stay encoded.
std::vector<URLQueryItem> splitQuery(std::string_view query) {
    std::vector<URLQueryItem> items;
    if (query.empty())
        return items;
    while (true) {
        const auto end = query.find('&');
        const std::string_view piece = query.substr(0, end);
        const auto equals = piece.find('=');
        if (equals == std::string_view::npos) {
            items.push_back({std::string(piece), std::nullopt});
        } else {
            items.push_back(
                {std::string(piece.substr(0, equals)), std::string(piece.substr(equals + 1))});
        }
        if (end == std::string_view::npos)
            break;
        query.remove_prefix(end + 1);
    }
    return items;
}

std::string joinQuery(const std::vector<URLQueryItem>& items) {
    std::string query;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            query += '&';
        query += items[i].name;
        // Keeps a missing value apart from an empty one: "b" against "b=". Nothing is encoded
        // here, so names and values must already be.
        if (items[i].value)
            query += '=' + *items[i].value;
    }
    return query;
}

std::optional<int> portOf(urls::url_view view) {
    if (!view.has_port() || view.port().empty())
        return std::nullopt;
    return static_cast<int>(view.port_number());
}

// Boost 1.81 accepts "http://a:-1/" as host "a" and path "-1/", and any run of digits as a port.
bool isWellFormed(urls::url_view view) {
    if (view.has_authority() && !view.encoded_path().empty() &&
        !view.encoded_path().starts_with('/')) {
        return false;
    }
    const auto digits = view.port();
    if (digits.empty())
        return true;
    // The port must fit 16 bits, so 65535 passes and 70000 does not.
    return parseDecimal<std::uint16_t>(digits).has_value();
}

// RFC 3986, 5.2.4. (Boost 1.81 keeps the ".." that climb above the root.)
std::string removingDotSegments(std::string_view input) {
    // Each step moves a segment from the input to the output or drops a dot segment. For
    // "/a/b/../c" the output grows to "/a/b", then "/../" cuts it back to "/a", and "/c" follows:
    // "/a/c".
    std::string output;
    auto dropLastSegment = [&output] {
        const auto slash = output.rfind('/');
        // With no slash left the output is emptied, so a ".." above the root has no effect:
        // "/../a" gives "/a".
        output.erase(slash == std::string::npos ? 0 : slash);
    };
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../")) {
            // Removes "/.." but leaves the following slash, which begins the next segment.
            input.remove_prefix(3);
            dropLastSegment();
        } else if (input == "/..") {
            input = "/";
            dropLastSegment();
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // The search starts at 1 because a leading slash belongs to the segment being moved.
            const auto next = input.find('/', 1);
            output += input.substr(0, next);
            input.remove_prefix(next == std::string_view::npos ? input.size() : next);
        }
    }
    return output;
}

// The URL's text with its path replaced. (Boost 1.81's set_encoded_path turns "/" into "/./".)
std::string replacingPath(const std::string& string, std::string_view path) {
    const auto view = parsed(string);
    const auto oldPath = view->encoded_path();
    // The encoded path is a view into the parse's buffer, which holds the same text as `string`,
    // so the offset is valid in both.
    const auto start = static_cast<std::size_t>(oldPath.data() - view->buffer().data());
    std::string prefix = string.substr(0, start);
    // Without an authority, a path "//b" after "file:" would read as host b. It is written
    // "file:/.//b" instead.
    if (!view->has_authority() && path.starts_with("//")) {
        prefix += "/.";
    } else if (!view->has_scheme() && !view->has_authority() &&
               path.substr(0, path.find('/')).find(':') != std::string_view::npos) {
        // A relative path whose first segment has a colon, such as "a:b", would read as scheme
        // "a"; "./a:b" stays a path.
        prefix += "./";
    }
    return prefix + std::string(path) + string.substr(start + oldPath.size());
}

std::string withoutDotSegments(const std::string& string) {
    const auto view = parsed(string);
    // A relative path keeps its dots, since a leading ".." has a meaning only once a base is
    // known.
    if (!view->has_scheme() && !view->is_path_absolute())
        return string;
    return replacingPath(string, removingDotSegments(view->encoded_path()));
}

}  // namespace

// MARK: - Character sets and percent-encoding

URLCharacterSet::URLCharacterSet(std::string_view characters) {
    for (char c : characters) {
        // Only ASCII can be in a set. The cast comes first because a plain char may be negative,
        // which would make a wrong bit index.
        if (static_cast<unsigned char>(c) < 128)
            bits_.set(static_cast<unsigned char>(c));
    }
}

URLCharacterSet URLCharacterSet::inserting(std::string_view characters) const {
    URLCharacterSet result = *this;
    result.bits_ |= URLCharacterSet(characters).bits_;
    return result;
}

URLCharacterSet URLCharacterSet::removing(std::string_view characters) const {
    URLCharacterSet result = *this;
    result.bits_ &= ~URLCharacterSet(characters).bits_;
    return result;
}

const URLCharacterSet& URLCharacterSet::urlUserAllowed() {
    // ":" and "@" are left out, as they end the user name and the user information.
    static const URLCharacterSet set = makeSet("!$&'()*+,;=");
    return set;
}
const URLCharacterSet& URLCharacterSet::urlPasswordAllowed() {
    return urlUserAllowed();
}
const URLCharacterSet& URLCharacterSet::urlHostAllowed() {
    // The colon and the brackets are let through for IPv6 literals such as "[::1]".
    static const URLCharacterSet set = makeSet("!$&'()*+,;=:[]");
    return set;
}
const URLCharacterSet& URLCharacterSet::urlPathAllowed() {
    // "?" and "#" are left out because either would end the path.
    static const URLCharacterSet set = makeSet("!$&'()*+,=:@/");
    return set;
}
const URLCharacterSet& URLCharacterSet::urlQueryAllowed() {
    static const URLCharacterSet set = makeSet("!$&'()*+,;=:@/?");
    return set;
}
const URLCharacterSet& URLCharacterSet::urlFragmentAllowed() {
    return urlQueryAllowed();
}

// Works byte by byte, so a two-byte UTF-8 letter becomes two escapes: "é" gives "%C3%A9". The
// input is taken as plain text: unless `allowed` contains "%", an existing "%20" becomes "%2520".
std::string addingPercentEncoding(std::string_view text, const URLCharacterSet& allowed) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (allowed.contains(c)) {
            result += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            result += '%';
            result += hex[byte >> 4];
            result += hex[byte & 0x0F];
        }
    }
    return result;
}

std::optional<std::string> removingPercentEncoding(std::string_view text) {
    auto bytes = percentDecodedBytes(text);
    // Stricter than the byte decoder: "%FF" is a proper escape but not UTF-8, so it gives nullopt.
    if (!bytes || !isValidUTF8(*bytes))
        return std::nullopt;
    return bytes;
}

// MARK: - URL

std::optional<URL> URL::make(std::string_view string) {
    // The parser would take an empty text as a valid relative reference, so it is refused here.
    if (string.empty())
        return std::nullopt;
    auto view = urls::parse_uri_reference(string);
    if (!view || !isWellFormed(*view))
        return std::nullopt;
    return URL(std::string(string));
}

std::optional<URL> URL::make(std::string_view string, const URL& base) {
    auto reference = urls::parse_uri_reference(string);
    if (!reference)
        return std::nullopt;
    const auto baseView = parsed(*base.string_);
    // A relative base cannot be resolved against.
    if (!baseView->has_scheme())
        return std::nullopt;
    urls::url resolved;
    if (!urls::resolve(*baseView, *reference, resolved))
        return std::nullopt;
    // The resolved text goes through the one-argument make(), so the checks on path and port cover
    // it too.
    return make(withoutDotSegments(std::string(resolved.buffer())));
}

URL URL::fileURL(const std::filesystem::path& path, bool isDirectory) {
    std::string absolute =
        path.is_absolute() ? path.string() : (std::filesystem::current_path() / path).string();
    if (isDirectory && absolute.back() != '/')
        absolute += '/';
    return URL("file://" + addingPercentEncoding(absolute, URLCharacterSet::urlPathAllowed()));
}

bool URL::isFileURL() const {
    auto s = scheme();
    return s && urls::grammar::ci_is_equal(*s, "file");
}

bool URL::hasDirectoryPath() const {
    const auto view = parsed(*string_);
    // Judged by the text alone; the file system is not asked.
    const auto path = view->encoded_path();
    return !path.empty() && path.back() == '/';
}

std::optional<std::string> URL::scheme() const {
    const auto view = parsed(*string_);
    if (!view->has_scheme())
        return std::nullopt;
    return std::string(view->scheme());
}

std::optional<std::string> URL::host() const {
    const auto view = parsed(*string_);
    // A file URL's empty host is no host.
    if (!view->has_authority() || view->encoded_host_address().empty())
        return std::nullopt;
    // The host address comes without the brackets of an IPv6 literal: "[::1]" gives "::1".
    return decodedOrRaw(view->encoded_host_address());
}

std::optional<int> URL::port() const {
    return portOf(*parsed(*string_));
}

std::optional<std::string> URL::user() const {
    const auto view = parsed(*string_);
    if (!view->has_userinfo())
        return std::nullopt;
    return decodedOrRaw(view->encoded_user());
}

std::optional<std::string> URL::password() const {
    const auto view = parsed(*string_);
    if (!view->has_password())
        return std::nullopt;
    return decodedOrRaw(view->encoded_password());
}

std::string URL::path() const {
    // The slash is removed before decoding, so an encoded one at the end survives: "/a%2F" gives
    // "/a/", while "/a/" gives "/a".
    return decodedOrRaw(withoutTrailingSlash(percentEncodedPath()));
}

std::string URL::percentEncodedPath() const {
    return std::string(parsed(*string_)->encoded_path());
}

std::optional<std::string> URL::query() const {
    const auto view = parsed(*string_);
    // A bare "?" counts as an empty query, not a missing one. The text is returned still encoded.
    if (!view->has_query())
        return std::nullopt;
    return std::string(view->encoded_query());
}

std::optional<std::string> URL::fragment() const {
    const auto view = parsed(*string_);
    if (!view->has_fragment())
        return std::nullopt;
    return std::string(view->encoded_fragment());
}

// "/a//b%2Fc/" gives "/", "a" and "b/c": empty segments are skipped, and an encoded slash does not
// split.
std::vector<std::string> URL::pathComponents() const {
    std::vector<std::string> components;
    const std::string encodedPath = percentEncodedPath();
    std::string_view path = encodedPath;
    if (path.starts_with('/'))
        components.emplace_back("/");
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        if (!segment.empty())
            components.push_back(decodedOrRaw(segment));
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return components;
}

std::string URL::lastPathComponent() const {
    // The last of pathComponents(), without making the others.
    const auto view = parsed(*string_);
    const std::string_view whole = view->encoded_path();
    std::string_view path = whole;
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    // Nothing is left for both "/" and an empty path; the untrimmed text tells them apart.
    if (path.empty())
        return whole.starts_with('/') ? "/" : "";
    const auto slash = path.rfind('/');
    return decodedOrRaw(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string URL::pathExtension() const {
    const std::string last = lastPathComponent();
    const auto dot = last.rfind('.');
    // No extension for a name without a dot, a name whose only dot comes first, such as
    // ".profile", or one that ends in a dot. "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == last.size())
        return {};
    return last.substr(dot + 1);
}

// The text is not checked again here, so `path` must already be valid percent-encoded text,
// beginning with "/" if the URL has an authority and the path is not empty.
URL URL::withPercentEncodedPath(std::string_view path) const {
    return URL(replacingPath(*string_, path));
}

URL URL::appendingPathComponent(std::string_view component, bool isDirectory) const {
    const auto view = parsed(*string_);
    std::string path(view->encoded_path());
    while (component.starts_with('/'))
        component.remove_prefix(1);
    if (path.empty() ? view->has_authority() : path.back() != '/')
        path += '/';
    // Slashes inside the component are kept, so "b/c" adds two segments.
    path += addingPercentEncoding(component, URLCharacterSet::urlPathAllowed());
    if (isDirectory && path.back() != '/')
        path += '/';
    return withPercentEncodedPath(path);
}

URL URL::appendingPathExtension(std::string_view extension) const {
    const std::string path = percentEncodedPath();
    if (extension.empty() || path.empty() || path == "/")
        return *this;
    const bool directory = path.back() == '/';
    std::string result(withoutTrailingSlash(path));
    // A slash in the extension is encoded, so it cannot start a new segment. The directory slash
    // goes back behind it: "/a/" with "txt" gives "/a.txt/".
    result +=
        '.' + addingPercentEncoding(extension, URLCharacterSet::urlPathAllowed().removing("/"));
    if (directory)
        result += '/';
    return withPercentEncodedPath(result);
}

URL URL::deletingLastPathComponent() const {
    const std::string path = percentEncodedPath();
    if (path.empty() || path == "/")
        return *this;
    const std::string_view trimmed = withoutTrailingSlash(path);
    const auto slash = trimmed.rfind('/');
    // A single relative segment lies in the base's own directory, written "./" because an empty
    // path would mean something else.
    if (slash == std::string_view::npos)
        return withPercentEncodedPath("./");
    // The slash before the removed segment stays: "/a/b" and "/a/b/" both give "/a/".
    return withPercentEncodedPath(trimmed.substr(0, slash + 1));
}

URL URL::deletingPathExtension() const {
    const std::string extension = pathExtension();
    if (extension.empty())
        return *this;
    const std::string path = percentEncodedPath();
    const bool directory = path.back() == '/';
    std::string_view trimmed = withoutTrailingSlash(path);
    // The extension is the last "." and what follows, in its encoded form.
    trimmed = trimmed.substr(0, trimmed.rfind('.'));
    return withPercentEncodedPath(std::string(trimmed) + (directory ? "/" : ""));
}

URL URL::standardized() const {
    return URL(withoutDotSegments(*string_));
}

// MARK: - URLComponents

URLComponents::URLComponents(const URL& url) : URLComponents(*make(url.absoluteString())) {}

std::optional<URLComponents> URLComponents::make(std::string_view string) {
    // Checked first because parsed() takes its text to be valid and unwraps the result without a
    // test.
    if (!URL::make(string))
        return std::nullopt;
    const auto parse = parsed(string);
    const urls::url_view view = *parse;
    URLComponents components;
    if (view.has_scheme())
        components.scheme_ = std::string(view.scheme());
    if (view.has_authority()) {
        if (view.has_userinfo())
            components.user_ = std::string(view.encoded_user());
        if (view.has_password())
            components.password_ = std::string(view.encoded_password());
        components.host_ = std::string(view.encoded_host());
        components.port_ = portOf(view);
    }
    components.path_ = std::string(view.encoded_path());
    if (view.has_query())
        components.query_ = std::string(view.encoded_query());
    if (view.has_fragment())
        components.fragment_ = std::string(view.encoded_fragment());
    return components;
}

std::optional<std::string> URLComponents::string() const {
    // Any one of these parts calls for the "//", even with no host set.
    const bool hasAuthority = host_ || user_ || password_ || port_;
    // Texts that would parse back into other components.
    if (hasAuthority && !path_.empty() && !path_.starts_with('/'))
        return std::nullopt;
    if (!hasAuthority && path_.starts_with("//"))
        return std::nullopt;
    if (!scheme_ && !hasAuthority &&
        path_.substr(0, path_.find('/')).find(':') != std::string::npos) {
        return std::nullopt;
    }
    // The setter's number is an int; refused before it can reach the text.
    if (port_ && (*port_ < 0 || *port_ > 65535))
        return std::nullopt;

    std::string text;
    if (scheme_)
        text += *scheme_ + ':';
    if (hasAuthority) {
        text += "//";
        if (user_ || password_) {
            text += user_.value_or("");
            if (password_)
                text += ':' + *password_;
            text += '@';
        }
        text += host_.value_or("");
        if (port_)
            text += ':' + std::to_string(*port_);
    }
    text += path_;
    if (query_)
        text += '?' + *query_;
    if (fragment_)
        text += '#' + *fragment_;

    // A component holding a delimiter of another would come back as different components.
    auto back = make(text);
    // Also the way out when every part is missing: the text is empty, and URL::make() refuses
    // that.
    if (!back)
        return std::nullopt;
    // Parsing fills in parts that were absent here, and that must not count as a difference. With
    // only password "p" and host "h", the text "//:p@h" reads back with user "".
    URLComponents expected = *this;
    if (!expected.host_ && hasAuthority)
        expected.host_ = "";
    if (expected.password_ && !expected.user_)
        expected.user_ = "";
    // For example, a query item named "a#b" set as already encoded gives "?a#b", which reads back
    // as query "a" and fragment "b".
    if (*back != expected)
        return std::nullopt;
    return text;
}

std::optional<URL> URLComponents::url() const {
    auto text = string();
    if (!text)
        return std::nullopt;
    return URL::make(*text);
}

std::optional<std::string> URLComponents::user() const {
    return decoded(user_);
}
// Like the other plain setters, it takes unencoded text: "50%" is stored as "50%25". Passing
// nullopt removes the part.
void URLComponents::setUser(const std::optional<std::string>& user) {
    user_ = encoded(user, URLCharacterSet::urlUserAllowed());
}
std::optional<std::string> URLComponents::password() const {
    return decoded(password_);
}
void URLComponents::setPassword(const std::optional<std::string>& password) {
    password_ = encoded(password, URLCharacterSet::urlPasswordAllowed());
}
std::optional<std::string> URLComponents::host() const {
    return decoded(host_);
}
void URLComponents::setHost(const std::optional<std::string>& host) {
    host_ = encoded(host, URLCharacterSet::urlHostAllowed());
}
std::string URLComponents::path() const {
    // A path is not optional, so one that cannot be decoded comes back as stored.
    return decodedOrRaw(path_);
}
void URLComponents::setPath(std::string_view path) {
    path_ = addingPercentEncoding(path, URLCharacterSet::urlPathAllowed());
}
std::optional<std::string> URLComponents::query() const {
    return decoded(query_);
}
void URLComponents::setQuery(const std::optional<std::string>& query) {
    // "&" and "=" stay as they are, so "a=1&b=2" still makes two items. Text that holds them as
    // data has to go through setQueryItems().
    query_ = encoded(query, URLCharacterSet::urlQueryAllowed());
}
std::optional<std::string> URLComponents::fragment() const {
    return decoded(fragment_);
}
void URLComponents::setFragment(const std::optional<std::string>& fragment) {
    fragment_ = encoded(fragment, URLCharacterSet::urlFragmentAllowed());
}

std::optional<std::vector<URLQueryItem>> URLComponents::percentEncodedQueryItems() const {
    if (!query_)
        return std::nullopt;
    return splitQuery(*query_);
}

void URLComponents::setPercentEncodedQueryItems(
    const std::optional<std::vector<URLQueryItem>>& items) {
    // An empty list leaves an empty query, written as a lone "?"; nullopt removes the query.
    query_ = items ? std::optional(joinQuery(*items)) : std::nullopt;
}

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
    // Split first, then decoded item by item: "a=1%262" is one item with value "1&2".
    auto items = percentEncodedQueryItems();
    if (!items)
        return std::nullopt;
    for (URLQueryItem& item : *items) {
        item.name = decodedOrRaw(item.name);
        if (item.value)
            item.value = decodedOrRaw(*item.value);
    }
    return items;
}

void URLComponents::setQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
    if (!items) {
        query_.reset();
        return;
    }
    std::vector<URLQueryItem> encodedItems;
    encodedItems.reserve(items->size());
    for (const URLQueryItem& item : *items) {
        // Encodes the separators inside names and values, so queryItems() gives the same items
        // back: value "1+1&2" is stored as "1%2B1%262".
        encodedItems.push_back({addingPercentEncoding(item.name, queryItemNameAllowed()),
                                encoded(item.value, queryItemValueAllowed())});
    }
    query_ = joinQuery(encodedItems);
}
