// The scenery every environment lays along its loop stays off the racing surface, wherever the loop folds
// back on itself, and is merged into cells the renderer can leave out.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/StageConfigFile.h"
#include "platform/json/JsonRecord.h"
#include "platform/render/MeshRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/spline/SplineComponent.h"
#include "stage/StageItemControl.h"
#include "stage/StageRaceContext.h"
#include "stage/StageTemplates.h"
#include "testkit/EngineFixture.h"

namespace {

// Track samples bucketed on a coarse grid, for "how close is the nearest stretch of track" queries.
class TrackGrid {
public:
    static constexpr float kCell = 10.0f;
    explicit TrackGrid(const engine::Spline& spline) {
        for (float d = 0.0f; d < spline.Length(); d += 0.5f) {
            engine::Vector3 p = spline.Interpolate(spline.DistanceToTF(d));
            m_cells[Key(p.x, p.z)].push_back(p);
        }
    }
    // Horizontal distance to the nearest sample within one cell around the point; large when none is near.
    float Nearest(const engine::Vector3& p) const {
        float best = 1e9f;
        auto [cx, cz] = Key(p.x, p.z);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                auto it = m_cells.find({cx + dx, cz + dz});
                if (it == m_cells.end()) continue;
                for (const engine::Vector3& t : it->second) best = std::min(best, std::hypot(t.x - p.x, t.z - p.z));
            }
        return best;
    }

private:
    static std::pair<int, int> Key(float x, float z) {
        return {static_cast<int>(std::floor(x / kCell)), static_cast<int>(std::floor(z / kCell))};
    }
    std::map<std::pair<int, int>, std::vector<engine::Vector3>> m_cells;
};

class SceneryTest : public testkit::EngineFixture {
protected:
    void SetUp() override {
        StageTemplates::RegisterStagePrefabs(engine.resources());
        auto text = engine.resources().LoadText(StageConfigFile::kResourcePath);
        ASSERT_TRUE(text);
        ASSERT_TRUE(engine::FromJson(*text, catalogue));
        StageRaceContext::Get().catalogue = &catalogue;
    }
    StageConfigFile catalogue;
};

TEST_F(SceneryTest, EveryEnvironmentKeepsItsSceneryOffTheTrack) {
    std::set<std::string> seen;
    for (int i = 1; i <= catalogue.Count(); ++i) {
        const StageItemConfigData* record = catalogue.GetStageItemData(i);
        ASSERT_TRUE(record);
        if (!seen.insert(record->environment).second) continue;
        SCOPED_TRACE(record->environment);
        StageItemControl* stage = StageItemControl::Create(record, i);
        ASSERT_TRUE(stage && stage->environment && stage->trackSpline);
        TrackGrid track(*stage->trackSpline);
        engine::Transform* scenery = stage->environment->transform().Find("Scenery");
        ASSERT_NE(scenery, nullptr);
        int cells = 0;
        for (engine::MeshRenderer* r : scenery->gameObject().GetComponentsInChildren<engine::MeshRenderer>()) {
            if (r->gameObject().name().rfind("Cell_", 0) != 0) continue;  // the stands are checked with the crowd
            ++cells;
            EXPECT_EQ(r->gameObject().layer(), StageTemplates::kSceneryLayer);
            const engine::Matrix4& m = r->transform().localToWorldMatrix();
            float closest = 1e9f;
            engine::Vector3 where(0.0f);
            for (const engine::Vector3& v : r->mesh->positions) {
                engine::Vector3 w(m * engine::Vector4(v, 1.0f));
                if (w.y > 2.5f) continue;  // above a racer's head: crowns, roofs, flags may overhang
                float d = track.Nearest(w);
                if (d < closest) {
                    closest = d;
                    where = w;
                }
            }
            EXPECT_GT(closest, StageTemplates::kTrackHalfWidth + 0.2f)
                << r->gameObject().name() << " reaches onto the track at (" << where.x << ", " << where.y << ", " << where.z << ")";
        }
        EXPECT_GE(cells, 4) << "the scenery is split into cells, so what is behind the camera is not drawn";
        engine::Destroy(&stage->gameObject());
        Step();
    }
    EXPECT_GE(seen.size(), 6u);
}

}  // namespace
