#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace mirewind::engine {

// The whole view rebuilt from a stream of View messages (docs/view.md): a full frame replaces
// what it holds, a delta is merged into it. For replays, the terminal map, a page server that
// lets a viewer join late, and tests. A message that is not a view frame is refused with the
// reason, and the state stays as it was.
class ViewState {
  public:
    ViewState();
    ~ViewState();
    ViewState(const ViewState&) = delete;
    ViewState& operator=(const ViewState&) = delete;

    bool Apply(std::string_view message, std::string* error = nullptr);
    // Whether a full frame has been applied (before one, deltas are refused).
    bool HasFull() const { return hasFull_; }

    // "frame", "time", "scenes", "screen", and the sections "things", "hud", "colliders",
    // "canvases", "texts", "images", "buttons" (each an object by id, "hud" by name).
    const nlohmann::json& Document() const { return *document_; }
    // The sound events of the last message applied (an array, empty when it had none).
    const nlohmann::json& Sounds() const { return *sounds_; }
    std::int64_t Frame() const;
    // The state written back as a full frame, its keys in order.
    std::string FullFrame() const;

  private:
    std::unique_ptr<nlohmann::json> document_;
    std::unique_ptr<nlohmann::json> sounds_;
    bool hasFull_ = false;
};

}  // namespace mirewind::engine
