/*
 * Finds bundle folders and answers questions about their Info.plist values, resource files and
 * localised text. The main bundle and the registered ones sit in one process-wide registry behind
 * a single mutex, while each Bundle reads its Info.plist once at construction and fills its own
 * cache of strings tables on demand. A text lookup goes from localizedString or
 * objectForInfoDictionaryKey to lookUpString, which walks the language folders in order and asks
 * table() for each one's parsed file. parseStringsTable picks the format from the first bytes and
 * hands text forms to StringsParser. Language choice rests on $LANG, the .lproj folders present
 * and the development region.
 */
#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/BundleRegistration.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <utility>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/UTF8.h"

namespace fs = std::filesystem;

namespace {

// Counted in bytes, 16,777,216 in all: readSmallFile accepts a file of exactly this size and
// refuses one byte more.
constexpr std::uintmax_t maximumTableSize = 16 * 1024 * 1024;

// Never destroyed: a pool thread may still ask for the main bundle while the process exits.
struct BundleRegistry {
    veltra::Mutex mutex;
    std::shared_ptr<Bundle> cachedMain GUARDED_BY(mutex);
    std::vector<std::shared_ptr<Bundle>> registered GUARDED_BY(mutex);
};

BundleRegistry& bundleRegistry() {
    static NoDestructor<BundleRegistry> registry;
    return *registry;
}

// The error_code overload does not throw, so a missing or unreadable path simply counts as no
// directory.
bool isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool isRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// For an executable /opt/app/tool.1 this tries /opt/app/tool.1.bundle, the suffix being appended
// rather than replacing ".1", and then settles for /opt/app. A $VELTRA_BUNDLE that is empty or
// names no directory is passed over.
fs::path mainBundlePath() {
    if (const char* named = std::getenv("VELTRA_BUNDLE"); named && *named && isDirectory(named)) {
        return fs::path(named);
    }
    std::error_code ec;
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path();
    const fs::path beside = executable.parent_path() / (executable.filename().string() + ".bundle");
    return isDirectory(beside) ? beside : executable.parent_path();
}

// Names and folders from configuration stay inside the bundle.
bool isConfined(std::string_view relative) {
    // System calls take a path as a C string and would stop at the NUL, so the path opened could
    // differ from the one checked here.
    if (relative.find('\0') != std::string_view::npos)
        return false;
    const fs::path path(relative);
    if (path.is_absolute())
        return false;
    // Compares whole path components: "a..b" passes, while "a/../b" is refused even though it
    // would end up inside. Empty text has no components and passes, which lets callers leave out a
    // subdirectory or extension.
    return std::none_of(path.begin(), path.end(),
                        [](const fs::path& part) { return part == ".."; });
}

// Used for comparing only: "de_DE" and "de-DE" both become "de-de".
std::string normalizedLanguage(std::string_view tag) {
    std::string result(tag);
    std::replace(result.begin(), result.end(), '_', '-');
    return asciiLowercase(std::move(result));
}

// "pt_BR" gives "pt". Without a separator the search returns npos and substr takes the whole tag.
std::string languageOf(std::string_view tag) {
    return normalizedLanguage(tag.substr(0, tag.find_first_of("-_")));
}

std::optional<std::string> readSmallFile(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > maximumTableSize)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size, '\0');
    // Fails when the file has shrunk since its size was taken, so a partly filled buffer is not
    // returned.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return bytes;
}

// MARK: - Strings tables

bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
// Both halves must already be known surrogates, or the unsigned subtractions wrap. For D83D and
// DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
char32_t combineSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Expects the bytes after the byte-order mark. An odd length or an unpaired surrogate rejects the
// whole text instead of putting in a replacement character.
std::optional<std::string> utf16ToUTF8(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(bytes.size());
    // Going through unsigned char keeps bytes from 0x80 up from turning negative where char is
    // signed. The bytes 20 AC give 0x20AC in big-endian order, AC 20 the same in little-endian.
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (isHighSurrogate(c)) {
            // i + 3 is the last byte of the second unit, so this bound must be tested before
            // unit(i + 2) reads it.
            if (i + 3 >= bytes.size() || !isLowSurrogate(unit(i + 2)))
                return std::nullopt;
            c = combineSurrogates(c, unit(i + 2));
            // Together with the loop's own step this passes all four bytes of the pair.
            i += 2;
        } else if (isLowSurrogate(c)) {
            return std::nullopt;
        }
        appendUTF8(out, c);
    }
    return out;
}

// The old-style property-list text of strings tables.
class StringsParser {
  public:
    // Keeps a view, not a copy, so the text must outlive the parser. The strings returned by
    // parse() are copies and do not depend on it.
    explicit StringsParser(std::string_view text) : text_(text) {}

    // Reads one entry per turn and gives up on the whole table at the first malformed one, so
    // callers never see a partial table. Text with nothing but blanks and comments gives an empty
    // table, which is a success.
    std::optional<std::map<std::string, std::string>> parse() {
        std::map<std::string, std::string> table;
        // The skip runs before each end test; otherwise trailing blanks or a closing comment would
        // be taken for the start of another key.
        while (skipSpaceAndComments(), pos_ < text_.size()) {
            auto key = string();
            if (!key)
                return std::nullopt;
            skipSpaceAndComments();
            std::optional<std::string> value = *key;  // "key"; alone maps the key to itself
            if (consume('=')) {
                skipSpaceAndComments();
                value = string();
                if (!value)
                    return std::nullopt;
                skipSpaceAndComments();
            }
            // The semicolon is required after the last entry too.
            if (!consume(';'))
                return std::nullopt;
            // When a key occurs twice the later entry wins.
            table.insert_or_assign(std::move(*key), std::move(*value));
        }
        return table;
    }

  private:
    bool consume(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void skipSpaceAndComments() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                const auto end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(pos_, 2) == "/*") {
                const auto end = text_.find("*/", pos_ + 2);
                // An unterminated comment runs to the end, where parsing stops cleanly.
                pos_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    static bool isUnquotedCharacter(char c) {
        return isASCIIAlphanumeric(c) ||
               std::string_view("_$+/:.-").find(c) != std::string_view::npos;
    }

    // Callers skip blanks first, as none are skipped here. A quoted "" is a valid empty string,
    // whereas an unquoted token needs at least one character.
    std::optional<std::string> string() {
        if (consume('"'))
            return quoted();
        const auto start = pos_;
        while (pos_ < text_.size() && isUnquotedCharacter(text_[pos_]))
            ++pos_;
        if (pos_ == start)
            return std::nullopt;
        return std::string(text_.substr(start, pos_ - start));
    }

    // Starts behind the opening quote and leaves pos_ behind the closing one. Line breaks inside
    // the quotes are kept as text; reaching the end without a closing quote is a failure.
    std::optional<std::string> quoted() {
        std::string out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            // escape() reads its first character without a bounds check and relies on this one.
            if (pos_ >= text_.size())
                return std::nullopt;
            if (!escape(out))
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Takes exactly four digits and moves pos_ only on success. "00e9" builds up as 0, 0, 14, then
    // 14 * 16 + 9 = 233.
    std::optional<char32_t> hexUnit() {
        if (pos_ + 4 > text_.size())
            return std::nullopt;
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = asciiHexDigitValue(text_[pos_ + i]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<char32_t>(digit);
        }
        pos_ += 4;
        return value;
    }

    bool escape(std::string& out) {
        const char c = text_[pos_++];
        switch (c) {
            case 'n':
                out += '\n';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 'a':
                out += '\a';
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'v':
                out += '\v';
                return true;
            case 'U':
            case 'u': {
                auto unit = hexUnit();
                if (!unit)
                    return false;
                char32_t code = *unit;
                // A character beyond U+FFFF takes two escapes, and the second must use the capital
                // letter: \UD83D\UDE00 gives U+1F600. A half on its own fails, since a lone
                // surrogate has no valid UTF-8 form.
                if (isHighSurrogate(code) && text_.substr(pos_, 2) == "\\U") {
                    pos_ += 2;
                    auto low = hexUnit();
                    if (!low || !isLowSurrogate(*low))
                        return false;
                    code = combineSurrogates(code, *low);
                } else if (isHighSurrogate(code) || isLowSurrogate(code)) {
                    return false;
                }
                appendUTF8(out, code);
                return true;
            }
            default:
                // One to three octal digits, the first being c: \101 is 1 * 64 + 0 * 8 + 1 = 65,
                // "A", and in \1018 the 8 is ordinary text again. The number is taken as a code
                // point, so \351 (233) becomes two UTF-8 bytes.
                if (c >= '0' && c <= '7') {
                    int value = c - '0';
                    for (int i = 0;
                         i < 2 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7';
                         ++i) {
                        value = value * 8 + (text_[pos_++] - '0');
                    }
                    appendUTF8(out, static_cast<char32_t>(value));
                    return true;
                }
                // \" \\ \' and any other character stand for themselves.
                out += c;
                return true;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// MARK: - Bundles

Bundle::Bundle(fs::path path) : path_(std::move(path)) {
    // A property list that cannot be read is no error: the bundle still serves resources and
    // strings, with an empty info dictionary. Whether the folder exists is not tested here; make()
    // does that.
    auto info = PropertyList::readFile(path_ / "Info.plist");
    if (!info)
        return;
    PropertyList root = std::move(info).value();
    if (auto* dictionary = root.dictionaryValue())
        info_ = std::move(*dictionary);
}

// The path is worked out before locking, to keep those file system calls outside the mutex. Only
// the latest main bundle is cached, so pointing the variable elsewhere and back gives a new
// object, while callers still holding the old one keep it alive.
std::shared_ptr<Bundle> Bundle::main() {
    fs::path path = mainBundlePath();
    auto& registry = bundleRegistry();
    std::shared_ptr<Bundle> replaced;  // released after the lock
    veltra::MutexLock lock(registry.mutex);
    if (!registry.cachedMain || registry.cachedMain->bundlePath() != path) {
        // Building the new bundle under the lock means that threads arriving together for the same
        // path share one object.
        replaced = std::exchange(registry.cachedMain, std::make_shared<Bundle>(std::move(path)));
    }
    return registry.cachedMain;
}

// Each success is a separate object with its own table cache; nothing is registered.
std::shared_ptr<Bundle> Bundle::make(const fs::path& path) {
    if (!isDirectory(path))
        return nullptr;
    return std::make_shared<Bundle>(path);
}

std::vector<std::shared_ptr<Bundle>> Bundle::allBundles() {
    // main() locks the registry mutex itself, so it has to run before the lock below is taken.
    auto mainBundle = main();
    std::vector<std::shared_ptr<Bundle>> bundles{mainBundle};
    // A registered folder that was removed since (a test's temporary bundle) is no bundle any
    // more; it is released after the lock.
    std::vector<std::shared_ptr<Bundle>> removed;
    auto& registry = bundleRegistry();
    veltra::MutexLock lock(registry.mutex);
    auto& registered = registry.registered;
    for (auto it = registered.begin(); it != registered.end();) {
        if (isDirectory((*it)->bundlePath())) {
            ++it;
        } else {
            // Moving the pointer out before the erase leaves the last release, and so a possible
            // destructor run, to the end of the function when the lock is gone.
            removed.push_back(std::move(*it));
            it = registered.erase(it);
        }
    }
    for (const auto& bundle : registered) {
        // A main bundle that was also registered is listed once, at the front.
        if (bundle->bundlePath() != mainBundle->bundlePath())
            bundles.push_back(bundle);
    }
    return bundles;
}

// Null is ignored, and for a known path the object registered first stays. Paths are compared as
// written, without asking the file system: /a/b and /a/./b count as two folders.
void Bundle::registerBundle(std::shared_ptr<Bundle> bundle) {
    if (!bundle)
        return;
    auto& registry = bundleRegistry();
    veltra::MutexLock lock(registry.mutex);
    auto& registered = registry.registered;
    const bool known = std::any_of(registered.begin(), registered.end(), [&](const auto& other) {
        return other->bundlePath() == bundle->bundlePath();
    });
    if (!known)
        registered.push_back(std::move(bundle));
}

// Folders deleted from disk still appear here until a call of allBundles() drops them.
std::vector<fs::path> bundle_registration::registeredPaths() {
    auto& registry = bundleRegistry();
    veltra::MutexLock lock(registry.mutex);
    std::vector<fs::path> paths;
    for (const auto& bundle : registry.registered)
        paths.push_back(bundle->bundlePath());
    return paths;
}

// The path must compare equal to the one the bundle was made with; an unknown path changes
// nothing.
void bundle_registration::unregister(const fs::path& path) {
    std::shared_ptr<Bundle> removed;  // released after the lock
    auto& registry = bundleRegistry();
    veltra::MutexLock lock(registry.mutex);
    auto& registered = registry.registered;
    const auto found = std::find_if(registered.begin(), registered.end(), [&](const auto& bundle) {
        return bundle->bundlePath() == path;
    });
    if (found == registered.end())
        return;
    removed = std::move(*found);
    registered.erase(found);
}

// The first match wins, so the main bundle comes before registered ones. A bundle without an
// identifier holds nullopt and matches no argument, not even an empty one.
std::shared_ptr<Bundle> Bundle::withIdentifier(std::string_view identifier) {
    for (auto& bundle : allBundles()) {
        if (bundle->bundleIdentifier() == identifier)
            return bundle;
    }
    return nullptr;
}

std::shared_ptr<Bundle> Bundle::ofLibrary(const void* addressInLibrary,
                                          std::string_view framework) {
    const std::string folder = std::string(framework) + ".framework";
    Dl_info info{};
    if (dladdr(addressInLibrary, &info) != 0 && info.dli_fname) {
        std::error_code ec;
        // Resolves symbolic links, so for /usr/lib/libx.so pointing to /opt/x/libx.so the
        // framework is looked for in /opt/x, where the library really is.
        const auto library = fs::weakly_canonical(fs::path(info.dli_fname), ec);
        if (!ec) {
            if (auto bundle = make(library.parent_path() / folder))
                return bundle;
        }
    }
    return make(main()->privateFrameworksPath() / folder);
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    const PropertyList* value = info_.find("CFBundleIdentifier");
    if (!value || !value->stringValue())
        return std::nullopt;
    return *value->stringValue();
}

std::optional<std::string> Bundle::developmentLocalization() const {
    const PropertyList* value = info_.find("CFBundleDevelopmentRegion");
    if (!value || !value->stringValue())
        return std::nullopt;
    return *value->stringValue();
}

// The key must exist in Info.plist: one found only in the InfoPlist table gives nothing. Numbers,
// arrays and other non-text values are returned without a table lookup.
std::optional<PropertyList> Bundle::objectForInfoDictionaryKey(std::string_view key) const {
    const PropertyList* value = info_.find(key);
    if (!value)
        return std::nullopt;
    if (value->stringValue()) {
        if (auto localized = lookUpString(key, "InfoPlist"))
            return PropertyList(*localized);
    }
    return *value;
}

// MARK: - Resources

std::optional<fs::path> Bundle::pathForResource(std::string_view name, std::string_view extension,
                                                std::string_view subdirectory) const {
    // An empty name is refused because the candidate would otherwise be the folder itself. The
    // extension is checked as well, since it may contain slashes.
    if (name.empty() || !isConfined(name) || !isConfined(subdirectory) || !isConfined(extension)) {
        return std::nullopt;
    }
    std::string fileName(name);
    if (!extension.empty()) {
        // "png" and ".png" both turn "logo" into "logo.png".
        if (!extension.starts_with('.'))
            fileName += '.';
        fileName += extension;
    }
    std::vector<fs::path> candidates{path_ / subdirectory / fileName};
    for (const std::string& language : preferredLocalizations()) {
        candidates.push_back(path_ / (language + ".lproj") / subdirectory / fileName);
    }
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        if (fs::exists(candidate, ec))
            return candidate.lexically_normal();
    }
    return std::nullopt;
}

std::optional<URL> Bundle::urlForResource(std::string_view name, std::string_view extension,
                                          std::string_view subdirectory) const {
    auto path = pathForResource(name, extension, subdirectory);
    if (!path)
        return std::nullopt;
    // pathForResource accepts folders too, so the URL has to be told which kind it got.
    return URL::fileURL(*path, isDirectory(*path));
}

std::vector<URL> Bundle::urlsForResources(std::string_view extension,
                                          std::string_view subdirectory) const {
    if (!isConfined(subdirectory))
        return {};
    std::vector<fs::path> folders{path_ / subdirectory};
    for (const std::string& language : preferredLocalizations()) {
        folders.push_back(path_ / (language + ".lproj") / subdirectory);
    }
    // The dot is part of the comparison: "png" does not match a file called "xpng". An empty
    // extension gives an empty suffix, which every file name ends with.
    std::string suffix = extension.empty() || extension.starts_with('.')
                             ? std::string(extension)
                             : "." + std::string(extension);
    std::map<std::string, fs::path> found;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        // A missing folder sets ec and yields an empty range, so languages without this
        // subdirectory are passed over. Subfolders are not entered.
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string fileName = entry.path().filename().string();
            if (!entry.is_regular_file(ec) || !fileName.ends_with(suffix))
                continue;
            // emplace keeps the entry already there, so a file in the bundle's own folder hides
            // one of the same name in a language folder, and a better language hides a lesser one.
            found.emplace(fileName, entry.path().lexically_normal());
        }
    }
    std::vector<URL> urls;
    for (const auto& [fileName, path] : found)
        urls.push_back(URL::fileURL(path));
    return urls;
}

// MARK: - Localisation

std::vector<std::string> Bundle::preferredLanguages() {
    const char* lang = std::getenv("LANG");
    std::string_view tag = lang ? lang : "";
    // Cut before the tests below, so that "C.UTF-8" is recognised as "C" and yields "en".
    // "sr_RS@latin" ends as "sr-RS", without the modifier.
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX")
        return {"en"};
    std::string language(tag);
    std::replace(language.begin(), language.end(), '_', '-');
    return {language};
}

// Three passes per preference, from narrow to wide. With "en", "pt", "pt-BR" and "pt-PT"
// available, "pt_BR" gives pt-BR, pt, pt-PT. Results keep the spelling of the available entry,
// because callers build folder names from them.
std::vector<std::string> Bundle::preferredLocalizations(
    const std::vector<std::string>& available, const std::vector<std::string>& preferences) {
    std::vector<std::string> result;
    // The wider passes meet earlier matches again; dropping the repeats keeps each at its best
    // position.
    auto add = [&](const std::string& localization) {
        if (std::find(result.begin(), result.end(), localization) == result.end()) {
            result.push_back(localization);
        }
    };
    for (const std::string& preference : preferences) {
        const std::string wanted = normalizedLanguage(preference);
        const std::string language = languageOf(preference);
        auto exact = std::find_if(available.begin(), available.end(), [&](const auto& candidate) {
            return normalizedLanguage(candidate) == wanted;
        });
        if (exact != available.end())
            add(*exact);
        // Then the plain language, then the language in any region.
        for (const std::string& candidate : available) {
            if (normalizedLanguage(candidate) == language)
                add(candidate);
        }
        for (const std::string& candidate : available) {
            if (languageOf(candidate) == language)
                add(candidate);
        }
    }
    if (result.empty() && !available.empty())
        result.push_back(available.front());
    return result;
}

// "Base.lproj" counts like a language and is reported as "Base".
std::vector<std::string> Bundle::localizations() const {
    std::vector<std::string> languages;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path_, ec)) {
        const fs::path& folder = entry.path();
        if (folder.extension() == ".lproj" && entry.is_directory(ec)) {
            languages.push_back(folder.stem().string());
        }
    }
    // Directory order is unspecified; sorting makes the choice of a fallback repeatable.
    std::sort(languages.begin(), languages.end());
    return languages;
}

std::vector<std::string> Bundle::preferredLocalizations() const {
    auto available = localizations();
    // The development language serves when the user's languages are not available.
    if (auto development = developmentLocalization()) {
        auto it = std::find(available.begin(), available.end(), *development);
        // Moves one entry to the front and keeps the order of the others: de, en, fr with
        // development language en becomes en, de, fr. The front is what the static overload falls
        // back to when no preference matches.
        if (it != available.end())
            std::rotate(available.begin(), it, it + 1);
    }
    return preferredLocalizations(available, preferredLanguages());
}

// With $LANG at de_DE and development region en, a bundle having de, en and Base folders gives
// de.lproj, en.lproj, Base.lproj and then its own folder. The last is added unconditionally, so
// the list is never empty.
std::vector<fs::path> Bundle::localizationFolders() const {
    std::vector<std::string> languages = preferredLocalizations();
    if (auto development = developmentLocalization())
        languages.push_back(*development);
    languages.push_back("Base");
    std::vector<fs::path> folders;
    for (const std::string& language : languages) {
        fs::path folder = path_ / (language + ".lproj");
        // The development region is free text from Info.plist, so it is checked before it is used
        // as a folder, and it may repeat a preferred language.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end() &&
            isConfined(language) && isDirectory(folder)) {
            folders.push_back(std::move(folder));
        }
    }
    folders.push_back(path_);
    return folders;
}

// Never returns null. Missing, oversized and malformed files are cached as empty tables, so each
// is tried once and later changes on disk go unnoticed. The pointer is good for the bundle's
// lifetime, as entries are neither erased nor altered.
const Bundle::StringsTable* Bundle::table(const fs::path& folder, std::string_view name) const {
    const fs::path file = folder / (std::string(name) + ".strings");
    {
        veltra::MutexLock lock(tablesMutex_);
        if (auto it = tables_.find(file); it != tables_.end())
            return &it->second;
    }
    StringsTable parsed;
    if (isRegularFile(file)) {
        if (auto bytes = readSmallFile(file)) {
            if (auto table = parseStringsTable(*bytes))
                parsed = std::move(*table);
        }
    }
    // Reading and parsing ran unlocked, so another thread may have stored the same table
    // meanwhile. try_emplace then keeps the stored one, and pointers already given out remain
    // right.
    veltra::MutexLock lock(tablesMutex_);
    // Map nodes stay put, so the pointer outlives the lock.
    return &tables_.try_emplace(file, std::move(parsed)).first->second;
}

std::optional<std::string> Bundle::lookUpString(std::string_view key,
                                                std::string_view tableName) const {
    // The table name must be a single file name within each language folder, hence no slash at
    // all.
    if (!isConfined(tableName) || tableName.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    for (const fs::path& folder : localizationFolders()) {
        const StringsTable* strings = table(folder, tableName);
        // An entry with empty text counts as found and ends the search; only an absent key moves
        // on to the next folder.
        if (auto it = strings->find(std::string(key)); it != strings->end())
            return it->second;
    }
    return std::nullopt;
}

std::string Bundle::localizedString(std::string_view key, std::string_view value,
                                    std::string_view tableName) const {
    if (auto text = lookUpString(key, tableName.empty() ? "Localizable" : tableName))
        return *text;
    return std::string(value.empty() ? key : value);
}

std::optional<std::map<std::string, std::string>> Bundle::parseStringsTable(
    std::string_view bytes) {
    // Binary and XML property lists are told by their opening bytes; everything else is taken as
    // strings text.
    if (bytes.starts_with("bplist") || bytes.starts_with("<?xml") || bytes.starts_with("<plist")) {
        auto plist = PropertyList::fromBytes(bytes);
        if (!plist || !plist.value().dictionaryValue())
            return std::nullopt;
        StringsTable table;
        for (const auto& [key, value] : *plist.value().dictionaryValue()) {
            // One value that is not text, such as a nested dictionary, rejects the whole table.
            if (!value.stringValue())
                return std::nullopt;
            table.emplace(key, *value.stringValue());
        }
        return table;
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        const bool bigEndian = bytes.starts_with("\xFE\xFF");
        // The two mark bytes are dropped first, as U+FEFF is neither a blank nor a valid start of
        // a key.
        auto text = utf16ToUTF8(bytes.substr(2), bigEndian);
        if (!text)
            return std::nullopt;
        return StringsParser(*text).parse();
    }
    // The UTF-8 mark would make the first key fail to parse for the same reason.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return StringsParser(bytes).parse();
}
