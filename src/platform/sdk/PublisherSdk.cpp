/*
 * Gives consent states their text names and looks up the current engine's SDK service, filling an
 * empty slot with a local one.
 */
#include "platform/sdk/PublisherSdk.h"

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/sdk/LocalPublisherSdk.h"

namespace engine {

const char* ConsentStateName(ConsentState state) {
    switch (state) {
        case ConsentState::UA: return "UA";
        case ConsentState::NPA: return "NPA";
        case ConsentState::PA: return "PA";
        case ConsentState::NE: return "NE";
        case ConsentState::UNKNOWN: return "UNKNOWN";
    }
    // Reached only by a value outside the enumerators, such as a cast 7.
    return "UNKNOWN";
}

PublisherSdk& PublisherSdk::Get() {
    Engine& e = Engine::Current();
    if (PublisherSdk* sdk = e.GetService<PublisherSdk>()) return *sdk;
    // Registered under the interface type, the same key the lookup uses, so later calls find this
    // instance.
    return *e.SetService<PublisherSdk>(std::make_shared<LocalPublisherSdk>());
}

}  // namespace engine
