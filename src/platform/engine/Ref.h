#pragma once

#include <memory>

namespace mirewind::engine {

// A handle to an object or component that reads as empty once its target is destroyed,
// even before the memory goes at the end of the frame.
//
// Handles are read many times a frame. Whether the target still lives is told by the weak
// count alone (a plain read) and the target is then reached through the pointer kept beside it,
// which is sound while the count says the target is there; locking the weak pointer on every
// read would cost an atomic increment and decrement each time for nothing more.
template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& target) : target_(target), raw_(target.get()) {}
    Ref(T* target) {
        if (target) {
            target_ = std::static_pointer_cast<T>(target->shared_from_this());
            raw_ = target;
        }
    }
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : target_(other.Weak()), raw_(other.raw_) {}

    T* Get() const {
        if (!raw_ || target_.expired())
            return nullptr;
        return raw_->IsDestroyed() ? nullptr : raw_;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

    void Reset() {
        target_.reset();
        raw_ = nullptr;
    }
    const std::weak_ptr<T>& Weak() const { return target_; }

  private:
    template <typename U>
    friend class Ref;

    std::weak_ptr<T> target_;
    T* raw_ = nullptr;
};

}  // namespace mirewind::engine
