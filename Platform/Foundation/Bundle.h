#pragma once
// A bundle is a folder holding an Info.plist, resources and localised string tables
// ("<language>.lproj/<table>.strings"). The main bundle is the folder named by $VELTRA_BUNDLE,
// else "<executable folder>/<executable name>.bundle", else the executable's folder.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/URL.h"

class Bundle {
  public:
    // Read again at each call, so that a test may point $VELTRA_BUNDLE elsewhere; the same folder
    // gives the same object.
    static std::shared_ptr<Bundle> main();
    // Null when the path is not a folder.
    static std::shared_ptr<Bundle> make(const std::filesystem::path& path);
    // The main bundle, then the registered ones in the order registered.
    static std::vector<std::shared_ptr<Bundle>> allBundles();
    // For libraries that ship a bundle of their own; registering a folder twice keeps one.
    static void registerBundle(std::shared_ptr<Bundle> bundle);
    static std::shared_ptr<Bundle> withIdentifier(std::string_view identifier);
    // The resource bundle a shared library ships beside itself: "<framework>.framework" in the
    // folder of the library that holds `addressInLibrary`, else in the main bundle's Frameworks
    // folder. Null when neither exists.
    static std::shared_ptr<Bundle> ofLibrary(const void* addressInLibrary,
                                             std::string_view framework);

    const std::filesystem::path& bundlePath() const { return path_; }
    URL bundleURL() const { return URL::fileURL(path_, true); }
    // "CFBundleIdentifier".
    std::optional<std::string> bundleIdentifier() const;
    // Empty when the bundle has no Info.plist or it is not a dictionary.
    const PropertyList::Dictionary& infoDictionary() const { return info_; }
    // A text value comes localised from the "InfoPlist" table when that has the key.
    std::optional<PropertyList> objectForInfoDictionaryKey(std::string_view key) const;
    std::filesystem::path privateFrameworksPath() const { return path_ / "Frameworks"; }

    // Looks in the bundle's folder (or `subdirectory` of it), then in the language folders of the
    // preferred localisations. An empty extension takes `name` as the whole file name. Nothing for
    // names that would leave the bundle ("..", absolute paths).
    std::optional<URL> urlForResource(std::string_view name, std::string_view extension = {},
                                      std::string_view subdirectory = {}) const;
    std::optional<std::filesystem::path> pathForResource(std::string_view name,
                                                         std::string_view extension = {},
                                                         std::string_view subdirectory = {}) const;
    // Every file with the extension, each name once, sorted by name.
    std::vector<URL> urlsForResources(std::string_view extension,
                                      std::string_view subdirectory = {}) const;

    // The text for `key` in `table` ("Localizable" when empty), from the first preferred
    // localisation whose table has it, then the development localisation, "Base" and a table at
    // the bundle's top. Missing: `value` when not empty, else the key.
    std::string localizedString(std::string_view key, std::string_view value = {},
                                std::string_view table = {}) const;

    // The languages of the bundle's "<language>.lproj" folders, sorted.
    std::vector<std::string> localizations() const;
    // "CFBundleDevelopmentRegion".
    std::optional<std::string> developmentLocalization() const;
    std::vector<std::string> preferredLocalizations() const;

    // The user's languages, from $LANG ("de_DE.UTF-8" gives "de-DE"); "en" when unset, "C" or
    // "POSIX".
    static std::vector<std::string> preferredLanguages();
    // The localisations of `available` that serve `preferences`, best first: an exact match,
    // else the same language in another region. None matching: the first of `available`.
    static std::vector<std::string> preferredLocalizations(
        const std::vector<std::string>& available, const std::vector<std::string>& preferences);

    // Reads a strings table: "key" = "value"; lines with C comments and the usual escapes, in
    // UTF-8 or UTF-16 with a byte-order mark, or a property-list dictionary. Nothing when it does
    // not parse.
    static std::optional<std::map<std::string, std::string>> parseStringsTable(
        std::string_view bytes);

    explicit Bundle(std::filesystem::path path);
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

  private:
    using StringsTable = std::map<std::string, std::string>;
    // Folders whose tables answer, in lookup order.
    std::vector<std::filesystem::path> localizationFolders() const;
    const StringsTable* table(const std::filesystem::path& folder, std::string_view name) const;
    std::optional<std::string> lookUpString(std::string_view key, std::string_view table) const;

    const std::filesystem::path path_;
    // Read at construction, read-only after: not guarded.
    PropertyList::Dictionary info_;
    mutable veltra::Mutex tablesMutex_;
    // Parsed tables by file path; an unreadable table is kept as empty.
    mutable std::map<std::filesystem::path, StringsTable> tables_ GUARDED_BY(tablesMutex_);
};
