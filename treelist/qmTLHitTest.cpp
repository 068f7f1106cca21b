// Tree-list hit testing: which area, band, header, row, node and footer lie under a client
// point, and whether it is on a sizing edge, an expand button or an image. The rules are tried
// in a fixed order on one layout record; "near" an edge means within 4 pixels of it.
#include "treelist/qmTL.h"

#include <algorithm>

namespace {

constexpr int NearEdge = 4;

// Inside, within NearEdge pixels left of an exclusive right edge.
bool NearRight(int x, int right) {
    // With right at 100, x from 96 to 99 is near; 95 and 100 are not.
    return x < right && right - x <= NearEdge;
}
// Inside, within NearEdge pixels right of a left edge.
bool NearLeft(int x, int left) {
    // With left at 100, x from 100 to 103 is near. Together with NearRight this gives a shared
    // edge four pixels on each side.
    return x >= left && x - left < NearEdge;
}

} // namespace

// When IsBandHeaderWidth holds, a band can be sized by its edge only while the bands are shown.
bool TCustomqmTreeList::IsBandEdgeSizable(int visibleBand) const {
    return optionsEx_.Contains(tlxBandSizing) && CanBandSizing(visibleBand) &&
           (!IsBandHeaderWidth() || showBands_);
}

TqmTreeListHitTest TCustomqmTreeList::GetHitTestInfoAt(int x, int y) {
    TqmTreeListHitInfo hit;
    CalcHitInfo(Point(x, y), hit);
    return hit.HitTest;
}

TqmTreeListNode* TCustomqmTreeList::GetNodeAt(int x, int y) {
    TqmTreeListHitInfo hit;
    CalcHitInfo(Point(x, y), hit);
    return hit.Node;
}

void TCustomqmTreeList::CalcHitInfo(TPoint point, TqmTreeListHitInfo& hit) {
    // The result is reset first, so a point outside the client area returns with the default
    // values and not those of an earlier call.
    hit = TqmTreeListHitInfo();
    TqmTreeListDrawInfo info;
    CalcDrawInfo(info);
    const int x = point.X, y = point.Y;
    if (!PtInRect(info.Client, point)) return;
    hit.HitTest = htNowhere;
    if (PtInRect(info.GroupPanel, point)) {
        hit.HitTest = htGroupPanel;
        return;
    }
    // The grip spans four pixels on each side of the panel's bottom: with Bottom at 20 it takes y
    // from 16 to 23. It starts at the corner's left when there is a corner, and a panel of zero
    // height has no grip.
    auto panelEdge = [&](const TRect& panel, const TRect& corner) {
        if (panel.Height() == 0) return false;
        TRect zone = panel;
        if (corner.Width() > 0) zone.Left = corner.Left;
        zone.Bottom += NearEdge;
        return PtInRect(zone, point) && y >= zone.Bottom - 2 * NearEdge;
    };
    // The edge is tried before the corner and the bands because its zone overlaps both; tested
    // later, the upper half of the grip could not be reached.
    if (IsBandPanelSizing() && panelEdge(info.BandPanel, info.BandCorner)) {
        hit.HitTest = htBandPanelEdge;
        return;
    }
    if (PtInRect(info.BandCorner, point)) {
        hit.HitTest = htBandButton;
        return;
    }
    // The strip runs four pixels past the panel, so the last band's right edge can also be caught
    // from outside.
    const TRect bandStrip(info.BandPanel.Left, info.BandPanel.Top, info.BandPanel.Right + NearEdge,
                          info.BandPanel.Bottom);
    if (info.BandPanel.Height() > 0 && PtInRect(bandStrip, point)) {
        hit.HitTest = htBand;
        for (std::size_t i = 0; i < info.Bands.size(); ++i) {
            const TqmTreeListDrawBand& band = info.Bands[i];
            if (!PtInRect(band.Rect, point) || !PtInRect(band.ClipRect, point)) continue;
            hit.Band = band.Index;
            // A right edge cut off by the clip rectangle is not on screen, so it does not count as
            // a sizing edge.
            if (NearRight(x, band.Rect.Right) && band.Rect.Right <= band.ClipRect.Right &&
                IsBandEdgeSizable(band.Index))
                hit.HitTest = htBandEdge;
            else if (i > 0 && NearLeft(x, band.Rect.Left) &&
                     info.Bands[i - 1].Rect.Right >= band.Rect.Left - NearEdge &&
                     IsBandEdgeSizable(info.Bands[i - 1].Index)) {
                hit.Band = info.Bands[i - 1].Index;
                hit.HitTest = htBandEdge;
            }
            return;
        }
        if (!info.Bands.empty() && x >= info.Bands.back().Rect.Right &&
            IsBandEdgeSizable(info.Bands.back().Index)) {
            hit.Band = info.Bands.back().Index;
            hit.HitTest = htBandEdge;
        }
        return;
    }
    if (IsHeaderPanelSizing() && panelEdge(info.HeaderPanel, info.HeaderCorner)) {
        hit.HitTest = htHeaderPanelEdge;
        return;
    }
    if (PtInRect(info.HeaderCorner, point)) {
        hit.HitTest = htHeaderButton;
        return;
    }
    const TRect headerStrip(info.HeaderPanel.Left, info.HeaderPanel.Top, info.HeaderPanel.Right + NearEdge,
                            info.HeaderPanel.Bottom);
    if (info.HeaderPanel.Height() > 0 && PtInRect(headerStrip, point)) {
        HitTestHeaderPanel(info, point, hit);
        return;
    }
    if (PtInRect(info.NewItemRow, point)) {
        hit.HitTest = htNewItemRow;
        // Only the horizontal range is compared, so the first header whose clipped span holds x
        // wins, whatever its header row.
        for (const TqmTreeListDrawHeader& header : info.Headers)
            if (x >= header.Rect.Left && x < header.Rect.Right && x >= header.ClipRect.Left &&
                x < header.ClipRect.Right) {
                hit.Band = header.Band;
                hit.Header = header.Index;
                break;
            }
        return;
    }
    // The indicator column; without an indicator the row-edge test spans the whole rows.
    TRect indicator = info.Indicator;
    // With no indicator the zone is widened just to find row edges. Other points fall through to
    // the footer and cell tests further down.
    if (indicatorWidth_ == 0) indicator.Right = info.Nodes.Right;
    if (PtInRect(indicator, point) && !info.Rows.empty()) {
        int rowTop = 0;
        const int row = RowFromY(info, y, rowTop);
        if (indicatorWidth_ > 0) hit.HitTest = htIndicator;
        if (row >= 0) {
            hit.Row = row;
            hit.Node = info.Rows[row].Node;
            if (IsRowSizing()) {
                const int bottom = rowTop + info.Rows[row].Height;
                // The top pixels of a row size the row above. With 20-pixel rows starting at 100,
                // y from 116 to 123 gives the edge of row 0. The first row's own top is not an
                // edge.
                if (row > 0 && NearLeft(y, rowTop)) {
                    hit.Row = row - 1;
                    hit.Node = info.Rows[row - 1].Node;
                    hit.HitTest = htRowEdge;
                } else if (NearRight(y, bottom)) {
                    hit.HitTest = htRowEdge;
                }
            }
        }
        if (indicatorWidth_ > 0 || hit.HitTest == htRowEdge) return;
    } else if (IsRowSizing() && !info.Rows.empty() && x < indicator.Right && y >= indicator.Bottom &&
               y < indicator.Bottom + NearEdge && info.RowsBottom >= 0) {
        hit.Row = static_cast<int>(info.Rows.size()) - 1;
        hit.Node = info.Rows.back().Node;
        hit.HitTest = htRowEdge;
        return;
    }
    if (PtInRect(info.Footer, point)) {
        hit.HitTest = htFooter;
        for (const TqmTreeListDrawHeader& header : info.Headers) {
            // Footer cells begin two pixels below the footer's top. With Top 300 and a cell height
            // of 18, header row 1 starts at 320. A point between cells stays htFooter without a
            // header.
            const int top = info.Footer.Top + 2 + header.Row * footerCellHeight_;
            if (x >= header.ClipRect.Left && x < header.ClipRect.Right && y >= top &&
                y < top + header.RowSpan * footerCellHeight_) {
                hit.Band = header.Band;
                hit.Header = header.Index;
                break;
            }
        }
        return;
    }
    if (PtInRect(info.Nodes, point) && !info.Rows.empty()) HitTestRows(info, point, hit);
}

// Finds the header under the point and decides whether an edge sizes a header or a whole band. The
// caller has already checked that the point is in the header strip.
void TCustomqmTreeList::HitTestHeaderPanel(const TqmTreeListDrawInfo& info, TPoint point,
                                           TqmTreeListHitInfo& hit) const {
    const int x = point.X;
    hit.HitTest = htHeader;
    const bool noBands = IsBandHeaderWidthNoBands();
    // The last header of a band's last header row.
    auto lastHeaderOf = [&](int band) {
        const int rows = GetBandHeaderRowCount(band);
        return rows > 0 ? GetHeaderAtPosition(band, rows - 1, GetBandRowHeaderCount(band, rows - 1) - 1) : -1;
    };
    // Reports the right edge of a band. Without band headers its last header is sized instead of
    // the band. A result of htHeader means that nothing can be sized, and each caller then
    // corrects the hit.
    auto bandEdge = [&](int band) {
        hit.Band = band;
        if (noBands) {
            hit.Header = lastHeaderOf(band);
            hit.HitTest = CanHeaderSizing(hit.Header) ? htHeaderEdge : htHeader;
        } else {
            hit.HitTest = IsBandEdgeSizable(band) ? htBandEdge : htHeader;
        }
    };
    for (std::size_t i = 0; i < info.Headers.size(); ++i) {
        const TqmTreeListDrawHeader& header = info.Headers[i];
        if (!PtInRect(header.Rect, point) || !PtInRect(header.ClipRect, point)) continue;
        hit.Band = header.Band;
        hit.Header = header.Index;
        if (NearRight(x, header.Rect.Right)) {
            // The last header in a row shares its right edge with the band, so that edge goes to
            // the band unless noBands is set.
            if (CanHeaderSizing(header.Index) && (!header.LastInRow || noBands))
                hit.HitTest = htHeaderEdge;
            else if (header.LastInRow && IsBandEdgeSizable(header.Band))
                hit.HitTest = htBandEdge;
            return;
        }
        if (NearLeft(x, header.Rect.Left)) {
            if (!header.FirstInRow) {
                // The left neighbour is looked up by band, row and position, since the edge
                // belongs to it. If it cannot be sized, the hit returns to the header under the
                // point.
                for (const TqmTreeListDrawHeader& previous : info.Headers)
                    if (previous.Band == header.Band && previous.Row == header.Row &&
                        previous.Position == header.Position - 1) {
                        hit.Header = previous.Index;
                        hit.HitTest = CanHeaderSizing(previous.Index) ? htHeaderEdge : htHeader;
                        if (hit.HitTest == htHeader) hit.Header = header.Index;
                        return;
                    }
            } else if (header.Band > 0) {
                bandEdge(header.Band - 1);
                // The band before cannot be sized, so the band and header that bandEdge overwrote
                // are restored.
                if (hit.HitTest == htHeader) {
                    hit.Band = header.Band;
                    hit.Header = header.Index;
                }
            }
        }
        return;
    }
    if (!info.Bands.empty() && x >= info.Bands.back().Rect.Right) {
        bandEdge(info.Bands.back().Index);
        if (hit.HitTest == htHeader) hit.HitTest = htNowhere;
        return;
    }
    hit.HitTest = htNowhere;
}

// Adds up row heights from the top of the node area. With top 100 and heights 20 and 30, y = 120
// gives row 1 with rowTop 120. Below the last row it returns -1 and leaves rowTop unchanged.
int TCustomqmTreeList::RowFromY(const TqmTreeListDrawInfo& info, int y, int& rowTop) const {
    int top = info.Nodes.Top;
    for (std::size_t i = 0; i < info.Rows.size(); ++i) {
        if (y >= top && y < top + info.Rows[i].Height) {
            rowTop = top;
            return static_cast<int>(i);
        }
        top += info.Rows[i].Height;
    }
    return -1;
}

// Narrows a point in the node area step by step: row, row footer, tree part, preview, then cell.
// Each step depends on the hit code left by the one before.
void TCustomqmTreeList::HitTestRows(const TqmTreeListDrawInfo& info, TPoint point, TqmTreeListHitInfo& hit) {
    const int x = point.X, y = point.Y;
    if (info.Bands.empty()) return;
    int rowTop = 0;
    const int rowIndex = RowFromY(info, y, rowTop);
    hit.HitTest = htNowhere;
    if (rowIndex < 0) return;
    const TqmTreeListDrawRow& row = info.Rows[rowIndex];
    TqmTreeListNode* node = row.Node;
    hit.Row = rowIndex;
    hit.Node = node;
    hit.HitTest = x <= info.RowsRight ? htCell : htRow;
    const int rowBottom = rowTop + row.Height;
    // Row footers sit at the bottom of the row, above the separator. A row from 100 to 160 with
    // separator 1 and footer height 20 has them start at 139.
    const int footersTop = rowBottom - info.RowSeparator - row.FooterHeight;
    for (int footer = 0; footer < row.FooterCount; ++footer) {
        const TRect rect = GetRowFooterRect(node, footer, info, info.RowSeparator, footersTop);
        if (PtInRect(rect, point)) {
            hit.HitTest = htRowFooter;
            hit.FooterLevel = GetNodeFooterLevel(node, footer);
            break;
        }
    }
    // The tree part moves with horizontal scrolling only when no band is fixed on the left.
    const int scroll = info.FixedLeftIndex < 0 ? leftCoord_ : 0;
    if (hit.HitTest != htRowFooter) {
        int indentRight = 0, textLeft = 0;
        GetNodeIndent(node, indentRight, textLeft);
        // The tree part ends at the text or at the column's edge, whichever comes first. With
        // Nodes.Left 10, text at 80, a wider column and scroll 30, it ends at 60.
        const int treeEdge = info.Nodes.Left + std::min(textLeft, info.TreeColumnWidth) - scroll;
        if (x < treeEdge) {
            // The cell rectangles are compared in unscrolled coordinates relative to the node
            // area, so the scroll is added back: x = 25 with the values above becomes 45.
            const int relative = x - info.Nodes.Left + scroll;
            const TqmTreeCellRects rects = CalcTreeCellRects(node, rowTop, rowBottom, info.TreeColumnWidth);
            const TPoint inTree = Point(relative, y);
            // The first match wins, so the button and the images are tested before the indent,
            // which would otherwise hide any of them that it overlaps.
            if (PtInRect(rects.Button, inTree))
                hit.HitTest = htButton;
            else if (PtInRect(rects.StateImage, inTree))
                hit.HitTest = htStateIcon;
            else if (PtInRect(rects.Image, inTree))
                hit.HitTest = htIcon;
            else if (PtInRect(rects.Indent, inTree))
                hit.HitTest = htIndent;
            else
                hit.HitTest = htNowhere;
            return;
        }
    }
    const int previewBottom = rowBottom - info.RowSeparator - row.FooterHeight;
    // The preview lies directly above the footers and is two pixels taller than its lines: two
    // lines of 15 ending at 139 start at 107.
    const int previewTop = previewBottom - row.PreviewLineCount * previewTextHeight_ - 2;
    if (hit.HitTest == htCell && row.PreviewLineCount > 0 && y >= previewTop && y < previewBottom)
        hit.HitTest = htPreview;
    // Previews and the area right of the rows have no column, so they return without a band or
    // header.
    if (hit.HitTest != htCell && hit.HitTest != htRowFooter) return;
    const int lineHeight = hit.HitTest == htRowFooter ? footerCellHeight_ : rowHeight_;
    const int cellsTop = hit.HitTest == htRowFooter ? footersTop : rowTop;
    for (const TqmTreeListDrawHeader& header : info.Headers) {
        int top = cellsTop + header.Row * lineHeight;
        int bottom = cellsTop + (header.Row + header.RowSpan) * lineHeight;
        // With a single header row the cell fills a taller row down to the preview: with rowTop
        // 100, rowHeight_ 20 and previewTop 137, the bottom moves from 120 to 137. With several
        // header rows each cell keeps its own lines.
        if (headerPanelRowCount_ == 1 && hit.HitTest == htCell) bottom = std::max(bottom, previewTop);
        if (x >= header.Rect.Left && x < header.Rect.Right && x >= header.ClipRect.Left &&
            x < header.ClipRect.Right && y >= top && y < bottom) {
            hit.Band = header.Band;
            hit.Header = header.Index;
            return;
        }
    }
}
