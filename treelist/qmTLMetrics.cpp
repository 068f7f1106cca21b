// Tree-list metrics: fonts and options turned into pixel heights at every relayout, row heights
// with their cache, the rows that fit, the top row and the horizontal position, the scroll bars
// and the scroll messages that move them.
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImgList.h"
#include "treelist/TreeListRoutines.h"
#include "treelist/qmTL.h"

#include <algorithm>

namespace {

// Leaves the font selected on the canvas, so a width measured right afterwards uses that same
// font. "Wg" combines a tall capital with a letter that hangs below the baseline.
int TextHeightIn(TCanvas* canvas, TFont* font) {
    canvas->SetFont(font);
    return canvas->TextHeight("Wg");
}

} // namespace

// Each step uses the results of the one before it: metrics give the row heights, the node list
// gives the row count, and both feed the bars and the visible rows. The bars are updated a second
// time because KeepPositionsInRange may have moved the top row or the horizontal position.
void TCustomqmTreeList::CalcLayout() {
    const TComponentState& state = GetComponentState();
    if (state.Contains(csLoading) || state.Contains(csDestroying)) return;
    CalcMetrics();
    ClearViewInfo();
    // The display list first: the scroll bars and the rows on the page count displayed nodes,
    // which a stale list would find by walking sibling lists (slow with many roots).
    RefreshNodeList();
    UpdateScrollBars();
    CalcVisibleRowCount();
    KeepPositionsInRange();
    AfterLayoutChanged();
    UpdateScrollBars();
    RemoveUnneededScrollBars();
    Invalidate();
}

void TCustomqmTreeList::CalcMetrics() {
    TCanvas* canvas = measure_->GetCanvas();
    const bool standard = lookAndFeel_ == lfStandard;
    // The row and line counts come first because the panel, footer and row heights below are
    // multiplied by them. The floor of 1 keeps those products from collapsing to zero.
    bandRowCount_ = GetBandRowCount();
    headerPanelRowCount_ = std::max(GetHeaderPanelRowCount(), 1);
    headerLineCount_ = std::max(GetHeaderMinRowCount(), 1);
    bandRowHeight_ = TextHeightIn(canvas, bandFont_.get());
    bandPanelHeight_ = showBands_ ? GetBandPanelHeight(bandRowCount_) : 0;
    // With a text height of 13 and one header line this gives 13 + 5 = 18 pixels, or 19 in the
    // standard look.
    headerRowHeight_ = TextHeightIn(canvas, headerFont_.get()) * headerLineCount_ + 5 + (standard ? 1 : 0);
    headerPanelHeight_ = showHeader_ ? headerRowHeight_ * headerPanelRowCount_ : 0;
    groupPanelHeight_ = GetGroupPanelHeight();
    indicatorWidth_ = showIndicator_ ? GetGrIndicatorWidth() : 0;
    textHeight_ = TextHeightIn(canvas, GetFont());
    // Measured with the font that the line above left on the canvas, so the two lines must stay
    // together. WMHScroll uses this width as its line step.
    charWidth_ = canvas->TextWidth("0");
    footerCellHeight_ = textHeight_ + 7;
    footerHeight_ = showFooter_ ? footerCellHeight_ * headerPanelRowCount_ + 3 + (standard ? 1 : 0) : 0;
    const int gridLine = showGrid_ && showPreviewGrid_ ? 1 : 0;
    rowFooterHeight_ = footerCellHeight_ * headerPanelRowCount_ + 2 + gridLine;
    imageWidth_ = images_ ? images_->GetWidth() : 0;
    imageHeight_ = images_ ? images_->GetHeight() : 0;
    stateImageWidth_ = stateImages_ ? stateImages_->GetWidth() : 0;
    stateImageHeight_ = stateImages_ ? stateImages_->GetHeight() : 0;
    levelIndent_ = 16;
    // The row height is built per header panel row: text plus 3 pixels, at least 16. Images,
    // column fonts, the grid line and the inverted selection can then raise it.
    int lineHeight = std::max(textHeight_ + 3, 16);
    // An image may span all header panel rows, so it counts only when they are too low together.
    // With a line height of 16 and a grid line of 1, one row gives 17, and a 24 pixel image raises
    // the line to 24; two rows give 34 and leave it at 16.
    for (int imageHeight : {imageHeight_, stateImageHeight_})
        if ((lineHeight + gridLine) * headerPanelRowCount_ < imageHeight)
            lineHeight = std::max(lineHeight, imageHeight);
    const int columnLineHeight = GetMaxColumnLineHeight(canvas);
    if (lineHeight + gridLine < columnLineHeight) lineHeight = columnLineHeight;
    lineHeight += gridLine;
    if (IsInvertSelect()) lineHeight += 2;
    minRowHeight_ = lineHeight;
    // A stored height survives only while it is above the minimum. Otherwise the height falls back
    // to the minimum and the stored flag is cleared, so later layouts follow the fonts again.
    if (!rowHeightStored_ || rowHeight_ <= minRowHeight_) {
        rowHeight_ = minRowHeight_;
        rowHeightStored_ = false;
    }
    newItemRowSeparator_ = standard ? 6 : 5;
    // A height of 0 means no new item row; it needs a single header panel row and at least one
    // visible band.
    newItemRowHeight_ = headerPanelRowCount_ == 1 && showNewItemRow_ && GetVisibleBandCount() > 0
                            ? minRowHeight_ + newItemRowSeparator_
                            : 0;
    previewTextHeight_ = TextHeightIn(canvas, previewFont_.get());
}

// The value is taken as given and marked as stored; CalcMetrics later replaces it if it is not
// above minRowHeight_. Setting the same stored value again causes no relayout.
void TCustomqmTreeList::SetDefaultRowHeight(int value) {
    if (rowHeightStored_ && rowHeight_ == value) return;
    rowHeight_ = value;
    rowHeightStored_ = true;
    LayoutChanged();
}

int TCustomqmTreeList::GetBandPanelHeight(int rows) const {
    // Two band rows of 13 pixels give 26 + 5 = 31 in the flat look and 32 in the others.
    return rows * bandRowHeight_ + (lookAndFeel_ == lfFlat ? 5 : 6);
}

// --- Row metrics ----------------------------------------------------------------------------

bool TCustomqmTreeList::IsAutoHeightRows() const {
    // Rows grow with their cell text only when there is no preview and one header panel row; in
    // other layouts each node has the same line height.
    return !IsShowPreview() && headerPanelRowCount_ == 1 && IsRowAutoHeight();
}

// Adds up the separator, cell lines, preview and the row footers below the node. The cache is
// keyed by node and stamp, not by lineHeight, so a caller passing a different line height must set
// noCache to get an answer for it. With noCache the new height is not stored either.
int TCustomqmTreeList::GetNodeRowHeight(TqmTreeListNode* node, int lineHeight, bool noCache) {
    const bool cached = node->CachedRowHeight > 0 && node->CachedRowHeightStamp == rowHeightStamp_;
    if (!noCache && cached && CanCacheRowHeight()) return node->CachedRowHeight;
    // Must be cleared before counting: GetNodeRowLineCount returns a positive cached count at
    // once, and would then skip DoCalcRowLineHeight and leave raised unchanged.
    node->CachedRowLineCount = 0;
    const bool singleText = IsSingleTextNode(node);
    const int previewLines = IsShowPreview() ? GetPreviewLineCount(node) : 0;
    int height = showGrid_ ? GetRowSeparatorLineWidth() : 0;
    int lineCount = 1;
    if (IsAutoHeightRows()) {
        int raised = lineHeight;
        lineCount = GetNodeRowLineCount(node, raised);
        // Extra lines add text height only if DoCalcRowLineHeight left the line height alone. With
        // a line height of 17, a text height of 13 and three lines, the row gets 17 + 2 * 13 = 43.
        // A changed height is used instead, but cannot go below the one passed in.
        if (lineCount > 1 && raised == lineHeight) lineHeight += (lineCount - 1) * textHeight_;
        lineHeight = std::max(lineHeight, raised);
    }
    if (singleText) {
        height += lineHeight;
    } else {
        height += headerPanelRowCount_ * lineHeight + previewLines * previewTextHeight_;
        if (previewLines > 0 && showGrid_ && showPreviewGrid_) ++height;
    }
    if (!showGrid_ && node->GetHasChildren() && paintStyle_ == psOutlook) ++height;
    if (previewLines > 0 && !singleText) height += 2;
    // The minimum line height from CalcMetrics already includes one grid pixel under this same
    // condition, so one is taken off here to avoid counting it twice.
    if (showGrid_ && showPreviewGrid_) --height;
    // Group footers belong to the height of the row they follow, so scrolling and row counting
    // need no separate entries for them.
    height += GetNodeFooterCount(node) * rowFooterHeight_;
    if (!noCache) {
        node->CachedRowHeight = height;
        node->CachedRowLineCount = lineCount;
        node->CachedRowHeightStamp = rowHeightStamp_;
    }
    return height;
}

// Returns the largest line count among the visible columns. lineHeight is in and out:
// DoCalcRowLineHeight may change it, while measured text affects only the count.
int TCustomqmTreeList::GetNodeRowLineCount(TqmTreeListNode* node, int& lineHeight) {
    if (node->CachedRowHeight > 0 && node->CachedRowHeightStamp == rowHeightStamp_ &&
        node->CachedRowLineCount > 0)
        return node->CachedRowLineCount;
    if (IsSingleTextNode(node)) return 1;
    int lines = 1;
    const int count = GetVisibleHeaderCount();
    for (int i = 0; i < count; ++i) {
        const int header = GetHeaderAbsoluteIndex(i);
        int width = GetHeaderDisplayWidth(header);
        // The first visible column also holds the indent and the images, so its text wraps in a
        // narrower width.
        if (i == 0) {
            int indentRight = 0, textLeft = 0;
            GetNodeIndent(node, indentRight, textLeft);
            width -= textLeft;
        }
        int headerLines = 0;
        if (!DoCalcRowLineHeight(node, header, headerLines, lineHeight)) {
            int height = 0;
            headerLines = CalcTextLineCount(GetCellText(node, header), width, textHeight_, height, 0, false,
                                            GetFont(), maxRowLineCount_);
        }
        lines = std::max(lines, headerLines);
    }
    return lines;
}

int TCustomqmTreeList::GetColumnLineHeight(TCanvas* canvas, int header) {
    // Zero drops the column out of the maximum; the others use the same 3 pixel margin as the main
    // font.
    if (!IsColumnFontAssigned(header)) return 0;
    return TextHeightIn(canvas, GetColumnFont(header)) + 3;
}

int TCustomqmTreeList::GetMaxColumnLineHeight(TCanvas* canvas) {
    int height = 0;
    const int count = GetVisibleHeaderCount();
    for (int i = 0; i < count; ++i)
        height = std::max(height, GetColumnLineHeight(canvas, GetHeaderAbsoluteIndex(i)));
    return height;
}

int TCustomqmTreeList::GetPreviewLineCount(TqmTreeListNode* node) {
    // Without a node, or without automatic calculation, the fixed setting applies. Otherwise an
    // empty text takes no lines, which also removes the extra preview pixels in GetNodeRowHeight.
    if (!node || !IsAutoCalcPreviewLines()) return previewLines_;
    const std::string text = GetPreviewText(node);
    if (text.empty()) return 0;
    int height = 0;
    const int lines = CalcTextLineCount(text, GetNodeTextWidth(node) - indentDesc_, previewTextHeight_,
                                        height, 0, false, previewFont_.get(), previewLines_);
    return std::max(lines, 0);
}

// Counts the footers drawn below a node. They follow a childless node that is the last of its
// siblings, and the walk continues upwards while each ancestor is also last. If C is last in B and
// B is last in top node A, C carries the footers of B and A, so the count is 2 when both levels
// have one.
int TCustomqmTreeList::GetNodeFooterCount(const TqmTreeListNode* node) const {
    if (!showRowFooter_ || node->GetCount() > 0 || !node->parent_ || !node->IsLast()) return 0;
    int count = 0;
    for (const TqmTreeListNode* walk = node; walk->parent_ && walk->IsLast(); walk = walk->parent_)
        if (HasLevelFooter(walk->parent_->GetLevel())) ++count;
    return count;
}

// Footers are numbered from the deepest level outwards: with footers at levels 1 and 0, n = 0
// gives 1, n = 1 gives 0 and n = 2 gives -1.
int TCustomqmTreeList::GetNodeFooterLevel(const TqmTreeListNode* node, int n) const {
    if (GetNodeFooterCount(node) == 0) return -1;
    for (const TqmTreeListNode* walk = node; walk->parent_ && walk->IsLast(); walk = walk->parent_) {
        const int level = walk->parent_->GetLevel();
        if (HasLevelFooter(level) && n-- == 0) return level;
    }
    return -1;
}

// The position of a level's footer is the number of deeper footers above it. With footers at
// levels 1 and 0, level 1 has index 0 and level 0 has index 1.
int TCustomqmTreeList::GetNodeFooterIndex(const TqmTreeListNode* node, int level) const {
    if (node->GetCount() > 0 || !node->IsLast()) return -1;
    int index = 0;
    for (int n = 0, count = GetNodeFooterCount(node); n < count; ++n)
        if (GetNodeFooterLevel(node, n) > level) ++index;
    return index;
}

void TCustomqmTreeList::GetNodeIndent(const TqmTreeListNode* node, int& indentRight, int& textLeft) const {
    const int level = node->GetLevel();
    const bool leafOutlook = paintStyle_ == psOutlook && !node->GetHasChildren();
    // One indent per level plus one for the node's own button cell, which an Outlook leaf does
    // without. At level 1 with an indent of 16 that is 32 pixels, or 16 for such a leaf. A hidden
    // root level takes one indent off.
    indentRight = levelIndent_ * (leafOutlook ? level : level + 1);
    if (!GetShowRoot()) indentRight -= levelIndent_;
    textLeft = indentRight + imageWidth_;
    auto* self = const_cast<TCustomqmTreeList*>(this);
    auto* writable = const_cast<TqmTreeListNode*>(node);
    // Room for the state image is reserved only for nodes that have one, while the width of the
    // normal image is added for every node.
    if (stateImages_ && self->GetNodeStateIndex(writable) != -1) textLeft += stateImageWidth_;
}

int TCustomqmTreeList::GetNodeTextWidth(const TqmTreeListNode* node) const {
    int indentRight = 0, textLeft = 0;
    GetNodeIndent(node, indentRight, textLeft);
    return GetBandsWidth() - (showGrid_ ? 1 : 0) - textLeft;
}

// --- Rows on the page -----------------------------------------------------------------------

void TCustomqmTreeList::CalcVisibleRowCount() {
    TqmTreeListDrawInfo info;
    CalcAreaRects(info);
    const int area = info.Nodes.Height();
    int touched = 0, full = 0, used = 0;
    // Falls back to the first row when there is no top node or it is no longer displayed, so the
    // count also works before KeepPositionsInRange has repaired the top.
    TqmTreeListNode* node = top_ && GetAbsoluteIndex(top_) >= 0 ? top_ : GetItem(0);
    // Rows of 30 pixels in an area of 100 give touched = 4 and full = 3: the fourth row starts
    // inside the area but ends at 120.
    for (; node && used < area; node = GetNextVisibleNode(node)) {
        used += GetNodeRowHeight(node, rowHeight_, false);
        ++touched;
        if (used <= area) ++full;
    }
    // When the list ends first, the rows above the top that would fit count for the page too.
    if (!node && used < area) {
        for (TqmTreeListNode* above = top_ ? top_->GetPriorVisible() : nullptr; above;
             above = above->GetPriorVisible()) {
            used += GetNodeRowHeight(above, rowHeight_, false);
            if (used > area) break;
            ++full;
        }
    }
    // The floor of 1 keeps page up and page down moving even when a single row is taller than the
    // area.
    visibleRowCount_ = std::max(touched, 1);
    pageRowCount_ = std::max(full, 1);
}

int TCustomqmTreeList::GetTopIndex() const {
    return top_ ? GetAbsoluteIndex(top_) : -1;
}

// Finds the smallest top index that still shows the given row in full, by adding heights upwards
// from it. With rows of 30 in an area of 100, index 9 gives 7: rows 9, 8 and 7 take 90 and row 6
// would make 120.
int TCustomqmTreeList::GetTopIndexForLast(int index) const {
    TqmTreeListDrawInfo info;
    const_cast<TCustomqmTreeList*>(this)->CalcAreaRects(info);
    const int area = info.Nodes.Height();
    auto* self = const_cast<TCustomqmTreeList*>(this);
    TqmTreeListNode* node = GetAbsoluteNode(index);
    int used = 0;
    int top = index;
    for (; node; node = node->GetPriorVisible(), --top) {
        used += self->GetNodeRowHeight(node, rowHeight_, false);
        // A row taller than the whole area overflows at once; the minimum then makes that row
        // itself the top instead of the one after it.
        if (used > area) return std::min(top + 1, index);
    }
    return 0;
}

void TCustomqmTreeList::SetTopIndex(int index) {
    HideEditor();
    const int count = GetAbsoluteCount();
    const int oldIndex = GetTopIndex();
    if (count < 2 || index == oldIndex) return;
    // Callers may pass any index, even -1 or the row count: it is limited so that the last page
    // stays filled.
    index = std::max(0, std::min(index, GetTopIndexForLast(count - 1)));
    if (index == oldIndex) return;
    // The shift is the height of the rows passed over: from 5 to 8 it is rows 5, 6 and 7, from 5
    // to 2 it is rows 2, 3 and 4.
    const int shift = oldIndex < 0 ? 0 : RowsHeight(std::min(oldIndex, index), std::abs(index - oldIndex));
    SetTopVisibleNode(GetAbsoluteNode(index));
    CalcVisibleRowCount();
    UpdateScrollBars();
    if (IsLocked() || !HandleAllocated()) return;
    // Once the shift reaches the client height no drawn row can be reused, so everything is
    // repainted. Otherwise the pixels move, upwards when the index grows.
    if (shift >= GetClientHeight() || oldIndex < 0)
        Invalidate();
    else
        ScrollNodesArea(index > oldIndex ? -shift : shift);
}

// The pixel height of count rows from display position fromIndex down.
int TCustomqmTreeList::RowsHeight(int fromIndex, int count) {
    int height = 0;
    TqmTreeListNode* node = GetAbsoluteNode(fromIndex);
    for (; node && count > 0; --count, node = GetNextVisibleNode(node))
        height += GetNodeRowHeight(node, rowHeight_, false);
    return height;
}

void TCustomqmTreeList::KeepPositionsInRange() {
    const int count = GetAbsoluteCount();
    if (count == 0) {
        if (top_) SetTopVisibleNode(nullptr);
    } else {
        // The top must be a displayed node before its index can be compared with the limit. Focus
        // is repaired last because it falls back to the final top node.
        if (!top_ || GetAbsoluteIndex(top_) < 0) SetTopVisibleNode(GetItem(0));
        const int limit = GetTopIndexForLast(count - 1);
        if (GetTopIndex() > limit) SetTopVisibleNode(GetAbsoluteNode(limit));
        if (focused_ && GetAbsoluteIndex(focused_) < 0) focused_ = top_;
        if (!focused_) focused_ = top_;
    }
    // The top may have changed above, and both row counts depend on it.
    CalcVisibleRowCount();
    const int visibleWidth = GetScrollAreaWidth();
    const int scrollable = GetScrollableWidth();
    if (scrollable <= visibleWidth)
        leftCoord_ = 0;
    else
        leftCoord_ = std::min(leftCoord_, scrollable - visibleWidth);
}

void TCustomqmTreeList::SetLeftCoord(int value) {
    HideEditor();
    // The outer maximum matters when the content is narrower than the area: the upper limit is
    // then negative and the position becomes 0.
    value = std::max(0, std::min(value, GetScrollableWidth() - GetScrollAreaWidth()));
    if (value == leftCoord_) return;
    const int delta = leftCoord_ - value;
    leftCoord_ = value;
    UpdateScrollBars();
    if (!IsLocked() && HandleAllocated()) {
        // Shifting pixels suits only the plain case. A footer, a fixed band or a jump wider than
        // the area gets a full repaint.
        if (showFooter_ || std::abs(delta) > GetScrollAreaWidth() || GetFixedLeftBandIndex() >= 0 ||
            GetFixedRightBandIndex() >= 0)
            Invalidate();
        else
            ScrollBandsArea(delta);
    }
    DoChangeLeftCoord();
}

// --- Scroll bars and scrolling --------------------------------------------------------------

void TCustomqmTreeList::UpdateScrollBars() {
    if (!HandleAllocated() || GetComponentState().Contains(csDestroying)) return;
    // Showing or hiding one bar changes the room left for the other, so the second pass works with
    // the client size that the first one produced.
    for (int pass = 0; pass < 2; ++pass) {
        TScrollInfo info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        if (HasHorzScrollBar()) {
            const int visible = GetScrollAreaWidth();
            const int scrollable = GetScrollableWidth();
            // The range includes its end, hence the minus one. For a scrollable width of 500 and
            // 300 visible, the range ends at 499 and the last position is 499 - 300 + 1 = 200, the
            // same limit as in SetLeftCoord. A maximum of 0 hides the bar.
            info.nMax = visible < scrollable ? scrollable - 1 : 0;
            info.nPage = static_cast<UINT>(std::max(visible, 0));
            info.nPos = leftCoord_;
            TScrollInfo current;
            current.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            GetScrollInfo(GetHandle(), SB_HORZ, current);
            // Setting a bar may redraw it and resize the client area, so unchanged values are not
            // sent.
            if (current.nMax != info.nMax || current.nPage != info.nPage || current.nPos != info.nPos)
                SetScrollInfo(GetHandle(), SB_HORZ, info, true);
        }
        if (IsVertScrollBarAllowed()) {
            int max = 0, page = 0, pos = 0;
            GetVScrollInfo(max, page, pos);
            info.nMax = max;
            info.nPage = static_cast<UINT>(page);
            info.nPos = pos;
            TScrollInfo current;
            current.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            GetScrollInfo(GetHandle(), SB_VERT, current);
            if (current.nMax != info.nMax || current.nPage != info.nPage || current.nPos != info.nPos)
                SetScrollInfo(GetHandle(), SB_VERT, info, true);
        }
        // The horizontal bar changes the height available to rows; the next pass reads the page
        // size from this count.
        CalcVisibleRowCount();
    }
}

// Each of two shown bars keeps the other needed by the room it takes: when the room of both
// would hold every row and the whole width, neither is.
void TCustomqmTreeList::RemoveUnneededScrollBars() {
    if (!HandleAllocated()) return;
    const LONG_PTR style = GetWindowLong(GetHandle(), GWL_STYLE);
    if ((style & WS_HSCROLL) == 0 || (style & WS_VSCROLL) == 0) return;
    // Measures the width as if the vertical bar were gone; the height below likewise gets back the
    // room of the horizontal bar.
    if (GetScrollableWidth() > GetScrollAreaWidth() + GetSystemMetrics(SM_CXVSCROLL)) return;
    TqmTreeListDrawInfo info;
    CalcAreaRects(info);
    int room = info.Nodes.Height() + GetSystemMetrics(SM_CYHSCROLL);
    // Stops at the first row that does not fit, so a long list is not walked to its end. A total
    // exactly equal to the room still fits.
    for (TqmTreeListNode* node = GetItem(0); node; node = GetNextVisibleNode(node))
        if ((room -= GetNodeRowHeight(node, rowHeight_, false)) < 0) return;
    ShowScrollBar(GetHandle(), SB_BOTH, false);
}

// The vertical bar counts rows, not pixels. With 50 rows and a page of 10 the range ends at 49 and
// the last position is 40. A missing top node is reported as 0.
void TCustomqmTreeList::GetVScrollInfo(int& max, int& page, int& pos) {
    const int count = GetAbsoluteCount();
    max = pageRowCount_ < count ? count - 1 : 0;
    page = pageRowCount_;
    pos = std::max(GetTopIndex(), 0);
}

void TCustomqmTreeList::ScrollNodesArea(int dy) {
    TqmTreeListDrawInfo info;
    CalcAreaRects(info);
    TRect area = info.Nodes;
    // Widened to the client's left edge so that whatever stands beside the rows moves along with
    // them.
    area.Left = info.Client.Left;
    // The same rectangle serves as source and clip, so nothing outside it is overwritten; the
    // strip that becomes exposed is invalidated for repainting.
    ScrollWindowEx(GetHandle(), 0, dy, &area, &area, nullptr, nullptr, SW_INVALIDATE);
    if (treeLineStyle_ == tlDot && showLines_ && paintStyle_ == psStandard && GetVisibleBandCount() > 0 &&
        dy % 2 != 0) {
        // The dot pattern (every other pixel) is tied to the window, not the rows: after an odd
        // shift the tree column is drawn again.
        // Only the level cells hold lines: as deep as the deepest row on the page.
        int deepest = 0, rows = visibleRowCount_ + 1;
        // Relies on SetTopIndex having set the new top and row count already: the levels examined
        // are those of the rows now on the page.
        for (TqmTreeListNode* node = top_; node && rows-- > 0; node = GetNextVisibleNode(node))
            deepest = std::max(deepest, node->GetLevel());
        TRect strip = info.Nodes;
        // With no group indent, a level indent of 16 and a deepest level of 2, the strip is at
        // most 48 pixels wide; the first band and the rows area can narrow it further.
        strip.Right = std::min({strip.Right, strip.Left + GetBandDisplayWidth(0) + GetGroupIndentWidth(),
                                strip.Left + GetGroupIndentWidth() + (deepest + 1) * levelIndent_});
        InvalidateRect(strip);
    }
}

void TCustomqmTreeList::ScrollBandsArea(int dx) {
    TRect area = GetScrollAreaRect();
    ScrollWindowEx(GetHandle(), dx, 0, &area, &area, nullptr, nullptr, SW_INVALIDATE);
}

// Paints the invalidated parts at once instead of waiting for the paint message.
void TCustomqmTreeList::UpdateNow() {
    if (HandleAllocated()) UpdateWindow(GetHandle());
}

// Turns the scroll code into a pixel position. The steps may run past either end, since
// SetLeftCoord limits the result.
void TCustomqmTreeList::WMHScroll(int code) {
    if (!TakeFocus() || GetVisibleHeaderCount() == 0) return;
    const int scrollable = GetScrollableWidth();
    const int visible = GetScrollAreaWidth();
    int position = leftCoord_;
    switch (code) {
    case SB_LINELEFT:
        position -= charWidth_;
        break;
    case SB_LINERIGHT:
        position += charWidth_;
        break;
    case SB_PAGELEFT:
        position -= visible;
        break;
    case SB_PAGERIGHT:
        position += visible;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        TScrollInfo info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(GetHandle(), SB_HORZ, info);
        const int p = info.nTrackPos;
        if (p <= 0)
            position = 0;
        else if (p < scrollable)
            position = ((p + 1) / 4 * 4 + visible <= scrollable) ? (p + 1) / 4 * 4 : p + 1;
        else
            position = scrollable;
        break;
    }
    case SB_LEFT:
        position = 0;
        break;
    case SB_RIGHT:
        position = scrollable;
        break;
    default:
        return;
    }
    SetLeftCoord(position);
}

// Works in rows where WMHScroll works in pixels. Out of range values such as -1, or the row count
// used for the bottom, are left for SetTopIndex to limit.
void TCustomqmTreeList::WMVScroll(int code) {
    if (!TakeFocus()) return;
    const int count = GetAbsoluteCount();
    int top = GetTopIndex();
    switch (code) {
    case SB_LINEUP:
        --top;
        break;
    case SB_LINEDOWN:
        ++top;
        break;
    case SB_PAGEUP:
        top -= pageRowCount_;
        break;
    case SB_PAGEDOWN:
        top += pageRowCount_;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        TScrollInfo info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(GetHandle(), SB_VERT, info);
        // The position is read from the bar itself, and it is a row index because GetVScrollInfo
        // sets the range in rows.
        top = info.nTrackPos <= 0 ? 0 : std::min(info.nTrackPos, count);
        break;
    }
    case SB_TOP:
        top = 0;
        break;
    case SB_BOTTOM:
        top = count;
        break;
    default:
        return;
    }
    SetTopIndex(top);
}
