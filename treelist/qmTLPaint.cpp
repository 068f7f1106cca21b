// Tree-list painting: from one layout record, the group panel, bands, headers, new-item row,
// indicator column, footer and the rows with their tree column, cells, previews, row footers,
// grid lines and focus mark. Only areas that meet the update region are drawn.
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImgList.h"
#include "treelist/DrawUtils.h"
#include "treelist/qmTL.h"

#include <algorithm>
#include <map>

namespace {

// Saves the context's clip and restores it on every path out.
class TSavedDC {
public:
    // SaveDC keeps the whole state, so text colour and selected objects come back along with the
    // clip. Restoring to the remembered level also drops any later save left on the stack.
    explicit TSavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~TSavedDC() { RestoreDC(dc_, saved_); }
    // A copy would restore the same saved level a second time.
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

private:
    HDC dc_;
    int saved_;
};

// Rectangles exclude their right and bottom edges, so touching is not meeting: an area ending at
// 100 and a clip starting at 100 do not overlap. An empty area meets nothing.
bool Meets(const TRect& area, const TRect& clip) {
    return area.Width() > 0 && area.Height() > 0 && area.Left < clip.Right && clip.Left < area.Right &&
           area.Top < clip.Bottom && clip.Top < area.Bottom;
}

// Separator lines gathered as pairs of end points, drawn in one go.
void DrawLines(TCanvas* canvas, const std::vector<TPoint>& lines, TColor color) {
    canvas->GetPen()->SetColor(color);
    canvas->GetPen()->SetMode(pmCopy);
    // A point without a partner is ignored: 5 points give 2 lines.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        canvas->MoveTo(lines[i].X, lines[i].Y);
        canvas->LineTo(lines[i + 1].X, lines[i + 1].Y);
    }
}

// A column with a font of its own writes in that font's colour.
TColor CellTextColor(const TCustomqmTreeList& list, int header) {
    return header >= 0 && list.IsColumnFontAssigned(header) ? list.GetColumnFont(header)->GetColor()
                                                            : list.GetFont()->GetColor();
}

} // namespace

// What one Paint call hands to its steps. Paint fills it by position, so the order of the fields
// must match that list. Pass it by reference only, because a copy's destructor would delete
// brushes still in use.
struct TCustomqmTreeList::TPaintContext {
    TCustomqmTreeList* Owner;
    TCanvas* Canvas;
    HDC DC;
    TRect Clip;
    TqmTreeListDrawInfo Info;
    bool Flat;
    // The brushes made for one paint go with it.
    ~TPaintContext() { Owner->ReleaseBrushes(); }
};

void TCustomqmTreeList::Paint() {
    // Drag pictures, drop arrows and the sizing line stay off the canvas while it is drawn.
    TBracket<TCustomqmTreeList, &TCustomqmTreeList::HideDragFeedback, &TCustomqmTreeList::ShowDragFeedback>
        feedback(this);
    TPaintContext context{
        this, GetCanvas(), GetCanvas()->GetHandle(), GetCanvas()->GetClipRect(), {}, lookAndFeel_ == lfFlat};
    // Must come before the drawing steps, which take all their rectangles from this record.
    CalcDrawInfo(context.Info);
    if (Meets(context.Info.GroupPanel, context.Clip)) DrawGroupPanel(context.Canvas, context.Info.GroupPanel);
    PaintBands(context);
    PaintHeaders(context);
    PaintNewItemRow(context);
    PaintIndicator(context);
    PaintFooter(context);
    PaintRows(context);
    // Comes last because the bars lie inside the fixed bands' own area, where headers and rows
    // would paint over them.
    PaintFixedBandLines(context);
}

// Bars at the inner edges of the fixed bands, from the band panel through the rows.
void TCustomqmTreeList::PaintFixedBandLines(TPaintContext& context) {
    const TqmTreeListDrawInfo& info = context.Info;
    const int bottom = info.Nodes.Bottom;
    if (info.FixedLeftIndex >= 0) {
        // The bar takes the band's last pixels: with an edge at 200 and a width of 2 it covers 198
        // and 199. The right band's bar starts at its left edge instead, so 500 gives 500 and 501.
        const int right = info.FixedLeftBand.Right;
        FillSolid(context.DC, TRect(right - fixedBandLineWidth_, info.FixedLeftBand.Top, right, bottom),
                  fixedBandLineColor_);
    }
    if (info.FixedRightIndex >= 0) {
        const int left = info.FixedRightBand.Left;
        FillSolid(context.DC, TRect(left, info.FixedRightBand.Top, left + fixedBandLineWidth_, bottom),
                  fixedBandLineColor_);
    }
}

// Hands out one cached brush for each resolved RGB value, so a system colour and a literal colour
// that come out equal share it. The list owns the handle: callers must not delete it or keep it
// past ReleaseBrushes.
HBRUSH TCustomqmTreeList::SolidBrush(TColor color) {
    const COLORREF rgb = ColorToRGB(color);
    for (const auto& [key, brush] : brushes_)
        if (key == rgb) return brush;
    brushes_.emplace_back(rgb, CreateSolidBrush(rgb));
    return brushes_.back().second;
}

void TCustomqmTreeList::FillSolid(HDC dc, const TRect& rect, TColor color) {
    FillRect(dc, rect, SolidBrush(color));
}

void TCustomqmTreeList::ReleaseBrushes() {
    for (const auto& entry : brushes_)
        DeleteObject(entry.second);
    // Emptied at once, or SolidBrush would hand out deleted handles.
    brushes_.clear();
}

void TCustomqmTreeList::PaintBands(TPaintContext& context) {
    HDC dc = context.DC;
    const TqmTreeListDrawInfo& info = context.Info;
    HBRUSH brush = SolidBrush(bandColor_);
    if (Meets(info.BandCorner, context.Clip))
        DrawHeaderBuffered(dc, info.BandCorner, brush, 0, nullptr, csNone, taLeftJustify, false,
                           state_ == tsBandButtonDown && bandButtonIn_, context.Flat, "");
    if (!Meets(info.BandPanel, context.Clip)) return;
    context.Canvas->SetFont(bandFont_.get());
    SetTextColor(dc, ColorToRGB(bandFont_->GetColor()));
    for (const TqmTreeListDrawBand& band : info.Bands) {
        TSavedDC saved(dc);
        // The band is drawn with its full Rect but shown only within ClipRect, so a partly
        // scrolled band keeps its caption layout and does not spill over its neighbours.
        IntersectClipRect(dc, band.ClipRect.Left, band.ClipRect.Top, band.ClipRect.Right,
                          band.ClipRect.Bottom);
        std::string caption = GetVisibleBandCaption(band.Index);
        TAlignment alignment = GetVisibleBandAlignment(band.Index);
        TColor color = bandColor_;
        bool done = false;
        if (IsCustomDrawBand(band.Index)) {
            DoCustomDrawBand(band.Index, context.Canvas, band.Rect, caption, color, context.Canvas->GetFont(),
                             alignment, done);
            // DrawHeaderBuffered receives no text colour, so a colour the handler gave the font
            // has to be put into the device context here.
            SetTextColor(dc, ColorToRGB(context.Canvas->GetFont()->GetColor()));
        }
        if (!done) {
            DrawHeaderBuffered(
                dc, band.Rect, SolidBrush(color), 0, nullptr, csNone, alignment, bandRowCount_ > 1,
                state_ == tsBandDown && pressedBand_ == band.Index && pressedBandIn_, context.Flat, caption);
        }
        // The handler may have changed the canvas font, and the next band must start from the
        // plain one.
        context.Canvas->SetFont(bandFont_.get());
        SetTextColor(dc, ColorToRGB(bandFont_->GetColor()));
    }
    if (!info.EmptyRight.Width()) return;
    FillSolid(dc,
              TRect(info.EmptyRight.Left, info.BandPanel.Top, info.EmptyRight.Right, info.BandPanel.Bottom),
              GetColor());
}

void TCustomqmTreeList::PaintHeaders(TPaintContext& context) {
    HDC dc = context.DC;
    const TqmTreeListDrawInfo& info = context.Info;
    HBRUSH brush = SolidBrush(headerColor_);
    if (Meets(info.HeaderCorner, context.Clip))
        DrawHeaderBuffered(dc, info.HeaderCorner, brush, 0, nullptr, csNone, taLeftJustify, false,
                           state_ == tsHeaderButtonDown && headerButtonIn_, context.Flat, "");
    if (!Meets(info.HeaderPanel, context.Clip)) return;
    context.Canvas->SetFont(headerFont_.get());
    SetTextColor(dc, ColorToRGB(headerFont_->GetColor()));
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    for (const TqmTreeListDrawHeader& header : info.Headers) {
        {
            TSavedDC saved(dc);
            IntersectClipRect(dc, header.ClipRect.Left, header.ClipRect.Top, header.ClipRect.Right,
                              header.ClipRect.Bottom);
            // The pressed look needs all three: the mouse state, this header being the pressed
            // one, and the pointer still being inside it.
            const bool pressed = state_ == tsHeaderDown && pressedHeader_ == header.Index && pressedHeaderIn_;
            std::string caption = GetHeaderCaption(header.Index);
            TAlignment alignment = GetHeaderAlignment(header.Index);
            TqmTreeListColumnSort sorted = GetHeaderSorted(header.Index);
            TColor color = headerColor_;
            bool done = false;
            if (IsCustomDrawColumnHeader(header.Index)) {
                DoCustomDrawColumnHeader(header.Index, context.Canvas, header.Rect, caption, color,
                                         context.Canvas->GetFont(), alignment, sorted, done);
                SetTextColor(dc, ColorToRGB(context.Canvas->GetFont()->GetColor()));
            }
            if (!done) {
                // Uses the colour, caption, alignment and sort mark as the handler left them; with
                // done set, the handler has drawn the header itself.
                DrawHeaderBuffered(dc, header.Rect, SolidBrush(color), 0,
                                   HasHeaderGlyph(header.Index) ? GetHeaderGlyph(header.Index) : nullptr,
                                   sorted, alignment,
                                   header.MultiLine || header.RowSpan > 1 || headerLineCount_ > 1, pressed,
                                   context.Flat, caption);
            }
            context.Canvas->SetFont(headerFont_.get());
            SetTextColor(dc, ColorToRGB(headerFont_->GetColor()));
        }
        // Drawn after the inner block has restored the clip, so the header's ClipRect does not cut
        // the filler off.
        if (header.FillerRect.Width() > 0) FillRect(dc, header.FillerRect, shadow);
    }
    for (const TqmTreeListDrawEmptyBand& empty : info.EmptyBands)
        FillRect(dc, empty.Rect, shadow);
    if (info.EmptyRight.Width() > 0)
        FillSolid(
            dc,
            TRect(info.EmptyRight.Left, info.HeaderPanel.Top, info.EmptyRight.Right, info.HeaderPanel.Bottom),
            GetColor());
}

void TCustomqmTreeList::PaintNewItemRow(TPaintContext& context) {
    const TqmTreeListDrawInfo& info = context.Info;
    if (!Meets(info.NewItemRow, context.Clip)) return;
    HDC dc = context.DC;
    HBRUSH brush = SolidBrush(headerColor_);
    // The face covers the whole row first; the indicator and the cells are then drawn over it.
    DrawHeaderFace(dc, info.NewItemRow, brush, 0, false, context.Flat);
    if (indicatorWidth_ > 0) {
        const TRect cell(info.NewItemRow.Left, info.NewItemRow.Top, info.NewItemRow.Left + indicatorWidth_,
                         info.NewItemRow.Top + minRowHeight_);
        // Kind 3 marks the new-item row; the kinds of the ordinary rows come from
        // GetIndicatorKind, which does not return 3.
        DrawIndicatorCell(dc, cell, cell, 3, context.Flat, GridDrawBitmap(), brush);
    }
    const bool active = IsNewItemRowActive();
    const int focusedHeader = GetFocusedAbsoluteIndex();
    const bool grid = showGrid_ && showPreviewGrid_;
    std::vector<TPoint> lines;
    // The row's cells are one line high whatever the other rows' height.
    const int bottom = info.NewItemRow.Top + minRowHeight_;
    for (const TqmTreeListDrawHeader& header : info.Headers) {
        // Only headers of the first header row get a cell here, since the row is a single line
        // high.
        if (header.Row != 0) continue;
        TRect cell(header.ClipRect.Left, info.NewItemRow.Top, header.ClipRect.Right, bottom);
        if (grid) {
            // The cell gives up its last pixel column to the grid line: a ClipRect ending at 120
            // leaves a cell ending at 119 and a line at x = 119.
            --cell.Right;
            lines.insert(lines.end(), {Point(cell.Right, cell.Top), Point(cell.Right, cell.Bottom)});
        }
        const bool focusedCell = active && header.Index == focusedHeader;
        TColor color = GetColumnColor(header.Index), textColor = CellTextColor(*this, header.Index);
        // With the row active this is true only in multi-select mode, since CellTakesSelection
        // refuses single selection there. Otherwise the focused cell keeps its ordinary colours
        // and shows the focus mark alone.
        const bool selected = focusedCell && CellTakesSelection(true, true, true);
        if (selected && HasFocusLook()) {
            color = highlightColor_;
            textColor = highlightTextColor_;
        }
        DrawCell(context.Canvas, cell, nullptr, header.Index, 2, color, textColor, focusedCell, selected);
        if (focusedCell) DrawFocusMark(context.Canvas, cell);
    }
    if (grid && !lines.empty()) {
        lines.insert(lines.end(), {Point(info.NewItemRow.Left + indicatorWidth_, bottom - 1),
                                   Point(info.NewItemRow.Right, bottom - 1)});
        DrawLines(context.Canvas, lines, GetGridLineColor(GetColor()));
    }
}

void TCustomqmTreeList::PaintIndicator(TPaintContext& context) {
    const TqmTreeListDrawInfo& info = context.Info;
    if (indicatorWidth_ == 0 || !Meets(info.Indicator, context.Clip)) return;
    HBRUSH brush = SolidBrush(headerColor_);
    // Starts at Nodes.Top and adds the same heights as PaintRows, which keeps each indicator cell
    // level with its row.
    int top = info.Nodes.Top;
    for (const TqmTreeListDrawRow& row : info.Rows) {
        const TRect cell(info.Indicator.Left, top, info.Indicator.Right, top + row.Height);
        DrawIndicatorCell(context.DC, cell, cell, row.IndicatorKind, context.Flat, GridDrawBitmap(), brush);
        top += row.Height;
    }
}

void TCustomqmTreeList::PaintFooter(TPaintContext& context) {
    const TqmTreeListDrawInfo& info = context.Info;
    if (!Meets(info.Footer, context.Clip)) return;
    HDC dc = context.DC;
    TRect rect = info.Footer;
    // Flat style takes one line off the top. The other style is framed all round and shrunk by 1
    // pixel, with the left side moved back out again.
    if (context.Flat) {
        DrawEdge(dc, rect, BDR_SUNKENOUTER, BF_TOP);
        ++rect.Top;
    } else {
        FrameRect(dc, rect, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(rect, -1, -1);
        --rect.Left;
    }
    // BF_ADJUST shrinks rect to the inside of the edge, and the footer cells below are measured
    // from that smaller rectangle.
    DrawEdge(dc, rect, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    FillSolid(dc, rect, headerColor_);
    for (const TqmTreeListDrawHeader& header : info.Headers) {
        if (!IsExistFooterCell(header.Index)) continue;
        // Leaves a 1 pixel gap between cells: with a height of 20, row 0 covers offsets 1 to 20
        // and row 1 covers 21 to 40, the end being excluded.
        TRect cell(header.ClipRect.Left + 1, rect.Top + 1 + header.Row * footerCellHeight_,
                   header.ClipRect.Right - 1,
                   rect.Top + 1 + (header.Row + header.RowSpan) * footerCellHeight_ - 1);
        DrawEdge(dc, cell, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        DrawCell(context.Canvas, cell, nullptr, header.Index, 1, headerColor_, GetFont()->GetColor(), false);
    }
}

// --- Rows -----------------------------------------------------------------------------------

bool TCustomqmTreeList::HasFocusLook() const {
    if (!HandleAllocated()) return false;
    HWND focus = GetFocus();
    return focus == const_cast<TCustomqmTreeList*>(this)->GetHandle() ||
           (editor_ && editor_->HandleAllocated() && focus == editor_->GetHandle());
}

// Decides whether a cell of a selected row wears the selection colours. Row select, or
// multi-select without invert select, colours the whole row. Plain single selection colours only
// the focused column, and invert select colours every column except that one.
bool TCustomqmTreeList::CellTakesSelection(bool rowSelected, bool focusedRow, bool focusedColumn) const {
    if (!rowSelected) return false;
    if (IsNewItemRowActive() && !IsMultiSelect()) return false;
    if (IsRowSelect() || (IsMultiSelect() && !IsInvertSelect())) return true;
    // Multi-select with invert select: every selected cell is coloured except the focused one,
    // which stands out by staying plain. While the new-item row is active no cell is spared.
    if (IsMultiSelect()) return !focusedRow || IsNewItemRowActive() || !focusedColumn;
    return IsInvertSelect() ? !focusedColumn : focusedColumn;
}

// Picks the first rule that applies: drag highlight, focused selection, unfocused selection,
// outlook group colour, then the column's own colours. A header of -1 stands for text that belongs
// to no column and gets the control's colours.
void TCustomqmTreeList::CellColors(TqmTreeListNode* node, bool selectedCell, int header, TColor& color,
                                   TColor& textColor) const {
    const bool focusLook = HasFocusLook();
    // DragOver moves the focused node along with the pointer, so during a drag this highlight
    // shows the node under it even though the control lacks the keyboard focus.
    if (GetDragObject() && !focusLook && node == focused_) {
        color = highlightColor_;
        textColor = highlightTextColor_;
        return;
    }
    if (selectedCell && focusLook) {
        color = highlightColor_;
        textColor = highlightTextColor_;
        return;
    }
    // Reached only without the focus look. With hideSelection_ set, the cell falls through to its
    // ordinary colours.
    if (selectedCell && !hideSelection_) {
        color = hideSelectionColor_;
        textColor = hideSelectionTextColor_;
        return;
    }
    if (paintStyle_ == psOutlook && node && node->GetHasChildren()) {
        color = LevelColor(node->GetLevel());
        textColor = groupNodeTextColor_ == clNone ? GetFont()->GetColor() : groupNodeTextColor_;
        return;
    }
    color = header >= 0 ? GetColumnColor(header) : GetColor();
    textColor = CellTextColor(*this, header);
}

// The outlook style's colour of a level: GroupNodeColor unless the level colour hook supplies one.
TColor TCustomqmTreeList::LevelColor(int level) const {
    TColor color = groupNodeColor_;
    if (IsGetLevelColor()) const_cast<TCustomqmTreeList*>(this)->DoGetLevelColor(level, color);
    return color;
}

// The mark lies 1 pixel inside the cell.
void TCustomqmTreeList::DrawFocusMark(TCanvas* canvas, TRect rect) {
    InflateRect(rect, -1, -1);
    // Two separate switches: tloHideFocusRect suppresses the mark while the control has the focus
    // look, hideFocusRect_ while it has not. In the second case a drag suppresses it too.
    if (HasFocusLook()) {
        if (!options_.Contains(tloHideFocusRect)) DrawFocusRectBW(canvas->GetHandle(), rect);
    } else if (!hideFocusRect_ && !GetDragObject()) {
        InvertFrame(canvas->GetHandle(), rect);
    }
}

void TCustomqmTreeList::PaintRows(TPaintContext& context) {
    const TqmTreeListDrawInfo& info = context.Info;
    HDC dc = context.DC;
    if (info.EmptyRight.Width() > 0) {
        TRect right = info.EmptyRight;
        // The empty strip may begin above the rows; the part beside bands and headers is filled by
        // their own methods.
        right.Top = std::max(right.Top, info.Nodes.Top);
        FillSolid(dc, right, GetColor());
    }
    // Below the last row the indicator column is background too: a removed or collapsed row
    // leaves nothing behind there.
    if (info.EmptyBelow.Height() > 0) FillSolid(dc, info.EmptyBelow, GetColor());
    if (!Meets(info.Nodes, context.Clip)) return;
    TSavedDC saved(dc);
    // Tree column and cells may start left of the rows' area once scrolled; the clip keeps them
    // off the indicator column.
    IntersectClipRect(dc, info.Nodes.Left, info.Nodes.Top, info.Nodes.Right, info.Nodes.Bottom);
    int top = info.Nodes.Top;
    for (const TqmTreeListDrawRow& row : info.Rows) {
        // A row at 100 with a height of 20 is painted for a clip from 110 to 130, but not for one
        // starting at 120.
        if (top < context.Clip.Bottom && top + row.Height > context.Clip.Top) {
            TqmTreeListNodeDraw drawing(this, row.Node);
            PaintRow(context, row, top);
        }
        // Advanced for skipped rows as well, since the position of each row is the sum of the
        // heights above it.
        top += row.Height;
    }
    if (info.Rows.empty()) FillSolid(dc, info.Nodes, GetColor());
}

void TCustomqmTreeList::PaintRow(TPaintContext& context, const TqmTreeListDrawRow& row, int top) {
    const TqmTreeListDrawInfo& info = context.Info;
    HDC dc = context.DC;
    TqmTreeListNode* node = row.Node;
    const bool focusedRow = node == focused_ && !IsNewItemRowActive();
    // With a fixed left band the tree column stays in place, so the horizontal scroll offset
    // applies only when there is none.
    const int scroll = info.FixedLeftIndex < 0 ? leftCoord_ : 0;
    // From top to bottom a row holds cells, preview, row footers and separator. With a height of
    // 60, a separator of 1, footers of 18 and one preview line of 13, textBottom is top + 41 and
    // cellsBottom is top + 26, as the preview takes 13 + 2.
    const int textBottom = top + row.Height - info.RowSeparator - row.FooterHeight;
    const int previewHeight = row.PreviewLineCount > 0 ? row.PreviewLineCount * previewTextHeight_ + 2 : 0;
    const int cellsBottom = textBottom - previewHeight;
    const int focusedHeader = GetFocusedAbsoluteIndex();
    std::vector<TPoint> gridLines;
    const bool gridLine = showGrid_;

    // The background first: tree column gaps, the space left of row footers, right of the bands.
    FillSolid(dc, TRect(info.Nodes.Left, top, info.Nodes.Right, top + row.Height), GetColor());

    PaintTreeColumn(context, row, top, info.Nodes.Left - scroll);

    // Cells.
    int indentRight = 0, textLeft = 0;
    GetNodeIndent(node, indentRight, textLeft);
    TRect focusRect;
    if (row.SingleText) {
        // One text spans the whole row, from the end of the node's indent to the right edge of the
        // rows.
        TRect cell(info.Nodes.Left + textLeft - scroll, top, info.RowsRight + 1, cellsBottom);
        TColor color, textColor;
        CellColors(node, CellTakesSelection(row.Selected, focusedRow, true), -1, color, textColor);
        DrawCell(context.Canvas, cell, node, 0, 3, color, textColor, focusedRow, row.Selected);
        if (focusedRow) focusRect = cell;
    } else {
        for (const TqmTreeListDrawHeader& header : info.Headers) {
            TRect cell(header.ClipRect.Left, top + header.Row * rowHeight_, header.ClipRect.Right,
                       top + (header.Row + header.RowSpan) * rowHeight_);
            // Cells reaching the last header row stretch down to the preview, which takes up any
            // extra row height. With two header rows of 18, the upper cell covers 0 to 18 and the
            // lower one 18 to cellsBottom.
            if (headerPanelRowCount_ == 1 || header.Row + header.RowSpan >= headerPanelRowCount_)
                cell.Bottom = cellsBottom;
            if (header.Band == 0 || header.FirstOfBand0) {
                const int edge = info.Nodes.Left + textLeft - scroll;
                // The first cell of a line gives way to the tree column's indent and images; a
                // column narrower than that indent ends up without width and is skipped below.
                if (header.Rect.Left < edge && header.FirstInRow) cell.Left = std::max(cell.Left, edge);
            }
            if (cell.Width() <= 0) continue;
            const bool focusedColumn = header.Index == focusedHeader;
            TColor color, textColor;
            CellColors(node, CellTakesSelection(row.Selected, focusedRow, focusedColumn), header.Index, color,
                       textColor);
            // Lines are only gathered here and drawn after the cells, which would otherwise paint
            // over them. This comes before the update region test, so skipped cells still add
            // theirs.
            if (gridLine) {
                --cell.Right;
                gridLines.push_back(Point(cell.Right, cell.Top));
                gridLines.push_back(Point(cell.Right, cell.Bottom));
            }
            // Cells outside the update region are skipped (a scroll repaints a strip only).
            if (Meets(cell, context.Clip))
                DrawCell(context.Canvas, cell, node, header.Index, 0, color, textColor,
                         focusedRow && focusedColumn, row.Selected);
            // Row select and invert select frame the whole row, so the rectangle grows to enclose
            // each cell; otherwise only the focused cell is framed. Skipped cells count too, so a
            // partial repaint keeps the frame's true size.
            if (focusedRow && (IsRowSelect() || IsInvertSelect())) {
                focusRect = focusRect.Width() ? TRect(std::min(focusRect.Left, cell.Left),
                                                      std::min(focusRect.Top, cell.Top),
                                                      std::max(focusRect.Right, cell.Right),
                                                      std::max(focusRect.Bottom, cell.Bottom))
                                              : cell;
            } else if (focusedRow && focusedColumn) {
                focusRect = cell;
            }
        }
    }
    // Preview.
    if (row.PreviewLineCount > 0) {
        TRect preview(info.Nodes.Left + textLeft - scroll, cellsBottom, info.RowsRight + 1, textBottom);
        TColor color, textColor;
        // The preview belongs to no column, so it counts as unfocused: plain single selection
        // leaves it uncoloured, while row select and invert select colour it.
        CellColors(node, CellTakesSelection(row.Selected, focusedRow, false), -1, color, textColor);
        DrawPreview(context.Canvas, preview, node, color, textColor, row.Selected);
        if (gridLine && showPreviewGrid_) {
            gridLines.push_back(Point(preview.Left, cellsBottom));
            gridLines.push_back(Point(preview.Right, cellsBottom));
        }
    }
    // Row footers.
    for (int footer = 0; footer < row.FooterCount; ++footer) {
        const TRect rect = GetRowFooterRect(node, footer, info, info.RowSeparator, textBottom);
        TRect inner = rect;
        FillSolid(dc, inner, rowFooterColor_);
        DrawEdge(dc, inner, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        const int level = GetNodeFooterLevel(node, footer);
        for (const TqmTreeListDrawHeader& header : info.Headers) {
            if (!IsExistRowFooterCell(node, header.Index, level)) continue;
            // A column starting left of the footer is cut at the footer's inner edge, because
            // footers may be indented; columns wholly left of it drop out on the width test.
            TRect cell(std::max(header.ClipRect.Left, inner.Left) + 1, inner.Top + 1,
                       header.ClipRect.Right - 1, inner.Bottom - 1);
            if (cell.Width() <= 0) continue;
            DrawEdge(dc, cell, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
            DrawCell(context.Canvas, cell, node, header.Index, 1, rowFooterColor_, rowFooterTextColor_, false,
                     false, footer);
        }
    }
    // Grid lines and the focus mark.
    if (gridLine) {
        // The closing line uses the last pixel row of the full height, below any footers.
        const int bottom = top + row.Height - 1;
        gridLines.push_back(Point(info.Nodes.Left - scroll, bottom));
        gridLines.push_back(Point(info.RowsRight + 1, bottom));
        DrawLines(context.Canvas, gridLines, GetGridLineColor(GetColor()));
    }
    // Drawn after the grid lines so that they do not cross the mark.
    if (focusedRow && focusRect.Width() > 0) DrawFocusMark(context.Canvas, focusRect);
}

void TCustomqmTreeList::PaintTreeColumn(TPaintContext& context, const TqmTreeListDrawRow& row, int top,
                                        int x) {
    HDC dc = context.DC;
    TqmTreeListNode* node = row.Node;
    const int level = node->GetLevel();
    const int D = levelIndent_;
    // For a last sibling the tree column ends above the row footers, so fills and lines do not run
    // down beside them.
    const int height = row.Height - (node->IsLast() ? row.FooterHeight : 0);
    // Without a shown root everything moves one indent to the left, which puts level 0 outside the
    // rows' area, where the clip hides it.
    const int rootShift = GetShowRoot() ? 0 : D;
    const int levels = level + (node->GetHasChildren() || paintStyle_ == psStandard ? 1 : 0);
    // In the outlook style a node at level 2 with children fills cells 0 to 2 in the colours of
    // those levels; a childless one fills only 0 and 1, its parents' colours.
    const int ownLevel = node->GetHasChildren() ? level : level - 1;
    for (int i = 0; i < levels; ++i) {
        const TRect cell(x + i * D - rootShift, top, x + (i + 1) * D - rootShift, top + height);
        FillSolid(dc, cell, paintStyle_ == psOutlook ? LevelColor(std::min(i, ownLevel)) : GetColor());
    }
    if (paintStyle_ == psStandard && showLines_) {
        HBRUSH brush;
        COLORREF oldText = 0, oldBack = 0;
        const bool dotted = treeLineStyle_ == tlDot;
        if (dotted) {
            brush = CheckerBrush();
            // Moving a checkerboard by one pixel equals swapping its colours. When Left and Top
            // differ in parity, as 12 and 37 do, the swap makes up for the shift, so the dots stay
            // put relative to the rows' area.
            const bool swap = ((context.Info.Nodes.Left ^ context.Info.Nodes.Top) & 1) != 0;
            oldText = SetTextColor(dc, ColorToRGB(swap ? GetColor() : treeLineColor_));
            oldBack = SetBkColor(dc, ColorToRGB(swap ? treeLineColor_ : GetColor()));
        } else {
            brush = SolidBrush(treeLineColor_);
        }
        auto line = [&](int left, int lineTop, int right, int bottom) {
            // Pieces without length are dropped. In a row 8 high starting at 100 the middle is
            // 104, so the piece above a button would run from 100 to 99 and is left out.
            if (right > left && bottom > lineTop) FillRect(dc, TRect(left, lineTop, right, bottom), brush);
        };
        const int cellLeft = x + level * D - rootShift;
        const int centre = cellLeft + D / 2 - 1;
        // Taken from the full row height, not the shortened one, to line up with the expand
        // button, which is centred on the same value.
        const int middle = top + row.Height / 2;
        const bool button = node->GetHasChildren() && showButtons_;
        const bool first = IsFirstNode(node);
        const bool last = node->IsLast();
        if (GetShowRoot() || level > 0) {
            // With a button the lines stop 5 pixels from its centre on each side, leaving room for
            // the box.
            line(button ? centre + 5 : centre, middle, cellLeft + D - 1, middle + 1);
            if (button) {
                if (!first) line(centre, top, centre + 1, middle - 5);
                if (!last) line(centre, middle + 5, centre + 1, top + height);
            } else {
                // The first node has no line above its middle and a last sibling none below it; a
                // node that is both gets an empty piece, which is dropped.
                line(centre, first ? middle : top, centre + 1, last ? middle : top + height);
            }
        }
        int ancestorLevel = level - 1;
        for (TqmTreeListNode* ancestor = node->GetParent(); ancestor;
             ancestor = ancestor->GetParent(), --ancestorLevel) {
            // An ancestor that is the last of its siblings has nothing further down to connect to,
            // so its column stays empty in this row.
            if (ancestor->IsLast() || (!GetShowRoot() && ancestorLevel == 0)) continue;
            const int ancestorCentre = x + ancestorLevel * D - rootShift + D / 2 - 1;
            line(ancestorCentre, top, ancestorCentre + 1, top + height);
        }
        if (dotted) {
            SetTextColor(dc, oldText);
            SetBkColor(dc, oldBack);
        }
    }
    // These rectangles are relative to the tree column's start, hence the shift by x, which
    // carries the scroll offset. A part the node does not show has no width.
    const TqmTreeCellRects rects = CalcTreeCellRects(node, top, top + height, context.Info.TreeColumnWidth);
    auto shifted = [&](TRect rect) {
        rect.Left += x;
        rect.Right += x;
        return rect;
    };
    if (rects.Button.Width() > 0) {
        if (paintStyle_ == psStandard)
            DrawExpandButton(context.Canvas, shifted(rects.Button), top + row.Height / 2,
                             !node->GetExpanded());
        else
            DrawExpandButtonBitmap(context.Canvas, shifted(rects.Button), !node->GetExpanded());
    }
    if (rects.StateImage.Width() > 0) {
        FillSolid(dc, shifted(rects.StateImage), GetColor());
        DrawImageCentered(context.Canvas, shifted(rects.StateImage), stateImages_, GetNodeStateIndex(node));
    }
    if (rects.Image.Width() > 0) {
        FillSolid(dc, shifted(rects.Image), GetColor());
        // The focused node shows its selected image, whether or not the control has the keyboard
        // focus.
        DrawImageCentered(context.Canvas, shifted(rects.Image), images_,
                          node == focused_ ? GetNodeSelectedIndex(node) : GetNodeImageIndex(node));
    }
}

void TCustomqmTreeList::DrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, int header,
                                 int kind, TColor color, TColor textColor, bool focused, bool selected,
                                 int footerIndex) {
    std::string text;
    TAlignment alignment = taLeftJustify;
    // Kind 0 is an ordinary cell, 1 a footer cell, 2 a cell of the new-item row and 3 the single
    // text across a row. Kinds 1 and 2 may come without a node.
    switch (kind) {
    case 0:
    case 3:
        text = kind == 3 ? GetNodeString(node, 0) : GetCellText(node, header);
        alignment = kind == 3 ? taLeftJustify : GetCellAlignment(node, header);
        break;
    case 1: {
        // A negative footer index means the control's own footer, which has no level and passes
        // -1.
        const int level = footerIndex < 0 ? -1 : GetNodeFooterLevel(node, footerIndex);
        text = GetFooterText(node, header, level);
        alignment = GetFooterCellAlignment(node, header, level);
        break;
    }
    case 2:
        text = GetNewItemRowText(header);
        break;
    }
    if (kind != 1 && header >= 0 && IsColumnFontAssigned(header))
        canvas->SetFont(GetColumnFont(header));
    else
        canvas->SetFont(GetFont());
    // Set after SetFont, which would replace it. The colour travels in the font so that a handler
    // can change it there; it is read back afterwards.
    canvas->GetFont()->SetColor(textColor);
    bool done = false;
    if (kind == 1 ? IsCustomDrawFooter(footerIndex) : IsCustomDrawCell(header)) {
        if (kind == 1)
            DoCustomDrawFooter(canvas, rect, node, header, footerIndex, text, color, canvas->GetFont(),
                               alignment, done);
        else
            DoCustomDrawCell(canvas, rect, node, header, selected, focused, kind == 2, text, color,
                             canvas->GetFont(), alignment, done);
        textColor = canvas->GetFont()->GetColor();
    }
    if (done) return;
    HDC dc = canvas->GetHandle();
    SetTextColor(dc, ColorToRGB(textColor));
    // The background brush is made only now, so a colour changed by the handler takes effect.
    DrawCellText(dc, rect, SolidBrush(color), false, false, IsUseBitmap(), alignment,
                 header >= 0 && IsColumnMultiLine(header), IsDrawEndEllipsis(), text, GridDrawBitmap());
    // The typed prefix of an incremental search shows in the search colours.
    if (focused && searching_ && header == searchColumn_ && !searchText_.empty() && kind == 0) {
        // Cut from the cell's own text rather than the typed one, which keeps the cell's letter
        // case; the shorter length guards against a search text longer than the cell's.
        const std::string prefix = text.substr(0, std::min(text.size(), searchText_.size()));
        TSize extent;
        GetTextExtentPoint32(dc, prefix, extent);
        // clNone asks for the inverse of the cell's colours: white 0xFFFFFF becomes black
        // 0x000000. The text colour below is treated the same way.
        const TColor back =
            autoSearchColor_ == clNone ? TColor(ColorToRGB(color) ^ 0xFFFFFF) : autoSearchColor_;
        const TColor fore =
            autoSearchTextColor_ == clNone ? TColor(ColorToRGB(textColor) ^ 0xFFFFFF) : autoSearchTextColor_;
        // Begins at the 2 pixel text margin and stops at the cell's edge: a prefix 30 wide in a
        // cell from 100 to 120 is marked from 102 to 120.
        TRect mark(rect.Left + 2, rect.Top + 1, std::min(rect.Left + 2 + extent.cx, rect.Right),
                   rect.Bottom - 1);
        SetTextColor(dc, ColorToRGB(fore));
        DrawCellText(dc, mark, SolidBrush(back), false, false, false, taLeftJustify, false, false, prefix,
                     GridDrawBitmap());
    }
}

void TCustomqmTreeList::DrawPreview(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, TColor color,
                                    TColor textColor, bool selected) {
    std::string text = GetPreviewText(node);
    // On the highlight colour the selection's text colour is kept; on any other background the
    // preview font's own colour replaces it, the unfocused selection included.
    textColor = color == highlightColor_ ? textColor : previewFont_->GetColor();
    if (IsCustomDrawPreview()) {
        bool done = false;
        canvas->SetFont(previewFont_.get());
        DoCustomDrawPreview(canvas, rect, node, selected, text, color, textColor, canvas->GetFont(), done);
        if (done) return;
    }
    TqmPreviewParams params;
    params.Brush = SolidBrush(color);
    params.Font = previewFont_.get();
    params.Color = textColor;
    params.Indent = indentDesc_;
    params.Text = text;
    DrawPreviewText(canvas->GetHandle(), rect, params, IsUseBitmap() ? GridDrawBitmap() : nullptr);
}

std::string TCustomqmTreeList::GetCellText(TqmTreeListNode* node, int header) {
    return GetNodeString(node, header);
}

// Supplies the indicator cell's kind: 0 for a plain row, 1 for the focused one, 2 for the focused
// one being edited and 4 for other selected rows in multi-select mode.
int TCustomqmTreeList::GetIndicatorKind(TqmTreeListNode* node, bool selected) {
    if (node != focused_) return IsMultiSelect() && selected ? 4 : 0;
    return state_ == tsEditing ? 2 : 1;
}

// The prepared 12 x 12 plus and minus buttons of the outlook style.
void TCustomqmTreeList::DrawExpandButtonBitmaps() {
    for (bool collapsed : {true, false}) {
        // No TPaintContext is involved here, so brushes made below stay cached until
        // ReleaseBrushes is next called.
        TBitmap* bitmap = ExpandButtonBitmap(collapsed);
        bitmap->SetSize(12, 12);
        HDC dc = bitmap->GetCanvas()->GetHandle();
        TRect rect(0, 0, 12, 12);
        DrawEdge(dc, rect, BDR_RAISEDINNER, BF_TOPLEFT);
        DrawEdge(dc, rect, BDR_RAISEDOUTER, BF_BOTTOMRIGHT | BF_ADJUST);
        DrawEdge(dc, rect, BDR_RAISEDINNER, BF_BOTTOMRIGHT | BF_ADJUST);
        // The top left edge was drawn without BF_ADJUST, so it is stepped over by hand. The two
        // bottom right edges have already taken 2 pixels, leaving 1 to 10 for the face.
        rect.Left += 1;
        rect.Top += 1;
        FillSolid(dc, rect, clBtnFace);
        FillSolid(dc, TRect(3, 5, 9, 6), clBtnText);
        if (collapsed) FillSolid(dc, TRect(5, 3, 6, 9), clBtnText);
    }
}
