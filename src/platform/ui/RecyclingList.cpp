/*
 * Turns a scroll position into a set of live cells. When the content moves, UpdateCells finds the
 * index range that crosses the view from the scroll offset and the known or assumed heights, takes
 * back cells outside it, then provides, parents, fills and measures the missing ones. Measured
 * heights are kept in m_heights and feed CellTop and ContentHeight, so offsets and content size
 * shift as the list learns them. The refill methods forget those heights and start over, while a
 * timed scroll to a cell has its end point recomputed as heights arrive.
 */
#include "platform/ui/RecyclingList.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Log.h"
#include "platform/scene/GameObject.h"

namespace engine {

void RecyclingList::SetSource(IRecyclingListSource* source, Object* owner) {
    m_source = source;
    m_hasOwner = owner != nullptr;
    m_sourceLife = owner ? owner->Life() : nullptr;
}

IRecyclingListSource* RecyclingList::Source() const {
    // m_hasOwner keeps "no owner was given" apart from "the owner is gone"; in the first case
    // m_sourceLife is null too, yet the source still counts.
    if (m_hasOwner && (!m_sourceLife || !m_sourceLife->object)) return nullptr;
    return m_source;
}

float RecyclingList::CellHeight(int index) const {
    // An index past the vector is possible when totalCount was raised after the last resize; it
    // gets the assumed height, like a negative entry.
    if (index >= 0 && index < static_cast<int>(m_heights.size()) && m_heights[static_cast<size_t>(index)] >= 0.0f)
        return m_heights[static_cast<size_t>(index)];
    return defaultCellHeight;
}

// Sums from the first cell, so the cost grows with the index. With top padding 10, spacing 5 and
// heights of 100, cell 2 starts at 10 + 105 + 105 = 220.
float RecyclingList::CellTop(int index) const {
    float top = paddingTop;
    for (int i = 0; i < index && i < totalCount; ++i) top += CellHeight(i) + spacing;
    return top;
}

float RecyclingList::ContentHeight() const {
    if (totalCount <= 0) return paddingTop + paddingBottom;
    // Goes through the last cell so that no spacing follows it: three such cells with bottom
    // padding 10 give 220 + 100 + 10 = 330.
    return CellTop(totalCount - 1) + CellHeight(totalCount - 1) + paddingBottom;
}

GameObject* RecyclingList::CellAt(int index) const {
    auto it = m_cells.find(index);
    return it == m_cells.end() ? nullptr : it->second;
}

float RecyclingList::ScrollOffset() const { return content ? content->anchoredPosition().y : 0.0f; }

void RecyclingList::SetScrollOffset(float offset) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 a = c->anchoredPosition();
    c->SetAnchoredPosition({a.x, offset});
}

void RecyclingList::LayoutContent() {
    RectTransform* c = content.get();
    if (!c) return;
    // The content hangs from the view's top edge, so its anchored y is how far the list has scrolled.
    if (c->anchorMin().y != 1.0f || c->anchorMax().y != 1.0f)
        c->SetAnchors({c->anchorMin().x, 1.0f}, {c->anchorMax().x, 1.0f});
    // With the pivot on the top edge a new height grows the content downwards, so the scroll
    // offset and the cells above stay put.
    if (c->pivot().y != 1.0f) c->SetPivot({c->pivot().x, 1.0f});
    float h = ContentHeight();
    if (c->size().y != h) c->SetSizeWithCurrentAnchors(RectAxis::Vertical, h);
}

void RecyclingList::PlaceCell(GameObject* cell, int index) {
    RectTransform* rt = RectOf(cell);
    if (!rt) return;
    if (rt->anchorMin().y != 1.0f || rt->anchorMax().y != 1.0f)
        rt->SetAnchors({rt->anchorMin().x, 1.0f}, {rt->anchorMax().x, 1.0f});
    if (rt->pivot().y != 1.0f) rt->SetPivot({rt->pivot().x, 1.0f});
    Vector2 a = rt->anchoredPosition();
    // Negative because y points up and the cell hangs from the content's top edge: a top of 220
    // becomes y = -220.
    float y = -CellTop(index);
    if (a.y != y) rt->SetAnchoredPosition({a.x, y});
}

void RecyclingList::ClearCells() {
    IRecyclingListSource* source = Source();
    // The map is emptied before the callbacks run, so a source that looks at the list from
    // TakeBackCell finds no cell there. With no source the cells just leave the map.
    auto cells = std::move(m_cells);
    m_cells.clear();
    for (auto& [index, cell] : cells)
        if (source) source->TakeBackCell(cell);
}

void RecyclingList::UpdateCells() {
    RectTransform* c = content.get();
    // A nested call, say from a FillCell that moves the content, returns here, so a second pass
    // can't change m_cells under the first.
    if (m_updating || !c) return;
    m_updating = true;
    // Keeps the heights already measured for indices that remain and marks added ones unknown.
    m_heights.resize(static_cast<size_t>(std::max(0, totalCount)), -1.0f);
    IRecyclingListSource* source = Source();
    LayoutContent();

    // Filling a cell can change its height and so every cell below it: settle in a few rounds.
    for (int round = 0; round < 4; ++round) {
        float offset = ScrollOffset();
        float viewH = ViewBounds().height;
        // The window is measured downwards from the content's top: offset 250, view 300 and
        // cacheExtent 50 give 200 to 600.
        float top = offset - cacheExtent, bottom = offset + viewH + cacheExtent;
        // Starts as an empty range; if no cell crosses the window, the cells in use are all taken
        // back and none is provided.
        int first = totalCount, last = -1;
        float y = paddingTop;
        for (int i = 0; i < totalCount; ++i) {
            float h = CellHeight(i);
            // Strict on both sides, so a cell that merely touches an edge is out: with 100-high
            // cells, no padding or spacing and a window of 200 to 600, cells 2 to 5 are in.
            if (y < bottom && y + h > top) {
                first = std::min(first, i);
                last = i;
            }
            if (y >= bottom) break;
            y += h + spacing;
        }
        // Leaving cells go back before new ones are asked for, so the source can hand out the same
        // objects again in this round.
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            if (it->first < first || it->first > last || it->first >= totalCount) {
                GameObject* cell = it->second;
                it = m_cells.erase(it);
                if (source) source->TakeBackCell(cell);
            } else {
                ++it;
            }
        }
        bool changed = false;
        if (source) {
            for (int i = first; i <= last; ++i) {
                if (m_cells.count(i)) continue;
                GameObject* cell = source->ProvideCell(i);
                // The index stays out of m_cells, so a later round or pass asks for it again.
                if (!cell) {
                    Log::Error("RecyclingList: no cell provided for index " + std::to_string(i));
                    continue;
                }
                cell->transform().SetParent(&c->transform(), false);
                // Parented and recorded before filling, so during FillCell the cell already sits
                // under the content and CellAt finds it.
                m_cells[i] = cell;
                source->FillCell(cell, i);
                if (RectTransform* rt = RectOf(cell)) {
                    float h = rt->rect().height;
                    if (h != m_heights[static_cast<size_t>(i)]) {
                        // Must be compared before the height is stored. With a default of 100, a
                        // measured 100 moves nothing and needs no new round, but 140 pushes the
                        // cells below down by 40, perhaps out of the window.
                        changed = changed || (h != CellHeight(i));
                        m_heights[static_cast<size_t>(i)] = h;
                    }
                }
            }
        }
        if (!changed) break;
        LayoutContent();
    }
    // Positions are written after the rounds, for kept cells too, since a height learned above one
    // changes its top.
    for (auto& [index, cell] : m_cells) PlaceCell(cell, index);
    m_updating = false;
}

void RecyclingList::OnContentMoved() {
    UpdateCells();
    // The serial check leaves a different scroll, such as one to a normalised position, with its
    // own end point.
    if (m_scrollTarget >= 0 && m_scrollTargetSerial == scrollSerial() && scrollAnimating() && content)
        RetargetAnimation({content->anchoredPosition().x, TargetOffset(m_scrollTarget)});
}

float RecyclingList::TargetOffset(int index) const {
    float maxOffset = std::max(0.0f, ContentHeight() - ViewBounds().height);
    // Taking off the top padding puts the cell where cell 0 stands at offset 0. Cell 2 at 220 with
    // padding 10 wants 210, but content of 330 in a view of 300 allows no more than 30.
    return std::clamp(CellTop(index) - paddingTop, 0.0f, maxOffset);
}

void RecyclingList::OnScrollFinished() {
    int index = m_scrollTarget;
    if (index < 0 || m_scrollTargetSerial != scrollSerial()) return;
    // Cleared first, so this scroll is settled once and later moves no longer follow the cell.
    m_scrollTarget = -1;
    // Cells measured on arrival may still shift the target a little: settle on it.
    for (int round = 0; round < 4; ++round) {
        float target = TargetOffset(index);
        if (std::abs(ScrollOffset() - target) < 0.01f) break;
        SetScrollOffset(target);
        UpdateCells();
    }
}

void RecyclingList::RefillCells(int startIndex, bool fillViewRect, float contentOffset) {
    m_scrollTarget = -1;
    ClearCells();
    StopMovement();
    // All measurements are dropped, so the start offset below rests on defaultCellHeight; cells
    // above the start keep that estimate until they come into view.
    m_heights.assign(static_cast<size_t>(std::max(0, totalCount)), -1.0f);
    LayoutContent();
    startIndex = std::clamp(startIndex, 0, std::max(0, totalCount - 1));
    float offset = CellTop(startIndex) - paddingTop + contentOffset;
    if (fillViewRect) offset = std::min(offset, std::max(0.0f, ContentHeight() - ViewBounds().height));
    SetScrollOffset(offset);
    UpdateCells();
    if (fillViewRect) {
        // Measured heights may have shortened the list below the start.
        float maxOffset = std::max(0.0f, ContentHeight() - ViewBounds().height);
        if (ScrollOffset() > maxOffset) {
            SetScrollOffset(maxOffset);
            UpdateCells();
        }
    }
}

void RecyclingList::RefillCellsFromEnd() {
    m_scrollTarget = -1;
    ClearCells();
    StopMovement();
    m_heights.assign(static_cast<size_t>(std::max(0, totalCount)), -1.0f);
    LayoutContent();
    // A first guess from assumed heights; filling the cells there may lengthen or shorten the
    // list, hence the second placement below.
    SetScrollOffset(std::max(0.0f, ContentHeight() - ViewBounds().height));
    UpdateCells();
    float maxOffset = std::max(0.0f, ContentHeight() - ViewBounds().height);
    if (ScrollOffset() != maxOffset) {
        SetScrollOffset(maxOffset);
        UpdateCells();
    }
}

void RecyclingList::RefreshCells() {
    IRecyclingListSource* source = Source();
    if (!source) return;
    for (auto& [index, cell] : m_cells) source->FillCell(cell, index);
    UpdateCells();
}

void RecyclingList::ScrollToCell(int index, float seconds) {
    RectTransform* c = content.get();
    if (!c || totalCount <= 0) return;
    m_scrollTarget = std::clamp(index, 0, totalCount - 1);
    // Set ahead of StartAnimation because a duration of 0 or less runs OnContentMoved and
    // OnScrollFinished before that call returns, and both compare the serials.
    m_scrollTargetSerial = scrollSerial() + 1;  // the serial of the scroll about to start
    StartAnimation({c->anchoredPosition().x, TargetOffset(m_scrollTarget)}, seconds);
}

}  // namespace engine
