/*
 * Keeps one object per suite in a process-wide table and reads the suite's file when that object
 * is created. The typed getters start from lookUp(), which copies the stored or registered value,
 * and convert the copy without holding the lock. Setting or removing a value updates values_,
 * marks the suite dirty, rewrites the whole file under mutex_ and posts the notification after
 * unlocking. A failed write leaves the suite dirty, so the next change or synchronize() tries
 * again.
 */
#include "Platform/Foundation/UserDefaults.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/Precondition.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view globalDomain = "NSGlobalDomain";

// Never destroyed: a reader's or a pool's thread may still write a default while the process
// exits.
struct DefaultsSuites {
    veltra::Mutex mutex;
    std::map<std::string, std::shared_ptr<UserDefaults>, std::less<>> bySuiteName GUARDED_BY(mutex);
};

DefaultsSuites& defaultsSuites() {
    static NoDestructor<DefaultsSuites> suites;
    return *suites;
}

// The name becomes a file name inside the preferences folder.
bool isValidSuiteName(std::string_view name) {
    // The explicit length 3 keeps the NUL in the set of refused characters; without it the set
    // would end after the backslash. Refusing a leading dot also rules out "..".
    return !name.empty() && name.size() <= 200 && name != globalDomain && !name.starts_with('.') &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string standardSuiteName() {
    if (auto identifier = Bundle::main()->bundleIdentifier(); identifier && !identifier->empty()) {
        return *identifier;
    }
    // The error_code overload reports an unreadable link through ec instead of throwing, which
    // leads to the fixed name.
    std::error_code ec;
    const auto executable = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("standard") : executable.filename().string();
}

// std::from_chars accepts neither leading white space nor a plus sign, so both are removed here. A
// minus sign stays for the parser: " +42" gives "42" and " -7" gives "-7".
std::string_view numericPrefix(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\n\r");
    if (start == std::string_view::npos)
        return {};
    text.remove_prefix(start);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    return text;
}

// Parsing stops at the first character that is not a digit, so "12abc" gives 12 and "abc" gives 0.
// A number beyond 64 bits is clamped to the limit on its side of zero.
std::int64_t integerFromText(std::string_view text) {
    text = numericPrefix(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        return text.starts_with('-') ? std::numeric_limits<std::int64_t>::min()
                                     : std::numeric_limits<std::int64_t>::max();
    }
    return error == std::errc() ? value : 0;
}

double doubleFromText(std::string_view text) {
    text = numericPrefix(text);
    const auto number = parseDoublePrefix(text);
    return number ? number->value : 0;
}

// The sign and leading zeros are skipped and the next character decides: "-007" is judged by its 7
// and is true, "000" has nothing left and is false.
bool boolFromText(std::string_view text) {
    text = numericPrefix(text);
    if (text.starts_with('-'))
        text.remove_prefix(1);
    const auto significant = text.find_first_not_of('0');
    if (significant == std::string_view::npos)
        return false;
    text.remove_prefix(significant);
    const char c = text.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Converting a double outside the range of int64_t is undefined behaviour, so NaN and both ends
// are handled before the cast. The bound is 2^63, one more than the largest int64_t, hence >= in
// the upper test.
std::int64_t integerFromReal(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    return make(standardSuiteName());
}

std::shared_ptr<UserDefaults> UserDefaults::make(const std::string& suiteName) {
    if (!isValidSuiteName(suiteName))
        return nullptr;
    auto& suites = defaultsSuites();
    // Held while the object is built and its file read, so two threads asking for one suite cannot
    // get separate objects that overwrite each other's file.
    veltra::MutexLock lock(suites.mutex);
    auto& defaults = suites.bySuiteName[suiteName];
    if (!defaults) {
        defaults = std::make_shared<UserDefaults>(
            suiteName, ApplicationHome::preferencesDirectory() / (suiteName + ".plist"));
    }
    return defaults;
}

// A caller that still holds a suite keeps its object alive, but make() then creates another one
// for the same name.
void UserDefaults::resetStandardUserDefaults() {
    auto& suites = defaultsSuites();
    decltype(suites.bySuiteName) released;  // destroyed after the lock
    veltra::MutexLock lock(suites.mutex);
    released.swap(suites.bySuiteName);
}

UserDefaults::UserDefaults(std::string suiteName, fs::path file)
    : suiteName_(std::move(suiteName)), file_(std::move(file)) {
    // A missing or unreadable file starts the suite empty; the next change replaces it.
    auto stored = PropertyList::readFile(file_);
    if (!stored)
        return;
    PropertyList root = std::move(stored).value();
    // A file whose root is not a dictionary also leaves the suite empty. dirty_ stays false, so
    // loading alone never causes a write.
    if (auto* dictionary = root.dictionaryValue())
        values_ = std::move(*dictionary);
}

// Returns a copy, because a pointer into either dictionary could be invalidated by another thread
// once the lock is released. A stored value hides the registered one even when its type does not
// suit the getter: with "abc" stored and 5 registered, integerForKey() gives 0.
std::optional<PropertyList> UserDefaults::lookUp(std::string_view key) const {
    veltra::MutexLock lock(mutex_);
    if (const PropertyList* value = values_.find(key))
        return *value;
    if (const PropertyList* value = registered_.find(key))
        return *value;
    return std::nullopt;
}

std::optional<PropertyList> UserDefaults::objectForKey(std::string_view key) const {
    return lookUp(key);
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    const auto value = lookUp(key);
    if (!value)
        return std::nullopt;
    if (const auto* text = value->stringValue())
        return *text;
    if (const auto* integer = value->integerValue())
        return std::to_string(*integer);
    // Without a precision, fmt writes the shortest decimal that reads back as the same double, so
    // 0.1 gives "0.1".
    if (const auto* real = value->realValue())
        return fmt::format("{}", *real);
    if (const auto* flag = value->boolValue())
        return *flag ? "1" : "0";
    return std::nullopt;
}

bool UserDefaults::boolForKey(std::string_view key) const {
    const auto value = lookUp(key);
    if (!value)
        return false;
    if (const auto* flag = value->boolValue())
        return *flag;
    if (const auto* integer = value->integerValue())
        return *integer != 0;
    if (const auto* real = value->realValue())
        return *real != 0;
    if (const auto* text = value->stringValue())
        return boolFromText(*text);
    return false;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    const auto value = lookUp(key);
    if (!value)
        return 0;
    if (const auto* integer = value->integerValue())
        return *integer;
    if (const auto* real = value->realValue())
        return integerFromReal(*real);
    if (const auto* flag = value->boolValue())
        return *flag ? 1 : 0;
    if (const auto* text = value->stringValue())
        return integerFromText(*text);
    return 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
    const auto value = lookUp(key);
    if (!value)
        return 0;
    if (const auto* real = value->realValue())
        return *real;
    if (const auto* integer = value->integerValue())
        return static_cast<double>(*integer);
    if (const auto* flag = value->boolValue())
        return *flag ? 1 : 0;
    if (const auto* text = value->stringValue())
        return doubleFromText(*text);
    return 0;
}

// This getter and the two after it convert nothing: a value of another type gives the same result
// as a missing key.
std::optional<PropertyList::Data> UserDefaults::dataForKey(std::string_view key) const {
    const auto value = lookUp(key);
    if (!value || !value->dataValue())
        return std::nullopt;
    return *value->dataValue();
}

std::optional<PropertyList::Array> UserDefaults::arrayForKey(std::string_view key) const {
    const auto value = lookUp(key);
    if (!value || !value->arrayValue())
        return std::nullopt;
    return *value->arrayValue();
}

std::optional<PropertyList::Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
    const auto value = lookUp(key);
    if (!value || !value->dictionaryValue())
        return std::nullopt;
    return *value->dictionaryValue();
}

void UserDefaults::setObject(PropertyList value, std::string_view key) {
    if (value.isNull()) {
        removeObject(key);
        return;
    }
    // A null at the top level has already been handled as a removal, so this finds those nested in
    // arrays or dictionaries, before values_ is touched.
    if (value.containsNull()) {
        veltra::preconditionFailure("Attempt to insert non-property list object null for key " +
                                    std::string(key));
    }
    {
        veltra::MutexLock lock(mutex_);
        values_.set(std::string(key), std::move(value));
        // Set before the write, since writeLocked() does nothing for a clean suite. The result is
        // not reported here: after a failure the new value still answers in memory.
        dirty_ = true;
        writeLocked();
    }
    // Posted outside the block that holds mutex_, so an observer called from here can read these
    // defaults without waiting for a lock its own thread holds.
    changed();
}

void UserDefaults::removeObject(std::string_view key) {
    {
        veltra::MutexLock lock(mutex_);
        // A key without a stored value causes neither a write nor a notification. After a removal,
        // a registered default for the key answers again.
        if (!values_.erase(key))
            return;
        dirty_ = true;
        writeLocked();
    }
    changed();
}

// Merges into the earlier registrations: a repeated key takes the new value and the others stay.
// Neither dirty_ nor the notification is involved.
void UserDefaults::registerDefaults(const PropertyList::Dictionary& defaults) {
    veltra::MutexLock lock(mutex_);
    for (const auto& [key, value] : defaults)
        registered_.set(key, value);
}

PropertyList::Dictionary UserDefaults::dictionaryRepresentation() const {
    veltra::MutexLock lock(mutex_);
    // Starting from the registered values lets the stored ones replace them: {a: 1, b: 2} overlaid
    // with {b: 3} gives {a: 1, b: 3}.
    PropertyList::Dictionary merged = registered_;
    for (const auto& [key, value] : values_)
        merged.set(key, value);
    return merged;
}

bool UserDefaults::synchronize() {
    veltra::MutexLock lock(mutex_);
    return writeLocked();
}

bool UserDefaults::writeLocked() {
    if (!dirty_)
        return true;
    if (!PropertyList(values_).writeFile(file_, PropertyList::Format::binary))
        return false;
    // Cleared only after a successful write; until then, each call writes the full dictionary
    // again.
    dirty_ = false;
    return true;
}

void UserDefaults::changed() {
    NotificationCenter::defaultCenter()->post(didChangeNotification, this);
}
