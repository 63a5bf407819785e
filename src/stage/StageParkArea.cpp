/*
 * Lays rated slots end to end back from the finish line, finds the one under a point and plays the
 * win celebration on it. Init picks a layout, and LoadItems turns it into slots, a trigger box and
 * a brake line position. SetParkItem then stores the slot it hits in SelectItem, and PlayEffect
 * does nothing until that has happened.
 */
#include "stage/StageParkArea.h"

#include <cmath>
#include <cstdio>

#include "data/GLDCfgMgr.h"
#include "data/GameGLDTables.h"
#include "data/StageConfigFile.h"
#include "platform/app/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tween.h"
#include "stage/StageEffects.h"
#include "stage/StageRaceContext.h"

// Works in whole tenths so that the test for a trailing zero is exact: 2.0 gives 20 and prints "X
// 2", while 1.25 gives 12.5, rounds to 13 and prints "X 1.3".
std::string StageParkItem::FormatRateLabel(float rate) {
    // One decimal at most, rounded half away from zero, no trailing ".0".
    double tenths = std::round(static_cast<double>(rate) * 10.0);
    char buffer[32];
    if (std::fmod(std::fabs(tenths), 10.0) == 0.0) {
        std::snprintf(buffer, sizeof buffer, "X %.0f", tenths / 10.0);
    } else {
        std::snprintf(buffer, sizeof buffer, "X %.1f", tenths / 10.0);
    }
    return buffer;
}

void StageParkItem::SetConfigData(const StageParkConfigItem& item) {
    // Stored before the colour lookup, so a slot with an unknown colour index still has its rate
    // and keeps the template's colour and length.
    rate = item.rate;
    const StageParkColorItem* c = StageParkColorConfig::GetColorAtIndex(item.colorIndex);
    if (!c) {
        engine::Log::Error("StageParkItem: no colour for index " + std::to_string(item.colorIndex) + " in " +
                           StageParkColorConfig::kResourcePath);
        return;
    }
    if (m_Renderer) {
        if (auto m = m_Renderer->material()) m->SetColor(c->color.ToColor());
        engine::Transform& t = m_Renderer->transform();
        engine::Vector3 s = t.localScale();
        // The colour entry also sets the slot's length, through the z scale that Length reads.
        t.SetLocalScale({s.x, s.y, c->scale});
    }
}

float StageParkItem::Length() const {
    float scale = m_Renderer ? m_Renderer->transform().localScale().z : 1.0f;
    return scale * StageParkArea::itemSize;
}

engine::Color StageParkItem::SurfaceColor() const {
    if (!m_Renderer) return engine::Color::White();
    auto m = m_Renderer->sharedMaterial();
    return m ? m->color() : engine::Color::White();
}

void StageParkItem::Start() {
    // Written once from the rate SetConfigData left; a later change of rate does not reach the
    // label.
    if (m_Text) m_Text->text = FormatRateLabel(rate);
}

void StageParkItem::PlayEffect() {
    if (!m_Renderer) return;
    float h, s, v;
    engine::ColorToHSV(SurfaceColor(), h, s, v);
    // Keeps the hue at half saturation and full brightness: pure red becomes (1, 0.5, 0.5).
    whiteColor = engine::ColorFromHSV(h, 0.5f, 1.0f);
    // The callback holds its own Ref and tests it, since the renderer may be gone before the tween
    // ends.
    engine::Ref<engine::MeshRenderer> renderer = m_Renderer;
    engine::Tweens::Value(SurfaceColor(), whiteColor, 0.5f,
                          [renderer](const engine::Color& c) {
                              if (renderer) {
                                  if (auto m = renderer->material()) m->SetColor(c);
                              }
                          })
        .SetLoops(1, engine::LoopType::PingPong)
        .SetTarget(&gameObject());
}

int StageParkArea::LayoutForStage(int level) {
    auto table = GLDCfgMgr::Instance().GetConfigData<GameGLDStageData>("GameGLDStageData");
    const StageConfigFile* catalogue = StageRaceContext::Get().catalogue;
    // Rows are matched by loop index, not by level. An EndMultipleType of 2 gives layout 3; a
    // missing table or row gives layout 1.
    int loopIndex = catalogue ? catalogue->GetLoopIndex(level) : level;
    if (table) {
        for (const auto& row : table->datas)
            if (row.Level == loopIndex) return row.EndMultipleType + 1;
    }
    return 1;
}

void StageParkArea::Init(int level) {
    if (ignoreInit) return;
    int layout = LayoutForStage(level);
    std::shared_ptr<StageParkConfigData> asset = StageParkConfigData::Load(layout);
    if (!asset) return;
    StageParkConfigData copy = *asset;  // colour indices are assigned on a copy
    // Has to precede LoadItems, which looks the colours up by the indices assigned here.
    copy.SortColorIndex();
    LoadItems(copy.items);
}

void StageParkArea::LoadItems(const std::vector<StageParkConfigItem>& items) {
    float sum = 0.0f;
    engine::Transform* root = m_ItemRoot ? &m_ItemRoot->transform() : &transform();
    for (const StageParkConfigItem& item : items) {
        engine::GameObject* go = engine::Resources::Instantiate(m_ParkItemTemplate, root);
        if (!go) continue;
        go->SetActive(true);
        auto* slot = go->GetComponent<StageParkItem>();
        if (!slot) continue;
        slot->SetConfigData(item);
        // Read after SetConfigData, which sets the scale this length comes from.
        float len = slot->Length();
        engine::Vector3 p = go->transform().localPosition();
        // Slots run toward negative z with their origin in the middle: lengths 4 and 6 put them at
        // -2 and -7, the box centre at -5 with size 10, and the brake line at -10. A slot that
        // could not be built adds nothing to the sum, so it leaves no gap.
        go->transform().SetLocalPosition({p.x, p.y, -(sum + len / 2.0f)});
        sum += len;
        m_ParkItems.emplace_back(slot);
    }
    if (boxCollider) {
        boxCollider->SetCenter({0.0f, 0.0f, -sum / 2.0f});
        boxCollider->SetSize({kBoxWidth, kBoxHeight, sum});
    }
    areaSize = sum;
    if (m_BrakeLine) {
        engine::Vector3 p = m_BrakeLine->transform().localPosition();
        m_BrakeLine->transform().SetLocalPosition({p.x, p.y, -sum});
    }
}

void StageParkArea::SetParkItem(const engine::Vector3& position) {
    // Slot boxes may have been resized this step; make the physics world see them where they are.
    engine::Physics::SyncTransforms();
    // The ray starts 10 below the point and goes up, so a slot is found whether the point lies on
    // it or a little above.
    engine::Ray ray(position - engine::Vector3(0, 10, 0), engine::Vector3(0, 1, 0));
    for (auto& slot : m_ParkItems) {
        if (!slot || !slot->SlotBox) continue;
        engine::RaycastHit hit;
        if (slot->SlotBox->Raycast(ray, hit, 100.0f)) SelectItem = slot;
    }
}

void StageParkArea::EnsureCelebration() {
    if (m_CelebrationBuilt) return;
    m_CelebrationBuilt = true;
    if (!m_EffectRoot) {
        // Created inactive; PlayEffect switches it on once it has been moved to the slot.
        engine::GameObject* root = engine::GameObject::Create("Effects", &transform());
        root->SetActive(false);
        m_EffectRoot = root;
    }
    for (engine::ParticleSystem* ps : StageEffects::BuildParkCelebration(m_EffectRoot->transform())) m_Effects.emplace_back(ps);
}

void StageParkArea::PlayEffect(const engine::Vector3& position, float offsetX) {
    if (!SelectItem) return;
    EnsureCelebration();
    engine::Transform& t = m_EffectRoot->transform();
    // The slot supplies the rotation and the given point replaces the position. The rotation has
    // to come before the sideways shift, which follows the root's right axis.
    t.SetPositionAndRotation(SelectItem->transform().position(), SelectItem->transform().rotation());
    t.SetPosition(position);
    t.SetPosition(t.position() + t.right() * offsetX);
    m_EffectRoot->SetActive(true);
    // A second win on the same stage starts the show over rather than being swallowed by the first.
    for (auto& fx : m_Effects) {
        if (!fx) continue;
        fx->Stop();
        fx->Play();
    }
    SelectItem->PlayEffect();
}
