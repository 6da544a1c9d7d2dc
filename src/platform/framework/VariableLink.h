#pragma once

namespace mirewind::framework {

class GameVariable;

// An outside store that a global variable mirrors (the options data, for example). Reads of
// the variable first take the store's value, writes hand the new value to it.
class VariableLink {
  public:
    virtual ~VariableLink();
    // Puts the store's current value into `variable`, through its setters.
    virtual void Refresh(GameVariable& variable) = 0;
    // Writes `variable`'s value out to the store.
    virtual void Push(const GameVariable& variable) = 0;
};

}  // namespace mirewind::framework
