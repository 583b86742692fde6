#pragma once
// Classes that configuration files name (plug-ins, components) join a registry of factories by
// name, one registry per base type; create(name) stands in for looking a class up by its name.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include "Platform/Foundation/Mutex.h"

template <class Base>
class ClassRegistry {
  public:
    using Factory = std::function<std::shared_ptr<Base>()>;

    // Made on first use, so that static initialisers in any library can register.
    static ClassRegistry& shared() {
        static ClassRegistry registry;
        return registry;
    }

    // A later registration under the same name replaces the earlier; false when it did.
    bool registerClass(std::string name, Factory factory) {
        veltra::WriterMutexLock lock(mutex_);
        return factories_.insert_or_assign(std::move(name), std::move(factory)).second;
    }
    template <class Derived>
    bool registerClass(std::string name) {
        return registerClass(std::move(name), [] { return std::make_shared<Derived>(); });
    }
    bool unregisterClass(std::string_view name) {
        veltra::WriterMutexLock lock(mutex_);
        auto it = factories_.find(name);
        if (it == factories_.end())
            return false;
        factories_.erase(it);
        return true;
    }

    // Null for a name nobody registered. The factory runs outside the registry's lock, so it
    // may itself use the registry.
    std::shared_ptr<Base> create(std::string_view name) const {
        Factory factory;
        {
            veltra::ReaderMutexLock lock(mutex_);
            auto it = factories_.find(name);
            if (it == factories_.end())
                return nullptr;
            factory = it->second;
        }
        return factory();
    }

    bool contains(std::string_view name) const {
        veltra::ReaderMutexLock lock(mutex_);
        return factories_.find(name) != factories_.end();
    }

    // Sorted.
    std::vector<std::string> names() const {
        veltra::ReaderMutexLock lock(mutex_);
        std::vector<std::string> names;
        names.reserve(factories_.size());
        for (const auto& entry : factories_)
            names.push_back(entry.first);
        return names;
    }

  private:
    ClassRegistry() = default;

    mutable veltra::SharedMutex mutex_;
    std::map<std::string, Factory, std::less<>> factories_ GUARDED_BY(mutex_);
};

// Registers Derived under `name` in the registry of Base when the object is initialised; a
// namespace-scope instance registers during static initialisation:
//   static const ClassRegistration<VKTApplicationPlugin, MyPlugin> registration("MyPlugin");
template <class Base, class Derived>
struct ClassRegistration {
    explicit ClassRegistration(std::string name) {
        ClassRegistry<Base>::shared().template registerClass<Derived>(std::move(name));
    }
};
