/*
 * Stores the debug menu's groups and buttons in the order added, and hands the groups out sorted
 * as pointers into the model, so what a caller writes through them stays there.
 */
#include "core/debug/DebugLayer2Config.h"

#include <algorithm>

DebugLayer2TemplatesData& DebugLayer2TemplatesData::AddButton(std::string buttonName, std::function<void()> onClick) {
    // Growing this vector may move earlier entries, so don't keep a pointer to one while buttons
    // are still being added.
    buttonList.push_back(DebugLayer2ButtonData{std::move(buttonName), std::move(onClick), {}});
    return *this;
}

DebugLayer2TemplatesData& DebugLayer2TemplatesData::AddButtons(
    std::vector<std::pair<std::string, std::function<void()>>> buttons) {
    for (auto& [buttonName, onClick] : buttons) AddButton(std::move(buttonName), std::move(onClick));
    return *this;
}

DebugLayer2TemplatesData& DebugLayer2Config::Add(std::string name, std::string templatesName) {
    DebugLayer2TemplatesData& group = m_templatesList.emplace_back();
    group.name = std::move(name);
    group.templatesName = std::move(templatesName);
    return group;
}

std::vector<DebugLayer2TemplatesData*> DebugLayer2Config::GetSortList() {
    std::vector<DebugLayer2TemplatesData*> sorted;
    for (auto& group : m_templatesList) sorted.push_back(&group);
    // Groups added with orders 0, 5, 0 come out as second, first, third.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DebugLayer2TemplatesData* a, const DebugLayer2TemplatesData* b) { return a->order > b->order; });
    return sorted;
}
