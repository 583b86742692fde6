// The mapping of any error, and of HTTP-kit failures, into the engine's error family.

#include <gtest/gtest.h>

#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Host/ResponseException.h"
#include "Orvane/Http/HttpErrors.h"
#include "Orvane/Model/SerializationException.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Platform/URLLoading/URLError.h"

namespace orvane {
namespace {

using Communication = OrvaneException::Communication;

// Gives null when the error is of another kind, so it serves both as a kind check and as access to
// that kind's members. The pointer is borrowed, and the shared pointer passed in must outlive its
// use.
template <class T>
const T* as(const std::shared_ptr<const OrvaneException>& error) {
    return dynamic_cast<const T*>(error.get());
}

// Code and message are fixed and only the domain varies, so a different outcome between two of
// these errors can come only from the domain.
ErrorPtr urlError(const char* domain) {
    return makeError(domain, -1004, "Could not connect to the server.");
}

TEST(OrvaneExceptionMapping, HttpFailuresBecomeNetworkOrInternalErrors) {
    const auto notFound = orvaneException(Failure(HttpFailure(404)));
    // An assertion that ends the test, because the next line follows the same cast and would
    // dereference null for any other kind.
    ASSERT_TRUE(as<Communication::Network>(notFound));
    EXPECT_EQ(as<Communication::Network>(notFound)->code(), 404);
    EXPECT_FALSE(notFound->message());

    // An empty list of details still counts as a plain HTTP failure: the code 422 is kept and the
    // message comes from "localizedValue".
    const auto withoutDetails = orvaneException(
        Failure(HttpFailure(422, parseJson(R"({"errorDetails":[],"localizedValue":"Bad"})"))));
    ASSERT_TRUE(as<Communication::Network>(withoutDetails));
    EXPECT_EQ(as<Communication::Network>(withoutDetails)->code(), 422);
    EXPECT_EQ(withoutDetails->message(), "Bad");

    // The same status and text as before with one entry in the list. That entry alone moves the
    // result from Network to Internal, with the message kept and no cause set.
    const auto withDetails = orvaneException(Failure(HttpFailure(
        422, parseJson(R"({"errorDetails":[{"message":"x"}],"localizedValue":"Bad"})"))));
    ASSERT_TRUE(as<Communication::Internal>(withDetails));
    EXPECT_EQ(withDetails->message(), "Bad");
    EXPECT_FALSE(withDetails->cause());

    // Here "errorDetails" is a string and not a list, so the body does not count as an error body.
    // The mapping falls back to Network without a message and does not fail itself.
    const auto notAnErrorBody =
        orvaneException(Failure(HttpFailure(500, parseJson(R"({"errorDetails":"oops"})"))));
    ASSERT_TRUE(as<Communication::Network>(notAnErrorBody));
    EXPECT_FALSE(notAnErrorBody->message());
}

TEST(OrvaneExceptionMapping, InternalFailuresAreSortedByTheirCause) {
    const auto decoding = std::make_shared<const JsonDecodingException>("bad json");
    const auto cancellation = std::make_shared<const CancellationException>();
    const auto timeout = std::make_shared<const ConnectTimeoutException>();
    const auto refused = std::make_shared<const HttpRequestFailure>(urlError(NSURLErrorDomain));
    const auto otherDomain = std::make_shared<const HttpRequestFailure>(urlError("Other"));

    // toFailure() turns a raw error into the kit's failure, and the mapping then looks at the
    // cause: a decoding error gives IncorrectResponse, a cancellation gives Cancelled.
    EXPECT_TRUE(as<Communication::IncorrectResponse>(
        orvaneException(Failure(toFailure(ErrorPtr(decoding))))));
    EXPECT_TRUE(
        as<Communication::Cancelled>(orvaneException(Failure(toFailure(ErrorPtr(cancellation))))));
    const auto connection = orvaneException(Failure(InternalFailure("timed out", timeout)));
    ASSERT_TRUE(as<Communication::Connection>(connection));
    // The message is the failure's own text, while the kind was chosen from the timeout given as
    // its cause.
    EXPECT_EQ(connection->message(), "timed out");
    EXPECT_TRUE(
        as<Communication::Connection>(orvaneException(Failure(toFailure(ErrorPtr(refused))))));
    // Differs from the refused connection above only in its domain, so the code -1004 by itself
    // does not make a connection error.
    EXPECT_TRUE(
        as<Communication::Internal>(orvaneException(Failure(toFailure(ErrorPtr(otherDomain))))));
    // With neither message nor cause there is nothing to sort by, so Internal is the fallback.
    const auto bare = orvaneException(Failure(InternalFailure(std::nullopt, nullptr)));
    ASSERT_TRUE(as<Communication::Internal>(bare));
    EXPECT_FALSE(bare->cause());
}

TEST(OrvaneExceptionMapping, AConnectionErrorIsRecognisedOneLevelDeepOnly) {
    const ErrorPtr refused = std::make_shared<const HttpRequestFailure>(urlError(NSURLErrorDomain));
    // `wrapped` has the connection error as its direct cause and is recognised. `twice` has it two
    // causes down and is not, so a further layer of wrapping changes how an error is classified.
    // Null counts as no connection error.
    const ErrorPtr wrapped = std::make_shared<const Throwable>("wrapped", refused);
    const ErrorPtr twice = std::make_shared<const Throwable>("twice", wrapped);
    EXPECT_TRUE(isConnectionException(refused));
    EXPECT_TRUE(isConnectionException(wrapped));
    EXPECT_FALSE(isConnectionException(twice));
    EXPECT_FALSE(isConnectionException(nullptr));
    EXPECT_TRUE(isConnectionException(std::make_shared<const SocketTimeoutException>()));
}

TEST(OrvaneExceptionMapping, AnyErrorKeepsItsKindAndOnlyTheUnknownAreLogged) {
    // Installed before the first mapping, so that the check for an empty log covers all the known
    // kinds below.
    testing::InstalledLogger logger;
    const OrvaneExceptionPtr own = std::make_shared<const OrvaneException::Follow::Conflict>(true);
    // Compares pointers: an error already in the family comes back as the same object, not wrapped
    // or copied.
    EXPECT_EQ(orvaneException(ErrorPtr(own)), own);

    // A cancellation thrown directly becomes IllegalState, whereas one that arrives inside an HTTP
    // failure becomes Cancelled. The route decides, not only the type.
    const auto cancelled = orvaneException(std::make_exception_ptr(CancellationException()));
    EXPECT_TRUE(as<OrvaneException::IllegalState>(cancelled));
    const auto number =
        orvaneException(std::make_exception_ptr(NumberFormatException("not a number")));
    ASSERT_TRUE(as<OrvaneException::IllegalArgument>(number));
    EXPECT_EQ(number->message(), "not a number");
    // The HTTP failure held by the exception is mapped, so its status 409 survives as the code.
    const auto response =
        orvaneException(std::make_exception_ptr(ClientErrorException(HttpFailure(409))));
    ASSERT_TRUE(as<Communication::Network>(response));
    EXPECT_EQ(as<Communication::Network>(response)->code(), 409);
    EXPECT_TRUE(logger->lines().empty());

    // A standard exception outside the known kinds keeps its text as the message and adds exactly
    // one log line. That line does not contain "boom", which can be read only from the returned
    // error.
    const auto unexpected = orvaneException(std::make_exception_ptr(std::runtime_error("boom")));
    ASSERT_TRUE(as<OrvaneException::Unexpected>(unexpected));
    EXPECT_EQ(unexpected->message(), "boom");
    EXPECT_EQ(logger->lines(),
              std::vector<std::string>{"ERROR Unexpected: Unexpected error occurred"});
}

TEST(OrvaneExceptionMapping, TheSingletons) {
    const auto notImplemented = Communication::NotImplemented::shared();
    // Equal pointers, so repeated calls to shared() hand out one object.
    EXPECT_EQ(notImplemented, Communication::NotImplemented::shared());
    EXPECT_EQ(notImplemented->message(), "NotImplemented");
    // The cause is checked by type, so code that looks only at causes can still recognise an
    // unsupported operation.
    EXPECT_TRUE(dynamic_cast<const UnsupportedOperationException*>(notImplemented->cause().get()));
    const auto validation = OrvaneException::Validation::shared();
    EXPECT_FALSE(validation->message());
    EXPECT_FALSE(validation->cause());
}

}  // namespace
}  // namespace orvane
