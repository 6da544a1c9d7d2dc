#pragma once

#include <memory>
#include <string_view>
#include <type_traits>

#include "platform/engine/ObjectId.h"

namespace mirewind::engine {

// Throws EmptyHandle: `->` or `*` on a handle whose target is gone, or that never had one.
[[noreturn]] void ThrowEmptyHandle(std::string_view typeName, ObjectId id);

// A handle to an object or component that reads as empty once its target is destroyed,
// even before the memory goes at the end of the frame. It names its target by id (the id
// stays readable after the target is gone, for log lines and views).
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
    Ref(const std::shared_ptr<T>& target)
        : target_(target), raw_(target.get()), id_(target ? target->Id() : ObjectId{}) {}
    Ref(T* target) {
        if (target) {
            target_ = std::static_pointer_cast<T>(target->shared_from_this());
            raw_ = target;
            id_ = target->Id();
        }
    }
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : target_(other.Weak()), raw_(other.raw_), id_(other.id_) {}

    T* Get() const {
        if (!raw_ || target_.expired())
            return nullptr;
        return raw_->IsDestroyed() ? nullptr : raw_;
    }
    // On an empty handle these throw, naming the handle's type and id: never a null access.
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

    // The target's id; once it is gone, the id it had (none for a handle never set, or set
    // to an object outside any world).
    ObjectId Id() const {
        T* target = Get();
        return target ? target->Id() : id_;
    }

    void Reset() {
        target_.reset();
        raw_ = nullptr;
        id_ = {};
    }
    const std::weak_ptr<T>& Weak() const { return target_; }

  private:
    template <typename U>
    friend class Ref;

    T* Checked() const {
        T* target = Get();
        if (!target) [[unlikely]] {
            if constexpr (requires { T::StaticType(); })
                ThrowEmptyHandle(T::StaticType().Name(), id_);
            else
                ThrowEmptyHandle("GameObject", id_);
        }
        return target;
    }

    std::weak_ptr<T> target_;
    T* raw_ = nullptr;
    ObjectId id_;
};

}  // namespace mirewind::engine
