#pragma once

#include <string_view>

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::framework {

class Menu;

// The menus of the open scenes and the kept objects by name (a runtime service), on active
// objects or not; with two of one name, the first in hierarchy order.
class Menus {
  public:
    explicit Menus(engine::Runtime& runtime) : runtime_(runtime) {}
    Menus(const Menus&) = delete;
    Menus& operator=(const Menus&) = delete;

    Menu* Find(std::string_view name) const;
    // A name no menu has is logged; the answer says whether one was found.
    bool TurnOn(std::string_view name);
    bool TurnOff(std::string_view name);

  private:
    engine::Runtime& runtime_;
};

}  // namespace mirewind::framework
