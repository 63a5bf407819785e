/*
 * Holds the rest pose of the horse and jockey skeletons and builds the skinned meshes that hang on
 * them. The bone tables are the shared base: Bones() makes them on first use, BuildSkeleton turns
 * one into a transform tree, and PartBuilder feeds the same table to every mesh so that vertex
 * weights and transforms agree on bone indices. BuildPartMesh picks a builder for the requested
 * part, which places tubes, ellipsoids and sheets in rest-pose coordinates and gives them a
 * SkinSpan. Horse and jockey are laid out in one common space, the rider already sitting above the
 * saddle, and JockeyMount gives the offset that keeps them lined up.
 */
#include "racer/RacerRig.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "platform/render/SkinnedMeshBuilder.h"
#include "platform/scene/GameObject.h"

namespace RacerRig {

using engine::Color;
using engine::SkinnedMeshBuilder;
using engine::SkinSpan;
using engine::TubeRing;
using engine::Vector3;

namespace {

// Sides are mirrored in x: the left side is -x.
const Leg kLegs[kLegCount] = {
    {"FL", "Horse_FL_Upper", "Horse_FL_Lower", "Horse_FL_Hoof", "Horse_FL_Sole", true, {-0.19f, 0.0f, 0.63f}},
    {"FR", "Horse_FR_Upper", "Horse_FR_Lower", "Horse_FR_Hoof", "Horse_FR_Sole", true, {0.19f, 0.0f, 0.63f}},
    {"BL", "Horse_BL_Upper", "Horse_BL_Lower", "Horse_BL_Hoof", "Horse_BL_Sole", false, {-0.21f, 0.0f, -0.57f}},
    {"BR", "Horse_BR_Upper", "Horse_BR_Lower", "Horse_BR_Hoof", "Horse_BR_Sole", false, {0.21f, 0.0f, -0.57f}},
};

// Index 0 is the left side and 1 the right. The loops below pair index 0 with s = -1, so swapping
// the rows would bind each limb's mesh to the bones of the other side.
const Limb kSides[2] = {
    {"Jockey_L_UpperArm", "Jockey_L_Forearm", "Jockey_L_Hand", "Jockey_L_Thigh", "Jockey_L_Shin", "Jockey_L_Foot"},
    {"Jockey_R_UpperArm", "Jockey_R_Forearm", "Jockey_R_Hand", "Jockey_R_Thigh", "Jockey_R_Shin", "Jockey_R_Foot"},
};

// Positions are in the model's space, not relative to the parent; BuildSkeleton does the
// subtraction. Parents must stand before their children, because BuildSkeleton looks each parent
// up among the transforms it has already made.
std::vector<BoneDef> MakeHorseBones() {
    std::vector<BoneDef> b = {
        {kHorseHips, nullptr, {0.0f, 1.30f, -0.50f}},       {kHorseSpine1, kHorseHips, {0.0f, 1.32f, -0.05f}},
        {kHorseSpine2, kHorseSpine1, {0.0f, 1.34f, 0.40f}}, {kHorseNeck1, kHorseSpine2, {0.0f, 1.52f, 0.66f}},
        {kHorseNeck2, kHorseNeck1, {0.0f, 1.76f, 0.90f}},   {kHorseHead, kHorseNeck2, {0.0f, 2.03f, 1.13f}},
        {kHorseTail1, kHorseHips, {0.0f, 1.52f, -0.92f}},   {kHorseTail2, kHorseTail1, {0.0f, 1.28f, -1.10f}},
    };
    // Three bones per leg follow the eight of the trunk, in kLegs order: FL takes indices 8 to 10,
    // FR 11 to 13. Reordering kLegs therefore changes bone indices too.
    for (const Leg& leg : kLegs) {
        // All joints of a leg share the sole's x, so each leg hangs in a flat plane and bends only
        // forward and back in the rest pose.
        const float x = leg.soleRest.x;
        if (leg.fore) {
            // The front knee rests ahead of the joint above it (z 0.62 against 0.50), while the
            // hock below rests behind its own (-0.70 against -0.42). That gives the two leg types
            // their opposite bends.
            b.push_back({leg.upper, kHorseSpine2, {x, 1.20f, 0.50f}});
            b.push_back({leg.lower, leg.upper, {x, 0.58f, 0.62f}});
            b.push_back({leg.hoof, leg.lower, {x, 0.18f, 0.58f}});
        } else {
            b.push_back({leg.upper, kHorseHips, {x, 1.02f, -0.42f}});
            b.push_back({leg.lower, leg.upper, {x, 0.55f, -0.70f}});
            b.push_back({leg.hoof, leg.lower, {x, 0.18f, -0.63f}});
        }
    }
    return b;
}

// Same rules as the horse's table: parents first, positions in model space. These heights are
// measured from the horse's ground, which is why the pelvis rests at y 1.80 and not near zero.
std::vector<BoneDef> MakeJockeyBones() {
    std::vector<BoneDef> b = {
        {kJockeyPelvis, nullptr, {0.0f, 1.80f, -0.26f}},    {kJockeySpine, kJockeyPelvis, {0.0f, 1.90f, -0.08f}},
        {kJockeyChest, kJockeySpine, {0.0f, 1.98f, 0.09f}}, {kJockeyNeck, kJockeyChest, {0.0f, 2.05f, 0.24f}},
        {kJockeyHead, kJockeyNeck, {0.0f, 2.10f, 0.31f}},
    };
    for (int side = 0; side < 2; ++side) {
        const Limb& l = kSides[side];
        // Mirrors x: for the left thigh 0.11 becomes -0.11. The limb bones follow the five of the
        // trunk, left side at indices 5 to 10 and right side at 11 to 16.
        const float s = side == 0 ? -1.0f : 1.0f;
        b.push_back({l.upperArm, kJockeyChest, {0.16f * s, 2.01f, 0.19f}});
        b.push_back({l.forearm, l.upperArm, {0.19f * s, 1.83f, 0.29f}});
        b.push_back({l.hand, l.forearm, {0.10f * s, 1.72f, 0.48f}});
        b.push_back({l.thigh, kJockeyPelvis, {0.11f * s, 1.78f, -0.25f}});
        b.push_back({l.shin, l.thigh, {0.30f * s, 1.72f, 0.10f}});
        b.push_back({l.foot, l.shin, {0.36f * s, 1.38f, -0.03f}});
    }
    return b;
}

// Compares the text of the names, not their pointers, and gives null when the body has no such
// bone. The horse's names are not found in the jockey's table, so the body must match.
const BoneDef* Find(Body body, std::string_view name) {
    for (const BoneDef& d : Bones(body))
        if (name == d.name) return &d;
    return nullptr;
}

// An unknown name yields the origin without any error, so a mistyped bone shows up as geometry
// pulled towards the ground between the legs.
Vector3 RestOf(Body body, const char* name) {
    const BoneDef* d = Find(body, name);
    return d ? d->rest : Vector3(0.0f);
}

// ---- Mesh helpers -----------------------------------------------------------------------------------------

class PartBuilder {
public:
    // Bones go in in table order, so the indices BoneIndex returns are valid for this mesh. The
    // bind pose is a pure translation, matching BuildSkeleton, which sets positions and no
    // rotations; a rotated rest bone would have to be added in both places.
    PartBuilder(Body body, const char* name) : m_body(body), m_b(name) {
        for (const BoneDef& d : Bones(body)) m_b.AddBone(d.name, glm::translate(engine::Matrix4(1.0f), d.rest));
    }
    int Bone(const char* name) const { return BoneIndex(m_body, name); }
    SkinSpan On(const char* name) const { return SkinSpan::Bone(Bone(name)); }
    // Turns named stations into indexed ones. Stations are listed along the limb from its root
    // outwards; giving one bone two stations in a row marks a stretch that belongs to that bone
    // alone, and the joint bends between the neighbouring pairs.
    SkinSpan Chain(std::initializer_list<std::pair<Vector3, const char*>> stations) const {
        std::vector<SkinSpan::Station> s;
        for (const auto& [p, name] : stations) s.push_back({p, Bone(name)});
        return SkinSpan::Chain(std::move(s));
    }
    SkinnedMeshBuilder& operator*() { return m_b; }
    SkinnedMeshBuilder* operator->() { return &m_b; }

private:
    Body m_body;
    SkinnedMeshBuilder m_b;
};

Vector3 YZ(float x, float y, float z) { return {x, y, z}; }

TubeRing Ring(float x, float y, float z, float halfWidth, float halfHeight) { return {{x, y, z}, halfWidth, halfHeight}; }
// A ring of no size, used to draw a tube's end together to a point.
TubeRing Pole(float x, float y, float z) { return {{x, y, z}, 0.0f, 0.0f}; }

// Turns a piece's long axis from +y onto the line of the horse's face, down and forward.
const engine::Quaternion kFaceTilt = engine::QuaternionEuler({-51.0f, 0.0f, 0.0f});

// The barrel's cross-sections from the buttock to the breast: z, centre height, half-width, half-height.
struct BarrelRing {
    float z, y, w, h;
};
// Must stay sorted by rising z with no two equal: BarrelAt takes the first ring at or past z and
// divides by the gap between neighbours.
const BarrelRing kBarrel[] = {
    {-0.92f, 1.33f, 0.15f, 0.17f}, {-0.84f, 1.33f, 0.25f, 0.27f}, {-0.70f, 1.32f, 0.31f, 0.30f}, {-0.50f, 1.29f, 0.33f, 0.31f},
    {-0.28f, 1.26f, 0.32f, 0.30f}, {-0.04f, 1.23f, 0.33f, 0.33f}, {0.22f, 1.23f, 0.32f, 0.36f},  {0.44f, 1.26f, 0.28f, 0.37f},
    {0.62f, 1.25f, 0.22f, 0.31f},  {0.74f, 1.22f, 0.14f, 0.2f},
};

// Interpolates the barrel's section at z. For z = -0.40, between the rings at -0.50 and -0.28, t
// is 0.10 / 0.22 = 0.45, giving a half-width of about 0.325. Beyond either end it returns the end
// ring, which carries its own z and not the one asked for.
BarrelRing BarrelAt(float z) {
    const size_t n = sizeof kBarrel / sizeof kBarrel[0];
    if (z <= kBarrel[0].z) return kBarrel[0];
    for (size_t i = 0; i + 1 < n; ++i) {
        const BarrelRing& a = kBarrel[i];
        const BarrelRing& b = kBarrel[i + 1];
        if (z <= b.z) {
            const float t = (z - a.z) / (b.z - a.z);
            return {z, a.y + (b.y - a.y) * t, a.w + (b.w - a.w) * t, a.h + (b.h - a.h) * t};
        }
    }
    return kBarrel[n - 1];
}

// The same weights as the back under a piece: saddle and cloth bend with the spine they lie on.
SkinSpan BackSkin(const PartBuilder& p) {
    // HorseBody skins the barrel with this very span, so a change here moves body, saddle and
    // cloth together and keeps them from cutting through each other as the spine bends.
    return p.Chain({{YZ(0, 1.28f, -0.58f), kHorseHips}, {YZ(0, 1.25f, -0.10f), kHorseSpine1}, {YZ(0, 1.25f, 0.36f), kHorseSpine2}});
}

Vector3 Mix(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

TubeRing At(const Vector3& c, float halfWidth, float halfHeight) { return {c, halfWidth, halfHeight}; }

// A leg from inside the body down to the hoof: the upper part in the coat, the lower part darker, the hoof
// darker still, bending at the knee or hock and the fetlock over short shared stretches.
void HorseLeg(PartBuilder& p, const Leg& leg) {
    // Joints are read from the bone table, so moving a leg bone there reshapes the mesh with it.
    // For a hind leg `knee` is the hock.
    const Vector3 top = RestOf(Body::Horse, leg.upper), knee = RestOf(Body::Horse, leg.lower), fetlock = RestOf(Body::Horse, leg.hoof);
    const Vector3 sole = leg.soleRest;
    const float hoofShade = 0.25f, lowerShade = 0.62f;
    const int seg = 5;
    const Vector3 up(0, 1, 0);
    // This ring ends the upper tube and starts the lower one, so the two shades meet without a
    // gap. On a foreleg it lies 87% of the way down: y = 1.20 - 0.62 * 0.87 = 0.66.
    const TubeRing aboveKnee = leg.fore ? At(Mix(top, knee, 0.87f), 0.052f, 0.062f) : At(Mix(top, knee, 0.77f), 0.058f, 0.085f);
    // The shoulder blends from y 1.32 to about 1.12 on a foreleg, and the knee from 0.66 to 0.52.
    // Between those stretches both stations name the same bone, so the shaft stays stiff. Moving
    // two stations closer makes a sharper crease.
    const SkinSpan skin = p.Chain({{top + up * (leg.fore ? 0.12f : 0.28f), leg.fore ? kHorseSpine2 : kHorseHips},
                                   {top + up * (leg.fore ? 0.0f : 0.08f) + (knee - top) * (leg.fore ? 0.13f : 0.0f), leg.upper},
                                   {aboveKnee.centre, leg.upper},
                                   {Mix(knee, fetlock, leg.fore ? 0.15f : 0.2f), leg.lower},
                                   {Mix(knee, fetlock, 0.85f), leg.lower},
                                   {Mix(fetlock, sole, 0.28f), leg.hoof}});
    if (leg.fore) {
        p->AddTube({At(top + Vector3(0, 0.12f, -0.01f), 0.12f, 0.17f), At(Mix(top, knee, 0.25f), 0.085f, 0.12f),
                    At(Mix(top, knee, 0.62f), 0.062f, 0.08f), aboveKnee},
                   skin, Color::White(), seg);
        p->AddTube({aboveKnee, At(knee, 0.054f, 0.064f), At(Mix(knee, fetlock, 0.55f), 0.037f, 0.043f), At(fetlock, 0.05f, 0.054f),
                    At(Mix(fetlock, sole, 0.67f), 0.045f, 0.05f)},
                   skin, Color(lowerShade, lowerShade, lowerShade), seg);
    } else {
        p->AddTube({At(top + Vector3(0, 0.26f, -0.04f), 0.13f, 0.22f), At(top + Vector3(0, 0.03f, -0.02f), 0.12f, 0.19f),
                    At(Mix(top, knee, 0.35f), 0.085f, 0.13f), aboveKnee},
                   skin, Color::White(), seg);
        p->AddTube({aboveKnee, At(knee, 0.05f, 0.075f), At(Mix(knee, fetlock, 0.5f), 0.038f, 0.047f), At(fetlock, 0.05f, 0.054f),
                    At(Mix(fetlock, sole, 0.67f), 0.045f, 0.05f)},
                   skin, Color(lowerShade, lowerShade, lowerShade), seg);
    }
    // The hoof follows its bone alone, so it keeps its shape while the fetlock bends. Its top ring
    // is at y 0.085 and the leg tube above runs down to about 0.06, so the overlap hides the seam.
    p->AddTube({At(sole + Vector3(0.0f, 0.085f, -0.025f), 0.048f, 0.052f), At(sole, 0.06f, 0.068f)}, p.On(leg.hoof),
               Color(hoofShade, hoofShade, hoofShade), seg, false, true);
}

// The neck's centre line from the withers to the poll, with its half-width and depth (crest to throat).
const TubeRing kNeck[] = {
    {{0, 1.36f, 0.50f}, 0.19f, 0.27f},   {{0, 1.52f, 0.66f}, 0.165f, 0.22f}, {{0, 1.66f, 0.80f}, 0.14f, 0.19f},
    {{0, 1.82f, 0.95f}, 0.115f, 0.155f}, {{0, 1.96f, 1.07f}, 0.1f, 0.12f},   {{0, 2.05f, 1.14f}, 0.075f, 0.08f},
};

engine::MeshPtr HorseBody() {
    PartBuilder p(Body::Horse, "HorseBody");
    const SkinSpan back = BackSkin(p);
    // The poles lie 0.05 beyond the first and last rings of kBarrel and close the body at both
    // ends. If the table's ends move, these have to move as well.
    std::vector<TubeRing> barrel = {Pole(0, 1.31f, -0.97f)};
    for (const BarrelRing& r : kBarrel) barrel.push_back(Ring(0, r.y, r.z, r.w, r.h));
    barrel.push_back(Pole(0, 1.22f, 0.79f));
    p->AddTube(barrel, back, Color::White(), 10);

    // The neck's base starts on the spine bone that carries the front of the barrel, so it stays
    // seated in the chest when the neck bones swing.
    const SkinSpan neck = p.Chain({{YZ(0, 1.36f, 0.50f), kHorseSpine2},
                                   {RestOf(Body::Horse, kHorseNeck1), kHorseNeck1},
                                   {RestOf(Body::Horse, kHorseNeck2), kHorseNeck2},
                                   {RestOf(Body::Horse, kHorseHead), kHorseHead}});
    p->AddTube(std::vector<TubeRing>(std::begin(kNeck), std::end(kNeck)), neck, Color::White(), 7);

    // Skull, muzzle and ears hang on the head bone alone and move as one solid piece.
    const SkinSpan head = p.On(kHorseHead);
    p->AddTube({Ring(0, 2.10f, 1.10f, 0.08f, 0.07f), Ring(0, 2.05f, 1.20f, 0.098f, 0.115f), Ring(0, 1.95f, 1.33f, 0.086f, 0.1f),
                Ring(0, 1.85f, 1.45f, 0.072f, 0.082f), Ring(0, 1.77f, 1.54f, 0.066f, 0.072f), Pole(0, 1.73f, 1.59f)},
               head, Color::White(), 6);
    p->AddEllipsoid({0, 1.755f, 1.555f}, {0.072f, 0.082f, 0.076f}, head, Color(0.45f, 0.42f, 0.4f), kFaceTilt, 6, 3);
    for (float s : {-1.0f, 1.0f}) {
        p->AddTube(
            {Ring(0.05f * s, 2.11f, 1.12f, 0.032f, 0.022f), Ring(0.06f * s, 2.19f, 1.105f, 0.026f, 0.016f), Pole(0.07f * s, 2.27f, 1.09f)},
            head, Color(0.85f, 0.85f, 0.85f), 4);
    }
    for (int i = 0; i < kLegCount; ++i) HorseLeg(p, kLegs[i]);
    return p->Build();
}

engine::MeshPtr HorseEye() {
    PartBuilder p(Body::Horse, "HorseEye");
    // At z 1.25 the head tube is about 0.093 half-wide, so a centre at 0.09 sits almost on the
    // skin and the outer part of the ellipsoid shows. Resizing the head means moving the eyes.
    for (float s : {-1.0f, 1.0f})
        p->AddEllipsoid({0.09f * s, 2.01f, 1.25f}, {0.022f, 0.03f, 0.032f}, p.On(kHorseHead), Color::White(), kFaceTilt, 4, 3);
    return p->Build();
}

// Along the crest of the neck, just outside it.
Vector3 Crest(const TubeRing& ring, float out) {
    // Up and back at 45 degrees, roughly square to a neck that climbs forward. For kNeck[1] with
    // out = 0 it moves the centre by 0.22 * 0.707 = 0.156 on each axis, to y 1.676, z 0.504. A
    // negative `out` goes under the skin.
    const Vector3 up = engine::Normalized(Vector3(0, 0.7f, -0.7f));
    return ring.centre + up * (ring.halfHeight + out);
}

engine::MeshPtr HorseHair() {
    PartBuilder p(Body::Horse, "HorseHair");
    // Stations sit on the crest next to the neck's own joints and use the same four bones, so the
    // mane bends where the neck does.
    const SkinSpan mane = p.Chain({{Crest(kNeck[0], 0.0f), kHorseSpine2},
                                   {Crest(kNeck[1], 0.0f), kHorseNeck1},
                                   {Crest(kNeck[3], 0.0f), kHorseNeck2},
                                   {Crest(kNeck[5], 0.0f), kHorseHead}});
    std::vector<TubeRing> strands = {{Crest(kNeck[5], 0.01f), 0.0f, 0.0f}};
    // Lying along the crest and over both sides of it rather than standing up like a crest of its own.
    const float width[] = {0.05f, 0.065f, 0.07f, 0.065f, 0.05f};
    const float height[] = {0.025f, 0.035f, 0.04f, 0.035f, 0.025f};
    // Runs from the poll down to the withers: i counts kNeck backwards while k counts the sizes
    // forwards, so both size arrays need one entry for each of the rings 4 to 0.
    for (int i = 4, k = 0; i >= 0; --i, ++k) strands.push_back({Crest(kNeck[i], 0.005f), width[k], height[k]});
    // The negative offset sinks the last point below the crest, so the mane tapers into the
    // withers instead of ending in the air.
    strands.push_back({Crest(kNeck[0], -0.02f) + Vector3(0, -0.03f, -0.04f), 0.0f, 0.0f});
    p->AddTube(strands, mane, Color::White(), 4);
    p->AddEllipsoid({0, 2.10f, 1.17f}, {0.04f, 0.03f, 0.055f}, p.On(kHorseHead), Color::White(), kFaceTilt, 4, 3);
    const Vector3 t1 = RestOf(Body::Horse, kHorseTail1), t2 = RestOf(Body::Horse, kHorseTail2);
    const SkinSpan tail = p.Chain({{t1, kHorseTail1}, {t2, kHorseTail2}});
    // The tube starts just above the tail's root, inside the rump, and hangs to y 1.28 - 0.68 =
    // 0.60, clear of the ground in the rest pose.
    p->AddTube({{t1 + Vector3(0, 0.04f, 0.03f), 0.0f, 0.0f},
                At(t1, 0.045f, 0.045f),
                At(Mix(t1, t2, 0.5f), 0.055f, 0.05f),
                At(t2, 0.065f, 0.055f),
                At(t2 + Vector3(0, -0.21f, -0.07f), 0.07f, 0.055f),
                At(t2 + Vector3(0, -0.44f, -0.11f), 0.06f, 0.045f),
                At(t2 + Vector3(0, -0.60f, -0.13f), 0.035f, 0.03f),
                {t2 + Vector3(0, -0.68f, -0.14f), 0.0f, 0.0f}},
               tail, Color::White(), 5);
    return p->Build();
}

engine::MeshPtr Saddle() {
    PartBuilder p(Body::Horse, "Saddle");
    const SkinSpan back = BackSkin(p);
    const float dark = 0.42f;
    const Color leather(dark, dark, dark);
    // The barrel's top is at y 1.56 here and the seat spans 1.52 to 1.62, so its underside is
    // buried in the back and no gap shows. The second, smaller piece raises the rear edge.
    p->AddEllipsoid({0, 1.57f, -0.10f}, {0.2f, 0.05f, 0.25f}, back, leather, engine::Quaternion(1, 0, 0, 0), 8, 4);
    p->AddEllipsoid({0, 1.605f, -0.31f}, {0.13f, 0.05f, 0.05f}, back, leather, engine::Quaternion(1, 0, 0, 0), 5, 3);
    return p->Build();
}

// A pad that hugs the barrel's top under the saddle and hangs down both flanks.
engine::MeshPtr SaddleCloth() {
    PartBuilder p(Body::Horse, "SaddleCloth");
    engine::Mesh sheet;
    const int across = 9, along = 4;
    // The cloth covers 68 degrees to each side of the top line. `lift` holds it off the barrel so
    // the two surfaces don't coincide, and the z range stays inside kBarrel, where BarrelAt
    // interpolates.
    const float z0 = -0.40f, z1 = 0.20f, reach = 68.0f * engine::Mathf::Deg2Rad, lift = 0.014f;
    for (int i = 0; i < along; ++i) {
        const float z = z0 + (z1 - z0) * static_cast<float>(i) / static_cast<float>(along - 1);
        const BarrelRing r = BarrelAt(z);
        for (int j = 0; j < across; ++j) {
            // Column 0 is at -68 degrees on the left flank, column 4 at 0 on the spine, column 8
            // at +68 on the right. On the first row the middle vertex lands at y = 1.276 + 0.305 +
            // 0.014, about 1.60.
            const float a = -reach + 2.0f * reach * static_cast<float>(j) / static_cast<float>(across - 1);
            sheet.positions.push_back({(r.w + lift) * std::sin(a), r.y + (r.h + lift) * std::cos(a), z});
        }
    }
    for (int i = 0; i + 1 < along; ++i) {
        for (int j = 0; j + 1 < across; ++j) {
            // The first cell has a = 0, b = 1, c = 9, d = 10, which gives the triangles 0, 9, 1
            // and 1, 9, 10.
            const uint32_t a = static_cast<uint32_t>(i * across + j), b = a + 1, c = a + static_cast<uint32_t>(across), d = c + 1;
            // Going across turns from -x over the top to +x; going along runs forward: a, c, b winds outward.
            sheet.indices.insert(sheet.indices.end(), {a, c, b, b, c, d});
        }
    }
    // The sheet has only positions and indices up to here, so its normals have to be worked out
    // before it is appended.
    sheet.RecalculateNormals();
    p->Append(sheet, engine::Matrix4(1.0f), BackSkin(p));
    return p->Build();
}

engine::MeshPtr JockeyBody() {
    PartBuilder p(Body::Jockey, "JockeyBody");
    p->AddEllipsoid({0, 2.18f, 0.36f}, {0.095f, 0.11f, 0.11f}, p.On(kJockeyHead), Color::White(), engine::QuaternionEuler({15.0f, 0, 0}), 8,
                    4);
    p->AddEllipsoid({0, 2.14f, 0.465f}, {0.02f, 0.025f, 0.02f}, p.On(kJockeyHead), Color::White(), engine::Quaternion(1, 0, 0, 0), 4, 2);
    // Both ends of the neck are hidden, the lower in the torso of JockeyCloths and the upper
    // inside the head, so they need not match the surfaces they enter.
    p->AddTube({Ring(0, 2.00f, 0.17f, 0.05f, 0.05f), Ring(0, 2.07f, 0.25f, 0.045f, 0.045f), Ring(0, 2.13f, 0.31f, 0.045f, 0.045f)},
               p.Chain({{YZ(0, 2.00f, 0.17f), kJockeyChest}, {YZ(0, 2.05f, 0.24f), kJockeyNeck}, {YZ(0, 2.11f, 0.31f), kJockeyHead}}),
               Color::White(), 5);
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? -1.0f : 1.0f;
        p->AddEllipsoid({0.095f * s, 1.715f, 0.505f}, {0.038f, 0.036f, 0.05f}, p.On(kSides[side].hand), Color::White(),
                        engine::Quaternion(1, 0, 0, 0), 5, 3);
    }
    return p->Build();
}

engine::MeshPtr JockeyCloths() {
    PartBuilder p(Body::Jockey, "JockeyCloths");
    p->AddTube({Pole(0, 1.775f, -0.38f), Ring(0, 1.79f, -0.35f, 0.1f, 0.07f), Ring(0, 1.81f, -0.27f, 0.15f, 0.1f),
                Ring(0, 1.87f, -0.12f, 0.15f, 0.11f), Ring(0, 1.94f, 0.03f, 0.17f, 0.12f), Ring(0, 2.0f, 0.15f, 0.18f, 0.12f),
                Ring(0, 2.04f, 0.23f, 0.13f, 0.085f), Pole(0, 2.055f, 0.27f)},
               p.Chain({{YZ(0, 1.80f, -0.26f), kJockeyPelvis}, {YZ(0, 1.90f, -0.08f), kJockeySpine}, {YZ(0, 1.98f, 0.09f), kJockeyChest}}),
               Color::White(), 8);
    const float breeches = 0.82f;
    for (int side = 0; side < 2; ++side) {
        const Limb& l = kSides[side];
        const float s = side == 0 ? -1.0f : 1.0f;
        // The sleeve's point ends inside the hand ellipsoid of JockeyBody, which hides the wrist.
        // The elbow blends between y 1.87 and 1.79, centred on the forearm bone at 1.83.
        p->AddTube(
            {Ring(0.15f * s, 2.03f, 0.17f, 0.055f, 0.055f), Ring(0.19f * s, 1.83f, 0.29f, 0.045f, 0.045f),
             Ring(0.15f * s, 1.77f, 0.39f, 0.04f, 0.04f), Ring(0.11f * s, 1.73f, 0.46f, 0.035f, 0.035f), Pole(0.105f * s, 1.725f, 0.475f)},
            p.Chain({{YZ(0.14f * s, 2.04f, 0.16f), kJockeyChest},
                     {YZ(0.165f * s, 1.97f, 0.215f), l.upperArm},
                     {YZ(0.185f * s, 1.87f, 0.27f), l.upperArm},
                     {YZ(0.18f * s, 1.79f, 0.33f), l.forearm},
                     {YZ(0.13f * s, 1.75f, 0.42f), l.forearm},
                     {YZ(0.105f * s, 1.725f, 0.475f), l.hand}}),
            Color::White(), 5);
        // The leg ends at y 1.64 with radius 0.05, inside the boot that JockeyShoes starts at 1.67
        // with radius 0.058. Both follow the shin there, so the overlap holds as the knee bends.
        p->AddTube({Ring(0.09f * s, 1.79f, -0.27f, 0.08f, 0.08f), Ring(0.2f * s, 1.76f, -0.08f, 0.075f, 0.075f),
                    Ring(0.3f * s, 1.72f, 0.10f, 0.06f, 0.06f), Ring(0.31f * s, 1.64f, 0.08f, 0.05f, 0.05f)},
                   p.Chain({{YZ(0.1f * s, 1.79f, -0.28f), kJockeyPelvis},
                            {YZ(0.13f * s, 1.78f, -0.2f), l.thigh},
                            {YZ(0.27f * s, 1.74f, 0.05f), l.thigh},
                            {YZ(0.31f * s, 1.69f, 0.10f), l.shin}}),
                   Color(breeches, breeches, breeches), 5);
    }
    return p->Build();
}

engine::MeshPtr JockeyEye() {
    PartBuilder p(Body::Jockey, "JockeyEye");
    for (float s : {-1.0f, 1.0f})
        p->AddEllipsoid({0.04f * s, 2.195f, 0.452f}, {0.032f, 0.022f, 0.016f}, p.On(kJockeyHead), Color::White(),
                        engine::Quaternion(1, 0, 0, 0), 4, 3);
    return p->Build();
}

engine::MeshPtr JockeyHair(float length) {
    PartBuilder p(Body::Jockey, "JockeyHair");
    p->AddEllipsoid({0, 2.15f, 0.29f}, {0.09f, 0.06f, 0.065f}, p.On(kJockeyHead), Color::White(), engine::Quaternion(1, 0, 0, 0), 8, 3);
    // Zero or a negative length means short hair with no tail. `down` is a unit vector, so length
    // is the tail's true extent: 0.3 ends it at y 2.15 - 0.18 = 1.97, z 0.25 - 0.24 = 0.01. It
    // swings stiffly with the head, having no bone of its own.
    if (length > 0.0f) {
        // A ponytail down the back of the neck.
        const Vector3 root(0, 2.15f, 0.25f), down = engine::Normalized(Vector3(0, -0.6f, -0.8f));
        p->AddTube({{root, 0.035f, 0.035f},
                    {root + down * (length * 0.4f), 0.045f, 0.04f},
                    {root + down * (length * 0.85f), 0.035f, 0.03f},
                    {root + down * length, 0.0f, 0.0f}},
                   p.On(kJockeyHead), Color::White(), 6);
    }
    return p->Build();
}

engine::MeshPtr JockeyHat() {
    PartBuilder p(Body::Jockey, "JockeyHat");
    const SkinSpan head = p.On(kJockeyHead);
    p->AddTube({Ring(0, 2.19f, 0.352f, 0.118f, 0.128f), Ring(0, 2.245f, 0.352f, 0.114f, 0.124f), Ring(0, 2.29f, 0.352f, 0.098f, 0.106f),
                Ring(0, 2.32f, 0.352f, 0.072f, 0.078f), Ring(0, 2.337f, 0.352f, 0.038f, 0.042f), Pole(0, 2.343f, 0.352f)},
               head, Color::White(), 8, false, false, {1, 0, 0});
    // The tilt is applied first and the move second, so the peak tips about its own centre and not
    // about the model's origin.
    p->AddBox({0.17f, 0.014f, 0.075f},
              glm::translate(engine::Matrix4(1.0f), Vector3(0, 2.205f, 0.505f)) * glm::mat4_cast(engine::QuaternionEuler({-8.0f, 0, 0})),
              head);
    return p->Build();
}

engine::MeshPtr JockeyShoes() {
    PartBuilder p(Body::Jockey, "JockeyShoes");
    for (int side = 0; side < 2; ++side) {
        const Limb& l = kSides[side];
        const float s = side == 0 ? -1.0f : 1.0f;
        p->AddTube({Ring(0.31f * s, 1.67f, 0.085f, 0.058f, 0.058f), Ring(0.335f * s, 1.52f, 0.035f, 0.05f, 0.05f),
                    Ring(0.355f * s, 1.41f, -0.015f, 0.045f, 0.045f)},
                   p.Chain({{YZ(0.33f * s, 1.46f, 0.01f), l.shin}, {YZ(0.355f * s, 1.38f, -0.03f), l.foot}}), Color::White(), 5, true,
                   false);
        p->AddEllipsoid({0.36f * s, 1.365f, 0.03f}, {0.042f, 0.036f, 0.095f}, p.On(l.foot), Color::White(),
                        engine::QuaternionEuler({-8.0f, 0, 0}), 5, 3);
    }
    return p->Build();
}

}  // namespace

// The first call builds both tables, and they stay unchanged for the rest of the program, so
// references and name pointers taken from them can be kept.
const std::vector<BoneDef>& Bones(Body body) {
    static const std::vector<BoneDef> horse = MakeHorseBones();
    static const std::vector<BoneDef> jockey = MakeJockeyBones();
    return body == Body::Horse ? horse : jockey;
}

// The index serves both as the mesh's bone index and as the position in BuildSkeleton's result.
// Returns -1 for a name the body lacks, which callers must not use as an index.
int BoneIndex(Body body, std::string_view name) {
    const std::vector<BoneDef>& bones = Bones(body);
    for (size_t i = 0; i < bones.size(); ++i)
        if (name == bones[i].name) return static_cast<int>(i);
    return -1;
}

// An index out of range gives the nearest leg, so -1 returns the first, instead of reading past
// the table.
const Leg& LegAt(int index) { return kLegs[std::clamp(index, 0, kLegCount - 1)]; }

const Limb& JockeySide(int side) { return kSides[side == 0 ? 0 : 1]; }

// Creates one object per bone under `owner` and returns the transforms in Bones() order, so
// BoneIndex can be used to look into the result.
std::vector<engine::Transform*> BuildSkeleton(Body body, engine::Transform& owner) {
    std::vector<engine::Transform*> out;
    const std::vector<BoneDef>& bones = Bones(body);
    for (const BoneDef& d : bones) {
        engine::Transform* parent = &owner;
        Vector3 parentRest(0.0f);
        if (d.parent) {
            // The parent's name must be in the table above this bone; otherwise the index would
            // point outside `out`.
            const int pi = BoneIndex(body, d.parent);
            parent = out[static_cast<size_t>(pi)];
            parentRest = bones[static_cast<size_t>(pi)].rest;
        }
        engine::GameObject* go = engine::GameObject::Create(d.name, parent);
        // With no rotations in the rest pose, the local offset is a plain difference: the first
        // neck bone gets (0, 1.52 - 1.34, 0.66 - 0.40) = (0, 0.18, 0.26). A root bone keeps its
        // full rest position relative to `owner`.
        go->transform().SetLocalPosition(d.rest - parentRest);
        out.push_back(&go->transform());
    }
    return out;
}

// Cancels the saddle bone's rest position. A jockey placed under that bone with this local offset
// has its origin back at the horse's, where its bone table expects it.
engine::Vector3 JockeyMount() { return -RestOf(Body::Horse, kSaddleBone); }

// The answer must agree with the body each part's builder passes to PartBuilder, since the mesh's
// bone indices mean nothing on the other skeleton. A new horse part needs its own case, or it
// falls through to the jockey.
Body BodyOf(Part part) {
    switch (part) {
        case Part::HorseBody:
        case Part::HorseEye:
        case Part::HorseHair:
        case Part::Saddle:
        case Part::SaddleCloth:
            return Body::Horse;
        default:
            return Body::Jockey;
    }
}

// Builds a fresh mesh on every call, so callers that want to share one must keep it. `hairLength`
// matters only to JockeyHair.
engine::MeshPtr BuildPartMesh(Part part, float hairLength) {
    switch (part) {
        case Part::HorseBody:
            return HorseBody();
        case Part::HorseEye:
            return HorseEye();
        case Part::HorseHair:
            return HorseHair();
        case Part::Saddle:
            return Saddle();
        case Part::SaddleCloth:
            return SaddleCloth();
        case Part::JockeyBody:
            return JockeyBody();
        case Part::JockeyCloths:
            return JockeyCloths();
        case Part::JockeyEye:
            return JockeyEye();
        case Part::JockeyHair:
            return JockeyHair(hairLength);
        case Part::JockeyHat:
            return JockeyHat();
        case Part::JockeyShoes:
            return JockeyShoes();
    }
    // Reached only by a value that matches no case, so a part added to the enum without a builder
    // comes back as null.
    return nullptr;
}

}  // namespace RacerRig
