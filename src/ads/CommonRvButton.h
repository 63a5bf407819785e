// A rewarded-ad button with two faces: the available one starts the ad, the other shows while none is ready.
#pragma once

#include <functional>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"

class CommonRvButton : public engine::Component {
public:
    engine::Ref<engine::Button> _rvAvailable;
    engine::Ref<engine::Button> _rvUnAvilable;
    std::string m_Location;
    float delayCallTime = 0.0f;
    std::function<void()> OnRvCallBack;
    std::function<void()> OnRvFailCallBack;
    std::function<void()> OnRvButtonClick;
    std::function<void()> RvUnAvilable;
    std::function<void()> RvStateCallBack;
    std::function<void()> NoRvStateCallBack;

    void SetLocation(const std::string& location) { m_Location = location; }
    // Neither face takes clicks any more; both keep their visibility.
    void CloseButton();
    void OnRvStateChange(bool isReady);
    void OnRvClick();
    void PlayUnAvilableSFX();
    void OnRvPlayCallBack(bool success);

    void Start() override;
    void OnDestroy() override;

private:
    int m_ReadyHandle = 0;
};
