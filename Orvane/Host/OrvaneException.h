#pragma once
// The errors the engine reports to its screens and to the host, sorted by what the user can do
// about them, and the mapping of every other error (and every HTTP-kit failure) into the family.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/CaseAPI/Response.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

class OrvaneException : public ThrowableKind<OrvaneException, Throwable> {
  public:
    static constexpr const char* kName = "OrvaneException";
    using ThrowableKind::ThrowableKind;

    class Follow;
    class Communication;
    class IllegalState;
    class CaseMisconfiguration;
    class IllegalArgument;
    class Validation;
    class Unexpected;
};

#define ORVANE_EXCEPTION_MEMBER(Qualified, Simple, Base, Name)       \
    class Qualified : public ThrowableKind<Qualified, Base> {        \
      public:                                                        \
        static constexpr const char* kName = Name;                   \
        Simple(std::optional<std::string> message, ErrorPtr cause)   \
            : ThrowableKind(std::move(message), std::move(cause)) {} \
    }

class OrvaneException::Follow : public ThrowableKind<Follow, OrvaneException> {
  public:
    static constexpr const char* kName = "OrvaneException.Follow";
    using ThrowableKind::ThrowableKind;
    class Conflict;
    class Unexpected;
};

// The server holds `actualValue` as the follow state.
class OrvaneException::Follow::Conflict final : public ThrowableKind<Conflict, Follow> {
  public:
    static constexpr const char* kName = "OrvaneException.Follow.Conflict";
    explicit Conflict(bool actualValue) : actualValue_(actualValue) {}
    bool actualValue() const { return actualValue_; }

  private:
    bool actualValue_;
};

class OrvaneException::Follow::Unexpected final : public ThrowableKind<Unexpected, Follow> {
  public:
    static constexpr const char* kName = "OrvaneException.Follow.Unexpected";
    explicit Unexpected(std::shared_ptr<const OrvaneException> cause)
        : ThrowableKind(std::nullopt, cause), orvaneCause_(std::move(cause)) {}
    const std::shared_ptr<const OrvaneException>& orvaneCause() const { return orvaneCause_; }

  private:
    std::shared_ptr<const OrvaneException> orvaneCause_;
};

class OrvaneException::Communication : public ThrowableKind<Communication, OrvaneException> {
  public:
    static constexpr const char* kName = "OrvaneException.Communication";
    using ThrowableKind::ThrowableKind;
    class Internal;
    class Connection;
    class IncorrectResponse;
    class Cancelled;
    class Network;
    class NotImplemented;
};

ORVANE_EXCEPTION_MEMBER(OrvaneException::Communication::Internal, Internal,
                        OrvaneException::Communication, "OrvaneException.Communication.Internal");
ORVANE_EXCEPTION_MEMBER(OrvaneException::Communication::Connection, Connection,
                        OrvaneException::Communication, "OrvaneException.Communication.Connection");

class OrvaneException::Communication::IncorrectResponse final
    : public ThrowableKind<IncorrectResponse, Communication> {
  public:
    static constexpr const char* kName = "OrvaneException.Communication.IncorrectResponse";
    explicit IncorrectResponse(ErrorPtr cause) : ThrowableKind(std::nullopt, std::move(cause)) {}
};

// Also made without a cause when the user cancels an attachment transfer.
class OrvaneException::Communication::Cancelled final
    : public ThrowableKind<Cancelled, Communication> {
  public:
    static constexpr const char* kName = "OrvaneException.Communication.Cancelled";
    explicit Cancelled(ErrorPtr cause = nullptr) : ThrowableKind(std::nullopt, std::move(cause)) {}
};

// Every HTTP failure the server gave no error details for, with its status.
class OrvaneException::Communication::Network final : public ThrowableKind<Network, Communication> {
  public:
    static constexpr const char* kName = "OrvaneException.Communication.Network";
    Network(std::int32_t code, std::optional<std::string> message)
        : ThrowableKind(std::move(message), nullptr), code_(code) {}
    std::int32_t code() const { return code_; }

  private:
    std::int32_t code_;
};

class OrvaneException::Communication::NotImplemented final
    : public ThrowableKind<NotImplemented, Communication> {
  public:
    static constexpr const char* kName = "OrvaneException.Communication.NotImplemented";
    // The one instance; the constructor is public only for copies.
    static std::shared_ptr<const NotImplemented> shared();
    NotImplemented();
};

ORVANE_EXCEPTION_MEMBER(OrvaneException::IllegalState, IllegalState, OrvaneException,
                        "OrvaneException.IllegalState");

// A case the engine cannot show natively; the host may open `fallbackUrl` in a browser.
class OrvaneException::CaseMisconfiguration final
    : public ThrowableKind<CaseMisconfiguration, OrvaneException> {
  public:
    static constexpr const char* kName = "OrvaneException.CaseMisconfiguration";
    explicit CaseMisconfiguration(std::optional<std::string> fallbackUrl)
        : fallbackUrl_(std::move(fallbackUrl)) {}
    const std::optional<std::string>& fallbackUrl() const { return fallbackUrl_; }

  private:
    std::optional<std::string> fallbackUrl_;
};

ORVANE_EXCEPTION_MEMBER(OrvaneException::IllegalArgument, IllegalArgument, OrvaneException,
                        "OrvaneException.IllegalArgument");

class OrvaneException::Validation final : public ThrowableKind<Validation, OrvaneException> {
  public:
    static constexpr const char* kName = "OrvaneException.Validation";
    // The one instance; the constructor is public only for copies.
    static std::shared_ptr<const Validation> shared();
    Validation() = default;
};

ORVANE_EXCEPTION_MEMBER(OrvaneException::Unexpected, Unexpected, OrvaneException,
                        "OrvaneException.Unexpected");

#undef ORVANE_EXCEPTION_MEMBER

using OrvaneExceptionPtr = std::shared_ptr<const OrvaneException>;

// Any error as a member of the family: itself when it is one; illegal-state and
// illegal-argument errors keep their kind; a repository response error maps its failure; anything
// else is Unexpected, and logged.
OrvaneExceptionPtr orvaneException(const ErrorPtr& error);
OrvaneExceptionPtr orvaneException(std::exception_ptr error);
// An HTTP-kit failure as a communication error.
std::shared_ptr<const OrvaneException::Communication> orvaneException(const Failure& failure);
// A time-out of the HTTP client, or a URL-loading error of the platform engine, directly or as
// the direct cause.
bool isConnectionException(const ErrorPtr& error);

}  // namespace orvane
