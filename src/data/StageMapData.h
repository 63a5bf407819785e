// The stage map model: one page per track family built from the catalogue, repeated without end past the
// last page with stage numbers that keep counting, and the decision whether the map must open by itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/StageConfigFile.h"
#include "data/StageMapSaveData.h"
#include "data/UserProfileData.h"

class StageMapPageData {
public:
    StageType stageType = StageType::StageA;
    std::vector<const StageItemConfigData*> list;  // the page's stages in catalogue order
    bool locked = false;                           // never set
    int32_t index = 0;                             // page index, 0 for the first page
    int32_t start = 0;                             // stage index of the first stage
    int32_t end = 0;                               // stage index of the last stage
    int32_t realIndex = 0;                         // position in PageList of the page shown

    bool Contains(int32_t stageIndex) const { return start <= stageIndex && stageIndex <= end; }
};

class StageMapData {
public:
    std::vector<StageMapPageData> PageList;
    std::optional<StageMapPageData> forcePageData;
    int32_t maxPageIndex = 0;
    const StageItemConfigData* forceStageItemData = nullptr;

    // Builds the real pages from the catalogue and reads the saved cursor. The model keeps both objects.
    void Init(std::shared_ptr<const StageConfigFile> config, std::shared_ptr<const UserProfileData> profile);

    std::vector<StageMapPageData> GetStageList() const;
    int32_t GetPageIndex(int32_t stageIndex) const;
    StageMapPageData GetPageData(int32_t pageIndex) const;
    // Decides the forced map at a start of the race scene, for the stage that is about to be laid out.
    void InitForceShowData(int32_t currentStageIndex);

    // The map has been seen: what it was forced open for (a new page, a highlighted stage) counts as revealed,
    // the cursor moves and is saved, so the next race scene does not force it again.
    void RevealForced(int32_t currentStageIndex);

    bool needForceShowMap() const { return forcePageData.has_value() || forceStageItemData != nullptr; }
    StageMapSaveData& SaveData() { return m_SaveData; }
    const StageMapSaveData& SaveData() const { return m_SaveData; }

private:
    std::shared_ptr<const StageConfigFile> m_Config;
    std::shared_ptr<const UserProfileData> m_Profile;
    StageMapSaveData m_SaveData;
};
