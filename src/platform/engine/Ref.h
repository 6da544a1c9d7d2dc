#pragma once

#include <memory>

namespace mirewind::engine {

// A handle to an object or component that reads as empty once its target is destroyed,
// even before the memory goes at the end of the frame.
template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& target) : target_(target) {}
    Ref(T* target) {
        if (target)
            target_ = std::static_pointer_cast<T>(target->shared_from_this());
    }
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : target_(other.Weak()) {}

    T* Get() const {
        T* t = target_.lock().get();
        return (t && !t->IsDestroyed()) ? t : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

    void Reset() { target_.reset(); }
    const std::weak_ptr<T>& Weak() const { return target_; }

  private:
    std::weak_ptr<T> target_;
};

}  // namespace mirewind::engine
