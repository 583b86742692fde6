/*
 * Keeps what the engine tells or asks its host in memory, where a test can read or steer it. Log
 * calls become text lines, and a scoped object puts that logger into the process-wide slot and
 * clears the slot when it ends. Tokens come from a generation number that a successful refresh
 * raises, so the token text shows how many refreshes have succeeded. Mutexes guard the recorded
 * lines and the token state, so other threads may call in while the test reads.
 */
#pragma once
// Doubles of the host's callback objects for engine tests: a logger that records its lines and an
// authorisation helper whose tokens and refresh outcome the test sets.

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Host/AuthorizationHelper.h"
#include "Orvane/Host/Logger.h"

namespace orvane::testing {

class RecordingLogger final : public Logger {
  public:
    void verbose(const std::string& tag, const std::string& msg, const ErrorPtr& e) override {
        add("VERBOSE", tag, msg, e);
    }
    void debug(const std::string& tag, const std::string& msg, const ErrorPtr& e) override {
        add("DEBUG", tag, msg, e);
    }
    void info(const std::string& tag, const std::string& msg, const ErrorPtr& e) override {
        add("INFO", tag, msg, e);
    }
    void warn(const std::string& tag, const std::string& msg, const ErrorPtr& e) override {
        add("WARN", tag, msg, e);
    }
    void error(const std::string& tag, const std::string& msg, const ErrorPtr& e) override {
        add("ERROR", tag, msg, e);
    }

    // "LEVEL tag: message", in call order.
    std::vector<std::string> lines() const {
        // The copy is made under the lock, so the caller can walk it while further lines are
        // added.
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::size_t count(const std::string& line) const {
        // Goes through lines(), which takes the mutex itself. Locking here as well would deadlock,
        // as the mutex is not recursive. Only whole lines match, level and tag included.
        const auto all = lines();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), line));
    }

  private:
    // The error is dropped, so a line reads the same with or without one: "WARN", "Engine" and
    // "slow" give "WARN Engine: slow".
    void add(const char* level, const std::string& tag, const std::string& msg, const ErrorPtr&) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::string(level) + " " + tag + ": " + msg);
    }

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Installs a RecordingLogger as the process-wide logger for the life of the object.
class InstalledLogger {
  public:
    InstalledLogger() { Logger::init(logger_); }
    // Leaves no logger installed instead of restoring an earlier one, so the lifetimes of two such
    // objects should not overlap.
    ~InstalledLogger() { Logger::init(nullptr); }
    RecordingLogger& operator*() const { return *logger_; }
    RecordingLogger* operator->() const { return logger_.get(); }

  private:
    std::shared_ptr<RecordingLogger> logger_ = std::make_shared<RecordingLogger>();
};

// Hands out "token-<n>"; refresh() moves to the next token unless a failure is set.
class FakeAuthorizationHelper final : public AuthorizationHelper {
  public:
    std::string getUserAgent() override { return "VeltraTest/1.0"; }
    std::optional<std::string> getAccessToken() override {
        std::lock_guard lock(mutex_);
        if (!hasToken_)
            return std::nullopt;
        return "token-" + std::to_string(generation_);
    }
    std::optional<std::string> getOperatorId() override { return operatorId; }
    AuthorizationResult refresh() override {
        std::lock_guard lock(mutex_);
        // Counted before the failure check, so refreshes() includes failed attempts. A failure
        // leaves the generation alone: after one failed and one successful refresh the count is 2
        // and the token is "token-2".
        ++refreshes_;
        if (failure_)
            return AuthorizationResultFailure{*failure_};
        ++generation_;
        return AuthorizationResultSuccess{};
    }

    // Hides or shows the token without touching the generation, so the same token comes back
    // afterwards.
    void setHasToken(bool has) {
        std::lock_guard lock(mutex_);
        hasToken_ = has;
    }
    // The failure stays in force for each later refresh until it is set to nullopt.
    void setRefreshFailure(std::optional<AuthorizationError> failure) {
        std::lock_guard lock(mutex_);
        failure_ = failure;
    }
    int refreshes() const {
        std::lock_guard lock(mutex_);
        return refreshes_;
    }

    // Read without the lock, so set it before other threads use the helper.
    std::optional<std::string> operatorId = "operator-1";

  private:
    mutable std::mutex mutex_;
    bool hasToken_ = true;
    int generation_ = 1;
    int refreshes_ = 0;
    std::optional<AuthorizationError> failure_;
};

}  // namespace orvane::testing
