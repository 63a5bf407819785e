// Keeping UI panels clear of screen cut-outs and rounded corners. SafeAreaBinding is the one place the game
// reads the safe area from: the platform's report, or insets given for testing a notched screen on a machine
// that reports none. SafeAreaFitter fits a panel's anchors to it, SafeAreaChildAntiFitter lets a child of a
// fitted panel reach back out to the screen's edges (a backdrop), and SafeAreaBottom fits only the left and
// bottom insets.
#pragma once

#include <cstdint>

#include "platform/app/Application.h"
#include "platform/math/Math.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/RectTransform.h"

class SafeAreaBinding {
public:
    // The screen's safe area in pixels (x, y from the bottom-left corner, width, height).
    static engine::Rect SafeArea();
    // Insets in pixels that stand in for the platform's report (`--safe-area L,T,R,B`); they follow the screen
    // size when it changes. Kept by the running engine.
    static void SetTestInsets(float left, float top, float right, float bottom);
    static void ClearTestInsets();
};

class SafeAreaFitter : public engine::Component {
public:
    enum FitMode : int32_t { Left = 1, Right = 2, Top = 4, Bottom = 8, FIT_MODE_ALL = 15 };
    enum RefreshFlag : int32_t {
        Once = 0,
        Continuous = 1,
        OnCreation = 256,
        OnStart = 512,
        AfterStart = 1024,
        OnUpdate = 2048,
    };
    enum class RefreshMode : int32_t {
        OnCreation = 256,
        OnStart = 512,
        AfterStart = 1024,
        OnUpdateOnce = 2048,
        OnUpdateContinuously = 2049,
    };

    RefreshMode _refreshMode = RefreshMode::OnStart;
    bool _alreadyRefreshed = false;
    int32_t _fitMode = FIT_MODE_ALL;
    int32_t _lastFitMode = 0;
    engine::Vector2 _originalAnchorMin{0.0f};
    engine::Vector2 _originalAnchorMax{1.0f};
    engine::Ref<engine::RectTransform> _panel;  // the component's own rectangle when empty
    engine::Rect _lastSafeArea{};

    void Refresh(int32_t refreshPoint);
    bool refreshesContinuously() const { return (static_cast<int32_t>(_refreshMode) & Continuous) != 0; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool focused) override;

private:
    bool RefreshSafeArea();
    void Fit(const engine::Rect& area);
    engine::Routine RefreshAfterStart();
};

class SafeAreaChildAntiFitter : public engine::Component {
public:
    int32_t _antiFitMode = SafeAreaFitter::FIT_MODE_ALL;
    engine::Ref<engine::RectTransform> _trans;
    engine::Ref<SafeAreaFitter> _parentFitter;
    engine::Vector2 _originalAnchorMin{0.0f};
    engine::Vector2 _originalAnchorMax{1.0f};

    void Start() override;
    // Sets the anchors so that the edges the parent fitted reach the screen's edges again.
    void AntiFit();

private:
    engine::Routine Follow();
};

class SafeAreaBottom : public engine::Component {
public:
    enum class SimDevice : int32_t { None = 0, iPhoneX = 1 };

    engine::Ref<engine::RectTransform> Panel;
    engine::Rect LastSafeArea{};
    static inline SimDevice Sim = SimDevice::iPhoneX;  // only inside the editor
    // Normalised safe areas of the simulated phone: portrait, landscape.
    static constexpr engine::Rect NSA_iPhoneX[2] = {{0.0f, 0.04187192f, 1.0f, 0.9039409f},
                                                    {0.054187194f, 0.056f, 0.89162564f, 0.944f}};

    void Awake() override;
    void Update() override;
    void Refresh();

private:
    static engine::Rect GetSafeArea();
    void ApplySafeArea(const engine::Rect& area);
};
