#include "ui/framework/GameBackService.h"

#include "platform/input/Input.h"

void GameBackService::AddListener(IBackButtonListener* listener) {
    if (!listener) return;
    GameBackService* service = Instance();
    if (!service) return;  // quitting
    BackListenerSlot slot;
    slot.listener = listener;
    if (auto* object = dynamic_cast<engine::Object*>(listener)) {
        slot.life = object->Life();
        slot.tracked = true;
    }
    service->list.insert(service->list.begin(), std::move(slot));
}

void GameBackService::RemoveListener(IBackButtonListener* listener) {
    if (!listener) return;
    GameBackService* service = Instance();
    if (!service) return;
    for (auto it = service->list.begin(); it != service->list.end(); ++it) {
        if (it->listener == listener) {
            service->list.erase(it);
            return;
        }
    }
}

void GameBackService::Update() {
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape) && !engine::Input::GetKeyDown(engine::KeyCode::Back)) return;
    HandleBackKey();
}

void GameBackService::HandleBackKey() {
    // Without a veto the key goes through; the game sets one before the first frame.
    if (disableDelegate && disableDelegate()) return;
    // A copy: a handler may add or remove listeners; removed ones that are gone read empty and are skipped.
    std::vector<BackListenerSlot> snapshot = list;
    for (const BackListenerSlot& slot : snapshot) {
        IBackButtonListener* listener = slot.get();
        if (!listener) continue;
        if (listener->HandleBackButtonPress()) return;
    }
}

std::vector<IBackButtonListener*> GameBackService::Listeners() const {
    std::vector<IBackButtonListener*> out;
    for (const BackListenerSlot& slot : list)
        if (IBackButtonListener* l = slot.get()) out.push_back(l);
    return out;
}
