/*
 * Groups the linear stage catalogue into map pages and converts between stage indexes and page
 * numbers on a map that has no last page. Init builds the real pages once; GetPageIndex and
 * GetPageData then compute later pages by repeating pages 1 onwards, so page 0 occurs once.
 * InitForceShowData compares progress with the saved cursor and RevealForced moves that cursor,
 * which is why Init has to run first.
 */
#include "data/StageMapData.h"

#include <string>

#include "platform/app/Log.h"

void StageMapData::Init(std::shared_ptr<const StageConfigFile> config, std::shared_ptr<const UserProfileData> profile) {
    m_Config = std::move(config);
    m_Profile = std::move(profile);
    // Reads m_Config, so it follows the assignment above; the page lists point into that
    // catalogue, which m_Config keeps alive.
    PageList = GetStageList();
    m_SaveData = StageMapSaveData::Load();
}

std::vector<StageMapPageData> StageMapData::GetStageList() const {
    std::vector<StageMapPageData> pages;
    if (!m_Config) return pages;
    for (const StageItemConfigData& stage : m_Config->levels) {
        StageMapPageData* page = nullptr;
        for (auto& p : pages)
            if (p.stageType == stage.stageType) page = &p;
        if (!page) {
            pages.emplace_back();
            page = &pages.back();
            page->stageType = stage.stageType;
        }
        page->list.push_back(&stage);
    }
    int32_t before = 0;
    for (size_t k = 0; k < pages.size(); ++k) {
        pages[k].index = static_cast<int32_t>(k);
        pages[k].realIndex = static_cast<int32_t>(k);
        pages[k].start = 1 + before;
        pages[k].end = pages[k].start + static_cast<int32_t>(pages[k].list.size()) - 1;
        before += static_cast<int32_t>(pages[k].list.size());
    }
    return pages;
}

// Inverse of GetPageData. With pages 1-10, 11-15 and 16-20, d is 10: stage 21 gives k = 1, folds
// to 11 on page 1 and returns 1 + 2 * 1 = 3. Stage 30 gives k = 2, folds to 10 on page 0 and
// returns 4.
int32_t StageMapData::GetPageIndex(int32_t s) const {
    if (PageList.empty()) return 0;
    const StageMapPageData& first = PageList.front();
    const StageMapPageData& last = PageList.back();
    const int32_t n = static_cast<int32_t>(PageList.size());
    const int32_t d = last.end - first.end;
    int32_t k = 0;
    if (s > last.end) {
        // A single page repeats nothing; the catalogue check refuses it, so this only guards the division.
        if (d <= 0) return 0;
        k = ((s - last.end) / d) + 1;
        s -= k * d;
    }
    for (const StageMapPageData& page : PageList)
        if (page.start <= s && s <= page.end) return page.index + (n - 1) * k;
    return 0;
}

StageMapPageData StageMapData::GetPageData(int32_t p) const {
    if (PageList.empty()) return {};
    const StageMapPageData& first = PageList.front();
    const StageMapPageData& last = PageList.back();
    const int32_t pageCycle = last.index - first.index;
    int32_t q = 0;
    int32_t r = 0;
    // Page 0 is the first real page; with two real pages (a cycle of 1) "(p - 1) div 1" would make it the
    // second page shifted back by a whole cycle, so the first page is taken as it is.
    if (p > 0 && pageCycle > 0) {
        q = (p - 1) / pageCycle;
        r = p - pageCycle * q;
    } else if (p != 0) {
        engine::Log::Error("StageMapData.GetPageData: page " + std::to_string(p) + " does not exist");
    }
    const StageMapPageData& real = PageList[static_cast<size_t>(r)];
    // Each repeat skips page 0, so numbers grow by the stages of the other pages: with 1-10, 11-15
    // and 16-20, page 3 is page 1 shifted by 10, stages 21-25.
    const int32_t shift = q * (last.end - first.end);
    StageMapPageData page;
    page.stageType = real.stageType;
    page.list = real.list;
    page.index = p > 0 && pageCycle > 0 ? p : 0;
    page.realIndex = r;
    page.start = real.start + shift;
    page.end = real.end + shift;
    return page;
}

void StageMapData::InitForceShowData(int32_t currentStageIndex) {
    forceStageItemData = nullptr;
    if (m_Config) {
        const StageItemConfigData* record = m_Config->GetStageItemData(currentStageIndex);
        // The saved index must be lower, so a stage already revealed does not open the map again.
        if (record && record->forceShow && m_SaveData.stageIndex < currentStageIndex) forceStageItemData = record;
    }
    const int32_t frontier = m_Profile ? m_Profile->maxLevel : 1;
    StageMapPageData page = GetPageData(GetPageIndex(frontier));
    maxPageIndex = page.index;
    if (page.index > m_SaveData.showIndex) {
        forcePageData = std::move(page);
    } else {
        forcePageData.reset();
    }
}

void StageMapData::RevealForced(int32_t currentStageIndex) {
    if (!needForceShowMap()) return;
    if (forcePageData) {
        // Both cursor fields are taken before forcePageData is reset below.
        m_SaveData.preIndex = m_SaveData.showIndex;
        m_SaveData.showIndex = forcePageData->index;
    }
    if (forceStageItemData) m_SaveData.stageIndex = currentStageIndex;
    forcePageData.reset();
    forceStageItemData = nullptr;
    m_SaveData.Save();
}
