/*
 * Lets a test drive the payment reader from its own thread while the reader's callbacks may land
 * on another. Callbacks are turned into strings or stored values under a mutex, and the test
 * blocks on a condition variable, up to kTestWaitLimit, until what it expects has arrived. The
 * fixtures build on each other: the base one gives a reset simulator with a recording delegate,
 * connect() takes it through initialisation by moving the virtual clock, and the integration one
 * points the simulator at live gateway servers.
 */
#pragma once
// The simulated reader for tests: a delegate that records its callbacks, and a fixture with a
// fresh reader, a virtual clock and home, and (for integration tests) the gateway servers,
// whose authorities the process trusts.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/GatewayServerModule.h"
#include "Platform/PaymentDevice/PaymentDeviceSimulator.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/VeltraTest.h"

class RecordingReaderDelegate : public PaymentDeviceDelegate {
  public:
    void onReaderConnected(const ReaderInfo& reader) override { add("connected " + reader.model); }
    void onReaderDisconnected() override { add("disconnected"); }
    void onError(const ErrorPtr& error) override { add("error " + error->localizedDescription()); }
    void onInitializationProgress(int statusCode, double progress, const ReaderInfo&) override {
        // int() drops the fraction, so status 4 at 50.7 is recorded as "progress 4 50"; waiting
        // for "progress 4 50.7" would time out.
        add("progress " + std::to_string(statusCode) + " " + std::to_string(int(progress)));
    }
    void onInitializationStep(const std::string& step, double, const ReaderInfo&) override {
        add("step " + step);
    }
    void onDeviceSetupCompleted(const ReaderInfo&, const std::string&,
                                const std::string& address) override {
        add("setup completed " + address);
    }
    void onDeviceSetupError(const ErrorPtr& error, const std::string&,
                            const std::string&) override {
        add("setup error " + error->localizedDescription());
    }

    std::vector<std::string> events() const {
        // Returns a copy taken under the lock, so a test can walk it while callbacks keep
        // appending.
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Holds for at least `count` events, so extra ones do not fail it; false means the time ran
    // out.
    bool waitForCount(std::size_t count) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kTestWaitLimit, [&] { return events_.size() >= count; });
    }
    // Compares whole strings and searches the full history, so an event recorded before the call
    // counts at once. A second "disconnected" cannot be told from the first this way; use
    // waitForCount for repeats.
    bool waitFor(const std::string& event) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kTestWaitLimit, [&] {
            return std::find(events_.begin(), events_.end(), event) != events_.end();
        });
    }

  private:
    void add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
};

// One authorisation's outcome, awaited from the test's thread. The reader's callbacks share its
// state: one that arrives after the test gave up waiting (and the outcome is gone) lands there.
class AuthorizationOutcome {
  public:
    // The lambda holds its own share of the state, not `this`, so it stays valid after the outcome
    // is destroyed.
    PaymentDeviceSDK::AuthorizationCompletion completion() const {
        return [state = state_](const tavrix::AuthorizationResponse& value) {
            state->settle([&] { state->response = value; });
        };
    }
    PaymentDeviceSDK::Failure failure() const {
        return [state = state_](const ErrorPtr& value) {
            state->settle([&] { state->error = value; });
        };
    }
    // Either callback ends the wait, so true does not mean approved: look at response() and
    // error() to see which one came.
    bool wait() const {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, kTestWaitLimit, [&] { return state_->calls > 0; });
    }
    std::optional<tavrix::AuthorizationResponse> response() const {
        std::lock_guard lock(state_->mutex);
        return state_->response;
    }
    ErrorPtr error() const {
        std::lock_guard lock(state_->mutex);
        return state_->error;
    }
    // Counts successes and failures together, so a test can check that the reader answered exactly
    // once.
    int calls() const {
        std::lock_guard lock(state_->mutex);
        return state_->calls;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<tavrix::AuthorizationResponse> response;
        ErrorPtr error;
        int calls = 0;

        // Runs `record` under the mutex, so a waiter that sees the new count also sees the value.
        // `record` must not lock the mutex itself, or it would deadlock.
        template <class Record>
        void settle(Record record) {
            std::lock_guard lock(mutex);
            record();
            ++calls;
            changed.notify_all();
        }
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class PaymentDeviceTest : public VeltraTest {
  protected:
    PaymentDeviceTest() {
        PaymentDeviceSimulator::reset();
        // readerEvents has a default initialiser, which runs before this body, so the delegate is
        // already there to register.
        PaymentDeviceSDK::shared().registerDelegate(readerEvents);
    }
    ~PaymentDeviceTest() override { PaymentDeviceSimulator::reset(); }

    static PaymentDeviceConfiguration configuration() {
        PaymentDeviceConfiguration configuration;
        configuration.host = {"qx-acceptor", "qx-account",  "qx-account-token-8d1f",
                              "qx-app",      "QX Payments", "1.0"};
        return configuration;
    }
    // Initialised with `settings` and connected (the virtual delay passed).
    void connect(const PaymentDeviceConfiguration& settings = configuration()) {
        // The assertions below leave only connect() when they fail; a test that must stop has to
        // check HasFatalFailure() itself.
        ErrorPtr error;
        ASSERT_TRUE(PaymentDeviceSDK::shared().initialize(settings, error));
        // The connection is scheduled once the reader reported its first step.
        ASSERT_TRUE(readerEvents->waitFor("progress 4 50"));
        clock().advance(PaymentDeviceSimulator::script().connectionDelay);
        ASSERT_TRUE(readerEvents->waitFor("setup completed 00:1B:10:7A:5E:01"));
        ASSERT_TRUE(PaymentDeviceSDK::shared().isReaderConnected());
    }

    std::shared_ptr<RecordingReaderDelegate> readerEvents =
        std::make_shared<RecordingReaderDelegate>();
};

// With the test and production gateways, trusted by every URL session of the process.
class PaymentDeviceIntegrationTest : public PaymentDeviceTest {
  protected:
    PaymentDeviceIntegrationTest() {
        // `gateway` is a member, so it is fully built before this body asks for its path and
        // origins.
        setenv(URLSessionConfiguration::processCertificateAuthoritiesVariable,
               gateway.certificateAuthoritiesPath().c_str(), 1);
        PaymentDeviceSimulator::setGatewayOrigins(URL::make(gateway.testOrigin()),
                                                  URL::make(gateway.productionOrigin()));
    }
    ~PaymentDeviceIntegrationTest() override {
        // Runs before `gateway` is destroyed, so the variable no longer names the gateway's
        // authorities once that member is gone.
        unsetenv(URLSessionConfiguration::processCertificateAuthoritiesVariable);
    }

    GatewayServerModule gateway;
};
