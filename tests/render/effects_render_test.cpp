// The racers' effects as the race camera shows them: hoof dust behind a galloping horse on each kind of
// ground, the trail of a sliding stop, and the confetti and park-area celebration of a win.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "platform/anim/Animator.h"
#include "platform/render/ParticleSystem.h"
#include "platform/time/Time.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarSceneConfig.h"
#include "racer/AvatarScript.h"
#include "racer/RaceState.h"
#include "racer/RacerEffects.h"
#include "render/RaceTestKit.h"
#include "stage/StageItemControl.h"
#include "stage/StageParkArea.h"
#include "stage/camera/GameCameraFollow.h"

namespace {

using engine::Color;
using engine::ParticleSystem;
using engine::Vector3;

// Lifts and lowers the hoof points in a four-beat gallop and holds the horse at its top speed, so the
// pictures show footfalls whatever the rig's own clips do.
class HandGait : public engine::Component {
public:
    engine::Ref<AvatarScript> racer;
    float period = 0.45f;
    float lift = 0.35f;

    void Update() override {
        AvatarScript* a = racer.get();
        if (!a) return;
        if (AvatarMoveBase* m = a->MoveControl(); m && !m->m_InBreaking) m->_speed_f = m->moveSpeedLimit.y;
        static constexpr std::array<float, 4> kOffsets{0.0f, 0.5f, 0.25f, 0.75f};
        double cycles = engine::Time::time() / period;
        for (size_t i = 0; i < a->horseLegTras.size() && i < kOffsets.size(); ++i) {
            float phase = static_cast<float>(std::fmod(cycles + kOffsets[i], 1.0));
            // On the ground for the first 40 % of its stride, then a swing through the air.
            float h = phase < 0.4f ? 0.0f : lift * std::sin(engine::Mathf::PI * (phase - 0.4f) / 0.6f);
            engine::Transform& hoof = a->horseLegTras[i]->transform();
            Vector3 local = a->transform().InverseTransformPoint(hoof.position());
            local.y = h;
            hoof.SetPosition(a->transform().TransformPoint(local));
        }
    }
};

class EffectsRenderTest : public rendertest::RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        config = AvatarSceneConfig::Create();
    }


    // The player on stage `index` with the stage's dust, started and placed `along` the track.
    AvatarScript* Racer(StageItemControl* s, float along) {
        AvatarScript* a = Spawn("avatar_old/player", 1.2f);
        a->SetSceneConfig(config, s);
        RaceState::Get().isStart = true;
        StageRaceContext::Get().player = &a->gameObject();
        a->PlayStart();
        AvatarMoveBase& m = *a->MoveControl();
        m.m_MoveDistance = along + m.readyDistance;
        return a;
    }

    static void Gallop(AvatarScript* a) {
        for (auto* anim : a->gameObject().GetComponentsInChildren<engine::Animator>(true)) anim->SetEnabled(false);
        a->gameObject().AddComponent<HandGait>()->racer = a;
    }

    // Of the particles that show clearly, the share drawn unlike the ground a few metres to their side: the
    // effect reads against the track it is kicked up from.
    static double ShareStandingOut(const engine::RgbaImage& image, const engine::Camera& cam, const std::vector<ParticleSystem*>& systems,
                                   const engine::Transform& racer, int* counted) {
        int seen = 0, standOut = 0;
        for (ParticleSystem* ps : systems) {
            for (const engine::Particle& p : ps->particles()) {
                if (ps->ColorOf(p).a < 0.35f || ps->SizeOf(p) < 0.25f) continue;
                Vector3 at = ps->WorldPosition(p);
                Vector3 v = cam.WorldToViewportPoint(at);
                if (v.z <= 0.0f || v.x < 0.02f || v.x > 0.98f || v.y < 0.02f || v.y > 0.98f) continue;
                Vector3 side = racer.right() * (at.x - racer.position().x > 0 ? -3.5f : 3.5f);
                Vector3 ground(at.x, racer.position().y, at.z);
                ++seen;
                if (rendertest::ColorDistance(rendertest::PixelAt(image, cam, at), rendertest::PixelAt(image, cam, ground + side)) > 0.04f)
                    ++standOut;
            }
        }
        *counted = seen;
        return seen ? static_cast<double>(standOut) / seen : 0.0;
    }

    static std::vector<ParticleSystem*> Systems(const std::vector<engine::Ref<ParticleSystem>>& effects) {
        std::vector<ParticleSystem*> out;
        for (auto& fx : effects)
            if (fx)
                for (ParticleSystem* ps : fx->gameObject().GetComponentsInChildren<ParticleSystem>()) out.push_back(ps);
        return out;
    }

    AvatarSceneConfig* config = nullptr;
};

struct GroundShot {
    const char* name;
    int stage;
    const char* dust;
};

class HoofDustShot : public EffectsRenderTest, public ::testing::WithParamInterface<GroundShot> {};

TEST_P(HoofDustShot, BehindAGallopingHorse) {
    StageItemControl* s = Lay(GetParam().stage);
    ASSERT_TRUE(s);
    AvatarScript* a = Racer(s, 40.0f);
    ASSERT_EQ(a->horseLegEffect[0]->gameObject().prefabPath(), GetParam().dust);
    Gallop(a);
    GameCameraFollow* rig = Rig(a);
    Simulate(1.5);
    Step();
    engine::RgbaImage image = Capture(std::string("fx_hoof_dust_") + GetParam().name + ".png");
    engine::Transform& t = a->transform();
    int counted = 0;
    std::vector<ParticleSystem*> dust = Systems(a->horseLegEffect);
    double share = ShareStandingOut(image, *rig->m_Camera, dust, t, &counted);
    EXPECT_GE(counted, 8) << "a trail of puffs in the picture (each lives a stride or two)";
    EXPECT_GT(share, 0.5) << "the puffs read against the track";
    // The trail lies behind the horse: the ground it has galloped over.
    float behind = 0.0f;
    int n = 0;
    for (ParticleSystem* ps : dust)
        for (const engine::Particle& p : ps->particles()) behind += glm::dot(ps->WorldPosition(p) - t.position(), -t.forward()), ++n;
    ASSERT_GT(n, 0);
    EXPECT_GT(behind / static_cast<float>(n), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Grounds, HoofDustShot,
                         ::testing::Values(GroundShot{"dirt", 2, RacerEffects::kHoofDustDirt}, GroundShot{"grass", 7, RacerEffects::kHoofDustGrass},
                                           GroundShot{"sand", 23, RacerEffects::kHoofDustSand}),
                         [](const ::testing::TestParamInfo<GroundShot>& info) { return std::string(info.param.name); });

TEST_F(EffectsRenderTest, BrakeDustBehindASlidingStop) {
    StageItemControl* s = Lay(9);
    ASSERT_TRUE(s);
    AvatarScript* a = Racer(s, s->BreakLineDistance() + 1.0f);
    AvatarMoveBase& m = *a->MoveControl();
    m._speed_f = m.moveSpeedLimit.y;
    m.horseMode = HorseMode::BREAK;
    m.InputPlayBrake();
    GameCameraFollow* rig = Rig(a);
    Simulate(0.7);
    ASSERT_TRUE(m.InBreaking());
    ASSERT_TRUE(m.breakingEffect && m.breakingEffect->isEmitting());
    Step();
    engine::RgbaImage image = Capture("fx_brake_dust.png");
    int counted = 0;
    double share = ShareStandingOut(image, *rig->m_Camera, {m.breakingEffect.get()}, a->transform(), &counted);
    EXPECT_GE(counted, 10);
    EXPECT_GT(share, 0.5) << "the brake trail reads against the track";
}

// Pixels that took on a strong colour between two pictures, by hue sixth.
std::map<int, int> NewVividByHue(const engine::RgbaImage& before, const engine::RgbaImage& after) {
    std::map<int, int> out;
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            Color c = after.At(x, y);
            if (rendertest::ColorDistance(c, before.At(x, y)) < 0.15f) continue;
            float h, sat, v;
            engine::ColorToHSV(c, h, sat, v);
            if (sat > 0.45f && v > 0.5f) ++out[static_cast<int>(h * 6.0f) % 6];
        }
    }
    return out;
}

TEST_F(EffectsRenderTest, ConfettiAndTheCelebrationOfAWin) {
    StageItemControl* s = Lay(9);
    ASSERT_TRUE(s);
    StageParkArea& park = *s->stagePoint->parkArea;
    ASSERT_GE(park.m_ParkItems.size(), 2u);
    // The player has come to rest on the second slot.
    engine::Spline& spline = *s->trackSpline;
    float slotDistance = spline.TFToDistance(spline.GetNearestPointTF(park.m_ParkItems[1]->transform().position()));
    AvatarScript* a = Racer(s, slotDistance - s->startDistance());
    GameCameraFollow* rig = Rig(a);
    // The horse settles into the track's heading and the camera onto the horse.
    Simulate(3.0);
    engine::RgbaImage before = Capture("fx_win_before.png");
    park.SetParkItem(a->transform().position());
    ASSERT_TRUE(park.SelectItem);
    a->Win();
    s->PlayFinishEffect(a->MoveControl()->offset_X);
    // Past the slot's flash, so what changed in the picture is the show in the air.
    Simulate(1.1);
    engine::RgbaImage after = Capture("fx_win_celebration.png");
    std::map<int, int> vivid = NewVividByHue(before, after);
    int hues = 0;
    for (int hue = 0; hue < 6; ++hue)
        if (vivid[hue] > 100) ++hues;
    EXPECT_GE(hues, 4) << "bright bits of many colours fill the sky over the slot";
    // Confetti over the rider's head.
    engine::Camera& cam = *rig->m_Camera;
    int overRider = 0, changed = 0;
    for (float up = 3.0f; up <= 6.0f; up += 0.25f)
        for (float side = -1.5f; side <= 1.5f; side += 0.25f) {
            Vector3 at = a->transform().position() + Vector3(0, up, 0) + a->transform().right() * side;
            ++overRider;
            if (rendertest::ColorDistance(rendertest::PixelAt(after, cam, at), rendertest::PixelAt(before, cam, at)) > 0.1f) ++changed;
        }
    EXPECT_GT(changed, overRider / 5) << "the confetti shows above the player";
}

}  // namespace
