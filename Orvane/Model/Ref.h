#pragma once
// Shared, immutable ownership of a large record with value semantics: copying a Ref shares the
// tree, and two Refs are equal when the values they point to are (both null counts as equal).

#include <memory>
#include <type_traits>
#include <utility>

namespace orvane {

template <class T>
class Ref {
  public:
    using element_type = T;

    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(std::shared_ptr<const T> pointer) : pointer_(std::move(pointer)) {}
    template <class U>
    requires std::is_convertible_v<U*, const T*> Ref(std::shared_ptr<U> pointer)
        : pointer_(std::move(pointer)) {}
    template <class U>
    requires std::is_convertible_v<const U*, const T*> Ref(const Ref<U>& other)
        : pointer_(other.shared()) {}
    // Shares a copy of a value: `Ref<Resources> r = Resources{...};`
    template <class U>
    requires std::is_same_v<std::remove_cvref_t<U>, T> Ref(U&& value)
        : pointer_(std::make_shared<const T>(std::forward<U>(value))) {}

    template <class... Args>
    static Ref make(Args&&... args) {
        return Ref(std::make_shared<const T>(std::forward<Args>(args)...));
    }

    const T* get() const { return pointer_.get(); }
    const T& operator*() const { return *pointer_; }
    const T* operator->() const { return pointer_.get(); }
    explicit operator bool() const { return pointer_ != nullptr; }
    const std::shared_ptr<const T>& shared() const { return pointer_; }

    friend bool operator==(const Ref& a, const Ref& b) {
        if (a.pointer_ == b.pointer_) {
            return true;
        }
        if (!a.pointer_ || !b.pointer_) {
            return false;
        }
        return *a.pointer_ == *b.pointer_;
    }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a.pointer_; }

  private:
    std::shared_ptr<const T> pointer_;
};

}  // namespace orvane
