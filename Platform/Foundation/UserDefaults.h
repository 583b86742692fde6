#pragma once
// The application's preferences: property-list values by key, persisted per suite as
// "<suite>.plist" in the application home's preferences folder. Thread-safe.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/PropertyList.h"

class UserDefaults {
  public:
    // Posted (object: the defaults) after a change made through this object.
    static constexpr const char* didChangeNotification = "NSUserDefaultsDidChangeNotification";

    // The suite of the main bundle's identifier (else of the executable's name).
    static std::shared_ptr<UserDefaults> standard();
    // One object per suite in the process. Null for the global domain "NSGlobalDomain" and for a
    // name that cannot be a file name.
    static std::shared_ptr<UserDefaults> make(const std::string& suiteName);
    // Forgets every suite object, so that the next use reads from the current application home.
    static void resetStandardUserDefaults();

    const std::string& suiteName() const { return suiteName_; }

    // The stored value, else the registered default.
    std::optional<PropertyList> objectForKey(std::string_view key) const;
    // Numbers are given as text; other types as nothing.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // Numbers are true when not zero; texts when they start with "Y", "y", "T", "t" or a digit
    // 1 to 9 (after spaces and one sign); absent values and other types are false.
    bool boolForKey(std::string_view key) const;
    // Reals are truncated, Booleans are 0 or 1, texts are read as numbers; else 0.
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    std::optional<PropertyList::Data> dataForKey(std::string_view key) const;
    std::optional<PropertyList::Array> arrayForKey(std::string_view key) const;
    std::optional<PropertyList::Dictionary> dictionaryForKey(std::string_view key) const;

    // A null value removes the key. A null inside an array or dictionary is a programming error:
    // property lists cannot hold it.
    void setObject(PropertyList value, std::string_view key);
    void setBool(bool value, std::string_view key) { setObject(value, key); }
    void setInteger(std::int64_t value, std::string_view key) { setObject(value, key); }
    void setDouble(double value, std::string_view key) { setObject(value, key); }
    void removeObject(std::string_view key);

    // Defaults answer for keys that hold no stored value; they are never written to disk.
    void registerDefaults(const PropertyList::Dictionary& defaults);
    // Registered defaults overlaid with the stored values.
    PropertyList::Dictionary dictionaryRepresentation() const;

    // Every change is written at once; this retries a write that failed. False when the file
    // still cannot be written.
    bool synchronize();

    UserDefaults(std::string suiteName, std::filesystem::path file);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

  private:
    std::optional<PropertyList> lookUp(std::string_view key) const;
    // Holding mutex_.
    bool writeLocked() REQUIRES(mutex_);
    void changed();

    const std::string suiteName_;
    const std::filesystem::path file_;
    mutable veltra::Mutex mutex_;
    PropertyList::Dictionary values_ GUARDED_BY(mutex_);
    PropertyList::Dictionary registered_ GUARDED_BY(mutex_);
    bool dirty_ GUARDED_BY(mutex_) = false;
};
