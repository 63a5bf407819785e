// The scenery an environment template lays along its track loop: rails, trees, rocks, barns, flags,
// grandstands with roofs, light towers. Everything is placed by code from the loop's spline, so one
// environment serves every stage of its family. Pieces of one kind are merged into vertex-coloured meshes,
// so a whole environment costs a handful of draws.
#pragma once

#include <vector>

#include "platform/math/Math.h"

namespace engine {
class GameObject;
class SplineCurve;
}  // namespace engine

namespace StageScenery {

// The character of a track family's surroundings.
enum class Style { Meadow, Farm, Forest, AutumnForest, Canyon, Snow, Stadium };

struct Look {
    Style style = Style::Meadow;
    engine::Color grass;        // the field, for shading the plants against it
    engine::Color rail;         // rails and posts
    // Groups of grandstands facing the track: where along the loop (TF) each group stands and how many
    // stands side by side it has.
    struct Stands {
        float tf = 0.5f;
        int count = 1;
    };
    std::vector<Stands> stands{Stands{}};
    bool night = false;         // lamps on the light towers glow
};

// Builds the scenery under `root` on the scenery layer.
void Build(engine::GameObject& root, const engine::SplineCurve& curve, const Look& look);

}  // namespace StageScenery
