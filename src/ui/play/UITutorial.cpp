#include "ui/play/UITutorial.h"

#include <algorithm>

#include "core/util/Extension.h"
#include "platform/scene/GameObject.h"

void UITutorial::Start() {
    if (pages.empty()) {
        gameObject().SetActive(false);
        return;
    }
    // Only the shown page may be seen: the others wait out of sight until their turn.
    for (auto& page : pages)
        if (page) page->alpha = 0.0f;
    ShowPage(0);
}

void UITutorial::ShowPage(int32_t idx) {
    if (pages.empty()) return;
    idx = std::clamp(idx, 0, static_cast<int32_t>(pages.size()) - 1);
    engine::CanvasGroup* next = pages[static_cast<size_t>(idx)].get();
    currentPageIdx = idx;
    if (currentPage && currentPage.get() == next) return;
    if (engine::CanvasGroup* shown = currentPage.get()) StartCoroutine(Extension::IAlpha(shown, 0.0f, kHideSeconds));
    currentPage = next;
    // The page shown fades in to full opacity, so the pager always ends on a visible page.
    if (next) StartCoroutine(Extension::IAlpha(next, 1.0f, kShowSeconds));
}

void UITutorial::OnNextPage() {
    const int32_t n = static_cast<int32_t>(pages.size());
    if (n == 0) return;
    currentPageIdx = (currentPageIdx + 1) % n;
    ShowPage(currentPageIdx);
}

void UITutorial::OnPrevPage() {
    const int32_t n = static_cast<int32_t>(pages.size());
    if (n == 0) return;
    currentPageIdx = (currentPageIdx - 1 + n) % n;
    ShowPage(currentPageIdx);
}
