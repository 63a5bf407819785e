// A vertical scroll list of many cells that keeps only the cells in view: cell 0 at the top, each cell asked
// of a data source when it scrolls into view (provide, then fill) and handed back when it leaves, so a few
// cell objects serve any number of rows. Cells may differ in height; a cell's height is read after filling.
#pragma once

#include <map>
#include <vector>

#include "platform/ui/ScrollRect.h"

namespace engine {

class GameObject;

class IRecyclingListSource {
public:
    virtual ~IRecyclingListSource() = default;
    // A cell object for this index: a parked one or a new one. The list puts it under its content.
    virtual GameObject* ProvideCell(int index) = 0;
    // Puts the cell's data for this index into it.
    virtual void FillCell(GameObject* cell, int index) = 0;
    // The cell left the view: park it for reuse (or destroy it).
    virtual void TakeBackCell(GameObject* cell) = 0;
};

class RecyclingList : public ScrollRect {
public:
    int totalCount = 0;
    float spacing = 0.0f;
    float paddingTop = 0.0f;
    float paddingBottom = 0.0f;
    // Height assumed for a cell that has not been filled yet.
    float defaultCellHeight = 100.0f;
    // Extra distance above and below the view kept filled, in viewport units.
    float cacheExtent = 0.0f;

    // The source must outlive the list or be set again; `owner`, when given, makes the list drop a source
    // whose owner is gone.
    void SetSource(IRecyclingListSource* source, Object* owner = nullptr);

    // Takes back every cell and fills the view again with cell `startIndex` where cell 0 stands at the top
    // (the top padding above it), moved further by
    // `contentOffset` (positive scrolls down the list). With `fillViewRect`, a start near the end still
    // leaves no empty space below the last cell.
    void RefillCells(int startIndex = 0, bool fillViewRect = false, float contentOffset = 0.0f);
    // Takes back every cell and fills the view again with the last cell at its bottom.
    void RefillCellsFromEnd();
    // Fills the cells in view again with their data where they stand.
    void RefreshCells();
    void ClearCells();
    // Scrolls so that cell `index` stands where cell 0 stands at the top (as far as the ends allow).
    void ScrollToCell(int index, float seconds);

    // The cells now in use, by index.
    const std::map<int, GameObject*>& cells() const { return m_cells; }
    GameObject* CellAt(int index) const;
    // Distance from the content's top to the top of a cell (with the current height estimates).
    float CellTop(int index) const;
    float CellHeight(int index) const;
    float ContentHeight() const;

protected:
    void OnContentMoved() override;
    void OnScrollFinished() override;

private:
    void UpdateCells();
    void LayoutContent();
    void PlaceCell(GameObject* cell, int index);
    float ScrollOffset() const;  // how far the content's top is above the view's top
    float TargetOffset(int index) const;
    void SetScrollOffset(float offset);
    IRecyclingListSource* Source() const;

    IRecyclingListSource* m_source = nullptr;
    std::shared_ptr<ObjectLife> m_sourceLife;
    bool m_hasOwner = false;
    std::map<int, GameObject*> m_cells;
    std::vector<float> m_heights;  // measured heights, < 0 while unknown
    bool m_updating = false;
    // The cell a timed scroll is heading for: heights learned on the way move it, so the scroll follows.
    int m_scrollTarget = -1;
    int m_scrollTargetSerial = -1;
};

}  // namespace engine
