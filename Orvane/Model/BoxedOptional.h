/*
 * Holds the value through a unique_ptr whose null state means absent, so the queries come down to
 * a null test. Copies allocate a block for the new box, while moves hand over the pointer and
 * leave T untouched. Assigning a value to a filled box goes through T's own assignment and keeps
 * the block; emplace replaces it.
 */
#pragma once
// An optional value kept in a block of its own: a pointer's size where it is absent, for records
// with many optional parts of which each instance holds one or two. Copies copy the value; a
// moved-from box is empty. Otherwise used as std::optional is.

#include <memory>
#include <optional>
#include <utility>

namespace orvane {

template <class T>
class BoxedOptional {
  public:
    BoxedOptional() = default;
    BoxedOptional(std::nullopt_t) {}
    BoxedOptional(T value) : box_(std::make_unique<T>(std::move(value))) {}
    BoxedOptional(const std::optional<T>& value)
        : box_(value ? std::make_unique<T>(*value) : nullptr) {}
    BoxedOptional(const BoxedOptional& other)
        : box_(other.box_ ? std::make_unique<T>(*other.box_) : nullptr) {}
    BoxedOptional(BoxedOptional&&) noexcept = default;

    BoxedOptional& operator=(const BoxedOptional& other) {
        if (this != &other)
            assign(other.box_.get());
        return *this;
    }
    BoxedOptional& operator=(BoxedOptional&&) noexcept = default;
    BoxedOptional& operator=(std::nullopt_t) {
        box_.reset();
        return *this;
    }
    BoxedOptional& operator=(T value) {
        // A filled box keeps its block, so pointers to the value stay valid and no allocation
        // takes place.
        if (box_)
            *box_ = std::move(value);
        else
            box_ = std::make_unique<T>(std::move(value));
        return *this;
    }
    BoxedOptional& operator=(const std::optional<T>& value) {
        assign(value ? &*value : nullptr);
        return *this;
    }

    template <class... Args>
    T& emplace(Args&&... args) {
        // The new value is built before the old block is freed, so the arguments may refer to the
        // old value, and a throwing constructor leaves it in place. References to the old value
        // dangle afterwards.
        box_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *box_;
    }
    void reset() { box_.reset(); }

    bool has_value() const { return box_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // The caller must know the box is filled; value() is the checked form.
    T& operator*() { return *box_; }
    const T& operator*() const { return *box_; }
    T* operator->() { return box_.get(); }
    const T* operator->() const { return box_.get(); }
    T& value() {
        if (!box_)
            throw std::bad_optional_access();
        return *box_;
    }
    const T& value() const {
        if (!box_)
            throw std::bad_optional_access();
        return *box_;
    }
    std::optional<T> toOptional() const { return box_ ? std::optional<T>(*box_) : std::nullopt; }

    // Two empty boxes are equal, and an empty one never equals a filled one.
    friend bool operator==(const BoxedOptional& a, const BoxedOptional& b) {
        return a.box_ && b.box_ ? *a.box_ == *b.box_ : !a.box_ && !b.box_;
    }
    friend bool operator==(const BoxedOptional& a, std::nullopt_t) { return !a.box_; }

  private:
    // Null stands for absent, which lets both copying assignments share this code.
    void assign(const T* value) {
        if (!value)
            box_.reset();
        else if (box_)
            *box_ = *value;
        else
            box_ = std::make_unique<T>(*value);
    }

    std::unique_ptr<T> box_;
};

}  // namespace orvane
