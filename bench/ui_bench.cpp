// Layout and hit test of a full screen of UI: 300 widgets in panels, rows and buttons, as a busy page has.
#include <benchmark/benchmark.h>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace {

using namespace engine;

// 10 panels x (panel image, title, value, 9 rows x (row image, button, label)): 300 widgets under the canvas.
struct Screen {
    // LoadSceneNow runs before the first CreateUIObject call, so the widgets are built with the
    // one empty scene of the build list already loaded. The canvas is created without a parent and
    // everything else hangs below it.
    Screen() : engine() {
        Log::SetStderrEnabled(false);
        engine.scenes().SetBuildList({SceneDefinition{"bench", {}, {}}});
        engine.scenes().LoadSceneNow(0);
        GameObject* root = CreateUIObject("Canvas", nullptr);
        canvas = root->AddComponent<Canvas>();
        int widgets = 0;
        for (int p = 0; p < 10; ++p) {
            RectTransform* panel = CreateUIRect("panel" + std::to_string(p), &root->transform());
            // Each panel gets a band of the canvas height: panel 0 spans 0.05 to 0.13 and panel 9
            // spans 0.86 to 0.94, with a gap of 0.01 between neighbours. The zero size delta makes
            // the rectangle match its anchors exactly.
            panel->SetAnchors({0.05f, 0.05f + 0.09f * static_cast<float>(p)}, {0.95f, 0.13f + 0.09f * static_cast<float>(p)});
            panel->SetSizeDelta({0, 0});
            panel->gameObject().AddComponent<Image>();
            panel->gameObject().AddComponent<CanvasGroup>();
            panel->gameObject().AddComponent<Mask>();
            RectTransform* title = CreateUIRect("title", &panel->transform());
            title->SetAnchors({0, 1}, {1, 1});
            title->SetPivot({0.5f, 1});
            // The anchors stretch across the panel's width, so -20 means 20 units narrower than
            // the panel, while 40 is the full height.
            title->SetSizeDelta({-20, 40});
            title->gameObject().AddComponent<Text>()->text = "等级12";
            RectTransform* value = CreateUIRect("value", &panel->transform());
            value->SetAnchors({1, 1}, {1, 1});
            value->SetPivot({1, 1});
            value->SetSizeDelta({200, 40});
            value->gameObject().AddComponent<Text>()->text = "{0}%";
            widgets += 3;
            for (int r = 0; r < 9; ++r) {
                RectTransform* row = CreateUIRect("row" + std::to_string(r), &panel->transform());
                // Row r fills a column 0.09 wide in the lower 70% of the panel; the last one, r =
                // 8, spans 0.8 to 0.89.
                row->SetAnchors({0.1f * static_cast<float>(r), 0}, {0.1f * static_cast<float>(r) + 0.09f, 0.7f});
                row->SetSizeDelta({0, 0});
                row->gameObject().AddComponent<Image>()->raycastTarget = false;
                RectTransform* button = CreateUIRect("btn", &row->transform());
                button->SetSizeDelta({60, 60});
                // The tilt grows from 0 to 40 degrees, so most buttons are not aligned to the axes
                // when the hit test reaches them.
                button->transform().SetLocalEulerAngles({0, 0, 5.0f * static_cast<float>(r)});
                button->gameObject().AddComponent<Image>();
                button->gameObject().AddComponent<Button>();
                RectTransform* label = CreateUIRect("label", &button->transform());
                label->Stretch();
                Text* text = label->gameObject().AddComponent<Text>();
                text->text = "满级";
                text->raycastTarget = false;
                widgets += 3;
            }
        }
        // 10 panels x (3 + 9 rows x 3) gives 300.
        count = widgets;
    }
    Engine engine;
    Canvas* canvas = nullptr;
    int count = 0;
};

void BM_UiLayoutAndHitTest(benchmark::State& state) {
    Screen screen;
    UiSystem& ui = UiSystem::Get();
    float x = 0.0f;
    for (auto _ : state) {
        ui.LayoutAll();
        // The point sweeps 37, 74 and so on up to 1110, the first value past 1080, then restarts
        // at 0, so successive casts hit different columns.
        x = x > 1080.0f ? 0.0f : x + 37.0f;
        benchmark::DoNotOptimize(ui.Raycast({x, 960.0f}));
    }
    state.counters["widgets"] = screen.count;
}
BENCHMARK(BM_UiLayoutAndHitTest);

// A screen size change every time: every rectangle moves.
void BM_UiRelayoutAfterResizeAndHitTest(benchmark::State& state) {
    Screen screen;
    UiSystem& ui = UiSystem::Get();
    bool tall = false;
    for (auto _ : state) {
        tall = !tall;
        screen.engine.SetScreenSize(1080, tall ? 2340 : 1920);
        ui.LayoutAll();
        // The hit point follows the height, 1200 of 2340 or 960 of 1920, and so stays near the
        // middle.
        benchmark::DoNotOptimize(ui.Raycast({540.0f, tall ? 1200.0f : 960.0f}));
    }
    state.counters["widgets"] = screen.count;
}
BENCHMARK(BM_UiRelayoutAfterResizeAndHitTest);

}  // namespace
