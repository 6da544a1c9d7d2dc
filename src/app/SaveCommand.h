#pragma once

#include <filesystem>
#include <iosfwd>

#include "platform/engine/Settings.h"

namespace mirewind {

namespace engine {
class PrefsStore;
class Runtime;
}  // namespace engine

// `mirewind save`: looks at the stored progress record, starts it over, tells where it lives.
// Each operation prints its result to `out` and its problems to `err` and answers the exit
// status. The store's own log lines (damage found, files that cannot be opened) go to the log as
// usual; these operations add what that means for the command.
class SaveCommand {
  public:
    explicit SaveCommand(engine::Settings settings);

    // The settings' "store.path", else prefs.sqlite in the data folder, made absolute.
    std::filesystem::path StorePath() const;

    // Every stored entry with its kind and value, in the order the store keeps them, as JSON.
    // The store is opened read-only: one that does not exist yet is not created (it shows as no
    // entries), and a damaged one is reported and left where it is.
    int Show(std::ostream& out, std::ostream& err) const;
    // A new save, as the game's delete-data confirmation makes it, once `in` answers "y" or
    // "yes" (or at once when `confirmed`). Any other answer, or none, changes nothing: the
    // store is not even opened, so a damaged one stays where it is.
    int Reset(std::istream& in, std::ostream& out, std::ostream& err, bool confirmed) const;
    int Path(std::ostream& out) const;

  private:
    // Opens the store of `runtime`, reporting a damaged file that the store moved aside on
    // opening. Null when the store has no usable file.
    engine::PrefsStore* Open(engine::Runtime& runtime, std::ostream& err) const;

    engine::Settings settings_;
};

}  // namespace mirewind
