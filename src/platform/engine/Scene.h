#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace mirewind::engine {

class GameObject;

// An open scene: its name and its root objects, which it owns. Other layers keep their
// per-scene state beside it through Data<T>() (the framework keeps the local variables there).
class Scene {
  public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    const std::vector<std::shared_ptr<GameObject>>& Roots() const { return roots_; }

    template <typename T>
    T& Data() {
        if (T* found = FindData<T>())
            return *found;
        auto made = std::make_shared<T>();
        T& data = *made;
        data_.push_back({std::type_index(typeid(T)), std::move(made)});
        return data;
    }
    // Asked on every read of a scene's variables: a scene holds a few kinds of data at most,
    // so they are looked for in a short list rather than hashed.
    template <typename T>
    T* FindData() const {
        const std::type_index type(typeid(T));
        for (const DataSlot& slot : data_)
            if (slot.type == type)
                return static_cast<T*>(slot.data.get());
        return nullptr;
    }

  private:
    friend class World;
    friend class GameObject;

    std::string name_;
    std::vector<std::shared_ptr<GameObject>> roots_;
    struct DataSlot {
        std::type_index type;
        std::shared_ptr<void> data;
    };
    std::vector<DataSlot> data_;
};

}  // namespace mirewind::engine
