/*
 * Scales the rate by frame time: 90 over a 0.5 s frame adds 45 degrees.
 */
#include "core/ui/UIRotate.h"

#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"

void UIRotate::Update() {
    engine::Transform& t = transform();
    t.SetLocalEulerAngles(t.localEulerAngles() + rotate * engine::Time::deltaTime());
}
