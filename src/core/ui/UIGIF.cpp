/*
 * Runs a coroutine per enable, which ends after its wait once disabled or superseded by a newer
 * generation.
 */
#include "core/ui/UIGIF.h"

void UIGIF::OnEnable() {
    _enable = true;
    StartCoroutine(Play(++m_generation));
}

void UIGIF::OnDisable() { _enable = false; }

engine::Routine UIGIF::Play(int generation) {
    size_t i = 0;
    while (_enable && generation == m_generation) {
        if (engine::Image* image = img.get(); image && !spritesTransition.empty()) {
            // The list may have shrunk during the wait, so the index is wrapped again.
            image->sprite = spritesTransition[i % spritesTransition.size()];
            i = (i + 1) % spritesTransition.size();
        }
        co_await engine::WaitForSeconds(waitSec);
    }
}
