#pragma once
// The log functions of the SDK and of every library above it.
//
//   VKTLogInfo("Loaded.");                                        // a string literal
//   VKTLogDebug("VKTNetworkMonitor", [&] { return fmt::format("Network status changed to {}.",
//   status); }); VKTLogError(*this, [&] { return "Upload failed: " + error.localizedDescription();
//   });
//
// A message is a string literal or a callable that returns the text; a tag is a text, an object
// with a description() (or a pointer to one) or a number. A call whose level is filtered out
// costs one relaxed load and a comparison: it neither calls the message nor forms the tag's text.
// Errors are written synchronously (recorded when the call returns), the other levels
// asynchronously. Secrets (tokens, passwords, keys, codes) are never logged at any level.

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"

namespace vkt_log_detail {

template <class M>
concept Message = std::is_convertible_v<const M&, const char*> ||
    (std::is_invocable_v<M&>&& std::is_convertible_v<std::invoke_result_t<M&>, std::string>);

template <class T>
concept Describable = requires(const T& value) {
    { value.description() } -> std::convertible_to<std::string>;
};

template <class T>
concept PointerToDescribable = requires(const T& pointer) {
    { pointer->description() } -> std::convertible_to<std::string>;
    { pointer == nullptr } -> std::convertible_to<bool>;
};

template <class T>
concept Tag = std::is_convertible_v<const T&, std::string_view> || Describable<T> ||
    PointerToDescribable<T> || std::is_arithmetic_v<T>;

template <Message M>
std::string messageText(M& message) {
    if constexpr (std::is_convertible_v<const M&, const char*>) {
        const char* text = message;
        return text ? std::string(text) : std::string();
    } else {
        return std::string(message());
    }
}

template <Tag T>
std::string tagText(const T& tag) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(tag));
    } else if constexpr (Describable<T>) {
        return std::string(tag.description());
    } else if constexpr (PointerToDescribable<T>) {
        return tag == nullptr ? std::string("nil") : std::string(tag->description());
    } else if constexpr (std::is_same_v<T, bool>) {
        return tag ? "true" : "false";
    } else {
        return std::to_string(tag);
    }
}

inline bool passes(VKTDiagnosticLevel level) {
    return VKTDiagnostics::shared()->unsafeLevel() >= level;
}

template <Message M>
void log(VKTDiagnosticLevel level, std::string tag, M& message) {
    VKTDiagnostics::shared()->write(level, std::move(tag), messageText(message),
                                    /*async:*/ level != VKTDiagnosticLevel::error);
}

// The monotonic clock in seconds.
double mediaTime();
std::string timingText(std::string message, double begin, double end);

}  // namespace vkt_log_detail

#define VKT_DEFINE_LOG_FUNCTION(name, levelName)                                                   \
    template <vkt_log_detail::Message M>                                                           \
    inline void name(M&& message) {                                                                \
        if (!vkt_log_detail::passes(VKTDiagnosticLevel::levelName))                                \
            return;                                                                                \
        vkt_log_detail::log(VKTDiagnosticLevel::levelName, std::string(), message);                \
    }                                                                                              \
    template <vkt_log_detail::Tag T, vkt_log_detail::Message M>                                    \
    inline void name(const T& tag, M&& message) {                                                  \
        if (!vkt_log_detail::passes(VKTDiagnosticLevel::levelName))                                \
            return;                                                                                \
        vkt_log_detail::log(VKTDiagnosticLevel::levelName, vkt_log_detail::tagText(tag), message); \
    }

VKT_DEFINE_LOG_FUNCTION(VKTLogError, error)
VKT_DEFINE_LOG_FUNCTION(VKTLogWarning, warning)
VKT_DEFINE_LOG_FUNCTION(VKTLogInfo, info)
VKT_DEFINE_LOG_FUNCTION(VKTLogDebug, debug)
VKT_DEFINE_LOG_FUNCTION(VKTLogVerbose, verbose)

#undef VKT_DEFINE_LOG_FUNCTION

// The monotonic clock in seconds, to hand to VKTTimeEnd.
inline double VKTTimeBegin() {
    return vkt_log_detail::mediaTime();
}

// Writes "<message> <elapsed seconds, 6 decimals>s." at level debug, whatever `logLevel` is, when
// the current level is at least `logLevel`.
template <vkt_log_detail::Message M>
void VKTTimeEnd(double begin, VKTDiagnosticLevel logLevel, M&& message) {
    double end = vkt_log_detail::mediaTime();
    if (VKTDiagnostics::shared()->unsafeLevel() < logLevel)
        return;
    VKTDiagnostics::shared()->write(
        VKTDiagnosticLevel::debug, std::string(),
        vkt_log_detail::timingText(vkt_log_detail::messageText(message), begin, end), true);
}

template <vkt_log_detail::Tag T, vkt_log_detail::Message M>
void VKTTimeEnd(const T& tag, double begin, VKTDiagnosticLevel logLevel, M&& message) {
    double end = vkt_log_detail::mediaTime();
    if (VKTDiagnostics::shared()->unsafeLevel() < logLevel)
        return;
    VKTDiagnostics::shared()->write(
        VKTDiagnosticLevel::debug, vkt_log_detail::tagText(tag),
        vkt_log_detail::timingText(vkt_log_detail::messageText(message), begin, end), true);
}
