#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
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
        auto& slot = data_[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }
    template <typename T>
    T* FindData() const {
        auto it = data_.find(std::type_index(typeid(T)));
        return it == data_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

  private:
    friend class World;
    friend class GameObject;

    std::string name_;
    std::vector<std::shared_ptr<GameObject>> roots_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> data_;
};

}  // namespace mirewind::engine
