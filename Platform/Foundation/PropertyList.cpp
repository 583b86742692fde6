/*
 * Converts between PropertyList trees and libplist's node trees, and holds the operations of the
 * ordered dictionary. Reading goes from readFile through fromBytes to the recursive fromNode;
 * writing goes from writeFile through toBytes to the recursive toNode. The first error met in
 * either recursion is returned unchanged to the caller, and owning pointers free whatever libplist
 * had allocated by then. The dictionary is a plain vector of entries searched linearly, and its
 * operations rely on keys being unique.
 */
#include "Platform/Foundation/PropertyList.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <unordered_map>

#include <fmt/format.h>

#include "Platform/Foundation/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* cocoaErrorDomain = "NSCocoaErrorDomain";
constexpr std::int64_t fileReadUnknownError = 256;
constexpr std::int64_t fileReadNoSuchFileError = 260;
constexpr std::int64_t fileReadTooLargeError = 263;
constexpr std::int64_t fileWriteUnknownError = 512;
constexpr std::int64_t propertyListReadCorruptError = 3840;
constexpr std::int64_t propertyListWriteInvalidError = 3852;

// Deeper trees come only from damaged or hostile files; binary plists can even be cyclic.
constexpr int maximumDepth = 512;
// Applied to files before they are read and to bytes before they are parsed. It also keeps lengths
// well within the 32 bits that libplist's parser accepts.
constexpr std::uintmax_t maximumFileSize = 64 * 1024 * 1024;
// Dates are stored as seconds since 2001-01-01.
constexpr std::chrono::seconds referenceDateOffset{978'307'200};

// plist_free releases a node with everything below it, so only the root of a tree is held this
// way; nodes fetched from inside it are borrowed.
struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// For strings, data and iterators that libplist allocates with malloc and leaves to the caller to
// free.
struct MallocFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using MallocPtr = std::unique_ptr<T, MallocFree>;

// Used for failures while reading. The reason is appended as a sentence of its own, whereas
// invalid(), its counterpart for writing, continues after a colon.
ErrorPtr corrupt(std::string reason) {
    return makeError(cocoaErrorDomain, propertyListReadCorruptError,
                     "The data couldn't be read because it isn't in the correct format. " + reason);
}

ErrorPtr invalid(std::string reason) {
    return makeError(cocoaErrorDomain, propertyListWriteInvalidError,
                     "The property list is invalid for the format: " + reason);
}

// Shifts from the file's 2001 epoch to the system clock's 1970 one: 0 seconds in the file becomes
// 978,307,200 seconds after 1970. Dates before 2001 arrive as negative seconds.
PropertyList::Date dateFrom(std::int32_t seconds, std::int32_t microseconds) {
    return PropertyList::Date{} + std::chrono::duration_cast<PropertyList::Date::duration>(
                                      referenceDateOffset + std::chrono::seconds{seconds} +
                                      std::chrono::microseconds{microseconds});
}

// Copies a borrowed node and everything below it into values of our own, so the result does not
// depend on the libplist tree. The root has depth 0; a value at depth 512 is still accepted, one
// at 513 is not.
Result<PropertyList> fromNode(plist_t node, int depth) {
    if (depth > maximumDepth)
        return corrupt("It is nested too deeply.");
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return PropertyList(value != 0);
        }
        case PLIST_UINT: {
            // Negative integers arrive in two's complement.
            std::uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return PropertyList(static_cast<std::int64_t>(value));
        }
        // PropertyList has no type for UIDs, so one is read as an integer, and it is an ordinary
        // integer if written again.
        case PLIST_UID: {
            std::uint64_t value = 0;
            plist_get_uid_val(node, &value);
            return PropertyList(static_cast<std::int64_t>(value));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return PropertyList(value);
        }
        case PLIST_STRING: {
            char* raw = nullptr;
            plist_get_string_val(node, &raw);
            // The getter returns a fresh copy, which this pointer frees once the std::string has
            // been made. A null result reads as an empty string.
            MallocPtr<char> text(raw);
            return PropertyList(std::string(text ? text.get() : ""));
        }
        case PLIST_DATA: {
            char* raw = nullptr;
            std::uint64_t length = 0;
            // The length is reported separately because data may contain zero bytes.
            plist_get_data_val(node, &raw, &length);
            MallocPtr<char> bytes(raw);
            auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.get());
            return PropertyList(bytes ? PropertyList::Data(begin, begin + length)
                                      : PropertyList::Data{});
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0, microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            return PropertyList(dateFrom(seconds, microseconds));
        }
        case PLIST_ARRAY: {
            PropertyList::Array array;
            const std::uint32_t count = plist_array_get_size(node);
            array.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                // The item still belongs to the array node, so it must not be freed here.
                auto item = fromNode(plist_array_get_item(node, i), depth + 1);
                if (!item)
                    return item.error();
                array.push_back(std::move(item).value());
            }
            return PropertyList(std::move(array));
        }
        case PLIST_DICT: {
            std::vector<PropertyList::Dictionary::Entry> entries;
            entries.reserve(plist_dict_get_size(node));
            plist_dict_iter rawIterator = nullptr;
            plist_dict_new_iter(node, &rawIterator);
            // libplist leaves the iterator to its caller; holding it here frees it on the error
            // return as well as at the end.
            MallocPtr<void> iterator(rawIterator);
            while (true) {
                char* rawKey = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iterator.get(), &rawKey, &item);
                // Owned before the end test, so the key is freed on each way out of the loop body.
                MallocPtr<char> key(rawKey);
                // A null item is how libplist signals the end of the dictionary.
                if (!item)
                    break;
                auto value = fromNode(item, depth + 1);
                if (!value)
                    return value.error();
                entries.push_back({key ? key.get() : "", std::move(value).value()});
            }
            // This constructor settles duplicate keys from the file: the later value wins, in the
            // position of the first.
            return PropertyList(PropertyList::Dictionary(std::move(entries)));
        }
        default:
            // Failing, rather than skipping the node, keeps a read from silently losing part of
            // the content.
            return corrupt("It holds a value of an unknown type.");
    }
}

Result<PlistPtr> toNode(const PropertyList& value, int depth);

// Takes ownership of a newly created node and turns a null from libplist into an error, so the
// scalar cases of toNode need no check of their own.
Result<PlistPtr> node(plist_t raw) {
    if (!raw)
        return invalid("a value could not be created.");
    return PlistPtr(raw);
}

// Splits the date into whole seconds since 2001 and a non-negative count of microseconds; finer
// digits are cut off.
Result<PlistPtr> dateNode(PropertyList::Date date) {
    using namespace std::chrono;
    const auto sinceReference = duration_cast<microseconds>(date.time_since_epoch()) -
                                duration_cast<microseconds>(referenceDateOffset);
    auto seconds = duration_cast<std::chrono::seconds>(sinceReference);
    auto micros = sinceReference - duration_cast<microseconds>(seconds);
    // duration_cast rounds towards zero, so a date before 2001 can leave a negative remainder. For
    // -1.25 s the split is -1 s and -250,000 us; borrowing one second makes it -2 s and 750,000
    // us.
    if (micros.count() < 0) {
        seconds -= std::chrono::seconds{1};
        micros += std::chrono::seconds{1};
    }
    // Must come after the borrow, which can lower the seconds by one, and before the casts below,
    // which would wrap a count that needs more than 32 bits.
    if (seconds.count() < std::numeric_limits<std::int32_t>::min() ||
        seconds.count() > std::numeric_limits<std::int32_t>::max()) {
        return invalid("a date lies outside the years 1901 to 2069.");
    }
    return node(plist_new_date(static_cast<std::int32_t>(seconds.count()),
                               static_cast<std::int32_t>(micros.count())));
}

// Builds a new node tree that the caller owns. The accessors can be dereferenced unchecked because
// each case has already established the type. The depth limit is the one fromNode applies.
Result<PlistPtr> toNode(const PropertyList& value, int depth) {
    if (depth > maximumDepth)
        return invalid("it is nested too deeply.");
    switch (value.type()) {
        case PropertyList::Type::null:
            return invalid("property lists cannot hold null.");
        case PropertyList::Type::boolean:
            return node(plist_new_bool(*value.boolValue() ? 1 : 0));
        case PropertyList::Type::integer:
            return node(plist_new_uint(static_cast<std::uint64_t>(*value.integerValue())));
        case PropertyList::Type::real:
            return node(plist_new_real(*value.realValue()));
        case PropertyList::Type::string:
            return node(plist_new_string(value.stringValue()->c_str()));
        case PropertyList::Type::data: {
            const auto& bytes = *value.dataValue();
            // The size is passed along, so zero bytes inside the data are kept.
            return node(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        case PropertyList::Type::date:
            return dateNode(*value.dateValue());
        case PropertyList::Type::array: {
            PlistPtr array(plist_new_array());
            for (const PropertyList& item : *value.arrayValue()) {
                auto child = toNode(item, depth + 1);
                // Returning here destroys `array`, which frees the children already attached to
                // it.
                if (!child)
                    return child.error();
                // The array node takes ownership of the child, hence release(): keeping the
                // pointer as well would free the node twice.
                plist_array_append_item(array.get(), std::move(child).value().release());
            }
            return array;
        }
        case PropertyList::Type::dictionary: {
            PlistPtr dictionary(plist_new_dict());
            for (const auto& [key, item] : *value.dictionaryValue()) {
                auto child = toNode(item, depth + 1);
                if (!child)
                    return child.error();
                // As with arrays, the child passes to its container. Entries are added in the
                // order the dictionary holds them, so that order is what gets written.
                plist_dict_set_item(dictionary.get(), key.c_str(),
                                    std::move(child).value().release());
            }
            return dictionary;
        }
    }
    // Each enumerator returns from the switch above. This is reached only when the storage matches
    // none of them, as with a variant left valueless by an exception.
    return invalid("unknown value type.");
}

// `error` is an errno value, used for the wording only; callers tell failures apart by `code`. The
// message shows just the file name, while the full path goes into the user info.
ErrorPtr fileError(std::int64_t code, const fs::path& path, int error) {
    return std::make_shared<const Error>(
        cocoaErrorDomain, code,
        UserInfo{{NSLocalizedDescriptionKey,
                  fmt::format("The file \"{}\" couldn't be accessed: {}.", path.filename().string(),
                              std::strerror(error))},
                 {"NSFilePath", path.string()}});
}

}  // namespace

// Given a=1, b=2, a=3, the result is a=3, b=2: the value is replaced but the position stays that
// of the first occurrence.
PropertyListDictionary::PropertyListDictionary(std::vector<Entry> entries) {
    std::unordered_map<std::string_view, std::size_t> positions;
    positions.reserve(entries.size());
    entries_.reserve(entries.size());
    for (Entry& entry : entries) {
        if (auto it = positions.find(entry.key); it != positions.end()) {
            entries_[it->second].value = std::move(entry.value);
            continue;
        }
        // The entry is moved first and the map then views the key in its new home. A view of the
        // old key would not do, as moving a string can leave its characters behind.
        entries_.push_back(std::move(entry));
        // entries_ never reallocates here (reserved above), so views of its keys stay valid.
        positions.emplace(entries_.back().key, entries_.size() - 1);
    }
}

// A linear search. The pointer leads into the vector, so it holds only until entries are added,
// removed or reordered.
const PropertyList* PropertyListDictionary::find(std::string_view key) const {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& entry) { return entry.key == key; });
    return it == entries_.end() ? nullptr : &it->value;
}

PropertyList* PropertyListDictionary::find(std::string_view key) {
    // Casting const away is allowed here because this overload runs on a non-const dictionary.
    return const_cast<PropertyList*>(std::as_const(*this).find(key));
}

void PropertyListDictionary::set(std::string key, PropertyList value) {
    // Searching first keeps the keys unique, which operator== depends on. Appending may reallocate
    // the vector and so invalidate iterators and pointers from find().
    if (PropertyList* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.push_back(Entry{std::move(key), std::move(value)});
}

bool PropertyListDictionary::erase(std::string_view key) {
    // The remaining entries keep their order but move up, so pointers to later ones no longer name
    // the same entry.
    return std::erase_if(entries_, [&](const Entry& entry) { return entry.key == key; }) > 0;
}

std::vector<std::string> PropertyListDictionary::keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const Entry& entry : entries_)
        keys.push_back(entry.key);
    return keys;
}

// Keys compare by character code, not by language rules, so "Z" sorts before "a".
void PropertyListDictionary::sortKeys() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

bool PropertyListDictionary::operator==(const PropertyListDictionary& other) const {
    if (entries_.size() != other.entries_.size())
        return false;
    // With equal sizes and unique keys, finding each entry of one side in the other is enough; no
    // second pass is needed. Each lookup is linear, so the cost grows with the square of the size.
    return std::all_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        const PropertyList* value = other.find(entry.key);
        return value && *value == entry.value;
    });
}

// A null answer means either that this is not a dictionary or that the key is missing. A key
// holding a null value gives a non-null pointer.
const PropertyList* PropertyList::find(std::string_view key) const {
    const Dictionary* dictionary = dictionaryValue();
    return dictionary ? dictionary->find(key) : nullptr;
}

// Searches depth first and stops at the first null. Empty arrays and dictionaries contain none.
bool PropertyList::containsNull() const {
    if (isNull())
        return true;
    if (const Array* array = arrayValue()) {
        return std::any_of(array->begin(), array->end(),
                           [](const PropertyList& item) { return item.containsNull(); });
    }
    if (const Dictionary* dictionary = dictionaryValue()) {
        return std::any_of(dictionary->begin(), dictionary->end(),
                           [](const auto& entry) { return entry.value.containsNull(); });
    }
    return false;
}

Result<PropertyList> PropertyList::fromBytes(std::string_view bytes) {
    // Checked before the copy below is made and before the size is narrowed to 32 bits.
    if (bytes.size() > maximumFileSize)
        return corrupt("It is too large.");
    // The XML reader wants a terminated buffer.
    const std::string buffer(bytes);
    plist_t raw = nullptr;
    plist_from_memory(buffer.c_str(), static_cast<std::uint32_t>(buffer.size()), &raw);
    // `raw` stays null when parsing fails, so the pointer itself tells success from failure.
    PlistPtr root(raw);
    if (!root)
        return corrupt("It is not a property list.");
    return fromNode(root.get(), 0);
}

Result<PropertyList> PropertyList::readFile(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        // Only a missing file gets its own code, so a caller can tell an absent file from one that
        // cannot be read.
        const auto code = ec == std::errc::no_such_file_or_directory ? fileReadNoSuchFileError
                                                                     : fileReadUnknownError;
        return fileError(code, path, ec.value());
    }
    if (size > maximumFileSize)
        return fileError(fileReadTooLargeError, path, EFBIG);
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size, '\0');
    // Asks for exactly the size measured above, so a file that failed to open or has shrunk since
    // ends up here. Streams need not set errno, hence the fallback to EIO. An empty file passes
    // and is left to fromBytes to judge.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        return fileError(fileReadUnknownError, path, errno ? errno : EIO);
    }
    return fromBytes(bytes);
}

Result<std::string> PropertyList::toBytes(Format format) const {
    // The whole tree is converted before anything is encoded, so a null or an unsuitable date deep
    // inside fails with no partial output.
    auto root = toNode(*this, 0);
    if (!root)
        return root.error();
    char* raw = nullptr;
    std::uint32_t length = 0;
    std::string bytes;
    if (format == Format::xml) {
        plist_to_xml(root.value().get(), &raw, &length);
        // The encoder's buffer is copied before it is released, and each format has its own
        // function for releasing it.
        if (raw)
            bytes.assign(raw, length);
        plist_to_xml_free(raw);
    } else {
        plist_to_bin(root.value().get(), &raw, &length);
        if (raw)
            bytes.assign(raw, length);
        plist_to_bin_free(raw);
    }
    // Even an empty property list encodes to some bytes in both formats, so no bytes at all means
    // the encoder failed.
    if (bytes.empty())
        return invalid("it could not be encoded.");
    return bytes;
}

Result<void> PropertyList::writeFile(const fs::path& path, Format format) const {
    // Encoding comes first, so a value that cannot be encoded leaves an existing file untouched.
    auto bytes = toBytes(format);
    if (!bytes)
        return bytes.error();

    // A non-zero result is treated as an errno value and supplies the wording of the error.
    if (const int failure = writeFileAtomically(path, bytes.value()); failure != 0)
        return fileError(fileWriteUnknownError, path, failure);
    return {};
}
