// Base of everything that lives in the scene graph, and Ref<T>, the reference that knows when its target is gone.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace engine {

class Object;

// Shared between an object and every Ref to it; `object` is cleared when the object is really freed.
struct ObjectLife {
    Object* object = nullptr;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int GetInstanceID() const { return m_instanceId; }

    // True from Destroy() until the object is freed at the end of the frame.
    bool IsDestroyRequested() const { return m_destroyRequested; }

    const std::shared_ptr<ObjectLife>& Life() const { return m_life; }

protected:
    std::string m_name;

private:
    friend class World;
    std::shared_ptr<ObjectLife> m_life;
    int m_instanceId;
    bool m_destroyRequested = false;
};

// A reference that reads as empty once its target has been freed ("absent" in game terms).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : m_ptr(target) {
        if (target) m_life = static_cast<const Object*>(target)->Life();
    }
    template <class U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const { return (m_life && m_life->object) ? m_ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    void reset() {
        m_life.reset();
        m_ptr = nullptr;
    }

private:
    std::shared_ptr<ObjectLife> m_life;
    T* m_ptr = nullptr;
};

// Null-safe "is it there" test for raw pointers and Refs alike.
template <class T>
bool IsAlive(const Ref<T>& r) { return static_cast<bool>(r); }

}  // namespace engine
