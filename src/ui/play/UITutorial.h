// A pager of tutorial pages: one page shows at a time, next and previous wrap around. Its buttons are wired
// by whoever builds it.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"

class UITutorial : public engine::Component {
public:
    static constexpr float kHideSeconds = 0.1f;  // s, the page left behind fades out
    static constexpr float kShowSeconds = 0.2f;  // s, the page shown fades in

    engine::Ref<engine::CanvasGroup> cgTutorial;
    std::vector<engine::Ref<engine::CanvasGroup>> pages;
    engine::Ref<engine::Button> btnNext;
    engine::Ref<engine::Button> btnPrev;
    std::vector<engine::Ref<engine::Button>> btnPage;
    int32_t currentPageIdx = 0;
    engine::Ref<engine::CanvasGroup> currentPage;

    // Shows page `idx` (clamped to the pages there are) and fades out the one shown before.
    void ShowPage(int32_t idx);
    void OnNextPage();
    void OnPrevPage();

    void Start() override;
};
