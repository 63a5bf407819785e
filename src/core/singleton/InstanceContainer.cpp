/*
 * Keeps two maps in step: from type to instance, and from object address to the instance with the
 * types it holds. Bind and the unbinding calls update both, while Get needs only the first. Bind
 * first clears out entries of freed components. A registration that holds no types is removed, so
 * the address map lists only instances with a binding. Without engine state, changes do nothing
 * and lookups answer absent.
 */
#include "core/singleton/InstanceContainer.h"

#include "core/EngineLocal.h"
#include "core/TypeName.h"
#include "platform/app/Log.h"

InstanceRef::InstanceRef(engine::Object* object) : m_object(object) {}

InstanceRef::InstanceRef(ScriptableObject* asset) : m_asset(asset) {}

const void* InstanceRef::Key() const {
    // The cast to void yields the start of the most derived object, so base pointers with
    // different values still give one key.
    if (engine::Object* o = m_object.get()) return dynamic_cast<const void*>(o);
    if (m_asset) return dynamic_cast<const void*>(m_asset);
    return nullptr;
}

std::type_index InstanceRef::Type() const {
    if (engine::Object* o = m_object.get()) return std::type_index(typeid(*o));
    if (m_asset) return std::type_index(typeid(*m_asset));
    return std::type_index(typeid(std::nullptr_t));
}

InstanceContainer::State* InstanceContainer::Current() { return engine::EngineLocal<State>(); }

void InstanceContainer::Prune(State& state) {
    for (auto it = state.instanceTypeMaps.begin(); it != state.instanceTypeMaps.end();) {
        if (it->second.instance) {
            ++it;
            continue;
        }
        // The registration holds the list of types to clear, so it is erased only afterwards.
        for (const std::type_index& type : it->second.types) state.typeInstanceMaps.erase(type);
        it = state.instanceTypeMaps.erase(it);
    }
}

void InstanceContainer::Bind(InstanceRef instance) {
    if (!instance) return;
    Bind(instance, false, {instance.Type()});
}

void InstanceContainer::Bind(InstanceRef instance, bool force, const std::vector<std::type_index>& types) {
    State* state = Current();
    if (!state || !instance) return;
    // Must precede the lookup by address, which could otherwise return the registration of a freed
    // object at the same address.
    Prune(*state);
    const void* key = instance.Key();
    auto& registration = state->instanceTypeMaps[key];
    registration.instance = instance;
    for (const std::type_index& type : types) {
        if (registration.types.count(type)) continue;
        auto bound = state->typeInstanceMaps.find(type);
        if (bound != state->typeInstanceMaps.end() && !(bound->second == instance)) {
            // Only this type is refused and the loop goes on: binding A and B while A is taken
            // still binds B.
            if (!force) {
                engine::Log::Warning("InstanceContainer->Bind: can NOT bind type [" + engine::ShortTypeName(type) +
                                     "] to instance [" + engine::ShortTypeName(instance.Type()) +
                                     "], because type ALREADY bind to other instance [" +
                                     engine::ShortTypeName(bound->second.Type()) + "]");
                continue;
            }
            // Unbind takes the instance by value, so it keeps its own copy while erasing the entry
            // that bound points to. After this call bound must not be used.
            Unbind(bound->second, {type});
        }
        state->typeInstanceMaps[type] = instance;
        registration.types.insert(type);  // unordered_map keeps references valid across the Unbind above
    }
    // The lookup above creates an entry even when every type is then refused; an empty one must
    // not stay.
    if (registration.types.empty()) state->instanceTypeMaps.erase(key);
}

void InstanceContainer::Unbind(InstanceRef instance, const std::vector<std::type_index>& types) {
    State* state = Current();
    if (!state || !instance) return;
    auto it = state->instanceTypeMaps.find(instance.Key());
    if (it == state->instanceTypeMaps.end()) return;
    for (const std::type_index& type : types) {
        // Zero means this instance does not hold the type, so another instance's binding of it is
        // left alone.
        if (it->second.types.erase(type) == 0) continue;
        state->typeInstanceMaps.erase(type);
    }
    if (it->second.types.empty()) state->instanceTypeMaps.erase(it);
}

void InstanceContainer::UnbindAll(InstanceRef instance) {
    State* state = Current();
    // A freed component reads absent here, so its entries stay until the next Bind prunes them.
    if (!state || !instance) return;
    auto it = state->instanceTypeMaps.find(instance.Key());
    if (it == state->instanceTypeMaps.end()) return;
    for (const std::type_index& type : it->second.types) state->typeInstanceMaps.erase(type);
    state->instanceTypeMaps.erase(it);
}

InstanceRef InstanceContainer::Get(std::type_index type) {
    State* state = Current();
    if (!state) return {};
    auto it = state->typeInstanceMaps.find(type);
    if (it == state->typeInstanceMaps.end()) return {};
    return it->second;  // reads absent if its component was freed meanwhile
}
