#pragma once

#include <memory>
#include <string>
#include <vector>

namespace mirewind::engine {

class Runtime;
class Sprite;

// A picture drawn straight onto the screen during an interface pass, in screen pixels.
struct ScreenDraw {
    std::string sprite;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// What components drew onto the screen in the interface pass of the current frame (a runtime
// service). Headless nothing is shown: the draws are recorded, and the record starts empty at
// the beginning of every frame, so after a frame it holds exactly that frame's draws.
class ScreenDraws {
  public:
    explicit ScreenDraws(Runtime& runtime);
    ~ScreenDraws();
    ScreenDraws(const ScreenDraws&) = delete;
    ScreenDraws& operator=(const ScreenDraws&) = delete;

    void DrawTexture(float x, float y, float width, float height,
                     const std::shared_ptr<Sprite>& sprite);
    // Over the whole screen of the device.
    void DrawFullScreen(const std::shared_ptr<Sprite>& sprite);

    const std::vector<ScreenDraw>& ThisFrame() const { return draws_; }

  private:
    Runtime& runtime_;
    int system_ = 0;
    std::vector<ScreenDraw> draws_;
};

}  // namespace mirewind::engine
