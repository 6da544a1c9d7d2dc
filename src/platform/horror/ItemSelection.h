#pragma once

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::horror {

class ItemSelector;

// The hook through which the kit asks for an item (a runtime service). One selector at a
// time: the last one to register answers. A request with nobody registered logs a warning.
class ItemSelection {
  public:
    void Register(ItemSelector& selector) { selector_ = &selector; }
    // Only the registered selector can take itself off; anyone else is ignored.
    void Unregister(const ItemSelector& selector);
    ItemSelector* Current() const { return selector_; }

    // Answers whether a selector heard the request.
    bool Select(int id);
    bool Restore(int id);

  private:
    ItemSelector* selector_ = nullptr;
};

}  // namespace mirewind::horror
