// Copies of templates placed under a parent, with a choice of what the copy's transform holds.
//
// Scene objects are C++ objects and cannot be cloned field by field, so "copying" a live object means
// building its template again (GameObject::prefabPath) and giving the copy the original's transform and
// active state. Changes made to the original after it was built are not carried over, and an object that was
// not made from a template cannot be copied (an error is logged and the answer is absent).
#pragma once

#include <functional>
#include <string_view>

#include "core/singleton/TransformUtil.h"
#include "platform/scene/GameObject.h"

class ObjectUtil {
public:
    using StayOption = TransformUtil::StayOption;

    // From the template resource at `path`.
    template <class T>
    static T* Instantiate(std::string_view path, engine::Transform* parent = nullptr,
                          StayOption option = StayOption::Local) {
        engine::GameObject* copy = CopyResource(path, parent, option, [](engine::GameObject& go) {
            return go.GetComponent<T>() != nullptr;
        });
        return copy ? copy->GetComponent<T>() : nullptr;
    }

    // From a template scene object: absent if it is absent or has no T.
    template <class T>
    static T* Instantiate(engine::GameObject* templateObject, engine::Transform* parent = nullptr,
                          StayOption option = StayOption::Local) {
        if (!templateObject) return nullptr;
        return Instantiate<T>(templateObject->GetComponent<T>(), parent, option);
    }

    // From a template component: a copy of its object, and the copy's T.
    template <class T>
    static T* Instantiate(T* templateComponent, engine::Transform* parent = nullptr,
                          StayOption option = StayOption::Local) {
        if (!templateComponent) return nullptr;
        engine::GameObject* copy = CopyObject(templateComponent->gameObject(), parent, option);
        return copy ? copy->GetComponent<T>() : nullptr;
    }

    // The copy itself. `keep` may reject the copy before anything in it wakes (it is then destroyed).
    static engine::GameObject* CopyResource(std::string_view path, engine::Transform* parent, StayOption option,
                                            const std::function<bool(engine::GameObject&)>& keep = {});
    static engine::GameObject* CopyObject(const engine::GameObject& templateObject, engine::Transform* parent,
                                          StayOption option);

private:
    static engine::GameObject* Copy(std::string_view path, const engine::GameObject* templateObject,
                                    engine::Transform* parent, StayOption option,
                                    const std::function<bool(engine::GameObject&)>& keep);
};
