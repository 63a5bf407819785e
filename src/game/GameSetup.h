// What the game registers with an engine before its first scene: the templates of stages, racers, effects
// and screens, the sprites and the UI font and the "click" script verb; then the launch with the build list of
// scenes. The executable, the benchmarks and the end-to-end tests set an engine up through this one place.
#pragma once

namespace engine {
class Engine;
}

namespace GameSetup {

void Install(engine::Engine& engine);

// Sets the build list of scenes and opens the first: the start scene, which initialises the game and brings
// in the race.
void Launch(engine::Engine& engine, int openingStage = 0);

}  // namespace GameSetup
