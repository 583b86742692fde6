#pragma once
// A process-lifetime object that is never destroyed: singletons other threads may still use while
// static destructors run at exit (a pool thread, a late log line). Declare it as a function-local
// static, so that it is built once, thread-safely, on first use:
//
//     LoadLoop& LoadLoop::shared() {
//         static NoDestructor<LoadLoop> loop;
//         return *loop;
//     }

#include <new>
#include <type_traits>
#include <utility>

template <class T>
class NoDestructor {
  public:
    template <class... Args>
    explicit NoDestructor(Args&&... args) {
        new (storage_) T(std::forward<Args>(args)...);
    }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;
    ~NoDestructor() = default;  // the object is left alive on purpose

    T& operator*() { return *get(); }
    const T& operator*() const { return *get(); }
    T* operator->() { return get(); }
    const T* operator->() const { return get(); }
    T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
    const T* get() const { return std::launder(reinterpret_cast<const T*>(storage_)); }

  private:
    alignas(T) unsigned char storage_[sizeof(T)];
};
