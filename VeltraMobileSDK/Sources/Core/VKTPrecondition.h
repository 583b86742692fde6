#pragma once
// Stops for programming errors: each writes its text with NSLog and aborts the process. Texts
// name the caller's file and line. Conditions and messages may be callables, evaluated only when
// needed; the assertion functions evaluate nothing at all.

#include <concepts>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vkt_precondition_detail {

template <class M>
concept Text = std::is_convertible_v<const M&, std::string_view> ||
    (std::is_invocable_v<M&>&& std::is_convertible_v<std::invoke_result_t<M&>, std::string>);

template <class H>
concept Hint = std::is_same_v<std::decay_t<H>, std::nullptr_t> || Text<H> ||
    (std::is_invocable_v<H&>&&
         std::is_convertible_v<std::invoke_result_t<H&>, std::optional<std::string>>);

template <class C>
concept Condition = std::is_convertible_v<const C&, bool> ||
    (std::is_invocable_v<C&>&& std::is_convertible_v<std::invoke_result_t<C&>, bool>);

template <Text M>
std::string text(M& message) {
    if constexpr (std::is_convertible_v<const M&, std::string_view>) {
        return std::string(std::string_view(message));
    } else {
        return std::string(message());
    }
}

template <Hint H>
std::optional<std::string> hintText(H& hint) {
    if constexpr (std::is_same_v<std::decay_t<H>, std::nullptr_t>) {
        return std::nullopt;
    } else if constexpr (std::is_convertible_v<const H&, std::string_view>) {
        return std::string(std::string_view(hint));
    } else {
        return std::optional<std::string>(hint());
    }
}

template <Condition C>
bool holds(C& condition) {
    if constexpr (std::is_convertible_v<const C&, bool> && !std::is_invocable_v<C&>) {
        return static_cast<bool>(condition);
    } else {
        return static_cast<bool>(condition());
    }
}

template <class T>
concept OptionalLike = requires(T& value) {
    value.has_value();
    *value;
};

// An optional held by the caller answers a reference to its content, a temporary one a value;
// pointers are answered as they are.
template <class T>
struct UnwrappedType {
    using type = std::remove_cvref_t<T>;
};
template <OptionalLike T>
struct UnwrappedType<T> {
    using type = std::conditional_t<std::is_lvalue_reference_v<T>, decltype(*std::declval<T&>()),
                                    std::remove_cvref_t<decltype(*std::declval<T&>())>>;
};
template <class T>
using Unwrapped = typename UnwrappedType<T>::type;

template <class T>
bool isAbsent(const T& value) {
    if constexpr (OptionalLike<const T>) {
        return !value.has_value();
    } else {
        return value == nullptr;
    }
}

[[noreturn]] void requiredValueMissing(std::optional<std::string> hint, std::source_location where);

}  // namespace vkt_precondition_detail

// Writes "Precondition failed: <message>: file <file>, line <line>." and aborts.
[[noreturn]] void VKTPreconditionFailure(
    std::string_view message, std::source_location where = std::source_location::current());

template <vkt_precondition_detail::Condition C, vkt_precondition_detail::Text M>
inline void VKTPrecondition(C&& condition, M&& message,
                            std::source_location where = std::source_location::current()) {
    if (vkt_precondition_detail::holds(condition)) [[likely]]
        return;
    VKTPreconditionFailure(vkt_precondition_detail::text(message), where);
}

// Stops unless called on the main thread: "Precondition failed: API called from a background
// thread: file <file>, line <line>."
void VKTPreconditionIsMainThread(std::source_location where = std::source_location::current());

// Answers the value (an optional's content, or the pointer) when present; stops with "Required
// value was nil in <file>, at line <line>[. Hint: <hint>]" when absent.
template <class T, vkt_precondition_detail::Hint H = std::nullptr_t>
inline vkt_precondition_detail::Unwrapped<T> VKTRequireNotNull(
    T&& value, H&& hint = nullptr, std::source_location where = std::source_location::current()) {
    if (vkt_precondition_detail::isAbsent(value)) [[unlikely]] {
        vkt_precondition_detail::requiredValueMissing(vkt_precondition_detail::hintText(hint),
                                                      where);
    }
    if constexpr (vkt_precondition_detail::OptionalLike<T>) {
        return *std::forward<T>(value);
    } else {
        return std::forward<T>(value);
    }
}

// Deliberately empty: neither the condition nor the message is evaluated.
template <class C, class M>
inline void VKTAssert(C&&, M&&, std::source_location = std::source_location::current()) {}
inline void VKTAssertIsMainThread(std::source_location = std::source_location::current()) {}
