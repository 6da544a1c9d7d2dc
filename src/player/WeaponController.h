#pragma once

#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/animation/AnimationPlayer.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/physics/LayerMask.h"
#include "platform/engine/physics/RaycastHit.h"
#include "platform/engine/render/Camera.h"
#include "platform/engine/render/Light.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/ui/Sprite.h"
#include "platform/horror/ItemState.h"
#include "player/m_bulletmarks.h"

namespace mirewind {

// The player's gun in the first-person view. Shots are rays from the centre of the view: they
// push physical bodies, mark hard surfaces and hurt living targets by "ApplyDamage". It aims
// down the sights with a zoom, reloads from the spare bullets of the inventory global, kicks
// the view up on each shot and flashes at the muzzle. The item switcher brings it out and puts
// it away by messages.
class WeaponController : public engine::Component {
    MW_REFLECTED(WeaponController, engine::Component)
  public:
    enum class fireMode { None, Semi, Auto, Burst, Shotgun };
    enum class Aim { Simple, Sniper };

    static constexpr const char* kMuzzleFlashName = "muzzle_flash";
    static constexpr const char* kHeadTag = "Head";
    static constexpr int kHeadMultiplier = 5;
    static constexpr int kSpareAtStart = 100;
    static constexpr float kFlashPerShot = 0.1f;
    static constexpr float kFlashPerStep = 0.02f;
    static constexpr float kMarkLift = 0.02f;
    static constexpr float kEmptyClickVolume = 0.3f;

    fireMode firstMode = fireMode::None;
    Aim aimMode = Aim::Simple;
    engine::Ref<engine::Camera> mainCamera;
    engine::Ref<engine::Camera> wepCamera;
    int bulletsRemaining = 0;
    int bulletsPerMag = 20;
    engine::LayerMask layerMask = engine::LayerMask::Nothing();
    int damage = 20;
    float fireRateFirstMode = 0.1f;
    float range = 250.0f;
    float hitforce = 20.0f;
    glm::vec3 aimPosition{0.0f};
    float aimSpeed = 0.25f;
    float zoomSpeed = 0.5f;
    int FOV = 40;
    std::shared_ptr<engine::Sprite> scopeTexture;
    int shotsPerBurst = 3;
    float burstTime = 0.07f;
    int pelletsPerShot = 10;
    engine::Ref<engine::GameObject> kickGO;
    float kickUp = 0.5f;
    float kickSideways = 0.5f;
    std::vector<m_bulletmarks> Bulletmarks;
    engine::Ref<engine::AudioSource> aSource;
    std::shared_ptr<engine::AudioClip> soundDraw;
    std::shared_ptr<engine::AudioClip> soundFire;
    std::shared_ptr<engine::AudioClip> soundEmpty;
    engine::Ref<engine::AnimationPlayer> weaponAnim;
    std::string fireAnim = "Fire";
    float fireAnimSpeed = 1.0f;
    std::string drawAnim = "Draw";
    float drawAnimSpeed = 1.0f;
    std::string hideAnim = "Hide";
    float hideAnimSpeed = 1.0f;
    std::string reloadAnim = "Reload";
    float reloadAnimSpeed = 1.0f;
    std::string idleAnim;
    engine::Ref<engine::Renderer> muzzleFlash;
    engine::Ref<engine::Light> muzzleLight;

    // Messages from the item switcher.
    void Select();
    void Deselect();
    void WallHit(bool flag);
    void LoaderSetItemEnabled();

    void FireSemi();
    engine::Routine BurstRoutine();
    void FireShotgun();
    void FireOneBullet();
    void FireOnePellet();
    engine::Routine ReloadRoutine();
    void OutOfAmmo();

    void PlayAnimationName(const std::string& name, float speed);
    float GetAnimationLenght(const std::string& name) const;

    // Working state, for whoever watches the gun.
    fireMode CurrentMode() const { return currentMode; }
    float FireRate() const { return fireRate; }
    int Spare() const { return bullets; }
    bool Aiming() const { return aiming; }
    bool InScope() const { return inScope; }
    bool Reloading() const { return reloading; }
    // Shots fired since the gun came into the world (a shotgun's pellets are one shot).
    int ShotsFired() const { return shotsFired; }
    bool Selected() const { return selected; }
    bool CanSwitchMode() const { return canSwicthMode; }
    bool Drawing() const { return draw; }
    bool Bursting() const { return bursting; }
    bool IsWallHit() const { return wallHit; }
    float MuzzleTime() const { return muzzleTime; }
    double NextFireTime() const { return nextFireTime; }
    const engine::RaycastHit& LastHit() const { return hit; }
    horror::ItemState* State() const { return acState.Get(); }

  protected:
    void OnCreated() override;
    void OnFirstEnabled() override;
    void OnFrame() override;
    void OnFixedStep() override;
    void OnInterface() override;

  private:
    engine::Routine SelectRoutine();
    engine::Routine DeselectRoutine();
    engine::GameObject* ItemObject() const;
    bool ItemActive() const;
    // Casts the shot's ray; on a hit it pushes, marks or hurts (and logs what, for a bullet).
    // Answers whether it hit.
    bool CastShot(bool logHit);
    void BulletMark(const engine::RaycastHit& where, const glm::quat& orientation);
    void Recoil();
    void MoveItemToward(const glm::vec3& target);
    void Zoom(float dt);
    void SetMuzzle(bool on);
    void SetRenderers(bool on);
    // Seconds the clip takes at `speed`; a clip that does not move takes its own length.
    float ClipTime(const std::string& name, float speed) const;
    double Now() const;

    engine::Ref<horror::ItemState> acState;
    fireMode currentMode = fireMode::None;
    float fireRate = 0.1f;
    int bullets = 0;
    glm::vec3 hipPosition{0.0f};
    glm::vec3 curVect{0.0f};
    bool aiming = false;
    bool inScope = false;
    double scopeTime = 0.0;
    float camFOV = 60.0f;
    bool reloading = false;
    int shotsFired = 0;
    bool selected = false;
    bool canSwicthMode = false;
    bool draw = false;
    bool bursting = false;
    float muzzleTime = 0.0f;
    double nextFireTime = 0.0;
    engine::RaycastHit hit;
    bool wallHit = false;
    bool isAimSwitch = false;
    float defaultWalkSpeed = 1.0f;
    float defaultRunSpeed = 1.0f;
};

}  // namespace mirewind

MW_ENUM_NAMES(mirewind::WeaponController::fireMode, "None", "Semi", "Auto", "Burst", "Shotgun");
MW_ENUM_NAMES(mirewind::WeaponController::Aim, "Simple", "Sniper");
