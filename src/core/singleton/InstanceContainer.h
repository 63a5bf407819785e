// Type-keyed registry of singleton instances: each type is bound to at most one instance, an instance may
// be bound under several types, and lookups by exact type give the instance back.
#pragma once

#include <set>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "core/singleton/ScriptableObject.h"
#include "platform/scene/Object.h"

// An instance as the container holds it: a scene component (which the engine may free under the container,
// after which the reference reads absent) or a data asset (which lives as long as the engine).
class InstanceRef {
public:
    InstanceRef() = default;
    InstanceRef(std::nullptr_t) {}
    InstanceRef(engine::Object* object);
    InstanceRef(ScriptableObject* asset);

    explicit operator bool() const { return Key() != nullptr; }
    // Identity: the address of the whole object, whichever base it was bound through. Null when absent.
    const void* Key() const;
    // The dynamic type, for log lines. Only meaningful while present.
    std::type_index Type() const;
    // The instance as a T, or null when absent or not a T.
    template <class T>
    T* As() const {
        if (engine::Object* o = m_object.get()) return dynamic_cast<T*>(o);
        if (m_asset) return dynamic_cast<T*>(m_asset);
        return nullptr;
    }

    bool operator==(const InstanceRef& other) const { return Key() == other.Key(); }

private:
    engine::Ref<engine::Object> m_object;
    ScriptableObject* m_asset = nullptr;
};

class InstanceContainer {
public:
    // Binds the instance under its own concrete type, without force. An absent instance is ignored.
    static void Bind(InstanceRef instance);
    // Binds the instance under each type in order. A type already bound to another instance keeps that
    // binding (with a warning) unless `force`, which first takes the type away from the other instance.
    static void Bind(InstanceRef instance, bool force, const std::vector<std::type_index>& types);
    static void Unbind(InstanceRef instance, const std::vector<std::type_index>& types);
    static void UnbindAll(InstanceRef instance);

    static InstanceRef Get(std::type_index type);
    // The object bound under exactly T, as a T.
    template <class T>
    static T* Get() {
        return Get(std::type_index(typeid(T))).template As<T>();
    }

private:
    struct Registration {
        InstanceRef instance;
        std::set<std::type_index> types;
    };
    struct State {
        std::unordered_map<std::type_index, InstanceRef> typeInstanceMaps;
        std::unordered_map<const void*, Registration> instanceTypeMaps;
    };
    static State* Current();
    // Drops what belonged to components freed without being unbound, so a new object that reuses a freed
    // address never inherits its bindings.
    static void Prune(State& state);
};
