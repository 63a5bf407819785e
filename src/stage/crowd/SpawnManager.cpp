/*
 * Fills the grid when Start runs, reading the fields then, so they must be set beforehand. Copies
 * become children and follow this object.
 */
#include "stage/crowd/SpawnManager.h"

#include "platform/app/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

void SpawnManager::Start() {
    // Checked before the template, so an empty grid ends without a warning.
    if (gridWidth <= 0 || gridHeight <= 0) return;
    if (spawnTemplate.empty()) {
        engine::Log::Warning("SpawnManager \"" + gameObject().name() + "\" has no template to spawn");
        return;
    }
    for (int32_t i = 0; i < gridWidth; ++i) {
        for (int32_t j = 0; j < gridHeight; ++j) {
            engine::GameObject* copy = engine::Resources::Instantiate(spawnTemplate, &transform());
            // The store has logged the missing template; more tries would only repeat the error.
            if (!copy) return;
            // Cell (0, 0) sits on the origin; with spacing 0.5, cell (3, 0) lands at x 1.5.
            copy->transform().SetLocalPosition(engine::Vector3(static_cast<float>(i) * spacing, 0.0f,
                                                               static_cast<float>(j) * spacing));
            copy->transform().SetLocalRotation(engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        }
    }
}
