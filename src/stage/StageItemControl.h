// A stage laid out on its track: environment, spline, markers, park area and obstacles, with every race
// distance measured from the start line, and the finish area that sweeps back and forth until the first
// racer crosses the brake line.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "data/StageConfigFile.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/render/RenderSettings.h"
#include "platform/spline/SplineComponent.h"
#include "stage/StageParkArea.h"

// Ground, scenery and fog of a stage: the root of an environment template.
class StageEnvironment : public engine::Component {
public:
    bool hasFog = true;
    engine::Color fogClr{0.5137f, 0.7254f, 0.9647f, 1.0f};
    float fogStart = 76.7f;
    float fogEnd = 300.0f;
    // The sky overhead; it fades into the fog colour at the horizon. Alpha 0: a plain fog-coloured sky.
    engine::Color skyClr{0.0f, 0.0f, 0.0f, 0.0f};
    // The sun and the ambient light as the environment has them: day by default; night dims and cools them.
    float sunIntensity = engine::DirectionalLight{}.intensity;
    engine::Color sunClr = engine::DirectionalLight{}.color;
    float ambientIntensity = 1.0f;
    engine::Ref<engine::MeshRenderer> m_GroundRenderer;  // at least two material slots
    engine::MaterialPtr m_GroundSoil;
    engine::MaterialPtr m_GroundGrass;

    // Grass stages put the soil material in the first slot and grass in the second; others the reverse.
    void SetGround(const StageItemConfigData& itemData);
};

// The stage markers: the root of a stage-point template.
class StagePointControl : public engine::Component {
public:
    engine::Ref<engine::GameObject> startLine;
    engine::Ref<engine::GameObject> breakLine;   // brake line of player-jump stages; hidden elsewhere
    engine::Ref<engine::GameObject> finishLine;
    engine::Ref<engine::MeshRenderer> finishArea;  // material with "_FromColor" and "_ToColor"; kept hidden
    engine::Ref<engine::GameObject> wall;
    engine::Ref<StageParkArea> parkArea;

    void Init(int level);
};

class StageItemControl : public engine::Component {
public:
    // Position units per second of the finish area's sweep.
    static constexpr float kFinishAreaMoveSpeed = 0.5f;
    // Distance of a player-jump stage's brake line before its finish line.
    static constexpr float kJumpBrakeLineOffset = 30.5f;
    // Track-edge colliders live on this layer; the middle of the track is found between them.
    static constexpr int kTrackEdgeLayer = 12;
    static constexpr int kTrackEdgeMask = 1 << kTrackEdgeLayer;
    static constexpr float kEdgeRayLength = 15.0f;

    bool m_FinishAreaMoveEnable = false;
    float m_BreakLineDistance = 0.0f;
    float m_FinishLineDistance = 0.0f;
    float m_FinishAreaStartDistance = 0.0f;
    float m_FinishAreaEndDistance = 0.0f;
    float m_MoveSpeed = kFinishAreaMoveSpeed;
    bool m_MoveDirection = false;
    engine::Ref<engine::Spline> trackSpline;
    engine::Ref<StageEnvironment> environment;
    engine::Ref<StagePointControl> stagePoint;
    engine::Ref<engine::GameObject> obstacle;
    float StartValue = 0.0f;
    float FinishValue = 0.0f;
    float m_OffsetBrake = 0.0f;
    float m_OffsetAreaStart = 0.0f;
    float m_OffsetAreaEnd = 0.0f;
    float m_GuidDistance = 0.0f;
    float m_FinishAreaMovePos = 0.0f;
    const StageItemConfigData* m_ItemData = nullptr;
    int m_StageIndex = 0;

    // Builds the stage for a record and its stage index; null when the record is missing.
    static StageItemControl* Create(const StageItemConfigData* itemData, int index, engine::Transform* parent = nullptr);

    float TFToDistance(float tf) const;
    float DistanceToTF(float distance) const;

    float startDistance() const { return m_startDistance; }
    float finishAreaDistance() const { return m_finishAreaDistance; }
    float BreakLineDistance() const { return m_BreakLineDistance; }
    float FinishLineDistance() const { return m_FinishLineDistance; }
    float GuideDistance() const { return m_GuidDistance; }
    // The finish area's half-length: its scale along the track x 5.
    float FinishAreaSize() const;
    const StageItemConfigData* configData() const { return m_ItemData; }
    int StageIndex() const { return m_StageIndex; }

    void SetStageData(const StageItemConfigData* itemData, int index);
    void InitDistance();
    void UpdateFinishAreaPostion();
    void SetGuideArea();
    void SetRandomFinishArea();
    void PlayFinishAreaMove() { m_FinishAreaMoveEnable = true; }
    void StopFinishAreaMove() { m_FinishAreaMoveEnable = false; }
    void HideFinishArea();
    void PlayFinishEffect(float offsetX);
    void UpdateFog();
    void UpdateStagePosition();

    // The middle of the track across its width at tf (between the edge colliders), and the tangent there.
    std::pair<engine::Vector3, engine::Vector3> GetMiddlePosition(float tf) const;

    void Update() override;

private:
    void SetPosition(engine::GameObject& marker, float tf, float raise) const;
    void SetMiddlePosition(engine::GameObject& marker, float tf, float raise) const;
    // Moves the finish area one frame along its sweep.
    void StepFinishArea(float dt);

    float m_startDistance = 0.0f;
    float m_finishAreaDistance = 0.0f;
};
