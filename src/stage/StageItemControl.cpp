/*
 * Assembles a stage from its configuration and keeps its markers and finish area in place on the
 * track spline. Create instantiates the parts, then SetStageData positions them and chooses how
 * the finish area behaves: fixed, random, or random and moving. InitDistance works out the range
 * the area may occupy, a fraction from 0 to 1 picks a point in it, and UpdateFinishAreaPostion
 * turns that into a place on the curve. Update moves the fraction back and forth when movement is
 * enabled. Positions along the track appear either as TF, whose whole part counts laps, or as
 * distance.
 */
#include "stage/StageItemControl.h"

#include <cmath>

#include "platform/app/Random.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderSettings.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "stage/ColliderExtention.h"

namespace {
// Markers sit this far above the track so they never flicker against its surface.
constexpr float kMarkerRaise = 0.02f;
// Side rays start this far above the spline so they clear the track surface.
constexpr float kEdgeRayHeight = 0.3f;
// The finish area's material properties.
constexpr const char* kFromColor = "_FromColor";
// HideFinishArea fades both colours together, so the names must match the properties of the area's
// material.
constexpr const char* kToColor = "_ToColor";
// Tutorial stage: a finish area of half-length 7.5, and the let-go prompt just past the brake line.
constexpr float kGuideAreaScale = 1.5f;
constexpr float kGuideOffset = 0.5f;
// The nearest finish-area centre keeps this gap to the brake line beyond its half-length.
constexpr float kFinishAreaGap = 5.0f;

float Fraction(float tf) { return tf - std::trunc(tf); }

engine::Vector3 TurnAboutUp(const engine::Vector3& v, float degrees) { return engine::AngleAxis(degrees, {0, 1, 0}) * v; }
}  // namespace

// Both branches write both slots, so a call fully replaces an earlier choice.
void StageEnvironment::SetGround(const StageItemConfigData& itemData) {
    if (!m_GroundRenderer) return;
    if (itemData.useGrass) {
        m_GroundRenderer->SetSharedMaterial(0, m_GroundSoil);
        m_GroundRenderer->SetSharedMaterial(1, m_GroundGrass);
    } else {
        m_GroundRenderer->SetSharedMaterial(0, m_GroundGrass);
        m_GroundRenderer->SetSharedMaterial(1, m_GroundSoil);
    }
}

void StagePointControl::Init(int level) {
    if (parkArea) parkArea->Init(level);
}

// Returns null without configuration. A part that cannot be instantiated leaves its field empty,
// and the later steps test for that.
StageItemControl* StageItemControl::Create(const StageItemConfigData* itemData, int index, engine::Transform* parent) {
    if (!itemData) return nullptr;
    engine::GameObject* root = engine::GameObject::Create(itemData->name, parent);
    StageItemControl* stage = root->AddComponent<StageItemControl>();
    engine::ResourceStore& res = engine::Engine::Current().resources();

    if (!itemData->environment.empty()) {
        if (engine::GameObject* env = res.Instantiate(itemData->environment, &root->transform()))
            stage->environment = env->GetComponent<StageEnvironment>();
    }
    if (engine::GameObject* spline = res.Instantiate(itemData->GetSplinePath(), &root->transform())) {
        if (auto* s = spline->GetComponent<engine::Spline>()) {
            // Refreshed before anything measures it, since SetStageData below depends on its
            // length and points.
            s->Refresh();
            stage->trackSpline = s;
        }
    }
    if (engine::GameObject* points = res.Instantiate(itemData->GetStagePointPath(), &root->transform())) {
        if (auto* sp = points->GetComponent<StagePointControl>()) {
            // The finish area and brake line start hidden; SetStageData shows the brake line again
            // on jump stages.
            if (sp->finishArea) sp->finishArea->gameObject().SetActive(false);
            if (sp->breakLine) sp->breakLine->SetActive(false);
            sp->Init(index);
            // Zero or less keeps the authored length. The scale must be set before SetStageData,
            // because FinishAreaSize derives the area's range from it.
            if (itemData->finishAreaScale > 0.0f && sp->finishArea) {
                engine::Transform& t = sp->finishArea->transform();
                engine::Vector3 s = t.localScale();
                t.SetLocalScale({s.x, s.y, itemData->finishAreaScale});
            }
            stage->stagePoint = sp;
        }
    }
    if (!itemData->obstacle.empty()) stage->obstacle = res.Instantiate(itemData->obstacle, &root->transform());
    stage->SetStageData(itemData, index);
    stage->UpdateFog();
    // Blob shadows fall on the track, which lies level at its spline's height.
    if (stage->trackSpline) {
        float level = stage->trackSpline->transform().position().y;
        // The height is captured by value, so the callback does not depend on the stage staying
        // alive, nor does it follow a spline moved later.
        engine::RenderSettings::Get().groundHeight = [level](const engine::Vector3&) { return level; };
    }
    return stage;
}

// Splits off whole laps, because the spline measures only one. On a 400-long track, 2.25 gives the
// distance at 0.25 plus 800.
float StageItemControl::TFToDistance(float tf) const {
    if (!trackSpline) return 0.0f;
    float n = std::trunc(tf);
    return trackSpline->TFToDistance(tf - n, engine::Spline::Wrap::Loop) + n * trackSpline->Length();
}

float StageItemControl::DistanceToTF(float distance) const {
    // The length test also prevents the division by zero below.
    if (!trackSpline || trackSpline->Length() <= 0.0f) return 0.0f;
    // On a 400-long track, distance 900 wraps to 100 for the lookup and gets 2 laps added back.
    return trackSpline->DistanceToTF(distance, engine::Spline::Wrap::Loop) + std::trunc(distance / trackSpline->Length());
}

// Returns half the area's length along the track, not the whole: a z scale of 2 gives 10. Without
// an area it is 0.
float StageItemControl::FinishAreaSize() const {
    if (!stagePoint || !stagePoint->finishArea) return 0.0f;
    return stagePoint->finishArea->transform().localScale().z * 5.0f;
}

// Needs non-null data and keeps the pointer, so the configuration must outlive its use by the
// stage. Without a spline it stores the values and sets the wall, then stops.
void StageItemControl::SetStageData(const StageItemConfigData* itemData, int index) {
    m_ItemData = itemData;
    m_StageIndex = index;
    StartValue = itemData->startTF;
    FinishValue = itemData->finishTF;
    m_OffsetBrake = itemData->offsetBrake;
    m_OffsetAreaStart = itemData->offsetAreaStart;
    m_OffsetAreaEnd = itemData->offsetAreaEnd;
    if (stagePoint && stagePoint->wall) stagePoint->wall->SetActive(itemData->wallEnable);
    if (!trackSpline) return;
    // Places the markers from the start and finish values stored above, so those must be set
    // first.
    UpdateStagePosition();
    if (environment) environment->SetGround(*itemData);
    bool jumpPlayer = itemData->playMode == PlayModeType::Jump_Player;
    // A jump stage swaps the parking slots and finish area for the separate brake line.
    if (jumpPlayer && stagePoint) {
        if (stagePoint->finishArea) stagePoint->finishArea->gameObject().SetActive(false);
        if (stagePoint->parkArea) {
            if (stagePoint->parkArea->m_BrakeLine) stagePoint->parkArea->m_BrakeLine->SetActive(false);
            stagePoint->parkArea->gameObject().SetActive(false);
        }
        if (stagePoint->breakLine) stagePoint->breakLine->SetActive(true);
    }
    // Tested before the placement flags, so the tutorial's own area length applies whatever they
    // say.
    if (index == 1) {
        SetGuideArea();
        return;
    }
    // A fixed area returns before the random placement and before movement is switched on.
    if (itemData->closeToWall || itemData->closeToFinishLine) {
        InitDistance();
        UpdateFinishAreaPostion();
        return;
    }
    SetRandomFinishArea();
    // On a jump stage the area is hidden, so there is no point in moving it.
    if (!jumpPlayer) m_FinishAreaMoveEnable = true;
}

// Sets distances measured from the start line, not from the spline's origin. With the start at 50,
// the finish at 450 and a park area of 40, the finish line is at 400 and the brake line at 360.
void StageItemControl::InitDistance() {
    if (!trackSpline) return;
    m_startDistance = TFToDistance(StartValue);
    m_FinishLineDistance = TFToDistance(FinishValue) - m_startDistance;
    // Without a park area the brake line falls on the finish line.
    float areaSize = (stagePoint && stagePoint->parkArea) ? stagePoint->parkArea->areaSize : 0.0f;
    m_BreakLineDistance = m_FinishLineDistance - areaSize;
    // These limits are for the area's centre. Continuing the example, a half-length of 7.5 gives
    // 372.5 to 392.5, so the area clears the brake line by 5 and ends at the finish line.
    m_FinishAreaStartDistance = m_BreakLineDistance + FinishAreaSize() + kFinishAreaGap;
    m_FinishAreaEndDistance = m_FinishLineDistance - FinishAreaSize();
    if (m_ItemData && m_ItemData->closeToFinishLine) {
        // Fraction 0 is the end of the range nearest the brake line and 1 the end at the finish
        // line. If both flags are set this one wins; with neither, the fraction stays as it was.
        m_FinishAreaMovePos = 0.0f;
    } else if (m_ItemData && m_ItemData->closeToWall) {
        m_FinishAreaMovePos = 1.0f;
    }
}

void StageItemControl::UpdateFinishAreaPostion() {
    // In the range 372.5 to 392.5, fraction 0.5 gives 382.5. The distance is stored even if there
    // is no area to move.
    m_finishAreaDistance = m_FinishAreaStartDistance + (m_FinishAreaEndDistance - m_FinishAreaStartDistance) * m_FinishAreaMovePos;
    if (!trackSpline || !stagePoint || !stagePoint->finishArea) return;
    // The range counts from the start line, so the start distance is added back to reach the
    // spline's own measure.
    float tf = trackSpline->DistanceToTF(m_finishAreaDistance + m_startDistance, engine::Spline::Wrap::Loop);
    engine::Transform& t = stagePoint->finishArea->transform();
    t.SetPosition(trackSpline->Interpolate(tf) + engine::Vector3(0, kMarkerRaise, 0));
    t.SetRotation(trackSpline->GetOrientation(tf));
}

void StageItemControl::SetGuideArea() {
    if (stagePoint && stagePoint->finishArea) {
        engine::Transform& t = stagePoint->finishArea->transform();
        engine::Vector3 s = t.localScale();
        // Must precede InitDistance, which reads this scale to work out the range.
        t.SetLocalScale({s.x, s.y, kGuideAreaScale});
    }
    InitDistance();
    // With the brake line at 360 the prompt comes at 360.5.
    m_GuidDistance = m_BreakLineDistance + kGuideOffset;
    UpdateFinishAreaPostion();
}

void StageItemControl::SetRandomFinishArea() {
    // Fills in the range before the draw; the draw then replaces any fraction InitDistance set.
    InitDistance();
    m_FinishAreaMovePos = engine::Random::Range(0.0f, 1.0f);
    UpdateFinishAreaPostion();
}

void StageItemControl::StepFinishArea(float dt) {
    // The step is a share of the range, so at the same speed setting the area covers more ground
    // on a longer range.
    float step = dt * m_MoveSpeed;
    if (m_MoveDirection) {
        m_FinishAreaMovePos += step;
        if (m_FinishAreaMovePos >= 1.0f) {
            // Overshoot is dropped, not reflected: 0.98 plus a step of 0.05 stops at 1 and turns
            // back on the next frame. A long frame therefore cannot push the area outside its
            // range.
            m_FinishAreaMovePos = 1.0f;
            m_MoveDirection = false;
        }
    } else {
        m_FinishAreaMovePos -= step;
        if (m_FinishAreaMovePos <= 0.0f) {
            m_FinishAreaMovePos = 0.0f;
            m_MoveDirection = true;
        }
    }
    UpdateFinishAreaPostion();
}

void StageItemControl::Update() {
    if (m_FinishAreaMoveEnable) StepFinishArea(engine::Time::deltaTime());
}

void StageItemControl::UpdateStagePosition() {
    if (!trackSpline || !stagePoint) return;
    // The finish as a full distance including laps, so the brake line can be set back from it in
    // track units.
    float f = TFToDistance(FinishValue);
    // The start and brake lines are centred between the track's edges, while the finish line takes
    // the spline's own point.
    if (stagePoint->startLine) SetMiddlePosition(*stagePoint->startLine, StartValue, kMarkerRaise);
    if (stagePoint->breakLine) SetMiddlePosition(*stagePoint->breakLine, DistanceToTF(f - kJumpBrakeLineOffset), kMarkerRaise);
    if (stagePoint->finishLine) SetPosition(*stagePoint->finishLine, DistanceToTF(f), 0.0f);
}

// Expects a spline; UpdateStagePosition checks for it before calling this or SetMiddlePosition.
void StageItemControl::SetPosition(engine::GameObject& marker, float tf, float raise) const {
    float t = Fraction(tf);
    marker.transform().SetRotation(trackSpline->GetOrientation(t));
    marker.transform().SetPosition(trackSpline->Interpolate(t) + engine::Vector3(0, raise, 0));
}

void StageItemControl::SetMiddlePosition(engine::GameObject& marker, float tf, float raise) const {
    auto [point, direction] = GetMiddlePosition(tf);
    marker.transform().SetPosition(point + engine::Vector3(0, raise, 0));
    // Faces the marker along the track with its up axis kept vertical.
    marker.transform().SetRotation(engine::LookRotation(direction, {0, 1, 0}));
}

// Finds the point midway between the track's edges at `tf` and the direction of travel there. It
// casts a ray to each side and falls back to the spline's point when no pairing hits both edges.
std::pair<engine::Vector3, engine::Vector3> StageItemControl::GetMiddlePosition(float tf) const {
    float t = Fraction(tf);
    engine::Vector3 tangent = trackSpline->GetTangent(t);
    engine::Vector3 p = trackSpline->Interpolate(t);
    engine::Vector3 left = TurnAboutUp(tangent, -90.0f);
    engine::Vector3 right = TurnAboutUp(tangent, 90.0f);
    engine::Vector3 o = p + engine::Vector3(0, kEdgeRayHeight, 0);
    engine::Ray a(o, left), b(o, right);
    // A reversed ray starts at the far end and comes inwards, which can find an edge that the
    // outward ray misses.
    engine::Ray aBack = ColliderExtention::Reverse(a, kEdgeRayLength);
    engine::Ray bBack = ColliderExtention::Reverse(b, kEdgeRayLength);
    // Outward rays come first, then the mixed pairs, then both reversed, so either side may need
    // turning on its own.
    const std::pair<const engine::Ray*, const engine::Ray*> tries[] = {{&a, &b}, {&aBack, &b}, {&a, &bBack}, {&aBack, &bBack}};
    // The stage's parts may have just been placed, and the rays must meet their colliders at the
    // current positions.
    engine::Physics::SyncTransforms();
    for (auto [ra, rb] : tries) {
        // Fresh results for each pairing: both sides must hit in the same try, so a hit from a
        // failed try is not reused.
        engine::RaycastHit ha, hb;
        if (engine::Physics::Raycast(*ra, ha, kEdgeRayLength, kTrackEdgeMask) &&
            engine::Physics::Raycast(*rb, hb, kEdgeRayLength, kTrackEdgeMask)) {
            engine::Vector3 mid = (ha.point + hb.point) * 0.5f;
            // Height comes from the spline, so the raised rays do not lift the marker. Edges at x
            // -4 and 6 give x 1.
            return {{mid.x, p.y, mid.z}, tangent};
        }
    }
    return {p, tangent};
}

// Fades the area's colours out and leaves its object active.
void StageItemControl::HideFinishArea() {
    if (!stagePoint || !stagePoint->finishArea) return;
    engine::Ref<engine::MeshRenderer> area = stagePoint->finishArea;
    engine::Tweens::Value(1.0f, 0.0f, 0.2f, [area](float v) {
        // The area can be destroyed while the tween runs, so the reference is tested at every
        // step.
        if (!area) return;
        engine::MaterialPtr m = area->material();
        if (!m) return;
        for (const char* name : {kFromColor, kToColor}) {
            engine::Color c = m->GetColor(name);
            // The fade starts from half opacity: at v = 0.5 the alpha is 0.25. Red, green and blue
            // are kept.
            c.a = v * 0.5f;
            m->SetColor(name, c);
        }
    }).SetTarget(&gameObject());
}

void StageItemControl::PlayFinishEffect(float offsetX) {
    if (!stagePoint || !stagePoint->parkArea || !trackSpline) return;
    StageParkArea& park = *stagePoint->parkArea;
    // Without a selected slot there is no place for the effect.
    if (!park.SelectItem) return;
    // The slot may lie to one side, so its position is brought to the centre line first and the
    // sideways part is passed on as `offsetX`.
    float tf = trackSpline->GetNearestPointTF(park.SelectItem->transform().position());
    park.PlayEffect(trackSpline->Interpolate(tf), offsetX);
}

// Writes to the shared render settings, replacing the previous stage's look. Without an
// environment those settings stay as they are.
void StageItemControl::UpdateFog() {
    if (!environment) return;
    engine::RenderSettings& rs = engine::RenderSettings::Get();
    rs.fog = environment->hasFog;
    rs.fogColor = environment->fogClr;
    rs.fogStartDistance = environment->fogStart;
    rs.fogEndDistance = environment->fogEnd;
    rs.skyColor = environment->skyClr;
    // The light goes with the sky: a night course is lit by its towers, not by a midday sun.
    rs.sun.intensity = environment->sunIntensity;
    rs.sun.color = environment->sunClr;
    rs.ambientIntensity = environment->ambientIntensity;
}
