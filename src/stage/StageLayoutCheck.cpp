/*
 * Builds one stage at a time in a headless engine of its own and measures the result, returning
 * the first problem found or nullopt. CheckStage goes from the record and its template paths to
 * the built stage, then measures the brake line, park strip, obstacle boxes and trigger volumes
 * along the track. The later checks lean on the earlier ones: they use the spline and the markers
 * without testing them again.
 */
#include "stage/StageLayoutCheck.h"

#include <cmath>

#include "data/StageConfigFile.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "stage/Obstacle.h"
#include "stage/StageItemControl.h"
#include "stage/StageRaceContext.h"
#include "stage/StageTemplates.h"

namespace StageLayoutCheck {

namespace {

// Stage indices start at 1 but the path names a zero-based array entry, so a problem in stage 3 is
// reported under levels[2].
AssetProblem Problem(int index, const std::string& field, const std::string& value, const std::string& message) {
    return AssetProblem{StageConfigFile::kResourcePath, "levels[" + std::to_string(index - 1) + "]." + field, value, message};
}

// Leaves out y, so markers and volumes raised above the track do not count as being off it.
float HorizontalDistance(const engine::Vector3& a, const engine::Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

AssetCheck CheckStage(const std::string& assetRoot, const StageConfigFile& catalogue, int index) {
    const StageItemConfigData* record = catalogue.GetStageItemData(index);
    if (!record) return Problem(index, "", "", "no such stage");
    engine::Engine e;
    e.resources().SetAssetRoot(assetRoot);
    e.scenes().SetBuildList({engine::SceneDefinition{"check", {}, {}}});
    e.scenes().LoadSceneNow(0);
    StageTemplates::RegisterStagePrefabs(e.resources());
    // LayoutForStage reads the catalogue from this context and falls back to the plain level
    // without it, so it is set before the stage is created. It has to follow the engine's
    // construction, because Get aborts when no engine is running.
    StageRaceContext::Get().catalogue = &catalogue;

    const std::pair<const char*, std::string> templates[] = {
        {"spline", record->GetSplinePath()},
        {"stagePoint", record->GetStagePointPath()},
        {"environment", record->environment},
        {"obstacle", record->obstacle},
    };
    for (const auto& [field, path] : templates) {
        // A record may leave these two empty, but a path that is filled in must have a template
        // even for them.
        bool optional = std::string(field) == "environment" || std::string(field) == "obstacle";
        if (path.empty() && optional) continue;
        if (!e.resources().HasPrefab(path)) return Problem(index, field, "\"" + path + "\"", "no template at this path");
    }

    StageItemControl* stage = StageItemControl::Create(record, index);
    if (!stage || !stage->trackSpline) return Problem(index, "spline", record->GetSplinePath(), "the track could not be built");
    if (!stage->stagePoint) return Problem(index, "stagePoint", record->GetStagePointPath(), "the stage markers could not be built");
    StageRaceContext::Get().currentStage = stage;
    e.RunHeadlessFrames(1);  // obstacle groups snap onto the track before their first frame

    if (stage->BreakLineDistance() <= 0.0f) {
        return Problem(index, "finishTF", FormatNumber(record->finishTF),
                       "the brake line (race distance " + FormatNumber(stage->BreakLineDistance()) + ") lies before the start");
    }

    const engine::Spline& spline = *stage->trackSpline;
    float finish = stage->TFToDistance(stage->FinishValue);
    if (record->playMode != PlayModeType::Jump_Player && stage->stagePoint->finishLine) {
        // The slots run in a straight line back from the finish line; the track must stay under them.
        engine::Transform& line = stage->stagePoint->finishLine->transform();
        float area = stage->stagePoint->parkArea ? stage->stagePoint->parkArea->areaSize : 0.0f;
        // Walks back from the finish line in steps of 0.5: an area 10 long gives 21 points, both
        // ends included. Without a park area the length is 0 and the finish line itself is still
        // tested.
        for (float back = 0.0f; back <= area; back += 0.5f) {
            engine::Vector3 slot = line.position() - line.forward() * back;
            engine::Vector3 track = spline.Interpolate(stage->DistanceToTF(finish - back));
            float off = HorizontalDistance(slot, track);
            if (off > kParkStraightTolerance) {
                return Problem(index, "finishTF", FormatNumber(record->finishTF),
                               "the park area (" + FormatNumber(area) + " long) does not lie on a straight: " +
                                   FormatNumber(std::round(back * 10) / 10) + " before the finish line the track bends " +
                                   FormatNumber(std::round(off * 100) / 100) + " away");
            }
        }
    }

    // Obstacle rows stand between a run-up after the start and the brake line.
    for (ObstacleBox* box : stage->gameObject().GetComponentsInChildren<ObstacleBox>()) {
        float track = spline.TFToDistance(spline.GetNearestPointTF(box->transform().position()));
        // Turns a spline distance into one from the start line, wrapped to the loop. The two added
        // lengths keep the value positive, since fmod would keep a minus sign: on a loop of 400
        // with the start at 50, a box at 30 gives 780, then 380.
        float race = std::fmod(track - stage->startDistance() + 2.0f * spline.Length(), spline.Length());
        if (race < kObstacleRunUp || race > stage->BreakLineDistance() - kObstacleBrakeMargin) {
            return Problem(index, "obstacle", "\"" + record->obstacle + "\"",
                           "a box stands at race distance " + FormatNumber(std::round(race)) + ", outside " +
                               FormatNumber(kObstacleRunUp) + ".." +
                               FormatNumber(std::round(stage->BreakLineDistance() - kObstacleBrakeMargin)) +
                               " (after the start's run-up, before the brake line)");
        }
    }

    for (engine::BoxCollider* box : stage->gameObject().GetComponentsInChildren<engine::BoxCollider>()) {
        if (!box->isTrigger() || box->tag() == "Untagged" || box->tag() == StageTemplates::kParkAreaTag) continue;
        // A collider's centre can be offset from its object, so it is brought to world space
        // first. The test weighs this centre, not the width of the box.
        engine::Vector3 p = box->transform().TransformPoint(box->center());
        engine::Vector3 on = spline.Interpolate(spline.GetNearestPointTF(p));
        float off = HorizontalDistance(p, on);
        if (off > StageTemplates::kTrackHalfWidth) {
            // The tag decides which record field is blamed: Ragdoll and Finish volumes point to
            // the marker template, others to the obstacle template.
            return Problem(index, box->tag() == "Ragdoll" || box->tag() == "Finish" ? "stagePoint" : "obstacle",
                           "\"" + box->gameObject().name() + "\"",
                           "the \"" + box->tag() + "\" volume stands " + FormatNumber(std::round(off * 10) / 10) +
                               " from the track's centre line, off the track");
        }
    }
    return std::nullopt;
}

AssetCheck CheckAllStages(const std::string& assetRoot, const StageConfigFile& catalogue) {
    // Indices run from 1 to Count inclusive; an empty catalogue passes.
    for (int i = 1; i <= catalogue.Count(); ++i)
        if (AssetCheck problem = CheckStage(assetRoot, catalogue, i)) return problem;
    return std::nullopt;
}

}  // namespace StageLayoutCheck
