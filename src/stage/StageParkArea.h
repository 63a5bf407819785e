// The park area beyond the brake line: rated slots laid end to end back from the finish line, the trigger
// box a racer must come to rest in, the slot under the player and the celebration on it.
#pragma once

#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/WorldLabel.h"
#include "platform/scene/Component.h"
#include "data/StageParkConfig.h"

class StageParkItem : public engine::Component {
public:
    float rate = 1.0f;
    engine::Ref<engine::MeshRenderer> m_Renderer;  // slot surface; its scale along the track sets the length
    engine::Ref<engine::BoxCollider> SlotBox;      // finds the slot under a point
    engine::Ref<engine::WorldLabel> m_Text;        // "X 2"
    engine::Color whiteColor = engine::Color::White();

    void SetConfigData(const StageParkConfigItem& item);
    // Length along the track: the renderer's scale along the track x itemSize.
    float Length() const;
    engine::Color SurfaceColor() const;
    void PlayEffect();

    void Start() override;

    // "X {0:0.#}": the rate with at most one decimal digit.
    static std::string FormatRateLabel(float rate);
};

class StageParkArea : public engine::Component {
public:
    // Length along the track of a slot whose renderer has scale 1.
    static constexpr float itemSize = kParkItemSize;
    // The trigger box is always this wide and high, whatever the slots.
    static constexpr float kBoxWidth = 11.0f;
    static constexpr float kBoxHeight = 0.2f;

    engine::Ref<engine::BoxCollider> boxCollider;
    float areaSize = 0.0f;
    engine::Ref<engine::GameObject> m_BrakeLine;
    engine::Ref<engine::GameObject> m_EffectRoot;
    std::vector<engine::Ref<engine::ParticleSystem>> m_Effects;
    std::string m_ParkItemTemplate;  // resource path of the slot template
    engine::Ref<engine::GameObject> m_ItemRoot;
    std::vector<engine::Ref<StageParkItem>> m_ParkItems;
    engine::Ref<StageParkItem> SelectItem;
    bool ignoreInit = false;

    // Builds the slots for stage index `level` from the layout the stage table names.
    void Init(int level);
    void LoadItems(const std::vector<StageParkConfigItem>& items);
    // Selects the slot under a world position (a later slot wins at a joint); leaves the selection alone
    // when no slot is met.
    void SetParkItem(const engine::Vector3& position);
    float GoldRate() const { return SelectItem ? SelectItem->rate : 1.0f; }
    // The celebration at `position` (shifted sideways by `offsetX`): the effect root's particle systems,
    // the sparks and streamers built on first use among them, and the slot's flash.
    void PlayEffect(const engine::Vector3& position, float offsetX);

    // The layout number a stage index uses: the stage table's EndMultipleType + 1 for its loop index, or 1.
    static int LayoutForStage(int level);

private:
    // Adds the sparks and streamers below the effect root, once.
    void EnsureCelebration();
    bool m_CelebrationBuilt = false;
};
