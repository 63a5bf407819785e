// The debug menu's model: groups of buttons, each group shown with a template of its own. Filled once at
// start-up; the menu screen is rebuilt from it every time it opens.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/Object.h"

namespace engine {
class GameObject;
}
class DebugLayer2Button;

struct DebugLayer2ButtonData {
    std::string name;
    std::function<void()> OnClickAction;
    engine::Ref<DebugLayer2Button> button;  // the button made for this entry while the menu is open
};

struct DebugLayer2TemplatesData {
    std::string name;           // group title
    std::string templatesName;  // resource path of the group's template
    int32_t order = 0;          // higher shows first
    std::function<void(engine::GameObject*)> OnCreateAction;
    std::function<bool()> ActiveFunc;  // when set and false, the group is left out
    std::vector<DebugLayer2ButtonData> buttonList;

    DebugLayer2TemplatesData& AddButton(std::string buttonName, std::function<void()> onClick);
    DebugLayer2TemplatesData& AddButtons(std::vector<std::pair<std::string, std::function<void()>>> buttons);
};

class DebugLayer2Config {
public:
    static constexpr const char* kDefaultTemplate = "layer2_ChildPrefabs";

    // Groups keep their address for the life of the model, so callers may hold on to them.
    DebugLayer2TemplatesData& Add(std::string name, std::string templatesName);
    DebugLayer2TemplatesData& AddDefaultTemplates(std::string name) { return Add(std::move(name), kDefaultTemplate); }
    // By order, highest first; equal orders in the order added.
    std::vector<DebugLayer2TemplatesData*> GetSortList();

    const std::deque<DebugLayer2TemplatesData>& templatesList() const { return m_templatesList; }

private:
    std::deque<DebugLayer2TemplatesData> m_templatesList;
};
