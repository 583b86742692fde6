/*
 * Keeps small settings as entries of one user-defaults dictionary. Writes load the dictionary,
 * change one key and store it whole, under a lock that reads take too. The typed getters fetch
 * their entry through value() and convert it after the lock is released, treating a missing entry
 * or one of another type as not set.
 */
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"

#include <mutex>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

// One lock for every instance: they may share one user-defaults suite.
veltra::Mutex& storageMutex() {
    // Made on first use and never destroyed, so a thread still using the storage at process exit
    // finds a valid lock.
    static NoDestructor<veltra::Mutex> mutex;
    return *mutex;
}

}  // namespace

const std::shared_ptr<VKDPrivateDataStorage>& VKDPrivateDataStorage::shared() {
    static const NoDestructor<std::shared_ptr<VKDPrivateDataStorage>> storage(
        std::make_shared<VKDPrivateDataStorage>());
    return *storage;
}

VKDPrivateDataStorage::VKDPrivateDataStorage(std::shared_ptr<UserDefaults> userDefaults)
    : userDefaults_(std::move(userDefaults)) {}

std::shared_ptr<UserDefaults> VKDPrivateDataStorage::userDefaults() const {
    return userDefaults_ ? userDefaults_ : UserDefaults::standard();
}

void VKDPrivateDataStorage::setValue(std::optional<PropertyList> value, std::string_view key) {
    const auto defaults = userDefaults();
    // Held from the load to the store. Otherwise two threads setting different keys could load the
    // same dictionary, and the later store would drop the other's key.
    veltra::MutexLock lock(storageMutex());
    auto dictionary = defaults->dictionaryForKey(storageKey).value_or(PropertyList::Dictionary{});
    // A null property list counts as no value, so it removes the key instead of being stored.
    if (value && !value->isNull())
        dictionary.set(std::string(key), std::move(*value));
    else
        dictionary.erase(key);
    defaults->setObject(std::move(dictionary), storageKey);
}

std::optional<PropertyList> VKDPrivateDataStorage::value(std::string_view key) const {
    const auto defaults = userDefaults();
    veltra::MutexLock lock(storageMutex());
    auto dictionary = defaults->dictionaryForKey(storageKey);
    if (!dictionary)
        return std::nullopt;
    const auto* found = dictionary->find(key);
    // Copies the entry, because the pointer leads into a dictionary that ends with this call.
    return found ? std::optional<PropertyList>(*found) : std::nullopt;
}

std::optional<bool> VKDPrivateDataStorage::fileForwarding() const {
    // Kept in a local because the flag pointer below leads into it. No value means never set,
    // which callers can tell from a stored false.
    auto stored = value(fileForwardingKey);
    const bool* flag = stored ? stored->boolValue() : nullptr;
    return flag ? std::optional<bool>(*flag) : std::nullopt;
}

std::optional<std::int64_t> VKDPrivateDataStorage::numberOfChunks() const {
    auto stored = value(numberOfChunksKey);
    if (!stored)
        return std::nullopt;
    if (const auto* integer = stored->integerValue())
        return *integer;
    // A count stored as a real is cut towards zero: 3.0 gives 3, and 2.9 gives 2.
    if (const auto* real = stored->realValue())
        return static_cast<std::int64_t>(*real);
    return std::nullopt;
}

std::vector<std::string> VKDPrivateDataStorage::reportedTypes() const {
    auto stored = value(reportedTypesKey);
    const auto* array = stored ? stored->arrayValue() : nullptr;
    if (!array)
        return {};
    std::vector<std::string> types;
    for (const auto& element : *array) {
        const auto* text = element.stringValue();
        // The list is taken whole or not at all: one element that is not text, as in ["A", 5],
        // gives an empty list and not ["A"].
        if (!text)
            return {};
        types.push_back(*text);
    }
    return types;
}

std::optional<VKDPreliminaryData> VKDPrivateDataStorage::preliminaryData() const {
    auto stored = value(preliminaryDataKey);
    const auto* bytes = stored ? stored->dataValue() : nullptr;
    if (!bytes)
        return std::nullopt;
    return VKDPreliminaryData::decode(*bytes);
}
