// Tree-list mouse handling: one interaction state byte driven by presses, moves and releases
// (sizing lines, pressed captions and buttons, node clicks with selection, the delayed editor),
// the sizing limits and commits, and the window messages the control answers itself.
#include "platform/forms/WinApi.h"
#include "platform/graphics/Canvas.h"
#include "treelist/qmTL.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Timer ids of the control's window: the delayed editor and the row-selecting scroll.
constexpr UINT_PTR ShowEditorTimerId = 2;
// Both ids are told apart in HandleTimer, which first lets DragTimer claim a tick, so a new timer
// on this window needs an id that clashes with neither of these nor with the drag timers.
constexpr UINT_PTR SelectScrollTimerId = 1;
// MouseMove compares with a strict greater-than on each axis, so a press that wanders 5 pixels is
// still a click and the sixth pixel, across or down, turns it into a drag.
constexpr int DragThreshold = 5;

// These are the codes where a right press or a double click counts as a press on the node itself.
// The expand button and the indicator are left out on purpose: MouseDown and NodePress test them
// separately, because they answer presses differently.
bool IsNodeCode(TqmTreeListHitTest code) {
    return code == htIcon || code == htStateIcon || code == htCell || code == htNewItemRow ||
           code == htRowFooter || code == htPreview;
}

bool IsVerticalSizing(TqmTreeListState state) {
    return state == tsBandPanelSizing || state == tsHeaderPanelSizing || state == tsRowSizing;
}

bool IsSizing(TqmTreeListState state) {
    return state == tsHeaderSizing || state == tsBandSizing || IsVerticalSizing(state);
}

} // namespace

// Entering the editing state also drops the editor's text selection and ends a running search, so
// callers should come through here rather than assign state_. Setting the state it already has
// does nothing, so those side effects run once per change.
void TCustomqmTreeList::SetState(TqmTreeListState value) {
    if (state_ == value) return;
    state_ = value;
    if (value == tsEditing) {
        if (editor_) editor_->Deselect();
        if (searching_) EndSearch();
    }
}

// Abandons the interaction in progress without applying it. States not listed, such as a node
// press or an edit, are left as they are. MouseMove and MouseUp also use it to end a press before
// acting on it, so they copy pressedBand_, pressedHeader_ or the button flags first, since this
// resets them.
void TCustomqmTreeList::CancelMode() {
    switch (state_) {
    case tsHeaderSizing:
    case tsBandSizing:
    case tsBandPanelSizing:
    case tsHeaderPanelSizing:
    case tsRowSizing:
        // The line must be erased before the state changes: DrawSizingLineAt picks its shape from
        // state_, and inverting a different shape would leave the old line on the screen.
        DrawSizingLine();
        SetState(tsNormal);
        break;
    case tsBandDown:
        SetState(tsNormal);
        pressedBand_ = -1;
        RepaintArea(0);
        break;
    case tsHeaderDown:
        SetState(tsNormal);
        pressedHeader_ = -1;
        RepaintArea(2);
        break;
    case tsHeaderDragging:
        EndHeaderDragging(false);
        break;
    case tsBandDragging:
        EndBandDragging(false);
        break;
    case tsBandButtonDown:
    case tsHeaderButtonDown: {
        // Read before SetState, because the area to repaint depends on which of the two corner
        // buttons was down.
        const bool band = state_ == tsBandButtonDown;
        SetState(tsNormal);
        bandButtonIn_ = headerButtonIn_ = false;
        RepaintArea(band ? 1 : 3);
        break;
    }
    default:
        break;
    }
}

// 0 band panel, 1 band corner, 2 header panel, 3 header corner, 4 new-item row: repainted now.
void TCustomqmTreeList::RepaintArea(int area) {
    if (!HandleAllocated()) return;
    TqmTreeListDrawInfo info;
    CalcAreaRects(info);
    // The order of this array is the numbering the callers use, so inserting an entry in the
    // middle would make every call after it repaint the wrong area.
    const TRect rects[] = {info.BandPanel, info.BandCorner, info.HeaderPanel, info.HeaderCorner,
                           info.NewItemRow};
    InvalidateRect(rects[area]);
    // Painting at once rather than with the next paint message makes the pressed look appear
    // before any click handler runs.
    UpdateNow();
}

// --- The sizing line ------------------------------------------------------------------------

// Inverts the line for the current sizing state at pos (drawn twice it disappears).
void TCustomqmTreeList::DrawSizingLineAt(int pos) {
    if (!HandleAllocated()) return;
    TqmTreeListDrawInfo info;
    CalcAreaRects(info);
    HDC dc = GetDC(GetHandle());
    // Releases the device context on scope exit, so it goes back to the window whichever way the
    // function is left.
    struct TRelease {
        HWND window;
        HDC dc;
        ~TRelease() { ReleaseDC(window, dc); }
    } release{GetHandle(), dc};
    TRect line;
    if (state_ == tsBandSizing)
        line = TRect(pos, info.BandPanel.Top ? info.BandPanel.Top : info.HeaderPanel.Top, pos + 2,
                     info.Nodes.Bottom);
    else if (state_ == tsHeaderSizing)
        line = TRect(pos, info.HeaderPanel.Top, pos + 1, info.Nodes.Bottom);
    else
        line = TRect(info.Client.Left, pos, info.Client.Right, pos + (state_ == tsRowSizing ? 1 : 2));
    InvertRect(dc, line);
}

// Takes the line off the screen by inverting it a second time. The flag makes repeated calls
// harmless, and sizingPos_ is kept, so CommitSizing can still read the final position after the
// line is gone.
void TCustomqmTreeList::DrawSizingLine() {
    if (!sizingLineShown_) return;
    sizingLineShown_ = false;
    DrawSizingLineAt(sizingPos_);
}

void TCustomqmTreeList::MoveSizingLine(int pos, int minPos, int maxPos) {
    // std::clamp needs its lower bound not to exceed the upper one. When the limits cross, the
    // minimum wins: with a minimum of 120 and a maximum of 90, every position becomes 120.
    pos = std::clamp(pos, minPos, std::max(minPos, maxPos));
    if (sizingLineShown_ && pos == sizingPos_) return;
    // The old line has to go before sizingPos_ is overwritten, since erasing means inverting at
    // the old position.
    DrawSizingLine();
    sizingPos_ = pos;
    sizingLineShown_ = true;
    DrawSizingLineAt(sizingPos_);
}

// Gives the range for the line's x position, not for the width. Both ends are in client
// coordinates, so the band's left edge is added to its minimum width; a band that isn't among the
// drawn ones is measured from the left of the node area.
void TCustomqmTreeList::GetBandSizingLimits(int band, int& minX, int& maxX) {
    TqmTreeListDrawInfo info;
    CalcDrawInfo(info);
    int origin = info.Nodes.Left;
    for (const TqmTreeListDrawBand& item : info.Bands)
        if (item.Index == band) origin = item.Rect.Left;
    // The first band also carries the group indent, so its smallest position lies that much
    // further right.
    minX = origin + GetBandMinWidth(band) + (band == 0 ? GetGroupIndentWidth() : 0);
    // With full sizing the band may grow past the window, and 100000 serves as no limit. Otherwise
    // the line, 2 pixels wide, stops while it still fits in the client area.
    maxX = IsBandFullSizing() ? 100000 : GetClientWidth() - 2;
}

void TCustomqmTreeList::GetHeaderSizingLimits(int header, int& minX, int& maxX) {
    TqmTreeListDrawInfo info;
    CalcDrawInfo(info);
    const TqmTreeListDrawHeader* item = FindDrawHeader(info, header);
    const int origin = item ? item->Rect.Left : info.Nodes.Left;
    // The indent counts only for a header that starts the first band; the other headers begin to
    // the right of it.
    minX = origin + GetHeaderMinWidth(header) + (item && item->FirstOfBand0 ? GetGroupIndentWidth() : 0);
    if (!IsAutoWidth() && IsHeaderFullSizing())
        maxX = 100000;
    else if (IsBandHeaderWidthNoBands())
        maxX = GetClientWidth() - 1;
    else {
        // The window edge is only the fallback here. When the header's band is drawn, its right
        // edge is the limit, so a header can't be pulled out of its own band.
        maxX = GetClientWidth() - 1;
        for (const TqmTreeListDrawBand& band : info.Bands)
            if (item && band.Index == item->Band) maxX = band.Rect.Right;
    }
}

void TCustomqmTreeList::GetRowSizingLimits(TqmTreeListNode* node, int& minY, int& maxY) {
    const TRect row = GetNodeRect(node);
    const int saved = rowHeight_;
    // The measuring runs with rowHeight_ lowered to the minimum and puts the real value back right
    // after, so minY shows how small this node's row can get. Nothing that depends on the real row
    // height may be called in between.
    rowHeight_ = minRowHeight_;
    minY = row.Top + GetNodeRowHeight(node, minRowHeight_, true);
    rowHeight_ = saved;
    TqmTreeListDrawInfo info;
    CalcAreaRects(info);
    maxY = info.Nodes.Bottom - 1;
}

// Finds the highest row count whose panel still ends at or above y, and at least 1. With panel
// heights of 20, 40 and 60 below top, an offset of 45 gives 2. SizingMove snaps the line to
// exactly such a height, measured from the same top, so the count reads back unchanged.
int TCustomqmTreeList::GetBandRowCountAt(int y) const {
    TqmTreeListDrawInfo info;
    const_cast<TCustomqmTreeList*>(this)->CalcAreaRects(info);
    const int top = info.Client.Top + groupPanelHeight_;
    int rows = 0;
    for (int n = 1; n <= GetBandMaxRowCount(); ++n)
        if (top + GetBandPanelHeight(n) <= y) rows = n;
    return std::max(rows, 1);
}

int TCustomqmTreeList::GetHeaderPanelRowCountAt(int y) const {
    TqmTreeListDrawInfo info;
    const_cast<TCustomqmTreeList*>(this)->CalcAreaRects(info);
    // Adding half a row rounds to the nearest count. With rows of 20 and the panel starting at 30,
    // y = 75 gives 55 / 20 = 2, while y = 80 gives 60 / 20 = 3. The inner maximum avoids a
    // division by zero, the outer one keeps at least one row.
    return std::max(1, (y + headerRowHeight_ / 2 - info.HeaderPanel.Top) / std::max(headerRowHeight_, 1));
}

// Turns the height a user dragged one node to into a default row height for the list. A node's
// height is computed from the default and need not equal it, so each candidate from the minimum up
// is tried and the largest whose result still fits is kept. Without a node or a fitting value the
// current height stays.
int TCustomqmTreeList::GetDefaultRowHeightAt(TqmTreeListNode* node, int height) {
    if (!node) return rowHeight_;
    int best = -1;
    for (int value = minRowHeight_; value <= height; ++value)
        if (GetNodeRowHeight(node, value, true) <= height) best = value;
    return best < 0 ? rowHeight_ : best;
}

void TCustomqmTreeList::SizingMove(int x, int y) {
    switch (state_) {
    case tsBandSizing:
    case tsHeaderSizing:
        MoveSizingLine(x, sizingMin_, sizingMax_);
        break;
    case tsBandPanelSizing: {
        TqmTreeListDrawInfo info;
        CalcAreaRects(info);
        const int top = info.Client.Top + groupPanelHeight_;
        // The line jumps between whole row counts, changing halfway between two panel heights.
        // With heights of 20 and 40 the switch from one row to two comes at an offset of 30.
        int rows = 1;
        for (int n = 2; n <= GetBandMaxRowCount(); ++n)
            if (y >= top + (GetBandPanelHeight(n - 1) + GetBandPanelHeight(n)) / 2) rows = n;
        MoveSizingLine(top + GetBandPanelHeight(rows), 0, 100000);
        break;
    }
    case tsHeaderPanelSizing: {
        TqmTreeListDrawInfo info;
        CalcAreaRects(info);
        // GetHeaderPanelRowCountAt has no upper bound, so the count is capped here before the line
        // is snapped to a row boundary.
        const int rows = std::clamp(GetHeaderPanelRowCountAt(y), 1, GetHeaderPanelMaxRowCount());
        MoveSizingLine(info.HeaderPanel.Top + rows * headerRowHeight_, 0, 100000);
        break;
    }
    case tsRowSizing:
        MoveSizingLine(y, sizingMin_, sizingMax_);
        break;
    default:
        break;
    }
}

// --- Committing a width ---------------------------------------------------------------------

// Proportional redistribution over the absorbers; the last one takes the remainder.
namespace {
// MulDiv rounds each share, so the shares alone might not add up. Taking 33, 33 and 34 from 100
// down to 50 gives 17 and 17, and the last gets the remaining 16 rather than a rounded 17. It
// changes nothing when there is no absorber or no old total to divide by.
void Redistribute(std::vector<int>& widths, const std::vector<int>& absorbers, int total, int oldTotal) {
    if (absorbers.empty() || oldTotal <= 0) return;
    int given = 0;
    for (std::size_t i = 0; i + 1 < absorbers.size(); ++i) {
        widths[absorbers[i]] = MulDiv(widths[absorbers[i]], total, oldTotal);
        given += widths[absorbers[i]];
    }
    widths[absorbers.back()] = total - given;
}

// Gives widths[index] its new width; the entries after it (before it, for the last) absorb the
// change in proportion. Answers the absorbers' new and old totals; an old total of 0 means none could.
struct TAbsorbed {
    int Total = 0;
    int OldTotal = 0;
};

// Keeps the sum of the widths constant while one entry changes. With 100, 50, 50 and the first set
// to 120, the absorbers' old total is 100 and the new one 100 + 100 - 120 = 80, which gives 120,
// 40, 40.
TAbsorbed ResizeWithin(std::vector<int>& widths, int index, int width) {
    const int old = widths[index];
    widths[index] = width;
    std::vector<int> absorbers;
    if (index == static_cast<int>(widths.size()) - 1)
        for (int i = 0; i < index; ++i)
            absorbers.push_back(i);
    else
        for (int i = index + 1; i < static_cast<int>(widths.size()); ++i)
            absorbers.push_back(i);
    int sum = 0;
    for (int i : absorbers)
        sum += widths[i];
    // With no other entry, or only empty ones, there is nothing to scale in proportion. The
    // resized entry keeps its new width all the same, so the sum changes in this case.
    if (sum <= 0) return {};
    const TAbsorbed absorbed{sum + old - width, sum};
    Redistribute(widths, absorbers, absorbed.Total, absorbed.OldTotal);
    return absorbed;
}

} // namespace

// Resizes a band in auto-width mode, where the other bands make up for the change. The width
// passed in is measured from the band's left edge, so for the first band it includes the group
// indent, which is taken off before the widths are compared.
void TCustomqmTreeList::ScaleBandWidthsAuto(int band, int width) {
    const int bands = GetVisibleBandCount();
    std::vector<int> widths(bands);
    for (int i = 0; i < bands; ++i)
        widths[i] = GetBandDisplayWidth(i);
    TqmTreeListUpdate update(this);
    if (const TAbsorbed absorbed =
            ResizeWithin(widths, band, width - (band == 0 ? GetGroupIndentWidth() : 0));
        absorbed.OldTotal > 0)
        ScaleBandWidths(absorbed.Total, absorbed.OldTotal);
    for (int i = 0; i < bands; ++i) {
        // SetBandWidthByHeaders expects a width with the indent and subtracts it again for the
        // first band, hence the addition here. SetBandWidth takes the width without it.
        if (IsBandHeaderWidth())
            SetBandWidthByHeaders(i, widths[i] + (i == 0 ? GetGroupIndentWidth() : 0));
        else
            SetBandWidth(i, widths[i]);
    }
}

// Resizes a header by letting its neighbours in the same row of the band absorb the change. The
// row's headers are gathered by position, so the index found in the loop is also the place in
// widths that ResizeWithin works on.
void TCustomqmTreeList::ScaleHeaderWidthsAuto(int band, int header, int width) {
    const int row = GetHeaderRowIndex(header);
    const int count = GetBandRowHeaderCount(band, row);
    std::vector<int> headers(count), widths(count);
    int index = 0;
    for (int i = 0; i < count; ++i) {
        headers[i] = GetHeaderAtPosition(band, row, i);
        widths[i] = GetHeaderDisplayWidth(headers[i]);
        if (headers[i] == header) index = i;
    }
    const int indent = band == 0 && index == 0 ? GetGroupIndentWidth() : 0;
    // The first header of the first band is displayed with the group indent included. It is
    // removed so that the shares are computed from plain widths, just as the indent is taken off
    // the dragged width when that header is the one being sized.
    if (band == 0 && count > 0) widths[0] -= GetGroupIndentWidth();
    TqmTreeListUpdate update(this);
    if (const TAbsorbed absorbed = ResizeWithin(widths, index, width - indent); absorbed.OldTotal > 0)
        ScaleBandHeaderWidths(band, absorbed.Total, absorbed.OldTotal);
    int rowTotal = 0;
    for (int i = 0; i < count; ++i) {
        SetHeaderWidth(headers[i], widths[i]);
        rowTotal += widths[i];
    }
    const int bandWidth = GetBandDisplayWidth(band);
    // Other header rows of the band follow the resized row in proportion. With a row total of 240
    // against a band width of 200, a header of 50 becomes 60. A band width of zero is skipped, as
    // MulDiv would answer -1.
    if (IsBandHeaderWidth() && bandWidth > 0)
        for (int other = 0, rows = GetBandHeaderRowCount(band); other < rows; ++other) {
            if (other == row) continue;
            for (int i = 0, n = GetBandRowHeaderCount(band, other); i < n; ++i) {
                const int h = GetHeaderAtPosition(band, other, i);
                SetHeaderWidth(h, MulDiv(GetHeaderWidth(h), rowTotal, bandWidth));
            }
        }
}

void TCustomqmTreeList::SetBandWidthByHeaders(int band, int width) {
    // Read once before any header is changed, so that each header and the final scaling are all
    // taken from the same old width.
    const int bandWidth = GetBandDisplayWidth(band);
    const int newWidth = width - (band == 0 ? GetGroupIndentWidth() : 0);
    // ScaleBandWidthsAuto calls this in a loop while its own update object is still alive, so the
    // update is given null when the list is already locked.
    TqmTreeListUpdate update(IsLocked() ? nullptr : this);
    if (bandWidth > 0)
        for (int row = 0, rows = GetBandHeaderRowCount(band); row < rows; ++row)
            for (int i = 0, n = GetBandRowHeaderCount(band, row); i < n; ++i) {
                const int h = GetHeaderAtPosition(band, row, i);
                SetHeaderWidth(h, MulDiv(GetHeaderDisplayWidth(h), newWidth, bandWidth));
            }
    if (bandWidth > 0) ScaleBandHeaderWidths(band, newWidth, bandWidth);
    SetBandWidth(band, newWidth);
}

// Resizes one header and lets the band grow or shrink with it, instead of taking the change from
// the neighbours as ScaleHeaderWidthsAuto does. In a band of 300, a header going from 100 to 140
// makes the total 140 + 300 - 100 = 340.
void TCustomqmTreeList::SetHeaderWidthInBand(int band, int header, int width) {
    const int bandWidth = GetBandDisplayWidth(band);
    const int row = GetHeaderRowIndex(header);
    const int count = GetBandRowHeaderCount(band, row);
    const bool firstOfFirst = band == 0 && GetHeaderAtPosition(band, row, 0) == header;
    const int newWidth = width - (firstOfFirst ? GetGroupIndentWidth() : 0);
    const int total =
        newWidth + bandWidth - (GetHeaderDisplayWidth(header) - (firstOfFirst ? GetGroupIndentWidth() : 0));
    TqmTreeListUpdate update(this);
    // The new widths are collected first and applied at the end, because they are computed from
    // display widths, which should all be read before any header is altered.
    std::vector<std::pair<int, int>> changes;
    int given = 0;
    for (int i = 0; i < count; ++i) {
        const int h = GetHeaderAtPosition(band, row, i);
        int w = h == header ? newWidth : GetHeaderDisplayWidth(h);
        // The row's last header takes what is left of the total, so the row fills the band
        // exactly. If the dragged header is itself the last one, it keeps the width the user gave
        // it.
        if (i == count - 1 && h != header) w = total - given;
        changes.emplace_back(h, w);
        given += w;
    }
    for (int other = 0, rows = GetBandHeaderRowCount(band); other < rows; ++other) {
        if (other == row) continue;
        int otherGiven = 0;
        for (int i = 0, n = GetBandRowHeaderCount(band, other); i < n; ++i) {
            const int h = GetHeaderAtPosition(band, other, i);
            const int w = i == n - 1 ? total - otherGiven
                                     : MulDiv(GetHeaderDisplayWidth(h), total, std::max(bandWidth, 1));
            changes.emplace_back(h, w);
            otherGiven += w;
        }
    }
    for (const auto& [h, w] : changes)
        SetHeaderWidth(h, w);
    if (bandWidth > 0) ScaleBandHeaderWidths(band, total, bandWidth);
}

// Applies the result of a sizing drag. The state comes as a parameter because state_ is already
// back to normal when the switch runs; the line is erased before that, while its shape can still
// be told from state_.
void TCustomqmTreeList::CommitSizing(TqmTreeListState state) {
    DrawSizingLine();
    SetState(tsNormal);
    switch (state) {
    case tsBandSizing: {
        // The press draws the line at the pointer without the real limits, so a release that had
        // no move in between may leave sizingPos_ outside them.
        const int pos = std::clamp(sizingPos_, sizingMin_, std::max(sizingMin_, sizingMax_));
        // A position equal to the starting one means the edge didn't move, and the widths are left
        // alone instead of being rewritten from their displayed values.
        if (pos == sizingStart_) break;
        TqmTreeListDrawInfo info;
        CalcDrawInfo(info);
        int left = info.Nodes.Left;
        for (const TqmTreeListDrawBand& band : info.Bands)
            if (band.Index == downHit_.Band) left = band.Rect.Left;
        // The line covers pos and pos + 1, and its right side becomes the band's edge: with the
        // band at 50 and the line at 148, the width is 100. The header case below adds 1 for its
        // single-pixel line.
        const int width = pos - left + 2;
        if (IsAutoWidth())
            ScaleBandWidthsAuto(downHit_.Band, width);
        else
            SetBandWidthByHeaders(downHit_.Band, width);
        DoChangedColumnsWidth();
        break;
    }
    case tsHeaderSizing: {
        const int pos = std::clamp(sizingPos_, sizingMin_, std::max(sizingMin_, sizingMax_));
        if (pos == sizingStart_) break;
        TqmTreeListDrawInfo info;
        CalcDrawInfo(info);
        const TqmTreeListDrawHeader* item = FindDrawHeader(info, downHit_.Header);
        // A header that is no longer among the drawn ones has no left edge to measure from, so the
        // drag ends without a change.
        if (!item) break;
        const int width = pos - item->Rect.Left + 1;
        const int band = item->Band;
        // Only a band with at most one header row, outside auto-width mode, grows with its header.
        // In the other cases the neighbours in the row absorb the change.
        if (IsBandHeaderWidth() && !IsAutoWidth() && GetBandHeaderRowCount(band) <= 1)
            SetHeaderWidthInBand(band, downHit_.Header, width);
        else
            ScaleHeaderWidthsAuto(band, downHit_.Header, width);
        DoChangedColumnsWidth();
        break;
    }
    case tsBandPanelSizing:
        ChangeBandRowCount(GetBandRowCountAt(sizingPos_));
        break;
    case tsHeaderPanelSizing:
        ChangeHeaderPanelRowCount(GetHeaderPanelRowCountAt(sizingPos_));
        break;
    case tsRowSizing:
        // The dragged position is turned into a height relative to the top of the node's row, then
        // into a default that applies to the whole list, not just to this node.
        if (sizingPos_ != sizingStart_ && downHit_.Node) {
            const TRect row = GetNodeRect(downHit_.Node);
            ChangeDefaultRowHeight(GetDefaultRowHeightAt(downHit_.Node, sizingPos_ - row.Top));
        }
        break;
    default:
        break;
    }
}

// --- Presses, moves and releases ------------------------------------------------------------

void TCustomqmTreeList::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (editor_ && !editor_->IsMaskedInputPending()) HideEditorAndFocus();
    mouseSelecting_ = deferredSingleSelection_ = newItemRowClick_ = false;
    const bool isDouble = shift.Contains(ssDouble);
    // Taken before SetFocus below. NodePress uses it so that a click which merely brings the focus
    // to the list doesn't also start the delayed editor.
    bool hadFocus = Focused();
    if (!GetComponentState().Contains(csDesigning) && (CanFocus() || !GetParentForm(this))) {
        if (!hadFocus) SetFocus();
        HWND focus = GetFocus();
        // If the focus ended up elsewhere, for instance because another control took it back, the
        // press is dropped and the capture released. Focus inside the list's own editor counts as
        // success.
        if (focus != GetHandle() &&
            !(editor_ && editor_->HandleAllocated() && focus == editor_->GetHandle())) {
            SetMouseCapture(false);
            return;
        }
    }
    CalcHitInfo(Point(x, y), downHit_);
    const TqmTreeListHitTest code = downHit_.HitTest;
    // A right press during a sizing, a header press or a drag cancels it. As the state is then
    // normal again, the same press can still go on to act on a node below.
    if (button == mbRight && state_ != tsNormal) CancelMode();
    if (state_ == tsNormal && button == mbLeft) {
        switch (code) {
        case htBandEdge:
            if (downHit_.Band < 0) break;
            if (isDouble) {
                ApplyBandBestFit(downHit_.Band);
                return;
            }
            // The state is set before the line is drawn, since the line's shape depends on it. The
            // wide bounds in the drawing call put the line right under the pointer at first;
            // SizingMove applies the stored limits from the first move on.
            SetState(tsBandSizing);
            GetBandSizingLimits(downHit_.Band, sizingMin_, sizingMax_);
            sizingStart_ = x;
            MoveSizingLine(x, -100000, 100000);
            return;
        case htHeaderEdge:
            if (downHit_.Header < 0) break;
            if (isDouble) {
                ApplyHeaderBestFit(downHit_.Header);
                return;
            }
            SetState(tsHeaderSizing);
            GetHeaderSizingLimits(downHit_.Header, sizingMin_, sizingMax_);
            sizingStart_ = x;
            MoveSizingLine(x, -100000, 100000);
            return;
        case htBandPanelEdge:
        case htHeaderPanelEdge:
        case htRowEdge:
            SetState(code == htBandPanelEdge     ? tsBandPanelSizing
                     : code == htHeaderPanelEdge ? tsHeaderPanelSizing
                                                 : tsRowSizing);
            // Only row sizing uses stored limits. The two panel states compute their own row
            // counts in SizingMove.
            if (code == htRowEdge && downHit_.Node) GetRowSizingLimits(downHit_.Node, sizingMin_, sizingMax_);
            sizingStart_ = y;
            MoveSizingLine(y, -100000, 100000);
            return;
        case htBand:
            SetState(tsBandDown);
            pressedBand_ = downHit_.Band;
            pressedBandIn_ = true;
            downPoint_ = Point(x, y);
            RepaintArea(0);
            break;
        case htHeader:
            SetState(tsHeaderDown);
            pressedHeader_ = downHit_.Header;
            pressedHeaderIn_ = true;
            downPoint_ = Point(x, y);
            RepaintArea(2);
            break;
        case htBandButton:
            if (IsBandButtonClicking()) {
                SetState(tsBandButtonDown);
                bandButtonIn_ = true;
                RepaintArea(1);
            }
            break;
        case htHeaderButton:
            if (IsHeaderButtonClicking()) {
                SetState(tsHeaderButtonDown);
                headerButtonIn_ = true;
                RepaintArea(3);
            }
            break;
        default:
            break;
        }
    }
    // Evaluated after the switch on purpose: a press on a caption or a clickable corner button has
    // left the normal state by now and can't count as a node press. A right press qualifies only
    // on the node itself, not on its expand button or the indicator.
    const bool nodePress = state_ == tsNormal && downHit_.Node &&
                           (button == mbLeft || (button == mbRight && IsNodeCode(code))) &&
                           (IsNodeCode(code) || code == htButton || code == htIndicator);
    if (nodePress || (state_ == tsNormal && code == htNewItemRow && button == mbLeft)) {
        if (!NodePress(button, shift, x, y, isDouble, hadFocus)) return;
    } else if (state_ == tsEditing) {
        HideEditorAndFocus();
    }
    // Double clicks on a node are reported by NodePress, which then returns false and ends the
    // handler above, so the event isn't raised twice for one double click.
    if (button == mbLeft && isDouble &&
        (code == htNowhere || code == htIndent || code == htRow || code == htOutside) && IsDblClick())
        DblClick();
    if (button == mbMiddle && state_ == tsNormal) Pan();
    TCustomqmContainer::MouseDown(button, shift, x, y);
}

// A press on a node; false when the press handling stops before the inherited handler.
bool TCustomqmTreeList::NodePress(TMouseButton button, TShiftState shift, int x, int y, bool isDouble,
                                  bool hadFocus) {
    const TqmTreeListHitTest code = downHit_.HitTest;
    TqmTreeListNode* node = downHit_.Node;
    if (code == htNewItemRow) {
        if (!focused_) {
            StartNewItemRow();
            return true;
        }
        // Read before the row is made active below. The editor timer is meant for a second click
        // in the same cell of a row that was already active, not for the click that activates it.
        const bool wasActive = IsNewItemRowActive();
        const int column = downHit_.Header >= 0 ? GetHeaderVisibleIndex(downHit_.Header) : GetFocusedColumn();
        const bool columnChanged = downHit_.Header >= 0 && column != GetFocusedColumn();
        if (columnChanged) SetFocusedColumn(column);
        SetNewItemRowActive(true);
        // A press here leaves the state normal, so this flag is what lets MouseUp treat the
        // release as a click that may open the immediate editor.
        newItemRowClick_ = true;
        if (button == mbLeft && !IsRowSelect() && downHit_.Header >= 0 && wasActive && !columnChanged &&
            hadFocus)
            ArmShowEditorTimer();
        return true;
    }
    // The second press of a double click comes as its own window message, which doesn't pass
    // through the WM_LBUTTONDOWN case that stops the timer. It is stopped here, or the editor from
    // the first click would open after the node was toggled.
    if (code == htButton || (isDouble && IsNodeCode(code))) {
        KillShowEditorTimer();
        if (dblClkExpanding_ || code == htButton) node->SetExpanded(!node->GetExpanded());
        if (isDouble && IsDblClick()) DblClick();
        return false;
    }
    // Right presses and presses on the indicator move the focus and selection below but start no
    // drag or scrolling selection, as both depend on this state.
    if (button == mbLeft && code != htIndicator) SetState(tsNodeDown);
    dragNode_ = node;
    SetNewItemRowActive(false);
    TqmTreeListSelectionUpdate batch(this);
    // Saved before the focus moves, because the range selection and the decision about the editor
    // both ask which node had the focus before this press.
    previousFocused_ = focused_;
    const int column = downHit_.Header >= 0 ? GetHeaderVisibleIndex(downHit_.Header) : GetFocusedColumn();
    SetFocusedNodeColumn(node, column, true);
    downPoint_ = Point(x, y);
    if (IsMultiSelect()) {
        rangeStarted_ = false;
        // Shift alone replaces the selection with the range from the anchor; with Ctrl as well,
        // the range from the previously focused node is added. With the anchor on row 2 and the
        // focus on row 5, a press on row 8 selects 2 to 8 in the first case and adds 5 to 8 in the
        // second.
        if (shift.Contains(ssShift)) {
            mouseSelecting_ = true;
            if (!anchor_) SetSelectionAnchor(previousFocused_);
            TqmTreeListNode* start = previousFocused_;
            if (!shift.Contains(ssCtrl) && anchor_) {
                ClearSelection();
                start = anchor_;
            }
            if (start)
                SelectRange(start, focused_);
            else
                SetNodeSelected(focused_, !IsNodeSelected(focused_));
            return false;
        }
        if (shift.Contains(ssCtrl)) {
            mouseSelecting_ = true;
            SetNodeSelected(focused_, !IsNodeSelected(focused_));
            SetSelectionAnchor(focused_);
            return false;
        }
        if (IsNodeSelected(node)) {
            // Pressing a node that is already selected may be the start of dragging the whole
            // selection, so reducing it to this node waits for MouseUp. A drag clears the flag in
            // MouseMove, and a right press keeps the selection as it is.
            if (button != mbRight) deferredSingleSelection_ = true;
        } else {
            ClearSelection();
            SetNodeSelected(node, true);
            SetSelectionAnchor(node);
        }
    }
    if (button == mbLeft && code == htCell && !IsRowSelect() && downHit_.Header >= 0) {
        // Where the cell shows its button permanently, the press opens the editor right away so
        // that it reaches the button. Elsewhere the delayed editor is armed, provided the node was
        // focused before this press and the list already had the focus.
        if (IsShowButtonAlways(x, y, node == previousFocused_)) {
            SetState(tsNormal);
            ShowEditorMouse(x, y);
        } else if (node == previousFocused_ && column == GetFocusedColumn() && hadFocus) {
            ArmShowEditorTimer();
        }
    }
    return true;
}

void TCustomqmTreeList::ArmShowEditorTimer() {
    if (state_ == tsEditing || showEditorTimer_ || !HandleAllocated()) return;
    // Waiting for the system's double-click time gives a second press the chance to arrive and
    // cancel the editor. A timer that is already running isn't restarted.
    SetTimer(GetHandle(), ShowEditorTimerId, GetDoubleClickTime());
    showEditorTimer_ = true;
}

void TCustomqmTreeList::KillShowEditorTimer() {
    if (!showEditorTimer_) return;
    showEditorTimer_ = false;
    if (HandleAllocated()) KillTimer(GetHandle(), ShowEditorTimerId);
}

void TCustomqmTreeList::HandleTimer(UINT_PTR id) {
    if (DragTimer(id)) return;
    if (id == ShowEditorTimerId) {
        // Windows timers repeat, so this one is stopped on its first tick. The editor then opens
        // only if no other interaction has begun in the meantime.
        KillShowEditorTimer();
        if (state_ == tsNormal) ShowEditor();
    } else if (id == SelectScrollTimerId && selectScrollTimer_) {
        // The scroll timer ends itself once the node press is over or the pointer is back among
        // the rows. Until then each tick moves the focus one row in the stored direction.
        if (state_ != tsNodeDown || selectScrollDirection_ == 0) {
            KillTimer(GetHandle(), SelectScrollTimerId);
            selectScrollTimer_ = false;
            return;
        }
        SetFocusedNodeAbsoluteIndex(GetFocusedNodeAbsoluteIndex() + selectScrollDirection_);
        UpdateNow();
    }
}

void TCustomqmTreeList::MouseMove(TShiftState shift, int x, int y) {
    TqmTreeListHitInfo hit;
    CalcHitInfo(Point(x, y), hit);
    // The button may have been released where the list didn't see it, so a move without the left
    // button ends the node press instead of dragging or selecting.
    if (state_ == tsNodeDown && !shift.Contains(ssLeft)) SetState(tsNormal);
    if (IsSizing(state_)) SizingMove(x, y);
    const bool moved =
        std::abs(x - downPoint_.X) > DragThreshold || std::abs(y - downPoint_.Y) > DragThreshold;
    if (state_ == tsNodeDown) {
        if (GetDragMode() == dmAutomatic) {
            if (moved) {
                // The drag starts from the pressed node, not from the one now under the pointer,
                // which may differ after the threshold has been crossed. The node is focused and
                // selected first so that it is part of what is dragged.
                TqmTreeListNode* node = dragNode_ ? dragNode_ : hit.Node;
                if (node && node != focused_) {
                    if (!mouseSelecting_) ClearSelection();
                    SetFocusedNodeColumn(node, focusedColumn_, true);
                }
                if (node) SetNodeSelected(node, true);
                // Clearing the deferred flag keeps the release from reducing the dragged selection
                // to a single node.
                mouseSelecting_ = deferredSingleSelection_ = false;
                BeginDrag(false);
            }
        } else if (IsMouseScroll() && !roots_.empty()) {
            TqmTreeListDrawInfo info;
            CalcAreaRects(info);
            selectScrollDirection_ = y < info.Nodes.Top ? -1 : y >= info.Nodes.Bottom ? 1 : 0;
            // Above the rows the edge is the top node, below them the last one on the page, capped
            // at the end of the list: with top index 10, 20 rows per page and 25 nodes, that is
            // min(30, 25) - 1 = 24.
            if (selectScrollDirection_ != 0) {
                // The edge row first, then one row per tick.
                TqmTreeListNode* edge =
                    selectScrollDirection_ < 0
                        ? top_
                        : GetAbsoluteNode(std::min(GetTopIndex() + pageRowCount_, GetAbsoluteCount()) - 1);
                if (edge && edge != focused_) SetFocusedNodeColumn(edge, focusedColumn_, true);
                if (!selectScrollTimer_) {
                    SetTimer(GetHandle(), SelectScrollTimerId, 60);
                    selectScrollTimer_ = true;
                }
            } else {
                if (selectScrollTimer_) KillTimer(GetHandle(), SelectScrollTimerId);
                selectScrollTimer_ = false;
                // The left edge of the node area stands in for the pointer's x, so the row is
                // found by height alone and the selection follows even when the pointer strays
                // sideways.
                TqmTreeListNode* node = GetNodeAt(info.Nodes.Left, y);
                if (node && node != focused_) {
                    SetFocusedNodeColumn(node, focusedColumn_, true);
                    if (IsMultiSelect()) {
                        ClearSelection();
                        SetNodeSelected(node, true);
                    }
                }
            }
        }
    }
    if (moved && state_ == tsHeaderDown && pressedHeader_ >= 0 && CanHeaderDragging(pressedHeader_)) {
        // Copied because CancelMode resets the pressed index to -1 before the drag can use it.
        const int header = pressedHeader_;
        CancelMode();
        StartHeaderDragging(header);
    } else if (moved && state_ == tsBandDown && pressedBand_ >= 0 && CanBandDragging(pressedBand_)) {
        const int band = pressedBand_;
        CancelMode();
        StartBandDragging(band);
    }
    // Updates the pressed look only when the pointer enters or leaves the caption or button, which
    // avoids an immediate repaint on each move.
    auto follow = [&](bool& flag, bool over, int area) {
        if (flag == over) return;
        flag = over;
        RepaintArea(area);
    };
    switch (state_) {
    case tsBandDown:
        follow(pressedBandIn_, hit.HitTest == htBand && hit.Band == pressedBand_, 0);
        break;
    case tsHeaderDown:
        follow(pressedHeaderIn_, hit.HitTest == htHeader && hit.Header == pressedHeader_, 2);
        break;
    case tsBandButtonDown:
        follow(bandButtonIn_, hit.HitTest == htBandButton, 1);
        break;
    case tsHeaderButtonDown:
        follow(headerButtonIn_, hit.HitTest == htHeaderButton, 3);
        break;
    default:
        break;
    }
    TCustomqmContainer::MouseMove(shift, x, y);
}

void TCustomqmTreeList::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TqmTreeListSelectionUpdate batch(this);
    TqmTreeListHitInfo hit;
    CalcHitInfo(Point(x, y), hit);
    // The branches below reset state_, while the click and editor checks further down need to know
    // how the interaction stood when the button came up.
    const TqmTreeListState state = state_;
    if (selectScrollTimer_) {
        KillTimer(GetHandle(), SelectScrollTimerId);
        selectScrollTimer_ = false;
    }
    switch (state) {
    case tsBandSizing:
    case tsHeaderSizing:
    case tsBandPanelSizing:
    case tsHeaderPanelSizing:
    case tsRowSizing:
        CommitSizing(state);
        break;
    case tsBandDown: {
        const int band = pressedBand_;
        // Ending the press before the click is raised means a handler sees the list in its normal
        // state with the caption already drawn as released. The click counts only if the pointer
        // is still over the band that was pressed.
        CancelMode();
        if (hit.HitTest == htBand && hit.Band == band) DoBandClick(band);
        break;
    }
    case tsHeaderDown: {
        const int header = pressedHeader_;
        CancelMode();
        if (hit.HitTest == htHeader && hit.Header == header) {
            // Shift and Ctrl are passed to the click through these two fields, which are set for
            // the length of this block only.
            TRestore<bool> multiSort(multiSortClick_, IsMultiSort() && shift.Contains(ssShift));
            TRestore<bool> addSort(addSortClick_, shift.Contains(ssCtrl));
            DoHeaderClick(header);
        }
        break;
    }
    case tsHeaderDragging:
        EndHeaderDragging(true);
        break;
    case tsBandDragging:
        EndBandDragging(true);
        break;
    case tsBandButtonDown:
    case tsHeaderButtonDown: {
        // Must be read before CancelMode, which clears both flags.
        const bool in = state == tsBandButtonDown ? bandButtonIn_ : headerButtonIn_;
        CancelMode();
        if (in) {
            if (state == tsBandButtonDown)
                DoBandButtonClick();
            else
                DoHeaderButtonClick();
        }
        break;
    }
    default:
        break;
    }
    // The press fell on an already selected node and no drag followed, so it was a plain click
    // after all and the selection shrinks to the focused node.
    if (deferredSingleSelection_) {
        ClearSelection();
        if (focused_) {
            SetNodeSelected(focused_, true);
            SetSelectionAnchor(focused_);
        }
        deferredSingleSelection_ = false;
    }
    const bool clicked = state == tsEditing || state == tsNodeDrag || state == tsNodeDown;
    // The editor opens on release only if press and release hit the same row, header and kind of
    // cell, and the node there really has the focus. A slip to another cell between the two opens
    // nothing.
    if ((clicked || newItemRowClick_) && IsImmediateEditor() && !IsRowSelect() && button == mbLeft &&
        hit.Header >= 0 && hit.Header == downHit_.Header && hit.Row == downHit_.Row &&
        hit.HitTest == downHit_.HitTest && (hit.HitTest == htCell || hit.HitTest == htNewItemRow) &&
        focused_ == hit.Node) {
        state_ = tsNormal;
        // With Shift or Ctrl held the click was meant for the selection, so no editor opens.
        if (!shift.Contains(ssShift) && !shift.Contains(ssCtrl)) ShowEditorClick();
    }
    newItemRowClick_ = false;
    // Only a leftover node press is reset. ShowEditorClick may have put the list into the editing
    // state, which has to survive.
    if (state_ == tsNodeDown) SetState(tsNormal);
    if (clicked) Click();
    TCustomqmContainer::MouseUp(button, shift, x, y);
}

// --- Window messages ------------------------------------------------------------------------

void TCustomqmTreeList::CreateParams(TCreateParams& params) {
    TCustomqmContainer::CreateParams(params);
    // Without CS_DBLCLKS Windows sends no double-click messages to the window, and best fit and
    // double-click expanding would stop working. The redraw styles repaint the whole client area
    // when its size changes.
    params.WindowClassStyle |= CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // Clipping the children keeps the list from painting over its in-place editor.
    params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
    if (borderStyle_ == bsSingle) {
        if (lookAndFeel_ == lfStandard && GetCtl3D())
            params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            params.Style |= WS_BORDER;
    }
}

void TCustomqmTreeList::CreateWnd() {
    // A single border is a sunken client edge, thin with the flat look, a plain line without
    // the 3-D look.
    SetNonClientFrame(borderStyle_ != bsSingle ? 0 : lookAndFeel_ == lfFlat || IsPlainBorder() ? 1 : 2);
    TCustomqmContainer::CreateWnd();
    UpdateScrollBars();
}

bool TCustomqmTreeList::IsPlainBorder() const {
    return lookAndFeel_ == lfStandard && !GetCtl3D();
}

void TCustomqmTreeList::PaintNonClientFrame(TCanvas& canvas, const TRect& rect) {
    TRect frame = rect;
    if (IsPlainBorder()) {
        canvas.GetBrush()->SetColor(clWindowFrame);
        canvas.FrameRect(frame);
        return;
    }
    // The edge kinds match the thicknesses given to SetNonClientFrame in CreateWnd: the outer
    // sunken edge is 1 pixel wide, the full sunken edge 2.
    DrawEdge(canvas.GetHandle(), frame, lookAndFeel_ == lfFlat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
}

void TCustomqmTreeList::Resize() {
    // The caches go first so that the visible row count is worked out from fresh heights and
    // widths. The scroll bars are updated last, after the positions have been brought back into
    // range.
    ClearRowHeightCache();
    ClearHeaderWidthCache();
    CalcVisibleRowCount();
    RemoveUnneededScrollBars();
    TCustomqmContainer::Resize();
    KeepPositionsInRange();
    UpdateScrollBars();
}

void TCustomqmTreeList::Loaded() {
    TCustomqmContainer::Loaded();
    CalcLayout();
}

void TCustomqmTreeList::WMSetCursor(TMessage& message) {
    TCursor cursor = crDefault;
    // Outside an interaction the cursor follows the hit test. While sizing it follows the state
    // instead, so it keeps its shape when the pointer runs ahead of the edge.
    if (state_ == tsNormal || state_ == tsEditing) {
        const TPoint point = ScreenToClient(Mouse->GetCursorPos());
        switch (GetHitTestInfoAt(point.X, point.Y)) {
        case htBandEdge:
        case htHeaderEdge:
            cursor = crHSplit;
            break;
        case htRowEdge:
        case htBandPanelEdge:
        case htHeaderPanelEdge:
            cursor = crVSplit;
            break;
        default:
            break;
        }
    } else if (state_ == tsHeaderSizing || state_ == tsBandSizing) {
        cursor = crHSplit;
    } else if (IsVerticalSizing(state_)) {
        cursor = crVSplit;
    }
    if (cursor == crDefault) {
        TCustomqmContainer::Dispatch(message);
        return;
    }
    ::SetCursor(Screen->GetCursors(cursor));
    // A nonzero result tells Windows the cursor has been set and stops further processing, which
    // could replace it.
    message.Result = 1;
}

// For the two focus messages the parameter holds the other window involved, so this tells a focus
// change between list and editor from one that leaves the control.
bool TCustomqmTreeList::IsEditorWindow(WPARAM window) const {
    return editor_ && editor_->HandleAllocated() && reinterpret_cast<HWND>(window) == editor_->GetHandle();
}

bool TCustomqmTreeList::CanWheelScroll() {
    int max = 0, page = 0, pos = 0;
    GetVScrollInfo(max, page, pos);
    return max > 0;
}

// With no whole row to scroll yet, as with a small delta of a smooth wheel, the list doesn't take
// the focus either.
void TCustomqmTreeList::WheelScroll(int rows) {
    // One scroll by all the rows, kept within the list.
    if (rows != 0 && TakeFocus()) SetTopIndex(GetTopIndex() + rows);
}

void TCustomqmTreeList::WMMouseWheel(TMessage& message) {
    // With nothing to scroll, the class library's handling passes the wheel on to the parent.
    if (!CanWheelScroll()) {
        TCustomqmContainer::Dispatch(message);
        return;
    }
    // Used here, the wheel goes no further (a scroll box around the list would scroll too). A
    // notch scrolls a row, a smooth wheel's finer deltas in proportion.
    MouseWheelHandled(message);
    // The sign is turned because rolling the wheel forward gives a positive delta but must lower
    // the top index: a notch of 120 becomes -120 and moves one row up.
    WheelScroll(wheelSteps_.Take(-message.WParamHi(), 1));
    message.Result = 1;
}

// Cases that return have answered the message in full or already called the inherited handler
// themselves. Cases that break still go on to it at the end, so a new case must choose between the
// two with care.
void TCustomqmTreeList::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_GETDLGCODE:
        message.Result = AnswerDialogCode();
        return;
    case WM_ERASEBKGND:
        // Claims the background as erased, so Windows doesn't fill it before the list paints,
        // which would flicker.
        message.Result = 1;
        return;
    case WM_HSCROLL:
        WMHScroll(message.WParamLo());
        return;
    case WM_VSCROLL:
        WMVScroll(message.WParamLo());
        return;
    case WM_MOUSEWHEEL:
        WMMouseWheel(message);
        return;
    case WM_SETCURSOR:
        WMSetCursor(message);
        return;
    case WM_TIMER:
        HandleTimer(message.WParam);
        return;
    case WM_SETFOCUS:
        // The inherited handler runs first; the focus then gets a node and a column if it has
        // none, so that keyboard input has a place to start from.
        TCustomqmContainer::Dispatch(message);
        if (!focused_) focused_ = top_;
        if (!IsRowSelect() && focusedColumn_ < 0) focusedColumn_ = 0;
        // Coming back from another window, an edit in progress shows its editor again.
        if (!IsEditorWindow(message.WParam)) {
            RepaintNodeRow(focused_);
            PlaceEditor(false);
        }
        InvalidateSelection();
        return;
    case WM_KILLFOCUS:
        TCustomqmContainer::Dispatch(message);
        // The edit stays in progress, its text posted, until the focus comes back.
        if (!IsEditorWindow(message.WParam)) {
            RepaintNodeRow(focused_);
            HideEditorWindow(false);
        }
        InvalidateSelection();
        // Losing the focus ends a node press, so later moves don't go on dragging or selecting.
        if (state_ == tsNodeDown) SetState(tsNormal);
        return;
    case WM_LBUTTONDOWN:
        KillShowEditorTimer();
        // Taken before the inherited handler, because that leads to MouseDown, which may create or
        // show the editor that receives this time afterwards.
        pressTime_ = GetMessageTime();
        TCustomqmContainer::Dispatch(message);
        // A second press on an editor the press opened arrives there as a double click.
        if (editor_) editor_->SetActivationTime(pressTime_);
        return;
    case CM_CTL3DCHANGED:
        // The border style is chosen in CreateParams, so the window has to be created again for
        // the change to show. Only the standard look with a single border depends on the 3-D
        // setting.
        if (borderStyle_ == bsSingle && lookAndFeel_ == lfStandard && HandleAllocated()) RecreateWnd();
        break;
    case CM_FONTCHANGE:
        DrawExpandButtonBitmaps();
        Invalidate();
        break;
    case WM_CANCELMODE:
        CancelMode();
        break;
    case CM_CANCELMODE:
        CancelMode();
        // Passed on so that the editor can also give up what it has open.
        if (editor_) editor_->Perform(CM_CANCELMODE, message.WParam, message.LParam);
        break;
    case WM_CHAR:
        // Characters above 255 never reach KeyPress: they open the editor here.
        if (message.WParam > 255 && state_ == tsNormal && !searching_ && IsEnterShowEditor()) {
            // The character is posted to the editor once it is open, so the key that opened it
            // isn't lost. If no editor appears, the character is dropped.
            ShowEditor();
            if (state_ == tsEditing && editor_)
                PostMessage(editor_->GetHandle(), WM_CHAR, message.WParam, message.LParam);
            return;
        }
        break;
    default:
        break;
    }
    TCustomqmContainer::Dispatch(message);
}
