/*
 * Holds the options as bits of one unsigned integer, so that combining and testing sets are single
 * bitwise operations. A lone option converts implicitly to a set, which lets every method here
 * take either.
 */
#pragma once
// A set of flags over an enum class whose raw values are single bits.

#include <initializer_list>
#include <type_traits>

template <class E>
class OptionSet {
    static_assert(std::is_enum_v<E>);

  public:
    using RawValue = std::make_unsigned_t<std::underlying_type_t<E>>;

    constexpr OptionSet() = default;
    constexpr OptionSet(E option) : raw_(static_cast<RawValue>(option)) {}
    constexpr OptionSet(std::initializer_list<E> options) {
        for (E o : options)
            raw_ |= static_cast<RawValue>(o);
    }
    // Takes the bits as they are, including any that no enumerator names.
    static constexpr OptionSet fromRaw(RawValue raw) {
        OptionSet s;
        s.raw_ = raw;
        return s;
    }

    constexpr RawValue rawValue() const { return raw_; }
    constexpr bool isEmpty() const { return raw_ == 0; }
    // Needs every bit of `other`, where intersects needs one: a set with raw value 5 contains 4
    // but not 6, yet intersects 6. An empty `other` is always contained and never intersects.
    constexpr bool contains(OptionSet other) const { return (raw_ & other.raw_) == other.raw_; }
    constexpr bool intersects(OptionSet other) const { return (raw_ & other.raw_) != 0; }
    constexpr void insert(OptionSet other) { raw_ |= other.raw_; }
    constexpr void remove(OptionSet other) { raw_ &= ~other.raw_; }

    constexpr OptionSet operator|(OptionSet o) const { return fromRaw(raw_ | o.raw_); }
    constexpr OptionSet operator&(OptionSet o) const { return fromRaw(raw_ & o.raw_); }
    constexpr OptionSet& operator|=(OptionSet o) {
        raw_ |= o.raw_;
        return *this;
    }
    constexpr bool operator==(const OptionSet&) const = default;

  private:
    RawValue raw_ = 0;
};
