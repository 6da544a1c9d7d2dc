/*
 * Records the pictures drawn during a frame and empties the record through a system run before
 * each frame.
 */
#include "platform/engine/render/ScreenDraws.h"

#include "platform/engine/Device.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Sprite.h"

namespace mirewind::engine {

ScreenDraws::ScreenDraws(Runtime& runtime) : runtime_(runtime) {
    // The callback holds this object's address, so the destructor has to remove the system before
    // the list goes away.
    system_ = runtime_.AddSystem(Runtime::Phase::BeforeFrame, [this] { draws_.clear(); });
}

ScreenDraws::~ScreenDraws() {
    runtime_.RemoveSystem(system_);
}

void ScreenDraws::DrawTexture(float x, float y, float width, float height,
                              const std::shared_ptr<Sprite>& sprite) {
    if (!sprite)
        return;
    // The name is copied, so the record stays readable after the sprite is gone.
    draws_.push_back(ScreenDraw{sprite->name, x, y, width, height});
}

void ScreenDraws::DrawFullScreen(const std::shared_ptr<Sprite>& sprite) {
    const auto& device = runtime_.GetDevice();
    DrawTexture(0.0f, 0.0f, static_cast<float>(device.ScreenWidth()),
                static_cast<float>(device.ScreenHeight()), sprite);
}

}  // namespace mirewind::engine
