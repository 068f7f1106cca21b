// Horizontal scrolling of the data-aware controls by whole columns: the scroll bar's arrows step
// from column edge to column edge and a dragged thumb lands on one.
#include "dbtreelist/qmDBCtrl.h"
#include "platform/forms/Messages.h"
#include "platform/forms/WinApi.h"

#include <algorithm>

void TCustomqmDBTreeListControl::Dispatch(TMessage& message) {
    if (message.Msg == WM_HSCROLL && ScrollByColumns(message.WParamLo())) return;
    TCustomqmTreeListControl::Dispatch(message);
}

// Only the first header row counts: a lower row's columns start again at their band's edge, so
// stepping into them would scroll back.
std::vector<int> TCustomqmDBTreeListControl::ScrollColumnEdges() const {
    std::vector<int> edges;
    for (int band = 0; band < GetVisibleBandCount(); ++band) {
        if (!IsBandScrollable(band)) continue;
        int left = GetBandOffset(band);
        for (int position = 0; position < GetBandRowHeaderCount(band, 0); ++position) {
            edges.push_back(left);
            left += GetHeaderDisplayWidth(GetHeaderAtPosition(band, 0, position));
        }
    }
    return edges;
}

bool TCustomqmDBTreeListControl::ScrollByColumns(int code) {
    if (code != SB_LINELEFT && code != SB_LINERIGHT && code != SB_THUMBPOSITION && code != SB_THUMBTRACK)
        return false;
    if (!TakeFocus() || GetVisibleHeaderCount() == 0) return true;
    const std::vector<int> edges = ScrollColumnEdges();
    if (edges.empty()) return true;
    const int scrollable = GetScrollableWidth();
    const int left = GetLeftCoord();
    // The column whose span holds the position: the last one starting at or before it.
    const auto columnAt = [&edges](int position) {
        const auto after = std::upper_bound(edges.begin(), edges.end(), position);
        return std::max(static_cast<int>(after - edges.begin()) - 1, 0);
    };
    int column;
    if (code == SB_LINELEFT) {
        column = columnAt(left) - 1;
    } else if (code == SB_LINERIGHT) {
        column = columnAt(left) + 1;
    } else {
        TScrollInfo info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(GetHandle(), SB_HORZ, info);
        const int track = info.nTrackPos;
        if (track < 1 || track >= scrollable) {
            SetLeftCoord(track < 1 ? 0 : scrollable);
            return true;
        }
        if (track == left) return true;
        column = columnAt(track) + (2 * (track + GetScrollAreaWidth()) < scrollable ? -1 : 1);
    }
    // One past the last column is the right end: a step right never moves back.
    const int count = static_cast<int>(edges.size());
    column = std::clamp(column, 0, count);
    SetLeftCoord(column < count ? edges[column] : scrollable);
    return true;
}
