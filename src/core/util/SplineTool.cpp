#include "core/util/SplineTool.h"

#include <algorithm>
#include <vector>

#include "core/singleton/ObjectUtil.h"
#include "platform/scene/GameObject.h"
#include "platform/spline/SplineComponent.h"

void SplineTool::ReverseSpline() {
    engine::Spline* spline = GetComponent<engine::Spline>();
    if (!spline) return;
    std::vector<engine::SplineControlPoint> points = spline->ControlPoints();
    if (points.size() < 2) return;

    spline->SetEnabled(false);
    // When the points were taken from child objects, reorder those too, or the next refresh from the
    // children would undo the reversal.
    engine::Transform& t = transform();
    if (static_cast<size_t>(t.childCount()) == points.size()) {
        std::vector<engine::Transform*> children = t.children();
        std::reverse(children.begin() + 1, children.end());
        for (size_t i = 1; i < children.size(); ++i) children[i]->SetSiblingIndex(static_cast<int>(i));
    }
    engine::ReverseKeepFirst(points);
    spline->SetControlPoints(std::move(points), spline->curve().IsClosed());
    spline->SetEnabled(true);
}

void GenSplineSeg::GenSpline() {
    engine::GameObject* target = targetSpline.get();
    if (!target) return;
    for (engine::Transform* child : target->transform().children()) engine::Destroy(&child->gameObject());

    engine::GameObject* segmentTemplate = segment.get();
    if (segmentTemplate) {
        for (engine::Transform* marker : transform().children()) {
            if (marker->gameObject().IsDestroyRequested()) continue;
            engine::GameObject* copy = ObjectUtil::CopyObject(*segmentTemplate, &target->transform(),
                                                              TransformUtil::StayOption::Local);
            if (copy) copy->transform().SetPosition(marker->position());
        }
    }
    // Destroyed children still hang in the tree until the frame ends; the refresh skips them.
    if (engine::Spline* spline = target->GetComponent<engine::Spline>()) spline->RefreshFromChildren();
}
