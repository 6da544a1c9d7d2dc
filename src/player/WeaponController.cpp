/*
 * Drives the first-person gun from button press to bullet mark. OnFrame reads the buttons and
 * hands them to the fire function of the current mode, the reload or the sights; every shot ends
 * in CastShot, which traces the camera's ray, pushes what it hits and passes the hit to
 * BulletMark. The fire functions share nextFireTime, which spaces the shots, and the flags draw,
 * reloading and selected decide what input may do. Select and Deselect bring the gun out and put
 * it away as routines, so their effect is spread over the length of a clip.
 */
#include "player/WeaponController.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

#include "core/ACUtil.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/PhysicsSystem.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/engine/render/ScreenDraws.h"
#include "platform/framework/InputFunctions.h"
#include "platform/framework/Player.h"
#include "platform/framework/Services.h"

namespace mirewind {

// The operations are called by name, as the item messages are, so renaming one here breaks its
// callers without a compile error.
MW_REGISTER(WeaponController) {
    // What a view shows of it and may read.
    type.Shows("gun", "point")
        .State("reloading", &WeaponController::Reloading)
        .State("bullets", &WeaponController::bulletsRemaining)
        .State("shots", &WeaponController::ShotsFired);
    type.Field("firstMode", &WeaponController::firstMode)
        .Field("aimMode", &WeaponController::aimMode)
        .Field("mainCamera", &WeaponController::mainCamera)
        .Field("wepCamera", &WeaponController::wepCamera)
        .Field("bulletsRemaining", &WeaponController::bulletsRemaining)
        .Field("bulletsPerMag", &WeaponController::bulletsPerMag)
        .Field("layerMask", &WeaponController::layerMask)
        .Field("damage", &WeaponController::damage)
        // The shot loop waits for the fire rate to pass; a negative rate would never let it end.
        .Field("fireRateFirstMode", &WeaponController::fireRateFirstMode)
        .AtLeast(0.0)
        .Field("range", &WeaponController::range)
        .Field("hitforce", &WeaponController::hitforce)
        .Field("aimPosition", &WeaponController::aimPosition)
        .Field("aimSpeed", &WeaponController::aimSpeed)
        .Field("zoomSpeed", &WeaponController::zoomSpeed)
        .Field("FOV", &WeaponController::FOV)
        .Field("scopeTexture", &WeaponController::scopeTexture)
        .Field("shotsPerBurst", &WeaponController::shotsPerBurst)
        .Field("burstTime", &WeaponController::burstTime)
        .Field("pelletsPerShot", &WeaponController::pelletsPerShot)
        .Field("kickGO", &WeaponController::kickGO)
        .Field("kickUp", &WeaponController::kickUp)
        .Field("kickSideways", &WeaponController::kickSideways)
        .Field("Bulletmarks", &WeaponController::Bulletmarks)
        .Field("aSource", &WeaponController::aSource)
        .Field("soundDraw", &WeaponController::soundDraw)
        .Field("soundFire", &WeaponController::soundFire)
        .Field("soundEmpty", &WeaponController::soundEmpty)
        .Field("weaponAnim", &WeaponController::weaponAnim)
        .Field("fireAnim", &WeaponController::fireAnim)
        .Field("fireAnimSpeed", &WeaponController::fireAnimSpeed)
        .Field("drawAnim", &WeaponController::drawAnim)
        .Field("drawAnimSpeed", &WeaponController::drawAnimSpeed)
        .Field("hideAnim", &WeaponController::hideAnim)
        .Field("hideAnimSpeed", &WeaponController::hideAnimSpeed)
        .Field("reloadAnim", &WeaponController::reloadAnim)
        .Field("reloadAnimSpeed", &WeaponController::reloadAnimSpeed)
        .Field("idleAnim", &WeaponController::idleAnim)
        .Field("muzzleFlash", &WeaponController::muzzleFlash)
        .Field("muzzleLight", &WeaponController::muzzleLight)
        .Operation("Select", &WeaponController::Select)
        .Operation("Deselect", &WeaponController::Deselect)
        .Operation("WallHit", &WeaponController::WallHit)
        .Operation("LoaderSetItemEnabled", &WeaponController::LoaderSetItemEnabled);
}

namespace {
// The clamp keeps a long frame from overshooting. Callers feed the current value back in, which
// eases the motion: from 60 towards 40 with t = 0.2 the steps give 56, then 52.8.
float Interpolate(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
}  // namespace

void WeaponController::OnCreated() {
    // Has to come first, because ItemObject looks the item up through this state. An animation
    // player found on the item replaces the one set in the scene.
    acState = GetComponent<horror::ItemState>();
    if (engine::GameObject* item = ItemObject())
        if (auto* player = item->GetComponent<engine::AnimationPlayer>())
            weaponAnim = player;
    // The prize levels count when the gun is made: a level won later shows on the next gun.
    bulletsPerMag += ACUtil::GetGlobalInt(ACUtil::GVAR_LV_MAGAZINE);
    // The doubling comes before the fire power bonus, so the bonus is not doubled: damage 20 with
    // the flag set and level 2 gives 20 * 2 + 5 * 2 = 50, not 60.
    if (ACUtil::GetGlobalBool(ACUtil::GVAR_THIRD_EXTRA_PERSON))
        damage *= 2;
    damage += 5 * ACUtil::GetGlobalInt(ACUtil::GVAR_LV_FIRE_POWER);
}

void WeaponController::OnFirstEnabled() {
    SetMuzzle(false);
    // The resting place and the resting field of view are taken before the sights can move either;
    // lowering the gun returns to these values.
    if (engine::GameObject* item = ItemObject())
        hipPosition = item->transform().LocalPosition();
    if (auto* cam = mainCamera.Get())
        camFOV = cam->fieldOfView;
    currentMode = firstMode;
    fireRate = fireRateFirstMode;
    if (fireRate < 0.0f) {
        // Scene files cannot give one; code that built the gun by hand could.
        engine::Log::Warning("{}: fire rate {} is negative; the gun fires at the rate 0",
                             gameObject().Path(), fireRate);
        fireRate = 0.0f;
    }
    aiming = false;
    bullets = kSpareAtStart;
    // Zoom writes these scales back whenever the gun is not aimed, so they must be read before its
    // first call.
    if (auto* player = framework::Services::Get().Player()) {
        defaultWalkSpeed = player->walkSpeedScale;
        defaultRunSpeed = player->runSpeedScale;
    }
}

void WeaponController::OnFrame() {
    // While play is frozen the trigger, the reload and the sights take no input.
    if (!ItemActive() || wallHit || runtime().GetTime().IsFrozen())
        return;
    auto& input = framework::InputFunctions::Get();
    // Firing and reloading wait for selected, which SelectRoutine sets only once the draw clip is
    // over.
    if (selected) {
        if (input.GetButtonDown("Action")) {
            switch (currentMode) {
                case fireMode::Shotgun:
                    FireShotgun();
                    break;
                case fireMode::Burst:
                    StartRoutine(BurstRoutine(), "BurstRoutine");
                    break;
                case fireMode::Semi:
                    FireSemi();
                    break;
                case fireMode::None:
                case fireMode::Auto:
                    break;
            }
        }
        if (input.GetButtonDown("Action") && currentMode == fireMode::Auto)
            FireSemi();
        if (input.GetButtonDown("Reload"))
            StartRoutine(ReloadRoutine(), "ReloadRoutine");
    }
    // A toggle, kept apart from aiming: a reload lowers the gun, and it comes back up by itself
    // afterwards because the switch is still on.
    if (input.GetButtonDown("Aim"))
        isAimSwitch = !isAimSwitch;

    const double now = Now();
    engine::GameObject* item = ItemObject();
    if (isAimSwitch && !reloading && selected) {
        if (!aiming) {
            aiming = true;
            // The whole way to the sights is fixed once at the start, and MoveItemToward covers it
            // in aimSpeed seconds. The scope is due at the same moment.
            curVect = aimPosition - item->transform().LocalPosition();
            scopeTime = now + aimSpeed;
        }
        MoveItemToward(aimPosition);
        // The sniper's gun is hidden only when it has reached the eye, and inScope makes this
        // happen once per aim.
        if (aimMode == Aim::Sniper && now >= scopeTime && !inScope) {
            inScope = true;
            SetRenderers(false);
        }
    } else {
        // Also reached by a reload or by putting the gun away, so the scope does not outlast
        // either. The way back is measured from where the gun is now, which may be short of the
        // sights.
        if (aiming) {
            aiming = false;
            inScope = false;
            curVect = hipPosition - item->transform().LocalPosition();
            if (aimMode == Aim::Sniper)
                SetRenderers(true);
        }
        MoveItemToward(hipPosition);
    }
    Zoom(runtime().GetTime().DeltaTime());
}

void WeaponController::MoveItemToward(const glm::vec3& target) {
    engine::Transform& item = ItemObject()->transform();
    const glm::vec3 at = item.LocalPosition();
    if (at == target)
        return;
    // No time to move in: the gun is simply there.
    if (aimSpeed <= 0.0f) {
        item.SetLocalPosition(target);
        return;
    }
    // With aimSpeed 0.2 and frames of 0.02 seconds each step is a tenth of the way. The last step,
    // when less than a full one remains, lands exactly on the target, so the equality test above
    // can end the movement.
    const glm::vec3 step = curVect / aimSpeed * runtime().GetTime().DeltaTime();
    if (glm::distance(at, target) < glm::length(step))
        item.SetLocalPosition(target);
    else
        item.SetLocalPosition(at + step);
}

// Runs each frame the gun takes input and eases both cameras towards the view wanted now. Either
// camera and the player may be absent; the rest is still updated.
void WeaponController::Zoom(float dt) {
    engine::Camera* cam = mainCamera.Get();
    engine::Camera* gunCam = wepCamera.Get();
    framework::Player* player = framework::Services::Get().Player();
    if (!aiming) {
        // The way out uses a fixed rate of 3, the way in the gun's own zoomSpeed.
        if (cam)
            cam->fieldOfView = Interpolate(cam->fieldOfView, camFOV, dt * 3.0f);
        if (player) {
            player->walkSpeedScale = defaultWalkSpeed;
            player->runSpeedScale = defaultRunSpeed;
        }
        if (gunCam)
            gunCam->fieldOfView = Interpolate(gunCam->fieldOfView, camFOV, dt * 3.0f);
        return;
    }
    const auto aimed = static_cast<float>(FOV);
    if (cam)
        cam->fieldOfView = Interpolate(cam->fieldOfView, aimed, zoomSpeed * dt);
    if (player) {
        player->walkSpeedScale = defaultWalkSpeed * 2.0f / 3.0f;
        player->runSpeedScale = defaultWalkSpeed * 2.0f / 3.0f;
    }
    if (gunCam)
        gunCam->fieldOfView = Interpolate(gunCam->fieldOfView, aimed, zoomSpeed * dt);
}

void WeaponController::OnFixedStep() {
    // In the scope the renderers are hidden, and switching the flash on here would show it again.
    if (!ItemActive() || inScope)
        return;
    // Shots add to muzzleTime and each physics step takes some away, so quick shots lengthen the
    // flash instead of restarting it.
    if (muzzleTime >= 0.0f) {
        SetMuzzle(true);
        muzzleTime -= kFlashPerStep;
    } else {
        SetMuzzle(false);
    }
}

void WeaponController::OnInterface() {
    if (selected && scopeTexture && inScope)
        engine::ScreenDraws::Get().DrawFullScreen(scopeTexture);
}

void WeaponController::FireSemi() {
    if (!reloading && bulletsRemaining > 0) {
        const double now = Now();
        // After a long pause the next shot time is pulled up to just before now. With rate 0.5 and
        // a shot at 10.0 the next is due at 10.5: a press at 10.3 does nothing, one at 10.6 fires
        // and moves the time to 11.1.
        if (now - fireRate > nextFireTime)
            nextFireTime = now - runtime().GetTime().DeltaTime();
        // The time is moved to now + fireRate, which is never below now, so the body runs at most
        // once per press.
        while (nextFireTime < now) {
            FireOneBullet();
            nextFireTime = now + fireRate;
        }
    } else if (bulletsRemaining == 0) {
        OutOfAmmo();
    }
}

engine::Routine WeaponController::BurstRoutine() {
    int count = 0;
    // A press during a burst is turned away by bursting, so two bursts cannot interleave.
    if (!reloading && !bursting && bulletsRemaining > 0) {
        const double now = Now();
        if (now - fireRate > nextFireTime)
            nextFireTime = now - runtime().GetTime().DeltaTime();
        if (nextFireTime < now) {
            // nextFireTime stays put until the burst is over, so the fire rate does not hold back
            // its shots. With 3 shots and a burstTime of 0.1 they fall at 0, 0.1 and 0.2, and the
            // routine goes on at 0.3.
            while (count < shotsPerBurst) {
                bursting = true;
                ++count;
                // An emptied magazine does not cut the burst short; the remaining turns only wait.
                if (bulletsRemaining > 0)
                    FireOneBullet();
                co_await engine::Wait::seconds(burstTime);
            }
            // Reads the clock again, because the waits have made the earlier value old: the pause
            // counts from the end of the burst.
            nextFireTime = Now() + fireRate;
        }
        bursting = false;
    } else if (bulletsRemaining <= 0) {
        OutOfAmmo();
    }
}

void WeaponController::FireShotgun() {
    if (!reloading && bulletsRemaining >= 1) {
        // While the gun is being drawn a press has no effect at all, not even the sound.
        if (draw)
            return;
        const double now = Now();
        if (now - fireRate > nextFireTime)
            nextFireTime = now - runtime().GetTime().DeltaTime();
        if (nextFireTime < now) {
            for (int i = 0; i < pelletsPerShot; ++i)
                FireOnePellet();
            // All pellets together count as one shot and use up one round, which is why they go
            // through FireOnePellet and not FireOneBullet.
            ++shotsFired;
            --bulletsRemaining;
            nextFireTime = now + fireRate;
        }
        // The pump and the bang come with every press, even one the fire rate held back.
        PlayAnimationName(fireAnim, fireAnimSpeed);
        if (auto* source = aSource.Get(); source && soundFire)
            source->PlayOneShot(soundFire, 1.0f);
        muzzleTime += kFlashPerShot;
        Recoil();
    } else if (bulletsRemaining == 0) {
        OutOfAmmo();
    }
}

void WeaponController::FireOneBullet() {
    // Guards every single bullet again, since a burst calls this over several frames and the gun
    // may have begun a new draw in between.
    if (Now() < nextFireTime || draw) {
        if (bulletsRemaining < 1)
            OutOfAmmo();
        return;
    }
    CastShot(true);
    ++shotsFired;
    if (auto* source = aSource.Get(); source && soundFire)
        source->PlayOneShot(soundFire);
    PlayAnimationName(fireAnim, fireAnimSpeed);
    muzzleTime += kFlashPerShot;
    Recoil();
    --bulletsRemaining;
}

void WeaponController::FireOnePellet() {
    CastShot(false);
}

// Returns true only when the ray met an object. A miss still costs the round, because the callers
// count it without looking at the result.
bool WeaponController::CastShot(bool logHit) {
    engine::Camera* cam = mainCamera.Get();
    if (!cam) {
        engine::Log::Warning("{}: no main camera to shoot from", gameObject().Path());
        return false;
    }
    const glm::vec3 direction = cam->RayDirection();
    auto found =
        engine::PhysicsSystem::Get().Raycast(cam->RayOrigin(), direction, range, layerMask);
    if (!found)
        return false;
    hit = *found;
    engine::GameObject* target = hit.gameObject();
    if (!target)
        return false;
    if (logHit)
        engine::Log::Info("Hit: {}", target->Name());
    // The rotation that turns the up axis onto the surface normal, so that a mark made with it
    // lies against the surface.
    const glm::quat orientation(glm::vec3(0.0f, 1.0f, 0.0f), glm::normalize(hit.normal));
    if (engine::Rigidbody* body = hit.rigidbody())
        body->AddForceAtPosition(direction * hitforce, hit.point);
    BulletMark(hit, orientation);
    return true;
}

// Goes through all entries whose tag equals that of the surface. A flesh entry deals damage and
// leaves no mark; any other entry places a copy of its bullet hole. Several entries with the same
// tag all take effect.
void WeaponController::BulletMark(const engine::RaycastHit& where, const glm::quat& orientation) {
    const float s = runtime().GetRandom().Range(0.5f, 1.0f);
    engine::Collider* collider = where.collider.Get();
    if (!collider)
        return;
    engine::GameObject& surface = collider->gameObject();
    const std::string tag = surface.Tag();
    for (size_t i = 0; i < Bulletmarks.size(); ++i) {
        const m_bulletmarks& entry = Bulletmarks[i];
        if (entry.Tag != tag)
            continue;
        if (entry.isFlesh) {
            // The damage is sent upwards from the part that was hit, so a receiver on a parent
            // gets it; a surface with no receiver is allowed.
            const int amount = tag == kHeadTag ? damage * kHeadMultiplier : damage;
            surface.SendMessageUpwards("ApplyDamage", amount,
                                       engine::SendOptions::DontRequireReceiver);
            continue;
        }
        engine::GameObject* source = entry.BulletHole.Get();
        if (!source)
            continue;
        engine::GameObject& mark =
            runtime().GetWorld().Instantiate(*source, where.point, orientation);
        // Lifted a little along the normal, so that the mark does not lie in the same plane as the
        // surface.
        mark.transform().SetPosition(where.point + where.normal * kMarkLift);
        mark.transform().SetLocalScale(glm::vec3(s));
        // As a child of the surface the mark follows it when it moves.
        mark.SetParent(&surface, true);
    }
}

void WeaponController::Recoil() {
    engine::GameObject* kicked = kickGO.Get();
    if (!kicked)
        return;
    // The kick starts from the angles of the moment, so quick shots add up unless the object is
    // turned back between them. Sideways it is random, up to kickSideways either way.
    const glm::vec3 e = kicked->transform().LocalEulerAngles();
    const float r = runtime().GetRandom().Range(-kickSideways, kickSideways);
    kicked->transform().SetLocalEulerAngles(e - glm::vec3(kickUp, r, 0.0f));
}

// Moves rounds from the inventory global into the magazine when the clip has played out. A second
// press during that time returns at once.
engine::Routine WeaponController::ReloadRoutine() {
    if (reloading)
        co_return;
    bullets = ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO);
    // The stock as it was at the start, kept because bullets is reduced below and the difference
    // is needed at the end.
    const int read = bullets;
    const int need = bulletsPerMag - bulletsRemaining;
    reloading = true;
    canSwicthMode = false;
    // With an empty stock or a full magazine there is no clip and no wait; the flags are set and
    // cleared in one go.
    if (bullets >= 1 && need > 0) {
        PlayAnimationName(reloadAnim, reloadAnimSpeed);
        co_await engine::Wait::seconds(ClipTime(reloadAnim, reloadAnimSpeed));
        // With 12 per magazine and 5 left, need is 7: a stock of 20 fills it to 12 and leaves 13,
        // a stock of 3 brings it to 8 and leaves 0.
        if (bullets >= need)
            bulletsRemaining = bulletsPerMag;
        else
            bulletsRemaining += bullets;
        bullets = std::max(0, bullets - need);
    }
    // Bullets picked up while the magazine went in are added, not written over.
    const int pickedUp = ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO) - read;
    // If the stock was 20 and 4 more were found during the clip, the global reads 24, pickedUp is
    // 4, and 13 + 4 = 17 is stored.
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO, bullets + pickedUp);
    reloading = false;
    canSwicthMode = true;
}

void WeaponController::OutOfAmmo() {
    if (reloading || !soundEmpty)
        return;
    // The click is placed at the camera, or at the gun when there is none.
    engine::Camera* cam = mainCamera.Get();
    const glm::vec3 at = cam ? cam->transform().Position() : transform().Position();
    engine::AudioSource::PlayClipAtPoint(soundEmpty, at, kEmptyClickVolume);
}

void WeaponController::Select() {
    StartRoutine(SelectRoutine(), "Select");
}

void WeaponController::Deselect() {
    StartRoutine(DeselectRoutine(), "Deselect");
}

engine::Routine WeaponController::SelectRoutine() {
    // The object is made active first, as the clip below plays on it.
    if (engine::GameObject* item = ItemObject())
        item->SetActive(true);
    // Blocks the shots until the clip is over; DeselectRoutine waits for the same flag.
    draw = true;
    canSwicthMode = false;
    if (auto* source = aSource.Get()) {
        source->clip = soundDraw;
        source->Play();
    }
    PlayAnimationName(drawAnim, drawAnimSpeed);
    co_await engine::Wait::seconds(ClipTime(drawAnim, drawAnimSpeed));
    draw = false;
    // Clears what an interrupted reload could have left set, which would otherwise keep the gun
    // from firing.
    reloading = false;
    canSwicthMode = true;
    selected = true;
}

engine::Routine WeaponController::DeselectRoutine() {
    // Told to go while it is still coming out: it finishes coming out first, or the switcher
    // waiting for it to go would wait for ever.
    if (draw)
        co_await engine::Wait::until([this] { return !draw; });
    // A gun that is not out has nothing to put away; this also stops a second request while the
    // hide clip runs.
    if (!selected)
        co_return;
    // Cleared before the clip starts, so that no shot or reload can begin while the gun goes away.
    selected = false;
    if (auto* cam = mainCamera.Get())
        cam->fieldOfView = camFOV;
    if (engine::GameObject* item = ItemObject())
        item->transform().SetLocalPosition(hipPosition);
    engine::AnimationPlayer* anim = weaponAnim.Get();
    if (anim && anim->gameObject().ActiveInHierarchy())
        PlayAnimationName(hideAnim, hideAnimSpeed);
    // The object must stay active for the length of the clip, and is switched off only after it.
    co_await engine::Wait::seconds(ClipTime(hideAnim, hideAnimSpeed));
    // Fetched anew, because the animation player may have gone during the wait. The item itself is
    // the fallback.
    if (auto* player = weaponAnim.Get())
        player->gameObject().SetActive(false);
    else if (engine::GameObject* item = ItemObject())
        item->SetActive(false);
}

// While the flag is set OnFrame stops early, so neither the buttons nor Zoom work. Each call with
// true moves the main camera one step back towards its resting view.
void WeaponController::WallHit(bool flag) {
    wallHit = flag;
    if (!flag)
        return;
    if (auto* cam = mainCamera.Get())
        cam->fieldOfView =
            Interpolate(cam->fieldOfView, camFOV, runtime().GetTime().DeltaTime() * 3.0f);
}

// Puts the gun straight into the state SelectRoutine ends in, without the draw clip, its sound or
// the wait.
void WeaponController::LoaderSetItemEnabled() {
    if (engine::GameObject* item = ItemObject())
        item->SetActive(true);
    if (auto* anim = weaponAnim.Get(); anim && !idleAnim.empty())
        anim->Play(idleAnim);
    reloading = false;
    selected = true;
    canSwicthMode = true;
    draw = false;
}

void WeaponController::PlayAnimationName(const std::string& name, float speed) {
    engine::AnimationPlayer* anim = weaponAnim.Get();
    if (!anim)
        return;
    anim->SetSpeed(name, speed);
    // Rewound before it is played, so that a clip still running from the last shot starts over.
    anim->Rewind(name);
    anim->Play(name);
}

// Without an animation player the length is 0, so the routines that wait for a clip do not stall.
float WeaponController::GetAnimationLenght(const std::string& name) const {
    const engine::AnimationPlayer* anim = weaponAnim.Get();
    return anim ? anim->Length(name) : 0.0f;
}

float WeaponController::ClipTime(const std::string& name, float speed) const {
    const float length = GetAnimationLenght(name);
    // A clip of 2 seconds at speed 2 takes 1 second. A speed of 0 or less gives the plain length,
    // which also avoids a division by zero.
    return speed > 0.0f ? length / speed : length;
}

engine::GameObject* WeaponController::ItemObject() const {
    const horror::ItemState* state = acState.Get();
    return state ? state->itemObject.Get() : nullptr;
}

// Without an item state the gun counts as not active, and OnFrame and OnFixedStep then do nothing.
bool WeaponController::ItemActive() const {
    const horror::ItemState* state = acState.Get();
    return state && state->IsActive();
}

void WeaponController::SetMuzzle(bool on) {
    if (auto* flash = muzzleFlash.Get())
        flash->SetEnabled(on);
    if (auto* light = muzzleLight.Get())
        light->SetEnabled(on);
}

void WeaponController::SetRenderers(bool on) {
    for (auto* renderer : gameObject().GetComponentsInChildren<engine::Renderer>(true)) {
        // Showing the gun again must not light the flash; OnFixedStep alone turns that on. Hiding
        // takes the flash along with the rest.
        if (on && renderer->gameObject().Name() == kMuzzleFlashName)
            continue;
        renderer->SetEnabled(on);
    }
}

double WeaponController::Now() const {
    return runtime().GetTime().GameTime();
}

}  // namespace mirewind
