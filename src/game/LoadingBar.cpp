/*
 * Drives a loading bar from an engine::AsyncOperation and builds the screen that shows it. A
 * caller keeps the shown value between frames and calls Advance once per frame until it returns
 * true, then lets the scene activate.
 */
#include "game/LoadingBar.h"

#include "platform/math/Math.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace loadingbar {

void SetFill(const engine::Ref<engine::Image>& bar, float fill) {
    // An unset image skips only the drawing; Advance still counts up, so loading finishes without
    // a bar.
    if (bar) bar->fillAmount = fill;
}

// At a top speed of 0.5 and a frame of 0.02 s the bar gains at most 0.01, so filling from 0 takes
// at least 2 s even if the scene is ready sooner. Callers hold activation back meanwhile, which
// keeps the target from passing 1.
bool Advance(const engine::AsyncOperation& op, float& shown, float topSpeed, const engine::Ref<engine::Image>& bar) {
    shown = engine::Mathf::MoveTowards(shown, TargetFill(op), topSpeed * engine::Time::deltaTime());
    SetFill(bar, shown);
    return engine::Mathf::Approximately(shown, 1.0f);
}

engine::Image* BuildLoadingScreen(engine::GameObject* root, const char* caption) {
    root->AddComponent<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();

    // Created first, so the caption and the bar draw over it.
    engine::RectTransform* back = engine::CreateUIRect("Background", &root->transform());
    back->Stretch();
    back->gameObject().AddComponent<engine::Image>()->color = engine::Color(0.36f, 0.62f, 0.31f, 1.0f);

    engine::RectTransform* title = engine::CreateUIRect("Caption", &root->transform());
    title->SetAnchors(engine::Vector2(0.5f, 0.5f), engine::Vector2(0.5f, 0.5f));
    title->SetSizeDelta(engine::Vector2(800.0f, 120.0f));
    title->SetAnchoredPosition(engine::Vector2(0.0f, 160.0f));
    auto* text = title->gameObject().AddComponent<engine::Text>();
    text->text = caption;
    text->fontSize = 64;
    text->alignment = engine::TextAnchor::MiddleCenter;

    engine::RectTransform* frame = engine::CreateUIRect("LoadingBarFrame", &root->transform());
    frame->SetAnchors(engine::Vector2(0.5f, 0.5f), engine::Vector2(0.5f, 0.5f));
    frame->SetSizeDelta(engine::Vector2(720.0f, 48.0f));
    frame->gameObject().AddComponent<engine::Image>()->color = engine::Color(0.16f, 0.22f, 0.14f, 1.0f);

    engine::RectTransform* fill = engine::CreateUIRect("LoadingBar", &frame->transform());
    // The inset of 6 on each side leaves 708 x 36 inside the 720 x 48 frame.
    fill->Stretch(engine::Vector2(6.0f, 6.0f), engine::Vector2(-6.0f, -6.0f));
    auto* bar = fill->gameObject().AddComponent<engine::Image>();
    bar->color = engine::Color(0.98f, 0.80f, 0.22f, 1.0f);
    // fillAmount only has an effect on an image of type Filled.
    bar->type = engine::ImageType::Filled;
    bar->fillMethod = engine::FillMethod::Horizontal;
    bar->fillOrigin = static_cast<int>(engine::FillOrigin::Left);
    bar->fillAmount = 0.0f;
    return bar;
}

}  // namespace loadingbar
