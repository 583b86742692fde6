/*
 * Stores values in three flat arrays, one each for integers, doubles and other values, and gives
 * them bounds checks, equality, a hash and a text form. Slot accesses go through one index check,
 * and no method resizes the arrays, so the counts given at construction fix the valid range. The
 * header half keeps metadata in a separate array that the first put creates and later puts grow up
 * to the highest key stored.
 */
#include "Orvane/DataKernel/Slab.h"

#include <cstring>

#include "Orvane/Model/Json.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane::kernel {

namespace {
// Must test before the cast, which would turn -1 into a huge allocation size.
std::size_t checkedCount(std::int32_t count, const char* message) {
    if (count < 0) {
        throw IllegalArgumentException(message);
    }
    return static_cast<std::size_t>(count);
}

// Folds all NaN bit patterns into one, so a slab holding NaN still equals itself, which plain ==
// on doubles would deny.
std::uint64_t bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    if (d != d) {
        b = 0x7ff8000000000000ULL;
    }
    return b;
}

template <class T, class F>
std::string arrayText(const std::vector<T>& items, F text) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) {
            out += ", ";
        }
        out += text(items[i]);
    }
    return out + "]";
}
}  // namespace

Slab::Slab(std::int32_t wordCount, std::int32_t dWordCount, std::int32_t pointerCount)
    : words_(checkedCount(wordCount, "capacity must be non-negative.")),
      dWords_(checkedCount(dWordCount, "capacity must be non-negative.")),
      pointers_(checkedCount(pointerCount, "capacity must be non-negative.")) {}

std::size_t Slab::check(std::int32_t index, std::size_t size) {
    if (index < 0 || static_cast<std::size_t>(index) >= size) {
        throw IndexOutOfBoundsException("Index " + std::to_string(index) +
                                        " out of bounds for length " + std::to_string(size));
    }
    return static_cast<std::size_t>(index);
}

bool Slab::operator==(const Slab& other) const {
    // The lengths must match before the loop below, which indexes both double arrays with one
    // counter.
    if (words_ != other.words_ || dWords_.size() != other.dWords_.size() ||
        pointers_ != other.pointers_) {
        return false;
    }
    for (std::size_t i = 0; i < dWords_.size(); ++i) {
        if (bits(dWords_[i]) != bits(other.dWords_[i])) {
            return false;
        }
    }
    return true;
}

// Hashes the three arrays separately, each from 1, then combines them in unsigned arithmetic,
// where overflow wraps instead of being undefined. One word 5 and nothing else gives w = 36, d = p
// = 1 and (36 * 31 + 1) * 31 + 1 = 34628.
std::int32_t Slab::hashCode() const {
    std::uint32_t w = 1, d = 1, p = 1;
    for (std::int32_t v : words_) {
        w = 31 * w + static_cast<std::uint32_t>(v);
    }
    for (double v : dWords_) {
        d = 31 * d + static_cast<std::uint32_t>(doubleHash(v));
    }
    for (const Value& v : pointers_) {
        p = 31 * p + static_cast<std::uint32_t>(v.hashCode());
    }
    return static_cast<std::int32_t>((w * 31 + d) * 31 + p);
}

std::string Slab::toString() const {
    return "Slab(wordCount=" + std::to_string(wordCount()) +
           ", dWordCount=" + std::to_string(dWordCount()) +
           ", wordArray=" + arrayText(words_, [](std::int32_t v) { return std::to_string(v); }) +
           ", dWordArray=" + arrayText(dWords_, [](double v) { return doubleToText(v); }) +
           ", pointerArray=" + arrayText(pointers_, [](const Value& v) { return v.toString(); }) +
           ")";
}

Value Header::get(Metadata key) const {
    auto i = static_cast<std::size_t>(key);
    if (!metadata_ || i >= metadata_->size()) {
        return {};
    }
    return (*metadata_)[i];
}

void Header::put(Metadata key, Value value) {
    auto i = static_cast<std::size_t>(key);
    if (!metadata_) {
        // A first put of VERSION, index 3, makes four slots; the three before it stay absent.
        metadata_.emplace(i + 1);
    } else if (i >= metadata_->size()) {
        metadata_->resize(i + 1);
    }
    (*metadata_)[i] = std::move(value);
}

// The length follows the highest key stored, so compare it with a key's index before indexing.
const std::vector<Value>& Header::metadata() const {
    if (!metadata_) {
        throw IllegalStateException("lateinit property metadata has not been initialized");
    }
    return *metadata_;
}

}  // namespace orvane::kernel
