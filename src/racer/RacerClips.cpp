/*
 * Builds the horse's and the jockey's animation clips from formulas instead of loading them. A
 * table pairs a state name with a generator that poses both bodies at a time t from 0 to 1;
 * ForState looks the state up, and Sample runs its generator at evenly spaced times and keeps the
 * keys of the body asked for. Generators set body bones by angle and mostly place the legs by
 * where the soles stand. That is solved from the body pose so far, so the body has to be posed
 * before the legs.
 */
#include "racer/RacerClips.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace RacerClips {

using engine::Vector3;
using RacerRig::Body;
using namespace RacerRig;

namespace {

constexpr float kTau = 2.0f * engine::Mathf::PI;
constexpr float kDeg = engine::Mathf::Rad2Deg;

// Hind left, hind right, fore right, fore left: a rotary gallop. RacerRig::LegAt order is FL, FR, BL, BR.
constexpr float kFootfall[kLegCount] = {0.42f, 0.32f, 0.0f, 0.10f};
// Enough keys that each stance, a ninth of the cycle, is keyed several times and its sweep stays straight.
constexpr int kRunKeys = 72;

// Wave peaks at t = phase and Swing rises through zero there. A caller that speeds t up must use a
// whole factor, as in Swing(t * 2.0f, 0.0f), or a looping clip jumps at its seam.
float Wave(float t, float phase) { return std::cos(kTau * (t - phase)); }
float Swing(float t, float phase) { return std::sin(kTau * (t - phase)); }
float Frac(float t) { return t - std::floor(t); }

// A value through authored points (time, value), smooth between them and held past the ends.
class Curve {
public:
    // Times must rise from point to point; the lookup relies on it and nothing here sorts or
    // checks them.
    Curve(std::initializer_list<std::pair<float, float>> points) : m_points(points) {}
    float operator()(float t) const {
        const size_t n = m_points.size();
        if (n == 0) return 0.0f;
        if (t <= m_points.front().first) return m_points.front().second;
        if (t >= m_points.back().first) return m_points.back().second;
        // Finds the segment that holds t. The bound k + 2 < n stops at the second to last point,
        // so m_points[k + 1] exists; a single point has already been answered by the returns
        // above.
        size_t k = 0;
        while (k + 2 < n && m_points[k + 1].first <= t) ++k;
        const auto& p1 = m_points[k];
        const auto& p2 = m_points[k + 1];
        const auto& p0 = k > 0 ? m_points[k - 1] : p1;
        const auto& p3 = k + 2 < n ? m_points[k + 2] : p2;
        const float span = p2.first - p1.first;
        const float u = span > 0.0f ? (t - p1.first) / span : 0.0f;
        // The slope at a point is that of the line between its two neighbours, times the span
        // because u runs from 0 to 1. Equal values do not give a flat stretch: for the points (0,
        // 0), (0.25, 1), (0.7, 1), (1, 0) the middle segment has slopes 0.643 and -0.6 and reaches
        // 1.155 halfway.
        const float m1 = p2.first > p0.first ? (p2.second - p0.second) / (p2.first - p0.first) * span : 0.0f;
        const float m2 = p3.first > p1.first ? (p3.second - p1.second) / (p3.first - p1.first) * span : 0.0f;
        const float u2 = u * u, u3 = u2 * u;
        return (2 * u3 - 3 * u2 + 1) * p1.second + (u3 - 2 * u2 + u) * m1 + (-2 * u3 + 3 * u2) * p2.second + (u3 - u2) * m2;
    }

private:
    std::vector<std::pair<float, float>> m_points;
};

// Where a sole should stand (height and z in the rest space) and how far the hoof is turned back from
// its rest angle, in degrees.
struct SoleTarget {
    float y = 0.0f;
    float z = 0.0f;
    float flex = 0.0f;
};

// A bone's change from its rest pose: a turn in degrees and a shift in its parent's space. `used`
// separates a bone posed at zero, which gets a track, from one never touched, which gets none.
struct BoneKey {
    Vector3 euler{0.0f};
    Vector3 offset{0.0f};
    bool used = false;
};

// One body's pose relative to rest, with forward kinematics over the rest skeleton.
class Pose {
public:
    explicit Pose(Body body) : m_body(body), m_keys(Bones(body).size()) {}

    // Writing goes through here and marks the bone, whatever value follows. World reads m_keys
    // directly, so solving a leg does not claim the bones above it.
    BoneKey& operator[](const char* bone) {
        BoneKey& k = m_keys[static_cast<size_t>(BoneIndex(m_body, bone))];
        k.used = true;
        return k;
    }
    // Sets the x angle alone and leaves y, z and the offset, whereas Turn replaces the three
    // angles; a Turn after a Pitch on the same bone discards the pitch.
    void Pitch(const char* bone, float degrees) { (*this)[bone].euler.x = degrees; }
    void Turn(const char* bone, const Vector3& euler) { (*this)[bone].euler = euler; }
    void Move(const char* bone, const Vector3& offset) { (*this)[bone].offset = offset; }
    const std::vector<BoneKey>& keys() const { return m_keys; }

    // The bone's matrix in the body's space, as the animator would pose it.
    engine::Matrix4 World(int index) const {
        const BoneDef& d = Bones(m_body)[static_cast<size_t>(index)];
        engine::Matrix4 parent(1.0f);
        Vector3 parentRest(0.0f);
        if (d.parent) {
            const int p = BoneIndex(m_body, d.parent);
            parent = World(p);
            parentRest = Bones(m_body)[static_cast<size_t>(p)].rest;
        }
        const BoneKey& k = m_keys[static_cast<size_t>(index)];
        // Rest positions are in body space, so the parent's is taken off to get the local step.
        // Translation stands before rotation, which makes the bone turn about its own joint.
        return parent * glm::translate(engine::Matrix4(1.0f), d.rest - parentRest + k.offset) *
               glm::mat4_cast(engine::QuaternionEuler(k.euler));
    }

    // Bends a leg so its sole stands at the target: the upper and lower bones by the two-bone solution in
    // the leg's plane (knees bend forward, hocks back), the hoof bone to the asked flex. The body above
    // may pitch but must not roll or turn.
    void PlaceSole(const Leg& leg, const SoleTarget& target) {
        // The fores hang from kHorseSpine2 and the hinds from the hips. Whatever moves these bones
        // or their ancestors has to be set before the call; a later change carries the solved leg
        // along and takes the sole off its target.
        const char* parentName = leg.fore ? kHorseSpine2 : kHorseHips;
        const int parent = BoneIndex(Body::Horse, parentName);
        const engine::Matrix4 pm = World(parent);
        // Turning by a about x sends the y axis to (cos a, sin a) in y and z, so this recovers the
        // pitch summed over the parent chain, in radians.
        const float phi = std::atan2(pm[1][2], pm[1][1]);
        const Vector3 parentRest = Bones(Body::Horse)[static_cast<size_t>(parent)].rest;
        const Vector3 upperRest = Bones(Body::Horse)[static_cast<size_t>(BoneIndex(Body::Horse, leg.upper))].rest;
        const Vector3 lowerRest = Bones(Body::Horse)[static_cast<size_t>(BoneIndex(Body::Horse, leg.lower))].rest;
        const Vector3 hoofRest = Bones(Body::Horse)[static_cast<size_t>(BoneIndex(Body::Horse, leg.hoof))].rest;
        const Vector3 joint = Vector3(pm * engine::Vector4(upperRest - parentRest, 1.0f));
        const engine::Vector2 j(joint.y, joint.z);
        const engine::Vector2 u0(lowerRest.y - upperRest.y, lowerRest.z - upperRest.z);
        const engine::Vector2 l0(hoofRest.y - lowerRest.y, hoofRest.z - lowerRest.z);
        const engine::Vector2 h0(leg.soleRest.y - hoofRest.y, leg.soleRest.z - hoofRest.z);
        const float flex = target.flex / kDeg;
        // The flex is measured in body space, so the hoof's vector can be turned first and taken
        // off the target; the two bones then have to bring the fetlock here.
        const engine::Vector2 fetlock = engine::Vector2(target.y, target.z) - Rotate(h0, flex);
        const float l1 = glm::length(u0), l2 = glm::length(l0);
        const engine::Vector2 toFetlock = fetlock - j;
        const float distance = glm::length(toFetlock);
        // The bones must form a triangle. With lengths 0.5 and 0.4 the reach is kept between 0.101
        // and 0.8991: a target further away leaves the sole short on the same line, and the leg
        // stays slightly bent instead of locking straight.
        const float reach = std::clamp(distance, std::fabs(l1 - l2) + 1e-3f, (l1 + l2) * 0.999f);
        const engine::Vector2 dir = distance > 1e-6f ? toFetlock / distance : engine::Vector2(-1.0f, 0.0f);
        // Law of cosines for the angle between the line to the fetlock and the upper bone. Two
        // bones of 0.4 and a reach of 0.4 give cosA = 0.5 and a bend of 60 degrees. The clamp
        // keeps rounding from pushing acos out of its domain.
        const float cosA = std::clamp((l1 * l1 + reach * reach - l2 * l2) / (2.0f * l1 * reach), -1.0f, 1.0f);
        const float bend = (leg.fore ? -1.0f : 1.0f) * std::acos(cosA);
        const engine::Vector2 upperDir = Rotate(dir, bend);
        const engine::Vector2 knee = j + upperDir * l1;
        const engine::Vector2 lowerDir = glm::normalize(j + dir * reach - knee);
        // Keys are relative to the parent, so the rest angle and the turns already made above come
        // off. The difference of two atan2 results can be a turn off: 170 - (-170) = 340 degrees
        // becomes -20 through Wrap.
        const float upper = Wrap(Angle(upperDir) - Angle(u0) - phi);
        const float lower = Wrap(Angle(lowerDir) - Angle(l0) - phi - upper);
        // Cancels the turns above, so phi, upper, lower and hoof add up to the asked flex whatever
        // the body's pitch.
        const float hoof = Wrap(flex - phi - upper - lower);
        Pitch(leg.upper, upper * kDeg);
        Pitch(leg.lower, lower * kDeg);
        Pitch(leg.hoof, hoof * kDeg);
    }

private:
    // Vectors in the leg plane as (y, z): turning about +x by a adds a to the angle.
    static engine::Vector2 Rotate(const engine::Vector2& v, float a) {
        return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)};
    }
    static float Angle(const engine::Vector2& v) { return std::atan2(v.y, v.x); }
    static float Wrap(float a) {
        while (a > engine::Mathf::PI) a -= kTau;
        while (a <= -engine::Mathf::PI) a += kTau;
        return a;
    }

    Body m_body;
    std::vector<BoneKey> m_keys;
};

SoleTarget RestSole(const Leg& leg) { return {leg.soleRest.y, leg.soleRest.z, 0.0f}; }

// Keeps the hooves at their rest spots while the body above moves, so it goes after the hips and
// spine are posed.
void PlantAll(Pose& horse) {
    for (int i = 0; i < kLegCount; ++i) horse.PlaceSole(LegAt(i), RestSole(LegAt(i)));
}

using Generator = std::function<void(float t, Pose& horse, Pose& jockey)>;

// Samples a generator into a clip for one body: `keys` evenly spread keys (a looping clip leaves out
// t = 1, where its first key comes round again). Every bone the generator poses at any time is keyed at
// every time, so an override layer moves exactly those bones.
engine::AnimationClipPtr Sample(Body body, const char* name, bool loop, int keys, const Generator& generate) {
    std::vector<float> times;
    std::vector<Pose> poses;
    std::vector<bool> used(Bones(body).size(), false);
    for (int k = 0; k < keys; ++k) {
        // A loop of 16 keys samples 0, 1/16 ... 15/16; a one-shot of 21 samples 0, 0.05 ... 1 and
        // so includes its end pose. A one-shot needs at least two keys, since keys - 1 is the
        // divisor.
        const float t = loop ? static_cast<float>(k) / static_cast<float>(keys) : static_cast<float>(k) / static_cast<float>(keys - 1);
        // Fresh poses for each key: nothing set at one time carries over to the next. Both bodies
        // are posed though one is kept, because a generator fills the two together.
        Pose horse(Body::Horse), jockey(Body::Jockey);
        generate(t, horse, jockey);
        poses.push_back(body == Body::Horse ? horse : jockey);
        times.push_back(t);
        for (size_t b = 0; b < used.size(); ++b) used[b] = used[b] || poses.back().keys()[b].used;
    }
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = name;
    clip->loop = loop;
    const std::vector<BoneDef>& bones = Bones(body);
    for (size_t b = 0; b < bones.size(); ++b) {
        if (!used[b]) continue;
        for (size_t k = 0; k < poses.size(); ++k) clip->Key(bones[b].name, times[k], poses[k].keys()[b].euler, poses[k].keys()[b].offset);
    }
    return clip;
}

// ---- The gallop -------------------------------------------------------------------------------------------

// The body's rise and fall and its pitch (degrees, nose down positive) over the run cycle: highest in the
// suspension, nose up while the hinds carry it, nose down over the fores.
float RunBob(float t) { return -0.035f + 0.035f * Wave(t, 0.83f); }
float RunPitch(float t) { return -4.0f * Wave(t, 0.05f); }

// Fore and hind soles: where a hoof lands and where it leaves the ground.
constexpr float kForeLand = 0.89f, kForeLift = kForeLand - kStanceSweep, kHindLand = -0.17f, kHindLift = kHindLand - kStanceSweep;

SoleTarget GallopSole(const Leg& leg, float t, int index) {
    // Time since this hoof landed, as a share of the cycle. The fore left lands at 0.42, so at t =
    // 0 it is at 0.58, past its stance and about halfway through its swing.
    const float p = Frac(t - kFootfall[index]);
    const float land = leg.fore ? kForeLand : kHindLand;
    const float lift = leg.fore ? kForeLift : kHindLift;
    if (p < kStanceShare) {
        // On the ground the sole slides back in the body's space at a constant rate, so a body
        // moving forward at the matching speed leaves it standing still.
        const float s = p / kStanceShare;
        return {0.0f, land + (lift - land) * s, 12.0f * s};
    }
    const float s = (p - kStanceShare) / (1.0f - kStanceShare);
    // The swing curves start from the values the stance ends with (0, lift, 12) and end at those
    // it starts with (0, land, 0); change one side alone and the hoof jumps at lift-off or
    // landing.
    if (leg.fore) {
        static const Curve y{{0.0f, 0.0f}, {0.22f, 0.30f}, {0.48f, 0.52f}, {0.76f, 0.30f}, {0.9f, 0.12f}, {1.0f, 0.0f}};
        static const Curve z{{0.0f, kForeLift}, {0.22f, kForeLift - 0.02f}, {0.48f, 0.46f}, {0.76f, kForeLand + 0.16f}, {1.0f, kForeLand}};
        static const Curve flex{{0.0f, 12.0f}, {0.22f, 70.0f}, {0.48f, 95.0f}, {0.76f, 0.0f}, {1.0f, 0.0f}};
        return {y(s), z(s), flex(s)};
    }
    static const Curve y{{0.0f, 0.0f}, {0.25f, 0.32f}, {0.55f, 0.32f}, {0.8f, 0.16f}, {0.92f, 0.08f}, {1.0f, 0.0f}};
    static const Curve z{{0.0f, kHindLift}, {0.25f, kHindLift + 0.08f}, {0.55f, -0.40f}, {0.8f, kHindLand + 0.02f}, {1.0f, kHindLand}};
    static const Curve flex{{0.0f, 12.0f}, {0.25f, 50.0f}, {0.55f, 25.0f}, {0.8f, 0.0f}, {1.0f, 0.0f}};
    return {y(s), z(s), flex(s)};
}

void Run(float t, Pose& horse, Pose& jockey) {
    const float pitch = RunPitch(t), flex = 1.5f * Swing(t, 0.0f);
    // The bob runs from 0 at t = 0.83 down to -0.07 at t = 0.33. It never lifts the hips above
    // rest, which would take reach from the legs.
    horse.Move(kHorseHips, {0.0f, RunBob(t), 0.0f});
    horse.Pitch(kHorseHips, pitch);
    horse.Pitch(kHorseSpine1, flex);
    horse.Pitch(kHorseSpine2, -flex);
    // The neck pumps with the fores; the head nods against it so the nose keeps its line.
    horse.Pitch(kHorseNeck1, 6.0f + 6.0f * Wave(t, 0.55f));
    horse.Pitch(kHorseNeck2, 3.0f + 4.0f * Wave(t, 0.6f));
    horse.Pitch(kHorseHead, -6.0f - 5.0f * Wave(t, 0.6f));
    horse.Turn(kHorseTail1, {22.0f + 8.0f * Swing(t, 0.0f), 4.0f * Swing(t, 0.2f), 0.0f});
    horse.Turn(kHorseTail2, {8.0f + 10.0f * Swing(t, 0.15f), 6.0f * Swing(t, 0.3f), 0.0f});
    for (int i = 0; i < kLegCount; ++i) horse.PlaceSole(LegAt(i), GallopSole(LegAt(i), t, i));

    // The rider soaks up the horse's pitch and bounce in the knees and pushes with the neck's pump.
    const float counter = -0.6f * (pitch + flex);
    jockey.Move(kJockeyPelvis, {0.0f, -0.6f * RunBob(t), 0.0f});
    jockey.Pitch(kJockeyPelvis, counter);
    jockey.Pitch(kJockeySpine, 1.5f * Wave(t, 0.5f));
    jockey.Pitch(kJockeyChest, 2.0f * Wave(t, 0.55f));
    jockey.Pitch(kJockeyHead, -counter - 3.5f * Wave(t, 0.5f));
    for (int side = 0; side < 2; ++side) {
        jockey.Pitch(JockeySide(side).upperArm, 10.0f * Wave(t, 0.55f));
        jockey.Pitch(JockeySide(side).forearm, -8.0f * Wave(t, 0.55f));
    }
}

// ---- Standing, braking, jumping ---------------------------------------------------------------------------

void Idle(float t, Pose& horse, Pose& jockey) {
    horse.Move(kHorseSpine1, {0.0f, 0.006f * Swing(t * 2.0f, 0.0f), 0.0f});
    horse.Pitch(kHorseSpine2, 0.6f * Swing(t * 2.0f, 0.1f));
    horse.Pitch(kHorseNeck1, 2.0f + 3.0f * Swing(t, 0.0f));
    horse.Pitch(kHorseNeck2, 1.5f * Swing(t, 0.1f));
    horse.Turn(kHorseHead, {4.0f * Swing(t, 0.2f), 6.0f * Swing(t, 0.3f), 0.0f});
    horse.Turn(kHorseTail1, {8.0f, 14.0f * Swing(t, 0.0f), 0.0f});
    horse.Turn(kHorseTail2, {5.0f, 20.0f * Swing(t, 0.12f), 0.0f});
    PlantAll(horse);

    jockey.Move(kJockeyChest, {0.0f, 0.005f * Swing(t * 2.0f, 0.0f), 0.0f});
    jockey.Turn(kJockeyHead, {3.0f * Swing(t, 0.25f), 12.0f * Swing(t, 0.0f), 0.0f});
    for (int side = 0; side < 2; ++side) jockey.Pitch(JockeySide(side).upperArm, 2.0f * Swing(t * 2.0f, 0.0f));
}

// Standby variations: a look aside at the crowd, and a bite of grass with a tail swish.
void IdleLook(float t, Pose& horse, Pose& jockey) {
    // A weight that scales the turns below. It starts and ends at 0, so the loop closes; between
    // its two points at 1 it swells to 1.155, taking the first neck bone's 24 degrees to about
    // 27.7.
    static const Curve look{{0.0f, 0.0f}, {0.25f, 1.0f}, {0.7f, 1.0f}, {1.0f, 0.0f}};
    const float l = look(t);
    horse.Move(kHorseSpine1, {0.0f, 0.006f * Swing(t * 2.0f, 0.0f), 0.0f});
    horse.Turn(kHorseNeck1, {-4.0f * l, 24.0f * l, 0.0f});
    horse.Turn(kHorseNeck2, {-2.0f * l, 12.0f * l, 0.0f});
    horse.Turn(kHorseHead, {-6.0f * l, 14.0f * l, 6.0f * l});
    horse.Turn(kHorseTail1, {8.0f, 10.0f * Swing(t, 0.0f), 0.0f});
    PlantAll(horse);
    jockey.Turn(kJockeyChest, {0.0f, 8.0f * l, 0.0f});
    jockey.Turn(kJockeyHead, {4.0f * l, 20.0f * l, 0.0f});
}

void IdleGraze(float t, Pose& horse, Pose& jockey) {
    static const Curve down{{0.0f, 0.0f}, {0.3f, 1.0f}, {0.75f, 1.0f}, {1.0f, 0.0f}};
    // Six nods per loop, scaled by how far the head is down, so the chewing fades in and out with
    // the bite.
    const float d = down(t), chew = d * Swing(t * 6.0f, 0.0f);
    horse.Pitch(kHorseNeck1, 38.0f * d);
    horse.Pitch(kHorseNeck2, 22.0f * d);
    horse.Pitch(kHorseHead, 18.0f * d + 3.0f * chew);
    horse.Turn(kHorseTail1, {10.0f, 30.0f * Swing(t * 2.0f, 0.0f), 0.0f});
    horse.Turn(kHorseTail2, {6.0f, 30.0f * Swing(t * 2.0f, 0.15f), 0.0f});
    // Hips and spine are not moved here, so the leg angles come out near zero; the call still
    // marks the leg bones, and the clip holds them at rest.
    PlantAll(horse);
    jockey.Pitch(kJockeySpine, 6.0f * d);
    jockey.Pitch(kJockeyHead, 12.0f * d);
    for (int side = 0; side < 2; ++side) jockey.Pitch(JockeySide(side).upperArm, 8.0f * d);
}

void Brake(float t, Pose& horse, Pose& jockey) {
    // Two shudders per loop. With 8 keys the samples fall on 0, 1, 0, -1 and so on, so the peaks
    // are caught exactly; fewer keys could miss them.
    const float shudder = Swing(t * 2.0f, 0.0f);
    horse.Move(kHorseHips, {0.0f, -0.15f + 0.01f * shudder, -0.02f});
    horse.Pitch(kHorseHips, -3.5f + 0.8f * shudder);
    horse.Pitch(kHorseSpine1, -2.0f);
    horse.Pitch(kHorseSpine2, -2.0f);
    horse.Pitch(kHorseNeck1, -6.0f + 2.0f * shudder);
    horse.Pitch(kHorseNeck2, -3.0f);
    horse.Pitch(kHorseHead, -2.0f);
    horse.Turn(kHorseTail1, {25.0f, 5.0f * Swing(t, 0.0f), 0.0f});
    horse.Pitch(kHorseTail2, 10.0f);
    // The sole targets do not depend on t, so the shudder shows in the body and the hooves stay
    // put.
    for (int i = 0; i < kLegCount; ++i) {
        const Leg& leg = LegAt(i);
        // Fores braced out in front, hinds gathered under the body.
        horse.PlaceSole(leg, leg.fore ? SoleTarget{0.0f, 0.89f, -8.0f} : SoleTarget{0.0f, -0.24f, 10.0f});
    }

    jockey.Move(kJockeyPelvis, {0.0f, -0.05f, -0.06f});
    jockey.Pitch(kJockeyPelvis, -10.0f);
    jockey.Pitch(kJockeySpine, -16.0f + 1.0f * shudder);
    jockey.Pitch(kJockeyChest, -8.0f);
    jockey.Pitch(kJockeyHead, 18.0f);
    for (int side = 0; side < 2; ++side) {
        const Limb& l = JockeySide(side);
        jockey.Pitch(l.upperArm, 20.0f);
        jockey.Pitch(l.forearm, -25.0f);
        jockey.Pitch(l.shin, -25.0f);
    }
}

void Jump(float t, Pose& horse, Pose& jockey) {
    static const Curve pitch{{0.0f, -5.0f}, {0.12f, -9.0f}, {0.45f, 0.0f}, {0.78f, 12.0f}, {1.0f, 3.0f}};
    static const Curve bob{{0.0f, -0.06f}, {0.12f, -0.02f}, {0.5f, 0.05f}, {0.9f, -0.04f}, {1.0f, -0.03f}};
    static const Curve arch{{0.0f, 0.0f}, {0.45f, 3.0f}, {1.0f, 0.0f}};
    static const Curve neck{{0.0f, -2.0f}, {0.12f, -4.0f}, {0.45f, 18.0f}, {0.78f, 8.0f}, {1.0f, 5.0f}};
    static const Curve head{{0.0f, -4.0f}, {0.45f, 8.0f}, {1.0f, 0.0f}};
    static const Curve tail{{0.0f, 30.0f}, {0.45f, 50.0f}, {1.0f, 35.0f}};
    // A bob between about -0.06 and 0.05: the clip shapes the body but does not contain the height
    // of a leap.
    horse.Move(kHorseHips, {0.0f, bob(t), 0.0f});
    horse.Pitch(kHorseHips, pitch(t));
    horse.Pitch(kHorseSpine1, arch(t));
    horse.Pitch(kHorseSpine2, arch(t));
    horse.Pitch(kHorseNeck1, neck(t));
    horse.Pitch(kHorseHead, head(t));
    horse.Pitch(kHorseTail1, tail(t));
    horse.Pitch(kHorseTail2, 0.5f * tail(t));
    // Fores already off the ground at the take-off and folded tight over the box; hinds push, then tuck.
    static const Curve foreY{{0.0f, 0.15f}, {0.12f, 0.45f}, {0.45f, 0.62f}, {0.72f, 0.40f}, {0.88f, 0.12f}, {1.0f, 0.0f}};
    static const Curve foreZ{{0.0f, 0.74f}, {0.12f, 0.56f}, {0.45f, 0.54f}, {0.72f, 0.89f}, {0.88f, 0.99f}, {1.0f, 0.86f}};
    static const Curve foreFlex{{0.0f, 90.0f}, {0.12f, 100.0f}, {0.45f, 110.0f}, {0.72f, 20.0f}, {0.88f, -5.0f}, {1.0f, 0.0f}};
    static const Curve hindY{{0.0f, 0.0f}, {0.12f, 0.05f}, {0.35f, 0.35f}, {0.55f, 0.5f}, {0.8f, 0.35f}, {1.0f, 0.12f}};
    static const Curve hindZ{{0.0f, -0.45f}, {0.12f, -0.85f}, {0.35f, -0.7f}, {0.55f, -0.45f}, {0.8f, -0.35f}, {1.0f, -0.30f}};
    static const Curve hindFlex{{0.0f, 0.0f}, {0.12f, 20.0f}, {0.35f, 70.0f}, {0.55f, 60.0f}, {0.8f, 30.0f}, {1.0f, 10.0f}};
    for (int i = 0; i < kLegCount; ++i) {
        const Leg& leg = LegAt(i);
        // The leading side is a touch ahead of the other, as in the gallop.
        const float lead = (leg.soleRest.x > 0.0f ? -0.03f : 0.0f);
        // Legs with positive x read their curves 0.03 late: at t = 0.5 they are at 0.47. The clamp
        // holds them on the first point until t = 0.03, and at t = 1 they have reached 0.97.
        const float tt = std::clamp(t + lead, 0.0f, 1.0f);
        horse.PlaceSole(leg, leg.fore ? SoleTarget{foreY(tt), foreZ(tt), foreFlex(tt)} : SoleTarget{hindY(tt), hindZ(tt), hindFlex(tt)});
    }

    static const Curve fold{{0.0f, 0.0f}, {0.12f, 12.0f}, {0.45f, 10.0f}, {0.85f, -8.0f}, {1.0f, 0.0f}};
    static const Curve reach{{0.0f, 0.0f}, {0.2f, -15.0f}, {0.6f, -10.0f}, {1.0f, 0.0f}};
    jockey.Pitch(kJockeySpine, fold(t));
    jockey.Pitch(kJockeyChest, 0.6f * fold(t));
    // Spine and chest together turn by 1.6 times the fold and the head takes 1.4 back: at 12
    // degrees that is 19.2 forward and 16.8 back, so the gaze drops by 2.4.
    jockey.Pitch(kJockeyHead, -1.4f * fold(t));
    for (int side = 0; side < 2; ++side) jockey.Pitch(JockeySide(side).upperArm, reach(t));
}

// ---- Show-offs on the start page --------------------------------------------------------------------------

void UpgradeLeg(float t, Pose& horse, Pose& jockey) {
    static const Curve y{{0.0f, 0.0f}, {0.18f, 0.42f}, {0.36f, 0.15f}, {0.52f, 0.40f}, {0.70f, 0.12f}, {0.85f, 0.1f}, {1.0f, 0.0f}};
    static const Curve z{{0.0f, 0.70f}, {0.18f, 0.78f}, {0.36f, 0.98f}, {0.52f, 0.80f}, {0.70f, 0.95f}, {0.85f, 0.75f}, {1.0f, 0.70f}};
    static const Curve flex{{0.0f, 0.0f}, {0.18f, 80.0f}, {0.36f, -5.0f}, {0.52f, 80.0f}, {0.70f, -5.0f}, {0.85f, 20.0f}, {1.0f, 0.0f}};
    static const Curve proud{{0.0f, 0.0f}, {0.2f, 1.0f}, {0.8f, 1.0f}, {1.0f, 0.0f}};
    const float p = proud(t);
    horse.Move(kHorseHips, {0.0f, 0.0f, -0.02f * p});
    horse.Pitch(kHorseHips, -3.0f * p);
    horse.Pitch(kHorseNeck1, -8.0f * p);
    horse.Pitch(kHorseHead, -4.0f * p);
    horse.Pitch(kHorseTail1, 12.0f * p);
    for (int i = 0; i < kLegCount; ++i) {
        const Leg& leg = LegAt(i);
        // Leg 0 follows the curves. The other three are solved again for each key, because the
        // hips shift and tilt with p and would drag the hooves along.
        horse.PlaceSole(leg, i == 0 ? SoleTarget{y(t), z(t), flex(t)} : RestSole(leg));
    }
    jockey.Pitch(kJockeyHead, 10.0f * p);
}

void UpgradeTail(float t, Pose& horse, Pose& jockey) {
    static const Curve swish{{0.0f, 0.0f}, {0.2f, 35.0f}, {0.45f, -35.0f}, {0.7f, 30.0f}, {0.9f, -10.0f}, {1.0f, 0.0f}};
    static const Curve raise{{0.0f, 0.0f}, {0.3f, 35.0f}, {0.7f, 30.0f}, {1.0f, 0.0f}};
    static const Curve look{{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
    horse.Turn(kHorseTail1, {raise(t), swish(t), 0.0f});
    horse.Turn(kHorseTail2, {0.5f * raise(t), 1.3f * swish(std::max(0.0f, t - 0.08f)), 0.0f});
    horse.Turn(kHorseNeck1, {0.0f, 15.0f * look(t), 0.0f});
    horse.Turn(kHorseHead, {0.0f, 10.0f * look(t), 0.0f});
    PlantAll(horse);
    jockey.Turn(kJockeyChest, {0.0f, -10.0f * look(t), 0.0f});
    jockey.Turn(kJockeyHead, {0.0f, -25.0f * look(t), 0.0f});
}

// ---- Result, falls and stumble ----------------------------------------------------------------------------

void Win(float t, Pose& horse, Pose& jockey) {
    static const Curve rear{{0.0f, 0.0f}, {0.15f, 0.0f}, {0.4f, 1.0f}, {0.7f, 1.0f}, {0.95f, 0.0f}, {1.0f, 0.0f}};
    const float r = rear(t);
    horse.Move(kHorseHips, {0.0f, -0.15f * r, -0.1f * r});
    horse.Pitch(kHorseHips, -28.0f * r);
    horse.Pitch(kHorseNeck1, -10.0f * r);
    horse.Pitch(kHorseHead, -10.0f * r);
    horse.Turn(kHorseTail1, {20.0f, 10.0f * Swing(t, 0.0f), 0.0f});
    for (int i = 0; i < kLegCount; ++i) {
        const Leg& leg = LegAt(i);
        const SoleTarget rest = RestSole(leg);
        // The fores leave the ground with r, up to about 0.55 high. The hinds keep one spot at z =
        // -0.45, so the hips' drop and 28 degree tilt go into bending them instead of sliding the
        // hooves.
        horse.PlaceSole(leg, leg.fore ? SoleTarget{0.55f * r, rest.z - 0.1f * r, 90.0f * r} : SoleTarget{0.0f, -0.45f, 0.0f});
    }

    // Sits up and punches the air with the right fist.
    const float pump = Swing(t * 2.0f, 0.0f);
    jockey.Pitch(kJockeySpine, -25.0f);
    jockey.Pitch(kJockeyChest, -10.0f);
    jockey.Pitch(kJockeyHead, 25.0f);
    jockey.Turn(JockeySide(1).upperArm, {-115.0f + 10.0f * pump, 0.0f, -35.0f});
    jockey.Pitch(JockeySide(1).forearm, 40.0f + 15.0f * pump);
    jockey.Pitch(JockeySide(0).upperArm, 15.0f);
}

void Lose(float t, Pose& horse, Pose& jockey) {
    const float breath = Swing(t * 2.0f, 0.0f);
    // No leg, hip or spine bone of the horse is posed, so its clip has no tracks for them and
    // leaves them to whatever else poses them.
    horse.Pitch(kHorseNeck1, 22.0f + 1.5f * breath);
    horse.Pitch(kHorseNeck2, 10.0f);
    horse.Pitch(kHorseHead, 18.0f);
    horse.Pitch(kHorseTail1, -5.0f);

    jockey.Pitch(kJockeySpine, 8.0f + breath);
    jockey.Pitch(kJockeyChest, 6.0f);
    jockey.Pitch(kJockeyNeck, 10.0f);
    jockey.Pitch(kJockeyHead, 28.0f);
    for (int side = 0; side < 2; ++side) {
        jockey.Pitch(JockeySide(side).upperArm, 12.0f);
        jockey.Pitch(JockeySide(side).forearm, 10.0f);
    }
}

void FallHorse(float t, Pose& horse, Pose& jockey) {
    static const Curve pitch{{0.0f, 0.0f}, {0.25f, 18.0f}, {0.6f, 12.0f}, {1.0f, 10.0f}};
    static const Curve drop{{0.0f, 0.0f}, {0.25f, -0.2f}, {0.6f, -0.45f}, {1.0f, -0.5f}};
    static const Curve fold{{0.0f, 0.0f}, {0.3f, 0.5f}, {0.6f, 1.0f}, {1.0f, 1.0f}};
    static const Curve neck{{0.0f, 0.0f}, {0.3f, 25.0f}, {1.0f, 30.0f}};
    const float f = fold(t);
    horse.Move(kHorseHips, {0.0f, drop(t), 0.0f});
    horse.Pitch(kHorseHips, pitch(t));
    horse.Pitch(kHorseNeck1, neck(t));
    horse.Pitch(kHorseHead, 15.0f * f);
    for (int i = 0; i < kLegCount; ++i) {
        const Leg& leg = LegAt(i);
        // The legs are folded by direct angles, not by PlaceSole, since the body sinks by 0.5 and
        // the hooves no longer carry it. Knees and hocks fold opposite ways, hence the opposite
        // signs.
        horse.Pitch(leg.upper, (leg.fore ? -35.0f : 30.0f) * f);
        horse.Pitch(leg.lower, (leg.fore ? 120.0f : -90.0f) * f);
        horse.Pitch(leg.hoof, 40.0f * f);
    }

    // Thrown forward over the neck.
    static const Curve throwUp{{0.0f, 0.0f}, {0.3f, 0.1f}, {1.0f, -0.1f}};
    static const Curve throwOn{{0.0f, 0.0f}, {0.3f, 0.3f}, {1.0f, 0.5f}};
    jockey.Move(kJockeyPelvis, {0.0f, throwUp(t), throwOn(t)});
    jockey.Pitch(kJockeyPelvis, 35.0f * f);
    jockey.Pitch(kJockeySpine, 20.0f * f);
    jockey.Pitch(kJockeyHead, -20.0f * f);
    for (int side = 0; side < 2; ++side) jockey.Pitch(JockeySide(side).upperArm, -80.0f * f);
}

void FallJockey(float t, Pose& horse, Pose& jockey) {
    static const Curve startle{{0.0f, 0.0f}, {0.3f, 1.0f}, {1.0f, 0.0f}};
    // The horse merely throws up its head and settles again. Its other bones get no track, so a
    // gait on a lower layer can run on while the rider falls.
    horse.Pitch(kHorseNeck1, -12.0f * startle(t));
    horse.Pitch(kHorseHead, -8.0f * startle(t));

    // Slides off to the left.
    static const Curve x{{0.0f, 0.0f}, {0.3f, -0.35f}, {0.7f, -0.8f}, {1.0f, -0.9f}};
    static const Curve y{{0.0f, 0.0f}, {0.3f, 0.05f}, {0.7f, -0.7f}, {1.0f, -1.2f}};
    static const Curve z{{0.0f, 0.0f}, {0.3f, -0.1f}, {0.7f, -0.4f}, {1.0f, -0.6f}};
    static const Curve roll{{0.0f, 0.0f}, {0.3f, 40.0f}, {0.7f, 85.0f}, {1.0f, 90.0f}};
    static const Curve back{{0.0f, 0.0f}, {0.3f, -30.0f}, {1.0f, -40.0f}};
    static const Curve fling{{0.0f, 0.0f}, {0.4f, 1.0f}, {1.0f, 1.0f}};
    jockey.Move(kJockeyPelvis, {x(t), y(t), z(t)});
    // Turn fills the angles and leaves the offset from Move, so slide and roll combine; the roll
    // reaches 90 degrees when the pelvis has sunk by 1.2.
    jockey.Turn(kJockeyPelvis, {back(t), 0.0f, roll(t)});
    const float f = fling(t);
    jockey.Turn(JockeySide(0).upperArm, {-60.0f * f, 0.0f, 40.0f * f});
    jockey.Turn(JockeySide(1).upperArm, {-60.0f * f, 0.0f, -40.0f * f});
    for (int side = 0; side < 2; ++side) jockey.Pitch(JockeySide(side).shin, -30.0f * f);
}

void Stumble(float t, Pose& horse, Pose& jockey) {
    // One jolt, at its worst near 0.25. After 0.6 the curve swings a little past rest: at t = 0.8
    // it is about -0.07, which tips the hips 0.6 degrees the other way.
    static const Curve hit{{0.0f, 0.0f}, {0.25f, 1.0f}, {0.6f, 0.0f}, {1.0f, 0.0f}};
    const float h = hit(t);
    horse.Move(kHorseHips, {0.0f, -0.08f * h, 0.0f});
    horse.Pitch(kHorseHips, 9.0f * h);
    horse.Pitch(kHorseNeck1, 22.0f * h);
    horse.Pitch(kHorseHead, 10.0f * h);

    jockey.Pitch(kJockeySpine, 18.0f * h);
    jockey.Pitch(kJockeyChest, 8.0f * h);
    jockey.Pitch(kJockeyHead, -15.0f * h);
    for (int side = 0; side < 2; ++side) jockey.Pitch(JockeySide(side).upperArm, -20.0f * h);
}

struct StateClip {
    const char* state;
    bool loop;
    int keys;
    Generator generate;
};

const std::vector<StateClip>& StateClips() {
    static const std::vector<StateClip> clips = {
        {"Idle", true, 16, Idle},
        {"Idle_Look", true, 16, IdleLook},
        {"Idle_Graze", true, 24, IdleGraze},
        {"Run", true, kRunKeys, Run},
        {"Brake", true, 8, Brake},
        {"Horse_jumping", false, 21, Jump},
        {"Upgrade_Leg", false, 21, UpgradeLeg},
        {"Upgrade_Tail", false, 21, UpgradeTail},
        {"Win", true, 16, Win},
        {"Lose", true, 8, Lose},
        {"Fall_Horse", false, 13, FallHorse},
        {"Fall_Jockey", false, 13, FallJockey},
        {"Stumble", false, 9, Stumble},
    };
    return clips;
}

}  // namespace

// Indices outside the legs are pulled to the nearest one: -1 gives the fore left's 0.42 and 4 the
// hind right's 0.10.
float FootfallPhase(int leg) { return kFootfall[std::clamp(leg, 0, kLegCount - 1)]; }

// Matches the name exactly, case included, and returns null for an unknown one. Each call samples
// anew and returns a separate clip; for Run that means 72 poses with four legs solved in each.
engine::AnimationClipPtr ForState(Body body, std::string_view state) {
    for (const StateClip& c : StateClips())
        if (state == c.state) return Sample(body, c.state, c.loop, c.keys, c.generate);
    return nullptr;
}

const std::vector<std::string>& States() {
    // Built from the table on first use, in its order, and kept for the life of the program, so
    // the reference stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const StateClip& c : StateClips()) out.emplace_back(c.state);
        return out;
    }();
    return names;
}

}  // namespace RacerClips
