// A list of callbacks raised together; subscribers join with Add and leave with the handle Add gave them,
// which stands in for the callback's identity.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class GameEvent {
public:
    using Handler = std::function<void(Args...)>;

    // An empty callback joins nothing and gets handle 0, which Remove ignores.
    int Add(Handler handler) {
        if (!handler) return 0;
        int id = ++m_NextId;
        m_Handlers.emplace_back(id, std::move(handler));
        return id;
    }
    bool Remove(int id) {
        for (auto it = m_Handlers.begin(); it != m_Handlers.end(); ++it) {
            if (it->first == id) {
                m_Handlers.erase(it);
                return true;
            }
        }
        return false;
    }
    bool HasSubscribers() const { return !m_Handlers.empty(); }
    std::size_t Count() const { return m_Handlers.size(); }
    void Clear() { m_Handlers.clear(); }

    // A subscriber may join or leave from inside its callback: the ones present when the raise began are
    // called in joining order, except those that left before their turn.
    void Raise(Args... args) const {
        std::vector<int> ids;
        ids.reserve(m_Handlers.size());
        for (const auto& entry : m_Handlers) ids.push_back(entry.first);
        for (int id : ids) {
            for (const auto& entry : m_Handlers) {
                if (entry.first != id) continue;
                Handler handler = entry.second;
                handler(args...);
                break;
            }
        }
    }

private:
    std::vector<std::pair<int, Handler>> m_Handlers;
    int m_NextId = 0;
};
