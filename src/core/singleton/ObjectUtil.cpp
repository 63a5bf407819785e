/*
 * Builds copies of templates and places them under a parent. Both entry points lead to Copy, which
 * instantiates the resource, sets its transform by the chosen option and lets the caller reject
 * the result. A live object contributes its template path, transform and active state. All of this
 * happens inside one construction scope, so the copy wakes only when it is complete.
 */
#include "core/singleton/ObjectUtil.h"

#include <string>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/resources/Resources.h"

namespace {

// Holds back Awake until the copy is placed, as a copy made by the engine would be, and lets a rejected copy
// be destroyed before anything in it has woken.
class ConstructionScope {
public:
    explicit ConstructionScope(engine::World& world) : m_world(world) { m_world.BeginConstruction(); }
    ~ConstructionScope() { m_world.EndConstruction(); }
    // Not copyable, because each BeginConstruction must be matched by exactly one EndConstruction.
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

private:
    engine::World& m_world;
};

}  // namespace

engine::GameObject* ObjectUtil::CopyResource(std::string_view path, engine::Transform* parent, StayOption option,
                                             const std::function<bool(engine::GameObject&)>& keep) {
    return Copy(path, nullptr, parent, option, keep);
}

engine::GameObject* ObjectUtil::CopyObject(const engine::GameObject& templateObject, engine::Transform* parent,
                                           StayOption option) {
    if (templateObject.prefabPath().empty()) {
        engine::Log::Error("ObjectUtil->Instantiate: can NOT copy [" + templateObject.name() +
                           "], it was not made from a template resource");
        return nullptr;
    }
    return Copy(templateObject.prefabPath(), &templateObject, parent, option, {});
}

engine::GameObject* ObjectUtil::Copy(std::string_view path, const engine::GameObject* templateObject,
                                     engine::Transform* parent, StayOption option,
                                     const std::function<bool(engine::GameObject&)>& keep) {
    // Lives until Copy returns, so placement, the keep check and Destroy all come before
    // EndConstruction on every path.
    ConstructionScope scope(engine::Engine::Current().world());
    engine::GameObject* copy = engine::Resources::Instantiate(path, parent);
    if (!copy) return nullptr;
    engine::Transform& t = copy->transform();
    if (parent && t.parent() != parent) t.SetParent(parent, false);

    if (templateObject) {
        const engine::Transform& source = templateObject->transform();
        if (option == StayOption::World) {
            // Under an unrotated, unscaled parent at x 10, a source at world x 3 gives the copy a
            // local x of -7.
            t.SetPositionAndRotation(source.position(), source.rotation());
        } else {
            t.SetLocalPosition(source.localPosition());
            t.SetLocalRotation(source.localRotation());
        }
        // The local scale is copied under every option, so even with World the parent's scale
        // still affects the copy's final size.
        t.SetLocalScale(source.localScale());
        if (!templateObject->activeSelf()) copy->SetActive(false);
    } else if (option == StayOption::World) {
        // A template's own values are where it stands when it has no parent: keep them as world values.
        const engine::Vector3 position = t.localPosition();
        // Both values are read before the set, which rewrites the local ones. A template at x 2
        // under a plain parent at x 10 ends at world x 2.
        const engine::Quaternion rotation = t.localRotation();
        t.SetPositionAndRotation(position, rotation);
    }
    if (option == StayOption::Reset) TransformUtil::Reset(t);

    // Runs last, so the callback sees the copy already placed; an empty callback accepts every
    // copy.
    if (keep && !keep(*copy)) {
        engine::Destroy(copy);
        return nullptr;
    }
    return copy;
}
