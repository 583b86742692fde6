/*
 * Points the process and its environment at a fresh home; the saved variables are members, so they
 * are read before the constructor's body overwrites them and restored after the destructor's body.
 */
#include "TestSupport/TemporaryHome.h"

#include <cstdlib>

#include "Platform/Foundation/ApplicationHome.h"

TemporaryHome::SavedVariable::SavedVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name))
        value_ = value;
}

TemporaryHome::SavedVariable::~SavedVariable() {
    // A variable that was unset is removed again, not left empty.
    if (value_) {
        ::setenv(name_, value_->c_str(), 1);
    } else {
        ::unsetenv(name_);
    }
}

TemporaryHome::TemporaryHome() {
    ::setenv("VELTRA_HOME", root().c_str(), 1);
    ::setenv("VELTRA_KEYCHAIN_KEY", testKeychainKey, 1);
    ApplicationHome::setRoot(root());
}

TemporaryHome::~TemporaryHome() {
    ApplicationHome::setRoot({});
}
