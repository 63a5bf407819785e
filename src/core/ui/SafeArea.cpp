/*
 * Turns a safe area in pixels into anchors, which are fractions of the screen. The fitter's
 * lifecycle methods all call Refresh with their own flag, and the refresh mode decides which of
 * those calls gets through to Fit. The anti-fitter reads the anchors its parent fitter has set and
 * inverts them, so it acts only once the parent has refreshed. The bottom variant works alone,
 * comparing the area each frame and setting anchors when it changes.
 */
#include "core/ui/SafeArea.h"

#include <algorithm>
#include <string>

#include "core/EngineLocal.h"
#include "platform/app/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/TextFormat.h"

namespace {

struct TestInsets {
    // Separate from the numbers, so that insets of all zeros still count as given.
    bool set = false;
    float left = 0, top = 0, right = 0, bottom = 0;  // px
};

}  // namespace

// ---- Binding -------------------------------------------------------------------------------------------

engine::Rect SafeAreaBinding::SafeArea() {
    const TestInsets* insets = engine::EngineLocal<TestInsets>();
    if (!insets || !insets->set) return engine::Screen::safeArea();
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    // The origin is at the bottom left, so the bottom inset becomes y and the top inset only
    // shortens the height. On a 1080 x 1920 screen, top 100 and bottom 50 give {0, 50, 1080,
    // 1770}.
    return {insets->left, insets->bottom, w - insets->left - insets->right, h - insets->top - insets->bottom};
}

void SafeAreaBinding::SetTestInsets(float left, float top, float right, float bottom) {
    if (TestInsets* insets = engine::EngineLocal<TestInsets>()) *insets = {true, left, top, right, bottom};
}

void SafeAreaBinding::ClearTestInsets() {
    if (TestInsets* insets = engine::EngineLocal<TestInsets>()) insets->set = false;
}

// ---- Fitter --------------------------------------------------------------------------------------------

void SafeAreaFitter::Awake() { Refresh(OnCreation); }

void SafeAreaFitter::Start() {
    Refresh(OnStart);
    // In this mode the call above is filtered out, and the fit waits for the end of the frame.
    if (_refreshMode == RefreshMode::AfterStart) StartCoroutine(RefreshAfterStart());
}

engine::Routine SafeAreaFitter::RefreshAfterStart() {
    co_await engine::WaitForEndOfFrame();
    Refresh(AfterStart);
}

void SafeAreaFitter::Update() { Refresh(OnUpdate); }

void SafeAreaFitter::Refresh(int32_t refreshPoint) {
    const int32_t mode = static_cast<int32_t>(_refreshMode);
    // Every bit of the refresh point must be in the mode. With mode 2049, OnUpdate (2048) leaves 0
    // and passes, while OnStart (512) leaves 512 and returns.
    if ((refreshPoint & ~mode) != 0) return;
    if (!refreshesContinuously() && _alreadyRefreshed) return;
    // A missing panel leaves the flag unset, so OnUpdateOnce tries again next frame.
    if (RefreshSafeArea()) _alreadyRefreshed = true;
}

bool SafeAreaFitter::RefreshSafeArea() {
    if (!_panel) _panel = gameObject().GetComponent<engine::RectTransform>();
    if (!_panel) return false;
    const engine::Rect area = SafeAreaBinding::SafeArea();
    if (area == _lastSafeArea && _fitMode == _lastFitMode) return true;
    Fit(area);
    return true;
}

void SafeAreaFitter::Fit(const engine::Rect& s) {
    engine::RectTransform* panel = _panel.get();
    // Once a refresh is recorded the originals stay fixed, so an edge later dropped from _fitMode
    // returns to its original anchor.
    if (!_alreadyRefreshed) {
        _originalAnchorMin = panel->anchorMin();
        _originalAnchorMax = panel->anchorMax();
    }
    const float w = static_cast<float>(std::max(1, engine::Screen::width()));
    const float h = static_cast<float>(std::max(1, engine::Screen::height()));
    engine::Vector2 min = _originalAnchorMin;
    engine::Vector2 max = _originalAnchorMax;
    // With the area {0, 50, 1080, 1770} on 1080 x 1920, min.y is 50 / 1920 = 0.026 and max.y is
    // 1820 / 1920 = 0.948. Edges outside _fitMode keep their original anchors.
    if (_fitMode & Left) min.x = s.x / w;
    if (_fitMode & Right) max.x = (s.x + s.width) / w;
    if (_fitMode & Bottom) min.y = s.y / h;
    if (_fitMode & Top) max.y = (s.y + s.height) / h;
    panel->SetAnchors(min, max);
    _lastSafeArea = s;
    _lastFitMode = _fitMode;
}

void SafeAreaFitter::OnApplicationFocus(bool focused) {
    if (!focused) return;
    if (!_panel) _panel = gameObject().GetComponent<engine::RectTransform>();
    // Regaining focus fits again whatever the refresh mode and without comparing areas.
    if (_panel) Fit(SafeAreaBinding::SafeArea());
}

// ---- Anti-fitter ---------------------------------------------------------------------------------------

void SafeAreaChildAntiFitter::Start() {
    _trans = gameObject().GetComponent<engine::RectTransform>();
    _parentFitter = gameObject().GetComponentInParent<SafeAreaFitter>();
    if (!_trans || !_parentFitter) return;
    _originalAnchorMin = _trans->anchorMin();
    _originalAnchorMax = _trans->anchorMax();
    StartCoroutine(Follow());
}

engine::Routine SafeAreaChildAntiFitter::Follow() {
    while (_parentFitter) {
        if (_parentFitter->_alreadyRefreshed) AntiFit();
        co_await engine::WaitForEndOfFrame();
        // The parent may have gone during the wait, so it is tested again. Only a continuously
        // refreshing parent keeps the loop running.
        if (!_parentFitter || !_parentFitter->refreshesContinuously()) co_return;
    }
}

void SafeAreaChildAntiFitter::AntiFit() {
    SafeAreaFitter* parent = _parentFitter.get();
    engine::RectTransform* self = _trans.get();
    if (!parent || !self) return;
    engine::RectTransform* panel = parent->_panel ? parent->_panel.get() : parent->gameObject().GetComponent<engine::RectTransform>();
    if (!panel) return;
    const engine::Vector2 pMin = panel->anchorMin();
    const engine::Vector2 pMax = panel->anchorMax();
    // Only edges that the parent fits and this child wants undone are moved; the others keep their
    // original anchors.
    const int32_t edges = _antiFitMode & parent->_fitMode;
    engine::Vector2 min = _originalAnchorMin;
    engine::Vector2 max = _originalAnchorMax;
    const float wx = pMax.x - pMin.x;
    const float wy = pMax.y - pMin.y;
    // A child anchor a lies at pMin + a * (pMax - pMin) in the space of the panel's parent; these
    // lines solve for 0 and 1. With y anchors 0.05 and 0.95, wy is 0.9, min.y is -0.056 and max.y
    // is 1.056. The size checks prevent division by zero.
    if ((edges & SafeAreaFitter::Left) && wx > 0.0f) min.x = -pMin.x / wx;
    if ((edges & SafeAreaFitter::Right) && wx > 0.0f) max.x = (1.0f - pMax.x) / wx + 1.0f;
    if ((edges & SafeAreaFitter::Bottom) && wy > 0.0f) min.y = -pMin.y / wy;
    if ((edges & SafeAreaFitter::Top) && wy > 0.0f) max.y = (1.0f - pMax.y) / wy + 1.0f;
    self->SetAnchors(min, max);
}

// ---- Bottom --------------------------------------------------------------------------------------------

void SafeAreaBottom::Awake() {
    Panel = gameObject().GetComponent<engine::RectTransform>();
    Refresh();
}

void SafeAreaBottom::Update() { Refresh(); }

void SafeAreaBottom::Refresh() {
    const engine::Rect area = GetSafeArea();
    if (area != LastSafeArea) ApplySafeArea(area);
}

engine::Rect SafeAreaBottom::GetSafeArea() {
    const engine::Rect screen = SafeAreaBinding::SafeArea();
    // In the editor the simulated phone takes precedence over test insets as well.
    if (!engine::Application::isEditor() || Sim != SimDevice::iPhoneX) return screen;
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    // A square screen counts as landscape. At 1000 x 2000 the portrait entry gives y = 83.7 and
    // height = 1807.9.
    const engine::Rect n = NSA_iPhoneX[w < h ? 0 : 1];
    return {n.x * w, n.y * h, n.width * w, n.height * h};
}

void SafeAreaBottom::ApplySafeArea(const engine::Rect& area) {
    LastSafeArea = area;
    if (!Panel) return;
    const int w = engine::Screen::width();
    const int h = engine::Screen::height();
    // Only x and y shape the panel; the area's width and height serve the change check and the
    // log.
    Panel->SetAnchorMin({area.x / static_cast<float>(std::max(1, w)), area.y / static_cast<float>(std::max(1, h))});
    Panel->SetAnchorMax({1.0f, 1.0f});
    engine::Log::Info(engine::Format("New safe area applied to {0}: x={1}, y={2}, w={3}, h={4} on full extents w={5}, h={6}",
                                     gameObject().name(), area.x, area.y, area.width, area.height, w, h));
}
