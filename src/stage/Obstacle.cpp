/*
 * Places obstacle groups on the track's spline and handles a racer's collision with a box. An
 * ObstacleGroup snaps itself to the nearest spline point at start, may add a jump hint, and then
 * has its active items lay out their trigger volumes from the same point. The items record their
 * authored offsets in Awake, before that layout overwrites them. An ObstacleBox works apart from
 * this: its first contact with a hit target launches it and starts a timer that hides it.
 */
#include "stage/Obstacle.h"

#include "platform/app/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "stage/StageItemControl.h"
#include "stage/StageRaceContext.h"

namespace {
// The jump hint stands this high above the track.
constexpr float kTipRaise = 0.02f;
// Where on the box the hit pushes, in the box's own space.
constexpr engine::Vector3 kHitPoint{0.0f, 0.35f, 0.0f};
// The box flies off to the side of the racer's heading, by a random angle in this range (degrees).
constexpr int kHitAngleMin = -30;
constexpr int kHitAngleMaxExclusive = -10;

StageItemControl* CurrentStage() { return StageRaceContext::Get().currentStage.get(); }
}  // namespace

void ObstacleItem::Awake() {
    m_Ahead.clear();
    // A missing volume still adds an entry, so `m_Ahead` keeps the indices of `m_JumpColliders`.
    for (auto& c : m_JumpColliders) m_Ahead.push_back(c ? c->transform().localPosition().z : 0.0f);
}

void ObstacleItem::FixPosition(float tf) {
    StageItemControl* stage = CurrentStage();
    if (!stage || !stage->trackSpline) return;
    engine::Spline& s = *stage->trackSpline;
    // The item's sideways offset within its group serves as the lane for all its volumes.
    float x = transform().localPosition().x;
    float d = stage->TFToDistance(tf);
    for (size_t i = 0; i < m_JumpColliders.size(); ++i) {
        auto& volume = m_JumpColliders[i];
        if (!volume) continue;
        float ahead = i < m_Ahead.size() ? m_Ahead[i] : volume->transform().localPosition().z;
        // With the group at distance 100, a volume authored at local z -6 goes to distance 94
        // along the curve.
        float t = stage->DistanceToTF(d + ahead);
        engine::Transform& vt = volume->transform();
        vt.SetRotation(s.GetOrientation(t));
        vt.SetPosition(s.Interpolate(t));
        // The rotation is already set, so right() points across the track at the volume's own
        // spot, not at the group's.
        vt.SetPosition(vt.position() + vt.right() * x);
    }
}

void ObstacleGroup::Start() {
    StageItemControl* stage = CurrentStage();
    if (!stage || !stage->trackSpline) return;
    engine::Spline& s = *stage->trackSpline;
    // The position on the spline comes from where the group was authored, so it must be read
    // before the snap below.
    float tf = s.GetNearestPointTF(transform().position());
    transform().SetPosition(s.Interpolate(tf));
    transform().SetRotation(s.GetOrientation(tf));
    StageRaceContext& context = StageRaceContext::Get();
    if (context.guideEnableJump) {
        if (engine::GameObject* hint = engine::Resources::Instantiate(kTipPath, transform().parent())) {
            float d = s.TFToDistance(tf, engine::Spline::Wrap::Clamp);
            // Clamped at the ends, so a group close to the start does not send its hint round to
            // the far end of the track.
            float tf2 = s.DistanceToTF(d - context.obstacleOffset, engine::Spline::Wrap::Clamp);
            hint->transform().SetRotation(engine::LookRotation(s.GetTangent(tf2), {0, 1, 0}));
            hint->transform().SetPosition(s.Interpolate(tf2) + engine::Vector3(0, kTipRaise, 0));
            tip = hint;
        }
    }
    for (engine::Transform* child : transform().children()) {
        if (!child->gameObject().activeSelf()) continue;
        if (auto* item = child->gameObject().GetComponent<ObstacleItem>()) item->FixPosition(tf);
    }
}

void ObstacleBox::OnTriggerEnter(engine::Collider& other) {
    // A racer can bring several colliders into the trigger; this keeps the reaction and the push
    // to one.
    if (m_Played) return;
    auto* racer = other.gameObject().GetComponentInParent<IObstacleHitTarget>();
    if (!racer) return;
    m_Played = true;
    racer->PlayObstacleTrigger();
    if (auto* body = gameObject().GetComponent<engine::Rigidbody>()) {
        body->SetUseGravity(true);
        // A kinematic body ignores forces, so this has to precede the push.
        body->SetIsKinematic(false);
        engine::Vector3 p = transform().TransformPoint(kHitPoint);
        // The box's own heading serves when there is no player.
        engine::Vector3 forward = transform().forward();
        if (engine::GameObject* player = StageRaceContext::Get().player.get()) forward = player->transform().forward();
        int degrees = engine::Random::Range(kHitAngleMin, kHitAngleMaxExclusive);
        engine::Vector3 d = engine::AngleAxis(static_cast<float>(degrees), {0, 1, 0}) * forward;
        body->AddForceAtPosition(d * hitForce, p, engine::ForceMode::VelocityChange);
    }
    // Runs even for a box without a rigid body, which then vanishes without flying off.
    StartCoroutine(HideLater());
    gameObject().SetLayer(kHitLayer);
}

engine::Routine ObstacleBox::HideLater() {
    co_await engine::WaitForSeconds(kHideDelay);
    gameObject().SetActive(false);
}
