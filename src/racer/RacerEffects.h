// The racers' particle effects: hoof dust and brake dust for each kind of ground, the win confetti and the
// upgrade sparkles, registered as templates under "effect/..." so a scene config can name them by path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/GameConfigData.h"
#include "platform/scene/Component.h"

namespace engine {
class GameObject;
class ParticleSystem;
class ResourceStore;
class Transform;
}  // namespace engine

namespace RacerEffects {

// The ground a stage is run on; the value is the index into a scene config's effect arrays.
enum class GroundKind : int32_t { Dirt = 0, Grass = 1, Sand = 2 };
inline constexpr int kGroundKindCount = 3;

inline constexpr const char* kHoofDustDirt = "effect/HoofDust_Dirt";
inline constexpr const char* kHoofDustGrass = "effect/HoofDust_Grass";
inline constexpr const char* kHoofDustSand = "effect/HoofDust_Sand";
inline constexpr const char* kBrakeDustDirt = "effect/BrakeDust_Dirt";
inline constexpr const char* kBrakeDustGrass = "effect/BrakeDust_Grass";
inline constexpr const char* kBrakeDustSand = "effect/BrakeDust_Sand";
inline constexpr const char* kLevelupEffect = "effect/LevelupEffect";

// Where the brake dust sits under the racer: behind the hind hooves, blown up and back.
inline constexpr float kBrakeDustHeight = 0.1f;
inline constexpr float kBrakeDustBehind = 0.9f;
inline constexpr float kBrakeDustTilt = -40.0f;

// Template paths in ground-kind order.
std::vector<std::string> HoofDustPaths();
std::vector<std::string> BrakeDustPaths();
// Every path above; RegisterEffectPrefabs adds them all.
std::vector<std::string> Paths();
void RegisterEffectPrefabs(engine::ResourceStore& store);
// The upgrade sparkles' template alone (the start page registers it under kLevelupEffect as well).
engine::GameObject* BuildLevelupEffect(engine::Transform* parent);

// Starts a one-shot effect and the systems below it afresh, even while the previous shot is still in
// the air (a galloping hoof lands again before its last puff has settled).
void Replay(engine::ParticleSystem& effect);

// Turns the racer's confetti effect into a multicoloured shower: the effect itself and a few more emitters
// below it, one per colour pair. Safe to call again.
void DressConfetti(engine::ParticleSystem& confetti);
// Emitters DressConfetti adds below the confetti effect are named this, followed by their number.
inline constexpr const char* kConfettiColourName = "ConfettiColour_";

}  // namespace RacerEffects

// The upgrade sparkles shown beside the player's horse on the start page: one rising ring per upgrade kind.
class LevelupEffect : public engine::Component {
public:
    engine::Ref<engine::ParticleSystem> m_SpeedEffect;
    engine::Ref<engine::ParticleSystem> m_BrakeEffect;
    engine::Ref<engine::ParticleSystem> m_MoneyEffect;

    // The ring of the upgrade kind; null for a kind that is not one of the three.
    engine::ParticleSystem* EffectFor(UserProfileType kind) const;
    void Play(UserProfileType kind);
};
