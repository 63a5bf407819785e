// Callback lists for UI events (a button's click, a list's value change). Listeners are left by the id that
// joining returned, since callables cannot be compared.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

using UiListenerId = int;

template <class... Args>
class UiEvent {
public:
    using Callback = std::function<void(Args...)>;

    // An empty callable is ignored and returns 0.
    UiListenerId AddListener(Callback callback) {
        if (!callback) return 0;
        UiListenerId id = ++m_nextId;
        m_listeners.push_back({id, std::move(callback)});
        return id;
    }
    void RemoveListener(UiListenerId id) {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
            if (it->id == id) {
                m_listeners.erase(it);
                return;
            }
        }
    }
    void RemoveAllListeners() { m_listeners.clear(); }
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }

    // Calls every listener in joining order. A listener may join or leave the list while it runs: the call
    // goes to the listeners that were there when Invoke began.
    void Invoke(Args... args) {
        auto snapshot = m_listeners;
        for (auto& l : snapshot) l.callback(args...);
    }

private:
    struct Listener {
        UiListenerId id;
        Callback callback;
    };
    std::vector<Listener> m_listeners;
    UiListenerId m_nextId = 0;
};

}  // namespace engine
