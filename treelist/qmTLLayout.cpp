// Tree-list layout: the fixed areas, the layout record (visible bands, header cells, rows) built
// afresh for each paint, hit test and editor placement, the tree column of a node, single cell
// rectangles, and how bands and headers share the width (integer MulDiv, the last one taking
// the remainder; a zero divisor falls back to the minimum widths).
#include "treelist/qmTL.h"

#include <algorithm>
#include <numeric>

// Turns stored band and header widths into screen rectangles. Band widths come first,
// HeaderRowWidths divides each band among the headers of a row, CalcAreaRects stacks the panels,
// and CalcDrawInfo joins these into one record of the bands, headers and rows in view. The node
// and cell methods rebuild that geometry on each call, so the fields they read (leftCoord_, top_,
// panel heights) must be up to date first. The group indent belongs to band 0 but is not part of
// GetBandDisplayWidth, so callers add it. RangesOverlap counts shared end points as overlap.
bool RangesOverlap(int a, int b, int c, int d) {
    return (a >= c && a <= d) || (b >= c && b <= d) || (a < c && d < b);
}

namespace {

// Both sides must be 0: a rectangle with height but no width does not count as empty here.
bool IsEmptyRect(const TRect& rect) {
    return rect.Left == rect.Right && rect.Top == rect.Bottom;
}

// A proportional share that never answers MulDiv's -1 for a zero divisor.
int Share(int total, int part, int whole) {
    return whole > 0 ? MulDiv(total, part, whole) : 0;
}

} // namespace

// --- Headers in visible order ----------------------------------------------------------------

int TCustomqmTreeList::GetVisibleHeaderCount() const {
    int count = 0;
    const int bands = GetVisibleBandCount();
    for (int band = 0; band < bands; ++band)
        for (int row = 0, rows = GetBandHeaderRowCount(band); row < rows; ++row)
            count += GetBandRowHeaderCount(band, row);
    return count;
}

// Visible order runs along each header row across all bands before going to the next row. If band
// 0 has rows of 2 and 1 headers and band 1 has one row of 3, indexes 0-1 are in band 0, 2-4 in
// band 1, and 5 is the second row of band 0. Out of range answers -1.
int TCustomqmTreeList::GetHeaderAbsoluteIndex(int visibleIndex) const {
    if (visibleIndex < 0) return -1;
    const int bands = GetVisibleBandCount();
    int maxRows = 0;
    for (int band = 0; band < bands; ++band)
        maxRows = std::max(maxRows, GetBandHeaderRowCount(band));
    for (int row = 0; row < maxRows; ++row)
        for (int band = 0; band < bands; ++band) {
            // Bands with fewer header rows have nothing at this depth and take up no indexes.
            if (row >= GetBandHeaderRowCount(band)) continue;
            const int count = GetBandRowHeaderCount(band, row);
            if (visibleIndex < count) return GetHeaderAtPosition(band, row, visibleIndex);
            visibleIndex -= count;
        }
    return -1;
}

// The inverse of GetHeaderAbsoluteIndex, found by trying each visible index. A header that is not
// visible answers 0, which callers cannot tell from the first column.
int TCustomqmTreeList::GetHeaderVisibleIndex(int absoluteIndex) const {
    for (int i = 0, count = GetVisibleHeaderCount(); i < count; ++i)
        if (GetHeaderAbsoluteIndex(i) == absoluteIndex) return i;
    return 0;
}

// --- Band widths ----------------------------------------------------------------------------

int TCustomqmTreeList::GetBandMinWidth(int band) const {
    // A band that cannot be sized has its full width as its minimum. Either way the minimum grows
    // to fit the widest header row at minimum header widths.
    int width = CanBandSizing(band) ? GetVisibleBandMinWidth(band) : GetVisibleBandWidth(band);
    for (int row = 0, rows = GetBandHeaderRowCount(band); row < rows; ++row) {
        int sum = 0;
        for (int i = 0, count = GetBandRowHeaderCount(band, row); i < count; ++i)
            sum += GetHeaderMinWidth(GetHeaderAtPosition(band, row, i));
        width = std::max(width, sum);
    }
    return width;
}

int TCustomqmTreeList::GetBandNaturalWidth(int band) const {
    int width = 0;
    if (IsBandHeaderWidth())
        for (int row = 0, rows = GetBandHeaderRowCount(band); row < rows; ++row) {
            int sum = 0;
            for (int i = 0, count = GetBandRowHeaderCount(band, row); i < count; ++i)
                sum += GetHeaderWidth(GetHeaderAtPosition(band, row, i));
            width = std::max(width, sum);
        }
    // Reached with 0 when bands do not follow their headers or the headers add up to nothing; the
    // band's own width then counts. The minimum still applies afterwards.
    if (width == 0) width = GetVisibleBandWidth(band);
    return std::max(width, GetBandMinWidth(band));
}

int TCustomqmTreeList::GetBandsWidth() const {
    const int bands = GetVisibleBandCount();
    if (bands == 0) return 0;
    const int indent = GetGroupIndentWidth();
    if (!IsAutoWidth()) {
        int total = indent;
        for (int band = 0; band < bands; ++band)
            total += GetBandNaturalWidth(band);
        return total;
    }
    int minimum = indent;
    bool sizable = false;
    for (int band = 0; band < bands; ++band) {
        minimum += GetBandMinWidth(band);
        sizable = sizable || CanBandSizing(band);
    }
    const int available = GetClientWidth() - indicatorWidth_;
    // With automatic width the bands fill the client area if they fit and at least one can be
    // sized. With client 500 and indicator 20, a minimum of 300 gives 480, but a minimum of 600
    // gives 600 and runs past the edge.
    return available >= minimum && sizable ? available : minimum;
}

int TCustomqmTreeList::GetBandDisplayWidth(int band) const {
    if (!IsAutoWidth()) return GetBandNaturalWidth(band);
    const int bands = GetVisibleBandCount();
    const int total = GetBandsWidth() - GetGroupIndentWidth();
    // The last band takes what the others leave, so rounding never opens a gap: three equal
    // sizable bands in 100 get 33, 33 and 34. The recursion ends because it asks only for bands
    // before the last.
    if (band == bands - 1) {
        int others = 0;
        for (int other = 0; other < band; ++other)
            others += GetBandDisplayWidth(other);
        return total - others;
    }
    int natural = 0, minimum = 0, flexible = 0;
    for (int other = 0; other < bands; ++other)
        natural += GetBandNaturalWidth(other);
    for (int other = 0; other < bands; ++other) {
        minimum += GetBandMinWidth(other);
        const int width = GetBandNaturalWidth(other);
        // Sums the widths of the bands whose proportional share is above their minimum; only these
        // divide the surplus.
        if (CanBandSizing(other) && GetBandMinWidth(other) < Share(total, width, natural)) flexible += width;
    }
    const int width = GetBandNaturalWidth(band);
    if (!CanBandSizing(band)) return width;
    const int share = Share(total, width, natural);
    // Must precede the next test: with all widths 0, flexible is 0 too, and the equality would
    // answer a share of 0 instead of the minimum.
    if (natural == 0) return GetBandMinWidth(band);
    if (flexible == natural) return share;
    // The minimums are handed out first, then the surplus. Total 200, widths 100, 100 and 200,
    // minimums 20, 100 and 40, the middle band fixed: flexible is 300 and the surplus 40, so the
    // first band gets 20 + 13 = 33, the middle one 100 and the last the remaining 67.
    if (GetBandMinWidth(band) < share) return GetBandMinWidth(band) + Share(total - minimum, width, flexible);
    return GetBandMinWidth(band);
}

// The on-screen widths of one header row of a band bandWidth wide: sizable headers share what
// the fixed ones leave in proportion to their stored widths, never below their minimum; the
// last header takes the remainder. Answers the number of headers.
int TCustomqmTreeList::HeaderRowWidths(int band, int row, std::vector<int>& headers, int bandWidth,
                                       int groupIndent, std::vector<int>& widths) const {
    // Both vectors are refilled, so callers can reuse them from row to row.
    headers.clear();
    widths.clear();
    const int count = GetBandRowHeaderCount(band, row);
    for (int i = 0; i < count; ++i)
        headers.push_back(GetHeaderAtPosition(band, row, i));
    // bandWidth must already contain the indent for band 0. It is taken out before sharing and
    // given back to the first header below.
    int available = bandWidth - (band == 0 ? groupIndent : 0);
    int total = 0, minimum = 0, flexible = 0;
    for (int header : headers) {
        total += GetHeaderWidth(header);
        minimum += GetHeaderMinWidth(header);
    }
    bool squeezed = false;
    for (int header : headers) {
        if (!IsHeaderSizable(header)) continue;
        const int width = GetHeaderWidth(header);
        // One header whose share falls below its minimum switches the whole row to "minimum plus
        // surplus"; such headers are left out of flexible.
        if (total > 0 && MulDiv(available, width, total) < GetHeaderMinWidth(header))
            squeezed = true;
        else
            flexible += width;
    }
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const int header = headers[i];
        const int stored = GetHeaderWidth(header);
        const int least = GetHeaderMinWidth(header);
        int width;
        if (i == count - 1) {
            // Measured from the full band width and not from available, so it already contains the
            // indent when the row has just one header.
            width = bandWidth - used;
        } else if (!IsHeaderSizable(header)) {
            width = stored;
            // A fixed header leaves the pool, so the headers after it share only the rest. Width
            // 300 with stored widths 100 (fixed), 100 and 300: after the first, 200 is shared over
            // 400, giving 50, and the last header gets 150.
            available -= stored;
            total -= stored;
            minimum -= least;
        } else if (total <= 0) {
            width = least; // all widths 0: minimum widths, the last header takes the rest
        } else {
            const int share = MulDiv(available, stored, total);
            // Equality means every header still in the pool can take its plain share. Otherwise a
            // header above its minimum gets a part of the surplus if the row is squeezed, and one
            // at or below it gets the minimum.
            if (flexible == total)
                width = share;
            else if (least < share)
                width =
                    squeezed && flexible > 0 ? least + MulDiv(available - minimum, stored, flexible) : share;
            else
                width = least;
        }
        // The last header is excluded because its remainder already includes the indent.
        if (i != count - 1 && band == 0 && i == 0) width += groupIndent;
        widths.push_back(width);
        used += width;
    }
    return count;
}

int TCustomqmTreeList::GetHeaderDisplayWidth(int header) const {
    const int band = GetHeaderBandIndex(header);
    const int row = GetHeaderRowIndex(header);
    // A header that has no place in a band row answers its stored width.
    if (band < 0 || row < 0) return GetHeaderWidth(header);
    std::vector<int> headers, widths;
    const int indent = band == 0 ? GetGroupIndentWidth() : 0;
    // The whole row is worked out because a header's width depends on its neighbours. For the
    // first header of band 0 the result includes the indent.
    HeaderRowWidths(band, row, headers, GetBandDisplayWidth(band) + indent, indent, widths);
    for (std::size_t i = 0; i < headers.size(); ++i)
        if (headers[i] == header) return widths[i];
    return GetHeaderWidth(header);
}

int TCustomqmTreeList::GetHeaderRowSpan(int band, int row, int col) const {
    const int rows = GetBandHeaderRowCount(band);
    // Only the last header row of a band stretches down to the panel's bottom. With 3 panel rows
    // and 2 band rows, row 1 spans 2, or 1 if its line limit is 1; a limit of 0 means no limit.
    if (row != rows - 1) return 1;
    const int span = headerPanelRowCount_ - row;
    const int maxLines = GetHeaderMaxLineCount(GetHeaderAtPosition(band, row, col));
    return maxLines > 0 ? std::max(1, std::min(span, maxLines)) : std::max(span, 1);
}

int TCustomqmTreeList::GetScrollableWidth() const {
    int width = GetBandsWidth();
    if (IsAutoWidth()) return width;
    const int bands = GetVisibleBandCount();
    if (bands > 0 && !IsBandScrollable(0)) width -= GetBandDisplayWidth(0) + GetGroupIndentWidth();
    // Requiring more than one band keeps a single fixed band from being subtracted twice.
    if (bands > 1 && !IsBandScrollable(bands - 1)) width -= GetBandDisplayWidth(bands - 1);
    return width;
}

TRect TCustomqmTreeList::GetScrollAreaRect() const {
    TRect rect = GetClientRect();
    rect.Left += indicatorWidth_;
    if (IsAutoWidth()) return rect;
    const int bands = GetVisibleBandCount();
    if (bands > 0 && !IsBandScrollable(0)) rect.Left += GetBandDisplayWidth(0) + GetGroupIndentWidth();
    if (bands > 1 && !IsBandScrollable(bands - 1)) rect.Right -= GetBandDisplayWidth(bands - 1);
    // Fixed bands can be wider than the client area; the width then becomes 0 instead of negative.
    rect.Right = std::max(rect.Right, rect.Left);
    return rect;
}

bool TCustomqmTreeList::IsBandScrollable(int band) const {
    const int bands = GetVisibleBandCount();
    if (band < 0 || band >= bands) return false;
    // A band is fixed on the left only at index 0 and on the right only as the last of several
    // bands.
    return !(band == 0 && GetFixedLeftBandIndex() == 0) &&
           !(band == bands - 1 && bands > 1 && GetFixedRightBandIndex() == band);
}

int TCustomqmTreeList::GetBandOffset(int band) const {
    if (GetVisibleBandCount() < 2 || !IsBandScrollable(band)) return 0;
    int offset = 0;
    // Offsets are measured in the scrolled area, so a fixed left band is not counted. A fixed band
    // itself answers 0.
    const int first = IsBandScrollable(0) ? 0 : 1;
    for (int other = first; other < band; ++other)
        offset += GetBandDisplayWidth(other) + (other == 0 ? GetGroupIndentWidth() : 0);
    return offset;
}

void TCustomqmTreeList::MakeBandVisible(int band) {
    if (GetVisibleBandCount() < 2 || !IsBandScrollable(band)) return;
    const int left = GetBandOffset(band);
    const int right = left + GetBandDisplayWidth(band) + (band == 0 ? GetGroupIndentWidth() : 0);
    const int visible = GetScrollAreaWidth();
    // Scrolls only as far as needed. A band wider than the view is aligned by its left edge: left
    // 300, right 700 and 250 visible would give 450, but min picks 300.
    if (left < leftCoord_)
        SetLeftCoord(left);
    else if (right > leftCoord_ + visible)
        SetLeftCoord(std::min(right - visible, left));
}

void TCustomqmTreeList::MakeColumnVisible(int header) {
    const int band = GetHeaderBandIndex(header);
    // Columns in fixed bands do not scroll, so there is nothing to bring into view.
    if (header < 0 || band < 0 || band == GetFixedLeftBandIndex() || band == GetFixedRightBandIndex()) return;
    const int row = GetHeaderRowIndex(header);
    std::vector<int> headers, widths;
    const int indent = band == 0 ? GetGroupIndentWidth() : 0;
    HeaderRowWidths(band, row, headers, GetBandDisplayWidth(band) + indent, indent, widths);
    // Starts at the band's left edge and adds the widths of the headers before the wanted one, in
    // the same coordinates as leftCoord_.
    int left = GetBandOffset(band);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (headers[i] == header) {
            const int right = left + widths[i];
            const int visible = GetScrollAreaWidth();
            if (left < leftCoord_)
                SetLeftCoord(left);
            else if (right > leftCoord_ + visible)
                SetLeftCoord(std::min(right - visible, left));
            return;
        }
        left += widths[i];
    }
}

// --- The layout record ----------------------------------------------------------------------

void TCustomqmTreeList::CalcAreaRects(TqmTreeListDrawInfo& info) {
    // Starts from a fresh record, so an area that is switched off keeps its default rectangle and
    // lists from an earlier use are gone.
    info = TqmTreeListDrawInfo();
    const TRect client = GetClientRect();
    info.Client = client;
    const int G = groupPanelHeight_, B = bandPanelHeight_, H = headerPanelHeight_, N = newItemRowHeight_,
              F = footerHeight_, I = indicatorWidth_;
    const int top = client.Top;
    if (G > 0) info.GroupPanel = TRect(client.Left, top, client.Right, top + G);
    info.BandPanel = TRect(client.Left + I, top + G, client.Right, top + G + B);
    if (I > 0)
        info.BandCorner =
            TRect(info.BandPanel.Left - I, info.BandPanel.Top, info.BandPanel.Left, info.BandPanel.Bottom);
    info.HeaderPanel = TRect(client.Left + I, top + G + B, client.Right, top + G + B + H);
    if (I > 0)
        info.HeaderCorner = TRect(info.HeaderPanel.Left - I, info.HeaderPanel.Top, info.HeaderPanel.Left,
                                  info.HeaderPanel.Bottom);
    if (N > 0) info.NewItemRow = TRect(client.Left, top + G + B + H, client.Right, top + G + B + H + N);
    // The nodes get what the panels and footer leave: client height 400, group panel 30, band and
    // header panels 20 each, no new item row and a footer of 30 give 70 to 370.
    info.Nodes = TRect(client.Left + I, top + G + B + H + N, client.Right, client.Bottom - F);
    // In a client area that is too low the nodes get height 0, and the footer starts right below
    // the panels.
    if (info.Nodes.Bottom < info.Nodes.Top) info.Nodes.Bottom = info.Nodes.Top;
    info.Indicator = TRect(client.Left, info.Nodes.Top, info.Nodes.Left, info.Nodes.Bottom);
    info.Footer = TRect(client.Left, info.Nodes.Bottom, client.Right, info.Nodes.Bottom + F);
    // A panel of height 0 loses its position as well, so its Top can no longer be used as a
    // coordinate.
    for (TRect* area : {&info.BandPanel, &info.BandCorner, &info.HeaderPanel, &info.HeaderCorner})
        if (area->Height() == 0) *area = TRect();
}

void TCustomqmTreeList::CalcDrawInfo(TqmTreeListDrawInfo& info) {
    CalcAreaRects(info);
    const int bands = GetVisibleBandCount();
    const int indent = GetGroupIndentWidth();
    info.RowSeparator = showGrid_ ? GetRowSeparatorLineWidth() : 0;
    const int separator = IsNewItemRowVisible() ? newItemRowSeparator_ : 0;
    // The band panel's horizontal extent, also when bands are not shown.
    const int bandTop = info.BandPanel.Top ? info.BandPanel.Top : info.HeaderPanel.Top;
    TRect band = TRect(info.Nodes.Left, info.GroupPanel.Bottom ? info.GroupPanel.Bottom : info.Client.Top,
                       info.Client.Right, info.BandPanel.Bottom ? info.BandPanel.Bottom : bandTop);
    // Recomputed from the client top and the panel heights, since the band panel's rectangle is
    // blank when bands are not shown.
    band.Top = info.Client.Top + groupPanelHeight_;
    band.Bottom = band.Top + bandPanelHeight_;
    int scrollLeft = band.Left, scrollRight = band.Right;
    int firstScrolling = 0, lastScrolling = bands - 1;
    if (bands > 0 && GetFixedLeftBandIndex() == 0) {
        info.FixedLeftIndex = 0;
        const int width = GetBandDisplayWidth(0) + indent;
        // Covers the divider line and reaches down over the header panel, while the item's own
        // rectangle leaves the divider out.
        info.FixedLeftBand = TRect(band.Left, band.Top, band.Left + width, info.Nodes.Top - separator);
        TqmTreeListDrawBand item;
        item.Index = 0;
        item.Rect = TRect(band.Left, band.Top, info.FixedLeftBand.Right - fixedBandLineWidth_, band.Bottom);
        item.ClipRect = item.Rect;
        info.Bands.push_back(item);
        scrollLeft += width;
        firstScrolling = 1;
    }
    const int total = GetBandsWidth();
    // Must come before the fixed right band is placed: if the bands do not fill the client area,
    // that band docks to the shortened right edge.
    if (total < band.Width()) {
        const int right = band.Left + total;
        info.BandPanel.Right = std::min(info.BandPanel.Right, right);
        info.HeaderPanel.Right = std::min(info.HeaderPanel.Right, right);
        info.EmptyRight = TRect(right, band.Top, info.Client.Right, info.Nodes.Bottom);
        if (!IsEmptyRect(info.NewItemRow)) info.NewItemRow.Right = right;
        band.Right = right;
        scrollRight = right;
    }
    TqmTreeListDrawBand rightItem;
    if (bands > 1 && GetFixedRightBandIndex() == bands - 1) {
        info.FixedRightIndex = bands - 1;
        const int width = GetBandDisplayWidth(bands - 1);
        int left = band.Right - width;
        const int least = std::max(info.FixedLeftBand.Right, info.Nodes.Left);
        // In a narrow window the fixed right band is pushed right rather than over the fixed left
        // one. It may then pass the client edge, which is why its ClipRect is cut.
        if (left < least) left = least;
        info.FixedRightBand = TRect(left, band.Top, left + width, info.Nodes.Top - separator);
        scrollRight = left;
        lastScrolling = bands - 2;
        rightItem.Index = bands - 1;
        rightItem.Rect = TRect(left + fixedBandLineWidth_, band.Top, left + width, band.Bottom);
        rightItem.ClipRect = TRect(rightItem.Rect.Left, band.Top,
                                   std::min(rightItem.Rect.Right, info.Client.Right), band.Bottom);
    }
    // x is relative to scrollLeft. Scrolled by 150 with bands of 100 and a view of 180, the bands
    // start at -150, -50 and 50; the first is skipped and the other two are kept.
    int x = -leftCoord_;
    for (int i = firstScrolling; i <= lastScrolling && x <= scrollRight - scrollLeft; ++i) {
        const int width = GetBandDisplayWidth(i) + (i == 0 ? indent : 0);
        if (RangesOverlap(x, x + width, 0, scrollRight - scrollLeft)) {
            TqmTreeListDrawBand item;
            item.Index = i;
            item.Rect = TRect(scrollLeft + x, band.Top, scrollLeft + x + width, band.Bottom);
            item.ClipRect = TRect(std::max(item.Rect.Left, scrollLeft), band.Top,
                                  std::min(item.Rect.Right, scrollRight), band.Bottom);
            info.Bands.push_back(item);
            // Overwritten by each visible band, so the last one stands; it is recorded only next
            // to a fixed right band.
            if (info.FixedRightIndex >= 0) info.LastScrollingBand = i;
        }
        x += width;
    }
    // Computed before the scrolling bands because it limits their space, but added after them so
    // that the list runs from left to right.
    if (rightItem.Index >= 0) info.Bands.push_back(rightItem);

    // Header cells of each band item.
    std::vector<int> headers, widths;
    for (const TqmTreeListDrawBand& item : info.Bands) {
        const int rows = GetBandHeaderRowCount(item.Index);
        const TRect clip = item.ClipRect;
        if (rows == 0) {
            if (RangesOverlap(item.Rect.Left, item.Rect.Right, clip.Left, clip.Right)) {
                // A band without headers still gets one record spanning the whole header panel
                // height.
                TqmTreeListDrawEmptyBand empty;
                empty.Band = item.Index;
                empty.Rect = TRect(item.Rect.Left, info.HeaderPanel.Top, item.Rect.Right,
                                   info.HeaderPanel.Top + headerPanelHeight_);
                empty.ClippedRight = clip.Right < item.Rect.Right;
                info.EmptyBands.push_back(empty);
            }
            continue;
        }
        for (int row = 0; row < rows; ++row) {
            // The item's rectangle already includes the indent and leaves out a fixed band's
            // divider, so the header widths add up to exactly its width.
            const int count = HeaderRowWidths(item.Index, row, headers, item.Rect.Width(),
                                              item.Index == 0 ? indent : 0, widths);
            int used = 0;
            for (int i = 0; i < count; ++i) {
                TqmTreeListDrawHeader header;
                header.Index = headers[i];
                header.Band = item.Index;
                header.Row = row;
                header.Position = i;
                header.RowSpan = GetHeaderRowSpan(item.Index, row, i);
                const int top = info.HeaderPanel.Top + row * headerRowHeight_;
                header.Rect = TRect(item.Rect.Left + used, top, item.Rect.Left + used + widths[i],
                                    top + header.RowSpan * headerRowHeight_);
                // Advanced before the visibility test, so that skipped headers still push the
                // following ones to the right.
                used += widths[i];
                // The -1 compares last pixels, so a header that merely touches the clip edge is
                // left out.
                if (!RangesOverlap(header.Rect.Left, header.Rect.Right - 1, clip.Left, clip.Right - 1))
                    continue;
                header.ClipRect = TRect(std::max(header.Rect.Left, clip.Left), header.Rect.Top,
                                        std::min(header.Rect.Right, clip.Right), header.Rect.Bottom);
                // A line limit can stop the last header row above the panel's bottom; the filler
                // covers the gap.
                if (row == rows - 1 && row + header.RowSpan < headerPanelRowCount_)
                    header.FillerRect = TRect(header.ClipRect.Left, header.Rect.Bottom, header.ClipRect.Right,
                                              info.HeaderPanel.Top + headerPanelHeight_);
                header.FirstInRow = i == 0;
                header.LastInRow = i == count - 1;
                header.FirstOfBand0 = item.Index == 0 && i == 0;
                header.LastOfLastScrollingBand = header.LastInRow && item.Index == info.LastScrollingBand;
                header.MultiLine = IsColumnMultiLine(header.Index);
                info.Headers.push_back(header);
            }
        }
    }

    // Rows from the top node down.
    int y = info.Nodes.Top;
    if (bands > 0) {
        // The max guards against dividing by a row height of 0. The number is only a capacity, not
        // a limit.
        info.Rows.reserve(static_cast<std::size_t>(info.Nodes.Height() / std::max(rowHeight_, 1) + 1));
        // Stops at the first node that starts below the area, so the last row may be cut off. Rows
        // store heights, not tops: positions come from adding heights from Nodes.Top, as
        // GetNodeRect does with the same height call.
        for (TqmTreeListNode* node = top_; node && y < info.Nodes.Bottom && IsRowNode(node);
             node = GetNextVisibleNode(node)) {
            TqmTreeListDrawRow row;
            row.Node = node;
            row.SingleText = IsSingleTextNode(node);
            row.Selected = node->GetSelected();
            row.Height = GetNodeRowHeight(node, rowHeight_, false);
            row.FooterCount = GetNodeFooterCount(node);
            row.FooterHeight = row.FooterCount * rowFooterHeight_;
            row.IndicatorKind = GetIndicatorKind(node, row.Selected);
            if (IsShowPreview()) row.PreviewLineCount = GetPreviewLineCount(node);
            if (IsAutoHeightRows()) row.RowLineCount = node->CachedRowLineCount;
            info.Rows.push_back(row);
            y += row.Height;
        }
    }
    // RowsRight and RowsBottom name the last pixel, hence the -1 here and the + 1 in EmptyBelow.
    info.RowsRight = info.Nodes.Left + total - 1 - (info.FixedLeftIndex < 0 ? leftCoord_ : 0);
    if (info.FixedRightIndex >= 0) info.RowsRight = std::min(info.RowsRight, info.Nodes.Right - 1);
    // Only when the rows end early is there an empty area below, and the indicator column is
    // shortened to match.
    if (y < info.Nodes.Bottom) {
        info.RowsBottom = y - 1;
        info.EmptyBelow = TRect(info.Client.Left, y, info.RowsRight + 1, info.Nodes.Bottom);
        info.Indicator.Bottom = y;
    }
    if (bands > 0) {
        // Measured from the start of band 0, then cut at the fixed bands. If band 0 scrolls,
        // leftCoord_ is added to the limit because the width is counted from the unscrolled start.
        info.TreeColumnWidth = GetBandDisplayWidth(0) + indent;
        if (info.FixedLeftIndex >= 0)
            info.TreeColumnWidth = std::min(info.TreeColumnWidth,
                                            info.FixedLeftBand.Right - fixedBandLineWidth_ - info.Nodes.Left);
        if (info.FixedRightIndex >= 0)
            info.TreeColumnWidth =
                std::min(info.TreeColumnWidth, info.FixedRightBand.Left - info.Nodes.Left +
                                                   (info.FixedLeftIndex < 0 ? leftCoord_ : 0));
    }
}

// Empties the lists but leaves the rectangles and indexes as they were; pointers from
// FindDrawHeader are invalid afterwards.
void TCustomqmTreeList::FreeDrawInfo(TqmTreeListDrawInfo& info) {
    info.Bands.clear();
    info.Headers.clear();
    info.EmptyBands.clear();
    info.Rows.clear();
}

// Only headers in view have a record, so a column scrolled out of sight answers nullptr. The
// result points into info.Headers and lives no longer than that list.
const TqmTreeListDrawHeader* TCustomqmTreeList::FindDrawHeader(const TqmTreeListDrawInfo& info,
                                                               int header) const {
    for (const TqmTreeListDrawHeader& item : info.Headers)
        if (item.Index == header) return &item;
    return nullptr;
}

// --- Tree column and cells ------------------------------------------------------------------

TqmTreeCellRects TCustomqmTreeList::CalcTreeCellRects(const TqmTreeListNode* node, int top, int bottom,
                                                      int treeRight) const {
    TqmTreeCellRects rects;
    auto* self = const_cast<TCustomqmTreeList*>(this);
    auto* writable = const_cast<TqmTreeListNode*>(node);
    const int D = levelIndent_;
    const int level = node->GetLevel();
    // In the Outlook style a node without children moves its images one level left, into the
    // unused button place. With an indent of 20 at level 1, the state image starts at 20 instead
    // of 40.
    const bool shiftLeaf = paintStyle_ == psOutlook && !node->GetHasChildren();
    // Holds the left edge of the first element present, where the indent ends; -1 means none has
    // been found yet.
    int firstLeft = -1;
    if (node->GetHasChildren() && showButtons_) {
        rects.Button = TRect(level * D, top, (level + 1) * D, bottom);
        firstLeft = rects.Button.Left;
    }
    const bool hasState = stateImages_ && self->GetNodeStateIndex(writable) != -1;
    const int stateLeft = (level + 1) * D - (shiftLeaf ? D : 0);
    if (hasState) {
        rects.StateImage = TRect(stateLeft, top, stateLeft + stateImageWidth_, bottom);
        if (firstLeft < 0) firstLeft = stateLeft;
    }
    if (images_ && (self->GetNodeImageIndex(writable) != -1 || self->GetNodeSelectedIndex(writable) != -1)) {
        if (!hasState)
            rects.Image = TRect(stateLeft, top, stateLeft + imageWidth_ - 1, bottom);
        else
            rects.Image = TRect(stateLeft + imageWidth_, top, stateLeft + 2 * imageWidth_, bottom);
        if (firstLeft < 0) firstLeft = rects.Image.Left;
    }
    if (firstLeft < 0) {
        int indentRight = 0, textLeft = 0;
        GetNodeIndent(node, indentRight, textLeft);
        // The extra D is taken off again by the shift in the loop below when the root level is
        // hidden.
        firstLeft = indentRight + (GetShowRoot() ? 0 : D);
    }
    if (firstLeft > 0) rects.Indent = TRect(0, top, firstLeft, bottom);
    for (TRect* rect : {&rects.Indent, &rects.Button, &rects.StateImage, &rects.Image}) {
        if (rect->Width() == 0) continue;
        // Hiding the root moves everything one level left, and only then is it cut to the column.
        // A level 0 button at 0 to 20 becomes -20 to 0 and is blanked.
        if (!GetShowRoot()) {
            rect->Left -= D;
            rect->Right -= D;
        }
        if (rect->Left >= treeRight)
            *rect = TRect();
        else
            rect->Right = std::min(rect->Right, treeRight);
        if (rect->Right <= 0)
            *rect = TRect();
        else if (rect->Left < 0)
            rect->Left = 0;
    }
    return rects;
}

TRect TCustomqmTreeList::GetNodeRect(TqmTreeListNode* node) {
    TqmTreeListDrawInfo info;
    CalcAreaRects(info);
    int y = info.Nodes.Top;
    // Walks down from the top node, so a node above or below the view ends in the -1 rectangle. A
    // partly visible last node gets its full height.
    for (TqmTreeListNode* walk = top_; walk && y < info.Nodes.Bottom; walk = GetNextVisibleNode(walk)) {
        const int height = GetNodeRowHeight(walk, rowHeight_, false);
        if (walk == node)
            return TRect(indicatorWidth_ > 0 ? info.Client.Left : info.Nodes.Left, y, info.Nodes.Right,
                         y + height);
        y += height;
    }
    return TRect(-1, -1, -1, -1);
}

TRect TCustomqmTreeList::GetCellBounds(TqmTreeListNode* node, int visibleHeader) {
    const TRect none(-1, -1, -1, -1);
    if (!node) return none;
    TqmTreeListDrawInfo info;
    CalcDrawInfo(info);
    const TqmTreeListDrawHeader* item = FindDrawHeader(info, GetHeaderAbsoluteIndex(visibleHeader));
    const TRect row = GetNodeRect(node);
    // Both the column and the node must be in view; -1 in every side tells callers that there is
    // no cell.
    if (!item || row.Top < 0) return none;
    int left = item->Rect.Left;
    if (item->Band == 0) {
        int indentRight = 0, textLeft = 0;
        GetNodeIndent(node, indentRight, textLeft);
        // The tree's indent, buttons and images take the left part of band 0, so a header starting
        // before the node's text is cut to the text edge. The edge scrolls with leftCoord_ unless
        // band 0 is fixed.
        const int edge = info.Nodes.Left + textLeft - (info.FixedLeftIndex < 0 ? leftCoord_ : 0);
        if (item->Rect.Left < edge) left = std::max(left, edge);
    }
    const bool gridLines = showGrid_ && showPreviewGrid_;
    const int outlookShift = node->GetHasChildren() && paintStyle_ == psOutlook && !showGrid_ ? 1 : 0;
    // A cell lies at its header's row within the node. Row 1 with span 2 and row height 18 in a
    // node at 100 goes from 118 to 154, or to 153 with grid lines.
    TRect rect(left, row.Top + item->Row * rowHeight_, item->Rect.Right,
               row.Top + (item->Row + item->RowSpan) * rowHeight_ - (gridLines ? 1 : 0));
    // Rows of automatic height do not follow rowHeight_, so the bottom is worked back from the
    // whole row, less the separator and the node's footers.
    if (IsAutoHeightRows())
        rect.Bottom =
            row.Top + row.Height() - info.RowSeparator - GetNodeFooterCount(node) * rowFooterHeight_;
    rect.Top += outlookShift;
    rect.Bottom += outlookShift;
    return rect;
}

TRect TCustomqmTreeList::GetCellRect(TqmTreeListNode* node, int visibleHeader) {
    TRect rect = GetCellBounds(node, visibleHeader);
    // Both sides are tested because a cell scrolled partly out can have a negative Left of its
    // own.
    if (rect.Left < 0 && rect.Top < 0) return rect;
    TqmTreeListDrawInfo info;
    CalcDrawInfo(info);
    const TqmTreeListDrawHeader* item = FindDrawHeader(info, GetHeaderAbsoluteIndex(visibleHeader));
    if (!item) return rect;
    const int bands = GetVisibleBandCount();
    bool keepsEdge;
    if (!showGrid_ || !showPreviewGrid_)
        keepsEdge = item->LastInRow && item->Band == bands - 1;
    else
        keepsEdge = item->LastInRow && item->Band != info.FixedLeftIndex &&
                    !(info.FixedRightIndex >= 0 && item->Band == info.FixedRightIndex - 1);
    // The right pixel is given up to the vertical line. With grid lines, the last header of a band
    // keeps it unless the band borders a fixed band's divider; without them only the last header
    // of the last band does.
    if (!keepsEdge) --rect.Right;
    int indentRight = 0, textLeft = 0;
    GetNodeIndent(node, indentRight, textLeft);
    if (item->FirstOfBand0) {
        rect.Left =
            std::max(rect.Left, info.Nodes.Left + indentRight - (info.FixedLeftIndex < 0 ? leftCoord_ : 0));
        // The new item row shows no buttons or images, so the space between indent and text is
        // given back to the cell.
        if (IsNewItemRowActive()) rect.Left -= textLeft - indentRight;
    }
    if (IsNewItemRowActive()) {
        // Only the horizontal extent comes from the node here. The node must still be in view, or
        // the method has already returned.
        rect.Top = info.NewItemRow.Top;
        rect.Bottom = rect.Top + minRowHeight_ - (showGrid_ && showPreviewGrid_ ? 1 : 0);
    }
    if (IsInvertSelect()) {
        ++rect.Top;
        --rect.Bottom;
        if (item->FirstOfBand0) --rect.Left;
        if (item->LastInRow && item->Band == bands - 1) --rect.Right;
    }
    return rect;
}

TRect TCustomqmTreeList::GetRowFooterRect(TqmTreeListNode* node, int footerIndex,
                                          const TqmTreeListDrawInfo& info, int gridFlag,
                                          int footersTop) const {
    // Each level moves the footer one indent to the right: level 1 with an indent of 20 starts at
    // 40, or at 20 when the root level is hidden. A negative level adds no indent.
    const int level = GetNodeFooterLevel(node, footerIndex);
    int left = info.Nodes.Left + (level >= 0 ? (level + 1) * levelIndent_ : 0);
    if (!GetShowRoot()) left -= levelIndent_;
    TRect rect(left, footersTop + footerIndex * rowFooterHeight_,
               info.Nodes.Left + GetBandsWidth() - gridFlag,
               footersTop + (footerIndex + 1) * rowFooterHeight_);
    if (info.FixedLeftIndex < 0) {
        rect.Left -= leftCoord_;
        rect.Right -= leftCoord_;
    } else {
        // With a fixed left band the left edge stays put and only the right edge scrolls.
        rect.Right -= leftCoord_;
    }
    if (info.FixedRightIndex >= 0) {
        rect.Right = std::min(rect.Right, info.Nodes.Right - gridFlag);
        // The left edge may not pass the start of the fixed right band, so the footer still covers
        // that band when scrolled far.
        rect.Left = std::min(rect.Left, info.FixedRightBand.Left);
    }
    // Applied last, after scrolling, so that the footer never reaches into the indicator column.
    rect.Left = std::max(rect.Left, info.Nodes.Left);
    return rect;
}
