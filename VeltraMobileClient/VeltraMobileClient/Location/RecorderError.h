#pragma once
// The location recorder's one error type, whose kind names the error a page receives, and the
// weak, de-duplicated list of those told about a recorder's state changes.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DispatchQueue;

namespace VeltraMobileClient {

class RecorderError : public std::exception {
  public:
    enum class ErrorType {
        internal,
        illegalArgument,
        illegalOperation,
        locationServicesPermission,
        disabledPreciseLocations,
        clientStoreClosed,
    };

    // No detail (or an empty one) leaves the base message alone.
    explicit RecorderError(ErrorType type, const std::string& detail = {});

    ErrorType type() const { return type_; }
    const std::string& messageSuffix() const { return messageSuffix_; }
    // "IllegalArgument".
    std::string name() const;
    // Base message and suffix: "Incorrect input data. Identifier already used.".
    std::string message() const;
    const char* what() const noexcept override { return what_.c_str(); }

    bool operator==(const RecorderError& other) const {
        return type_ == other.type_ && messageSuffix_ == other.messageSuffix_;
    }

  private:
    ErrorType type_;
    std::string messageSuffix_;
    std::string what_;
};

enum class RecorderState { stopped, recording, paused, removed };
// "stopped".
const char* rawValue(RecorderState state);
// What a page sees: "STOPPED".
std::string pageStatus(RecorderState state);

class Recorder;

class RecorderListener {
  public:
    virtual ~RecorderListener() = default;
    // On the recorder's queue.
    virtual void recorderDidChangeState(Recorder& recorder, RecorderState state,
                                        const std::optional<RecorderError>& reason) = 0;
};

// Lives on the owning recorder's queue: additions hop onto it, notifications are made there.
class RecorderListeners final : public RecorderListener,
                                public std::enable_shared_from_this<RecorderListeners> {
  public:
    explicit RecorderListeners(std::weak_ptr<DispatchQueue> syncQueue);

    void add(std::weak_ptr<RecorderListener> listener);
    // Newest first; forgets listeners that are gone.
    void recorderDidChangeState(Recorder& recorder, RecorderState state,
                                const std::optional<RecorderError>& reason) override;

  private:
    std::vector<std::weak_ptr<RecorderListener>> listeners_;
    std::weak_ptr<DispatchQueue> syncQueue_;
};

}  // namespace VeltraMobileClient
