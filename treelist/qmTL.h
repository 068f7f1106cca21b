// The tree-list control core: TqmTreeListNode (one row in a forest of roots) and
// TCustomqmTreeList, which shows the displayed nodes in bands of column headers and hosts the
// in-place editors. The core knows nothing of columns or cell storage: bands, headers, texts
// and images are asked through virtual operations that descendants answer.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Restore.h"
#include "platform/rtl/Variant.h"
#include "platform/stdctrls/StdCtrls.h"
#include "treelist/InplaceEdit.h"
#include "treelist/TreeListRoutines.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBitmap;
class TCanvas;
class TChangeLink;
class TCustomImageList;
class TDragImageList;
class TCustomqmTreeList;
class TForm;
class TStrings;
class TqmInplaceEdit;

// Cursor ids of the tree list's own cursors (loaded once by the first control).
enum : TCursor {
    crQmtlDelete = -1124,
    crQmtlFullScroll = -1131,
    crQmtlHorScroll = -1132,
    crQmtlVerScroll = -1133,
    crQmtlUpScroll = -1134,
    crQmtlRightScroll = -1135,
    crQmtlDownScroll = -1136,
    crQmtlLeftScroll = -1137,
    crQmtlDragCopy = -1138,
    crQmtlMultiDragCopy = -1139
};

// One row of the tree list. Cell data lives in the owner (asked through its virtual
// operations); nodes are made only by the owner's CreateNode and released with Free().
class TqmTreeListNode : public TObject {
    TL_CLASS(TqmTreeListNode, TObject)
    // Raises EInvalidqmTreeListOperation "Invalid Owner TqmTreeListNode" without an owner.
    explicit TqmTreeListNode(TCustomqmTreeList* owner);
    ~TqmTreeListNode() override;

    void* Data = nullptr;

    TCustomqmTreeList* GetOwner() const { return owner_; }
    TqmTreeListNode* GetParent() const { return parent_; }
    int GetCount() const { return children_ ? static_cast<int>(children_->size()) : 0; }
    TqmTreeListNode* GetItem(int index) const;
    TqmTreeListNode* GetFirstChild() const;
    TqmTreeListNode* GetLastChild() const;
    TqmTreeListNode* GetNextSibling() const;
    TqmTreeListNode* GetPrevSibling() const;
    // Full tree order, ignoring expansion.
    TqmTreeListNode* GetNext() const;
    TqmTreeListNode* GetPrev() const;
    // Display order.
    TqmTreeListNode* GetNextVisible() const;
    TqmTreeListNode* GetPriorVisible() const;
    TqmTreeListNode* GetPrevSiblingOrParent() const;
    // The deepest last descendant reached through expanded nodes (the node itself when collapsed).
    TqmTreeListNode* GetLastVisibleDescendant() const;
    int GetIndex() const;
    int IndexOfChild(const TqmTreeListNode* node) const;
    int GetLevel() const;
    int GetAbsoluteIndex() const;
    bool GetIsVisible() const;
    bool IsLast() const;
    bool HasAsParent(const TqmTreeListNode* node) const;

    bool GetExpanded() const { return expanded_; }
    void SetExpanded(bool value);
    void Expand(bool recursive);
    bool GetHasChildren() const { return hasChildren_; }
    void SetHasChildren(bool value);
    bool GetFocused() const;
    void SetFocused(bool value);
    bool GetSelected() const;
    void SetSelected(bool value);

    Variant GetValue(int index) const;
    void SetValue(int index, const Variant& value);
    std::string GetText(int index) const;
    void SetText(int index, const std::string& text);
    int GetImageIndex() const;
    void SetImageIndex(int value);
    int GetSelectedIndex() const;
    void SetSelectedIndex(int value);
    int GetStateIndex() const;
    void SetStateIndex(int value);

    TqmTreeListNode* AddChild() { return InsertChild(nullptr); }
    TqmTreeListNode* InsertChild(TqmTreeListNode* before);
    void MakeVisible();
    // Modes: 0 last sibling, 1 first sibling, 2 last child, 3 first child, 4 before Destination.
    bool CanMoveTo(const TqmTreeListNode* destination, int mode) const;
    void MoveTo(TqmTreeListNode* destination, int mode);
    void DeleteChildren();
    void AddChildrenToList(std::vector<TqmTreeListNode*>& list) const;
    // Tree building of the data-aware tree list: the root at rootIndex becomes this node's last
    // child (refused, the root staying a root, when this node lies in that root's subtree).
    void AttachRootTo(int rootIndex);
    void MoveChildrenToRoot();

    // Row-height cache of the owner's row metrics (0: not computed); valid while the stamp is the
    // owner's current one, so that clearing every node's entry costs nothing.
    int CachedRowHeight = 0;
    int CachedRowLineCount = 0;
    unsigned CachedRowHeightStamp = 0;

private:
    friend class TCustomqmTreeList;
    using TNodeList = std::vector<TqmTreeListNode*>;
    void Unlink();
    void ChildLeft();
    void LinkInto(TNodeList& list, int index, TqmTreeListNode* parent);
    bool IsBeingDeleted() const;

    bool deleting_ = false;
    bool expanded_ = false;
    bool hasChildren_ = false;
    std::unique_ptr<TNodeList> children_;
    TCustomqmTreeList* owner_;
    TqmTreeListNode* parent_ = nullptr;
};

enum TqmTreeListOption {
    tloColumnSizing,
    tloColumnMoving,
    tloEditing,
    tloTabs,
    tloTabThrough,
    tloRowSelect,
    tloMultiSelect,
    tloImmediateEditor,
    tloPreview,
    tloDrawEndEllipsis,
    tloAutoWidth,
    tloExtMultiSelect,
    tloExtCustomizing,
    tloHideFocusRect,
    tloAutoSort,
    tloCaseInsensitive,
    tloStoreToRegistry,
    tloStoreToIniFile
};
using TqmTreeListOptions = TSet<TqmTreeListOption, 32>;

enum TqmTreeListOptionEx {
    tlxInvertSelect,
    tlxUseBitmap,
    tlxBandHeaderWidth,
    tlxAutoCalcPreviewLines,
    tlxBandSizing,
    tlxBandMoving,
    tlxHorzThrough,
    tlxVertThrough,
    tlxCellMultiSelect,
    tlxEnterThrough,
    tlxEnterShowEditor,
    tlxFullSizing,
    tlxDragScroll,
    tlxDragExpand,
    tlxDragCollapse,
    tlxRowAutoHeight,
    tlxShowHourGlass,
    tlxBandButtonClicking,
    tlxBandPanelSizing,
    tlxHeaderButtonClicking,
    tlxHeaderPanelSizing,
    tlxRowSizing,
    tlxMultiSort,
    tlxOptionsExBit23,
    tlxShowButtonAlways,
    tlxAutoHeaderPanelHeight,
    tlxKeepColumnWidth,
    tlxAnsiSort,
    tlxMouseScroll,
    tlxAutoSearch
};
using TqmTreeListOptionsEx = TSet<TqmTreeListOptionEx, 32>;

enum TqmLookAndFeel { lfStandard, lfFlat };
enum TqmTreeListPaintStyle { psStandard, psOutlook };
enum TqmTreeLineStyle { tlSolid, tlDot };

enum TqmTreeListState {
    tsNormal,
    tsHeaderSizing,
    tsEditing,
    tsHeaderDragging,
    tsHeaderDown,
    tsNodeDrag,
    tsNodeDown,
    tsHeaderButtonDown,
    tsBandSizing,
    tsBandDragging,
    tsBandDown,
    tsBandButtonDown,
    tsBandPanelSizing,
    tsHeaderPanelSizing,
    tsRowSizing
};

enum TqmTreeListHitTest {
    htNowhere,
    htHeader,
    htHeaderEdge,
    htButton,
    htIcon,
    htStateIcon,
    htIndent,
    htCell,
    htRow,
    htOutside,
    htGroupPanel,
    htBandButton,
    htBand,
    htBandEdge,
    htHeaderButton,
    htIndicator,
    htNewItemRow,
    htRowFooter,
    htFooter,
    htBandPanelEdge,
    htHeaderPanelEdge,
    htRowEdge,
    htPreview
};

// Where a dragged header would land: Code -1 no place, -2 no change, -3 the place given by
// Band (visible band index), Row and Col.
struct TqmHeaderPosInfo {
    int Band = -1;
    int Row = -1;
    int Col = -1;
    int Code = -1;
};

struct TqmTreeListHitInfo {
    int Band = -1;
    int Header = -1;
    TqmTreeListNode* Node = nullptr;
    int Row = -1;
    int FooterLevel = -1;
    TqmTreeListHitTest HitTest = htOutside;
};

// The layout record: one description of the screen for painting, hit tests and the editor.
struct TqmTreeListDrawBand {
    int Index = -1;
    TRect Rect;
    TRect ClipRect;
};
struct TqmTreeListDrawHeader {
    int Index = -1; // absolute header index
    int Band = -1;  // visible band index
    int Row = 0;
    int Position = 0;
    int RowSpan = 1;
    TRect Rect;
    TRect ClipRect;
    TRect FillerRect;
    bool FirstInRow = false;
    bool LastInRow = false;
    bool FirstOfBand0 = false;
    bool LastOfLastScrollingBand = false;
    bool MultiLine = false;
};
struct TqmTreeListDrawEmptyBand {
    int Band = -1;
    TRect Rect;
    bool ClippedRight = false;
};
struct TqmTreeListDrawRow {
    TqmTreeListNode* Node = nullptr;
    bool SingleText = false;
    bool Selected = false;
    int Height = 0;
    int FooterCount = 0;
    int FooterHeight = 0;
    int IndicatorKind = 0;
    int PreviewLineCount = 0;
    int RowLineCount = -1;
};
struct TqmTreeListDrawInfo {
    TRect Client, GroupPanel, BandPanel, BandCorner, HeaderPanel, HeaderCorner, Indicator, NewItemRow, Nodes,
        EmptyRight, EmptyBelow, Footer, FixedLeftBand, FixedRightBand;
    int FixedLeftIndex = -1;
    int FixedRightIndex = -1;
    int LastScrollingBand = -1;
    int RowsRight = 0;
    int RowsBottom = -1;
    int TreeColumnWidth = 0;
    int RowSeparator = 0;
    std::vector<TqmTreeListDrawBand> Bands;
    std::vector<TqmTreeListDrawHeader> Headers;
    std::vector<TqmTreeListDrawEmptyBand> EmptyBands;
    std::vector<TqmTreeListDrawRow> Rows;
};

// The tree-column rectangles of one node (CalcTreeCellRects).
struct TqmTreeCellRects {
    TRect Indent, Button, StateImage, Image;
};

// Tree order of two nodes: negative when a comes first (an ancestor comes before its subtree).
int CompareNodePositions(const TqmTreeListNode* a, const TqmTreeListNode* b);

// a..b and c..d overlap.
bool RangesOverlap(int a, int b, int c, int d);

using TTLExpandingEvent = std::function<void(TObject* sender, TqmTreeListNode* node, bool& allow)>;
using TTLExpandedEvent = std::function<void(TObject* sender, TqmTreeListNode* node)>;
using TTLChangeNodeEvent =
    std::function<void(TObject* sender, TqmTreeListNode* oldNode, TqmTreeListNode* node)>;
using TTLChangeColumnEvent = std::function<void(TObject* sender, TqmTreeListNode* node, int column)>;
using TqmTLCanNodeSelected = std::function<void(TObject* sender, TqmTreeListNode* node, bool& allow)>;
using TqmTLCompareEvent =
    std::function<void(TObject* sender, TqmTreeListNode* node1, TqmTreeListNode* node2, int& compare)>;

class TCustomqmTreeList : public TCustomqmContainer {
    TL_CLASS(TCustomqmTreeList, TCustomqmContainer)
    explicit TCustomqmTreeList(TComponent* owner);
    ~TCustomqmTreeList() override;

    // Roots.
    int GetCount() const { return static_cast<int>(roots_.size()); }
    TqmTreeListNode* GetItem(int index) const;
    TqmTreeListNode* Add();
    // Raises EInvalidqmTreeListOperation when before is not a root.
    TqmTreeListNode* Insert(TqmTreeListNode* before);
    void ClearNodes();
    int IndexOfRoot(const TqmTreeListNode* node) const;

    void BeginUpdate();
    void EndUpdate();
    void UnlockUpdate();
    bool IsLocked() const { return lockCount_ > 0; }
    // During a header click: Ctrl was held; Shift was held with multi-column sorting allowed.
    bool IsCtrlSortClick() const { return addSortClick_; }
    bool IsShiftSortClick() const { return multiSortClick_; }

    // Display order.
    TqmTreeListNode* GetNextVisibleNode(const TqmTreeListNode* node) const;
    TqmTreeListNode* GetFirstNode() const { return GetItem(0); }
    TqmTreeListNode* GetLastVisibleNode() const;
    int GetAbsoluteCount() const;
    int GetAbsoluteIndex(const TqmTreeListNode* node) const;
    TqmTreeListNode* GetAbsoluteNode(int index) const;
    void MakeNodeVisible(TqmTreeListNode* node);
    void MakeColumnVisible(int header);
    void MakeBandVisible(int band);

    // Focus, top row and selection.
    TqmTreeListNode* GetFocusedNode() const { return focused_; }
    int GetFocusedColumn() const;
    void SetFocusedColumn(int column);
    int GetFocusedNodeAbsoluteIndex() const { return GetAbsoluteIndex(focused_); }
    int GetFocusedAbsoluteIndex();
    TqmTreeListNode* GetTopVisibleNode() const { return top_; }
    int GetTopIndex() const;
    void SetTopIndex(int index);
    int GetTopIndexForLast(int index) const;
    int GetVisibleRowCount() const { return visibleRowCount_; }
    int GetPageRowCount() const { return pageRowCount_; }
    int GetLeftCoord() const { return leftCoord_; }
    void SetLeftCoord(int value);
    TqmTreeListNode* GetSelectionAnchor() const { return anchor_; }
    // The node is the first root; the last displayed node. The keyboard and the drag scrolling stop
    // there; a control whose nodes hold only part of its data answers by the data's ends.
    virtual bool IsFirstNode(const TqmTreeListNode* node) const;
    virtual bool IsLastNode(const TqmTreeListNode* node) const;
    void BeginSelectionUpdate();
    void EndSelectionUpdate();
    bool IsSelectionUpdating() const { return selectionLock_ > 0; }
    void SetNewItemRowActive(bool active);
    bool GetNewItemRowActive() const { return newItemRowActive_; }

    // Hit tests.
    void CalcHitInfo(TPoint point, TqmTreeListHitInfo& info);
    TqmTreeListHitTest GetHitTestInfoAt(int x, int y);
    TqmTreeListNode* GetNodeAt(int x, int y);

    // Layout and geometry.
    void CalcLayout();
    void CalcAreaRects(TqmTreeListDrawInfo& info);
    void CalcDrawInfo(TqmTreeListDrawInfo& info);
    void FreeDrawInfo(TqmTreeListDrawInfo& info);
    void GetNodeIndent(const TqmTreeListNode* node, int& indentRight, int& textLeft) const;
    TRect GetCellBounds(TqmTreeListNode* node, int visibleHeader);
    TRect GetCellRect(TqmTreeListNode* node, int visibleHeader);
    TRect GetNodeRect(TqmTreeListNode* node);
    int GetHeaderAbsoluteIndex(int visibleIndex) const;
    int GetHeaderVisibleIndex(int absoluteIndex) const;
    int GetVisibleHeaderCount() const;
    TqmTreeCellRects CalcTreeCellRects(const TqmTreeListNode* node, int top, int bottom, int treeRight) const;
    int GetNodeRowHeight(TqmTreeListNode* node, int lineHeight, bool noCache);
    int GetNodeFooterCount(const TqmTreeListNode* node) const;
    int GetNodeFooterLevel(const TqmTreeListNode* node, int n) const;
    int GetNodeFooterIndex(const TqmTreeListNode* node, int level) const;
    int GetNodeTextWidth(const TqmTreeListNode* node) const;
    bool IsAutoHeightRows() const;
    TRect GetRowFooterRect(TqmTreeListNode* node, int footerIndex, const TqmTreeListDrawInfo& info,
                           int gridFlag, int footersTop) const;

    // Width distribution.
    int GetBandMinWidth(int band) const;
    int GetBandNaturalWidth(int band) const;
    int GetBandsWidth() const;
    int GetBandDisplayWidth(int band) const;
    // The header's on-screen width (its share of its band's row).
    virtual int GetHeaderDisplayWidth(int header) const;
    int GetHeaderRowSpan(int band, int row, int col) const;
    int GetScrollableWidth() const;
    TRect GetScrollAreaRect() const;
    int GetScrollAreaWidth() const { return GetScrollAreaRect().Width(); }
    int GetBandOffset(int band) const;
    // Scrolls with the others: not the fixed left band at the start nor the fixed right one at the end.
    bool IsBandScrollable(int band) const;

    // Sizing commits and limits.
    void GetBandSizingLimits(int band, int& minX, int& maxX);
    void GetHeaderSizingLimits(int header, int& minX, int& maxX);
    void GetRowSizingLimits(TqmTreeListNode* node, int& minY, int& maxY);
    void MoveSizingLine(int pos, int minPos, int maxPos);
    int GetBandPanelHeight(int rows) const;
    int GetBandRowCountAt(int y) const;
    int GetHeaderPanelRowCountAt(int y) const;
    int GetDefaultRowHeightAt(TqmTreeListNode* node, int height);
    void ScaleBandWidthsAuto(int band, int width);
    void ScaleHeaderWidthsAuto(int band, int header, int width);
    void SetBandWidthByHeaders(int band, int width);
    void SetHeaderWidthInBand(int band, int header, int width);
    void DrawSizingLine();
    void InvalidateRect(const TRect& rect);
    int GetSizingLinePos() const { return sizingPos_; }

    // Export, search and the editor.
    // A header line, then one tab-separated line per displayed node (per selected node).
    virtual void SaveAllToStrings(TStrings* list);
    void SaveAllToTextFile(const std::string& fileName);
    virtual void SaveSelectedToStrings(TStrings* list);
    void CopySelectedToClipboard();
    std::string GetHeadersText() const;
    std::string GetNodeText(TqmTreeListNode* node) const;
    bool StartSearch(int column, const std::string& text);
    void DoAutoSearch(std::string& text, int direction, bool clearOnFail);
    // The next node whose text starts with text; a descendant may find the record elsewhere and
    // answer True with node nil, having moved the focus itself.
    virtual bool FindNodeByPrefix(int column, const std::string& text, TqmTreeListNode*& node, int direction);
    void ResetSearch();
    void EndSearch();
    bool IsSearching() const { return searching_; }
    // The incremental search itself is moving the focus to the node it found.
    bool IsSearchFocusing() const { return searchNesting_ > 0; }
    const std::string& GetSearchText() const { return searchText_; }
    int GetSearchColumn() const { return searchColumn_; }
    void ShowEditor();
    void ShowEditorChar(char ch);
    void ShowEditorMouse(int x, int y);
    void ShowEditorClick();
    void HideEditor();
    void HideEditorAndFocus();
    void ResetEditorCache();
    void InvalidateEditor();
    TqmInplaceEdit* GetInplaceEditor() const { return editor_; }

    void ColumnsCustomizing();
    bool IsPointInCustomizingForm(TPoint screenPoint) const;
    TForm* GetCustomizingForm() const { return customizingForm_; }

    TqmTreeListState GetState() const { return state_; }
    void SetState(TqmTreeListState value);
    void CancelMode();

    // Options and view properties.
    TqmTreeListOptions GetOptions() const { return options_; }
    void SetOptions(TqmTreeListOptions value);
    TqmTreeListOptionsEx GetOptionsEx() const { return optionsEx_; }
    void SetOptionsEx(TqmTreeListOptionsEx value);
    TColor GetArrowsColor() const { return arrowsColor_; }
    void SetArrowsColor(TColor value);
    TColor GetBandColor() const { return bandColor_; }
    void SetBandColor(TColor value) { SetColorProperty(bandColor_, value); }
    TFont* GetBandFont() const { return bandFont_.get(); }
    void SetBandFont(TFont* value);
    TFont* GetHeaderFont() const { return headerFont_.get(); }
    void SetHeaderFont(TFont* value);
    TFont* GetPreviewFont() const { return previewFont_.get(); }
    void SetPreviewFont(TFont* value);
    TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    bool GetDblClkExpanding() const { return dblClkExpanding_; }
    void SetDblClkExpanding(bool value) { dblClkExpanding_ = value; }
    TColor GetFixedBandLineColor() const { return fixedBandLineColor_; }
    void SetFixedBandLineColor(TColor value) { SetColorProperty(fixedBandLineColor_, value); }
    int GetFixedBandLineWidth() const { return fixedBandLineWidth_; }
    void SetFixedBandLineWidth(int value);
    TColor GetGridLineColor() const { return gridLineColor_; }
    void SetGridLineColor(TColor value) { SetColorProperty(gridLineColor_, value); }
    TColor GetGroupNodeColor() const { return groupNodeColor_; }
    void SetGroupNodeColor(TColor value) { SetColorProperty(groupNodeColor_, value); }
    TColor GetGroupNodeTextColor() const { return groupNodeTextColor_; }
    void SetGroupNodeTextColor(TColor value) { SetColorProperty(groupNodeTextColor_, value); }
    TColor GetHeaderColor() const { return headerColor_; }
    void SetHeaderColor(TColor value) { SetColorProperty(headerColor_, value); }
    bool GetHideFocusRect() const { return hideFocusRect_; }
    void SetHideFocusRect(bool value) { SetFlagProperty(hideFocusRect_, value, false); }
    bool GetHideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value) { SetFlagProperty(hideSelection_, value, false); }
    TColor GetHideSelectionColor() const { return hideSelectionColor_; }
    void SetHideSelectionColor(TColor value) { SetColorProperty(hideSelectionColor_, value); }
    TColor GetHideSelectionTextColor() const { return hideSelectionTextColor_; }
    void SetHideSelectionTextColor(TColor value) { SetColorProperty(hideSelectionTextColor_, value); }
    TColor GetHighlightColor() const { return highlightColor_; }
    void SetHighlightColor(TColor value) { SetColorProperty(highlightColor_, value); }
    TColor GetHighlightTextColor() const { return highlightTextColor_; }
    void SetHighlightTextColor(TColor value) { SetColorProperty(highlightTextColor_, value); }
    TCustomImageList* GetImages() const { return images_; }
    void SetImages(TCustomImageList* value);
    TCustomImageList* GetStateImages() const { return stateImages_; }
    void SetStateImages(TCustomImageList* value);
    int GetIndentDesc() const { return indentDesc_; }
    void SetIndentDesc(int value);
    TqmLookAndFeel GetLookAndFeel() const { return lookAndFeel_; }
    void SetLookAndFeel(TqmLookAndFeel value);
    int GetMaxRowLineCount() const { return maxRowLineCount_; }
    void SetMaxRowLineCount(int value);
    TqmTreeListPaintStyle GetPaintStyle() const { return paintStyle_; }
    void SetPaintStyle(TqmTreeListPaintStyle value) { SetLayoutProperty(paintStyle_, value); }
    int GetPreviewLines() const { return previewLines_; }
    void SetPreviewLines(int value);
    TColor GetRowFooterColor() const { return rowFooterColor_; }
    void SetRowFooterColor(TColor value) { SetColorProperty(rowFooterColor_, value); }
    TColor GetRowFooterTextColor() const { return rowFooterTextColor_; }
    void SetRowFooterTextColor(TColor value) { SetColorProperty(rowFooterTextColor_, value); }
    int GetRowSeparatorLineWidth() const;
    void SetRowSeparatorLineWidth(int value);
    TScrollStyle GetScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    bool GetShowBands() const { return showBands_; }
    void SetShowBands(bool value) { SetLayoutProperty(showBands_, value); }
    bool GetShowButtons() const { return showButtons_; }
    void SetShowButtons(bool value) { SetFlagProperty(showButtons_, value, false); }
    bool GetShowFooter() const { return showFooter_; }
    void SetShowFooter(bool value) { SetLayoutProperty(showFooter_, value); }
    bool GetShowGrid() const { return showGrid_; }
    void SetShowGrid(bool value) { SetLayoutProperty(showGrid_, value); }
    bool GetShowHeader() const { return showHeader_; }
    void SetShowHeader(bool value) { SetLayoutProperty(showHeader_, value); }
    bool GetShowLines() const { return showLines_; }
    void SetShowLines(bool value) { SetFlagProperty(showLines_, value, false); }
    bool GetShowNewItemRow() const { return showNewItemRow_; }
    void SetShowNewItemRow(bool value);
    bool GetShowPreviewGrid() const { return showPreviewGrid_; }
    void SetShowPreviewGrid(bool value) { SetLayoutProperty(showPreviewGrid_, value); }
    bool GetShowRoot() const { return showRoot_ || paintStyle_ == psOutlook; }
    void SetShowRoot(bool value) { SetLayoutProperty(showRoot_, value); }
    bool GetShowRowFooter() const { return showRowFooter_; }
    void SetShowRowFooter(bool value) { SetLayoutProperty(showRowFooter_, value); }
    bool GetShowIndicator() const { return showIndicator_; }
    void SetShowIndicator(bool value) { SetLayoutProperty(showIndicator_, value); }
    TColor GetTreeLineColor() const { return treeLineColor_; }
    void SetTreeLineColor(TColor value) { SetColorProperty(treeLineColor_, value); }
    TqmTreeLineStyle GetTreeLineStyle() const { return treeLineStyle_; }
    void SetTreeLineStyle(TqmTreeLineStyle value);
    int GetDefaultRowHeight() const { return rowHeight_; }
    void SetDefaultRowHeight(int value);
    bool IsDefaultRowHeightStored() const { return rowHeightStored_; }
    int GetWaitForExpandNodeTime() const { return waitForExpandNodeTime_; }
    void SetWaitForExpandNodeTime(int value) { waitForExpandNodeTime_ = value < 0 ? 0 : value; }
    int GetCustomizingRowCount() const { return customizingRowCount_; }
    void SetCustomizingRowCount(int value) { customizingRowCount_ = value < 2 ? 2 : value; }
    bool GetSimpleCustomizeBox() const { return simpleCustomizeBox_; }
    void SetSimpleCustomizeBox(bool value) { simpleCustomizeBox_ = value; }
    // The headers list also offers visible columns whose band is hidden.
    bool GetShowHiddenInCustomizeBox() const { return showHiddenInCustomizeBox_; }
    void SetShowHiddenInCustomizeBox(bool value) { showHiddenInCustomizeBox_ = value; }
    bool GetAutoExpandOnSearch() const { return autoExpandOnSearch_; }
    void SetAutoExpandOnSearch(bool value) { autoExpandOnSearch_ = value; }
    TColor GetAutoSearchColor() const { return autoSearchColor_; }
    void SetAutoSearchColor(TColor value) { SetColorProperty(autoSearchColor_, value); }
    TColor GetAutoSearchTextColor() const { return autoSearchTextColor_; }
    void SetAutoSearchTextColor(TColor value) { SetColorProperty(autoSearchTextColor_, value); }
    // The first selected node, or while a range is being selected the node it started from.
    TqmTreeListNode* GetFirstSelectedNode() const;

    // Metrics of the last relayout.
    int GetHeaderRowHeight() const { return headerRowHeight_; }
    int GetHeaderPanelHeight() const { return headerPanelHeight_; }
    int GetBandPanelHeightMetric() const { return bandPanelHeight_; }
    int GetBandRowHeight() const { return bandRowHeight_; }
    int GetTextHeight() const { return textHeight_; }
    int GetPreviewTextHeight() const { return previewTextHeight_; }
    int GetMinRowHeight() const { return minRowHeight_; }
    int GetRowFooterHeight() const { return rowFooterHeight_; }
    int GetFooterHeight() const { return footerHeight_; }
    int GetNewItemRowHeight() const { return newItemRowHeight_; }
    int GetIndicatorWidth() const { return indicatorWidth_; }
    int GetLevelIndent() const { return levelIndent_; }

    TTLExpandedEvent OnCollapsed;
    TTLExpandingEvent OnCollapsing;
    TTLExpandedEvent OnExpanded;
    TTLExpandingEvent OnExpanding;
    TTLExpandedEvent OnDeletion;
    TTLExpandedEvent OnEdited;
    TTLExpandingEvent OnEditing;
    TTLChangeNodeEvent OnChangeNode;
    TTLChangeColumnEvent OnChangeColumn;
    TNotifyEvent OnChangeLeftCoord;
    TNotifyEvent OnChangeTopVisibleNode;
    TNotifyEvent OnSelectedCountChange;
    TqmTLCanNodeSelected OnCanNodeSelected;
    TqmTLCompareEvent OnCompare;
    TTLExpandedEvent OnBeginDragNode;
    TNotifyEvent OnEndColumnsCustomizing;

    // Node operations the nodes call on their owner.
    virtual TqmTreeListNode* CreateNode() = 0;
    virtual bool NodeHasChildren(TqmTreeListNode* node) { return node->GetCount() != 0; }
    virtual void NodeAdded(TqmTreeListNode* node);
    virtual void InvalidateNode(TqmTreeListNode* node, bool recalc);
    virtual void RefreshNodeList();
    virtual bool FocusCollapsingNode(TqmTreeListNode* node);
    virtual void SetFocusedNodeColumn(TqmTreeListNode* node, int column, bool makeVisible);
    virtual void SetFocusedNodeAbsoluteIndex(int index);
    virtual void SetTopVisibleNode(TqmTreeListNode* node);
    virtual int GetNodeImageIndex(TqmTreeListNode* node) = 0;
    virtual int GetNodeSelectedIndex(TqmTreeListNode* node) = 0;
    virtual int GetNodeStateIndex(TqmTreeListNode* node) = 0;
    virtual Variant GetNodeVariant(TqmTreeListNode* node, int index) = 0;
    virtual std::string GetNodeString(TqmTreeListNode* node, int index) = 0;
    virtual void SetNodeImageIndex(TqmTreeListNode* node, int value) = 0;
    virtual void SetNodeSelectedIndex(TqmTreeListNode* node, int value) = 0;
    virtual void SetNodeStateIndex(TqmTreeListNode* node, int value) = 0;
    virtual void SetNodeString(TqmTreeListNode* node, int index, const std::string& text) = 0;
    virtual void SetNodeVariant(TqmTreeListNode* node, int index, const Variant& value) = 0;
    virtual void DoCollapsed(TqmTreeListNode* node);
    virtual void DoExpanded(TqmTreeListNode* node);
    virtual void DoCollapsing(TqmTreeListNode* node, bool& allow);
    virtual void DoExpanding(TqmTreeListNode* node, bool& allow);
    virtual void DoEdited(TqmTreeListNode* node);
    virtual void DoEditing(TqmTreeListNode* node, bool& allow);
    virtual void DoChangeNode(TqmTreeListNode* oldNode, TqmTreeListNode* node);
    virtual void DoChangeColumn(TqmTreeListNode* node, int column);
    virtual void DoChangeLeftCoord();

    // Selection protocol (the base keeps no selected nodes).
    virtual bool CanSelectRange() { return true; }
    virtual bool CanNodeSelected(TqmTreeListNode* node);
    virtual void ClearSelection();
    virtual int CompareToSelectionAnchor(TqmTreeListNode* node) const;
    virtual void DeleteSelection() { rangeStarted_ = false; }
    virtual void DoSelectedCountChange();
    virtual int GetSelectedCount() const { return 0; }
    virtual TqmTreeListNode* GetSelectedNode(int index) const { return nullptr; }
    virtual void InvalidateSelection();
    virtual bool IsNodeSelected(TqmTreeListNode* node) const { return false; }
    virtual void SetNodeSelected(TqmTreeListNode* node, bool selected);
    virtual void SelectRange(TqmTreeListNode* from, TqmTreeListNode* to);
    virtual void SetSelectionAnchor(TqmTreeListNode* node) { anchor_ = node; }

    // Band and header queries: "nothing" in the base class.
    virtual int GetGroupPanelHeight() { return 0; }
    virtual int GetBandCount() const { return 0; }
    virtual int GetVisibleBandCount() const { return 0; }
    virtual int GetBandAbsoluteIndex(int visibleBand) const { return visibleBand; }
    virtual int GetBandVisibleIndex(int band) const { return band; }
    virtual std::string GetBandCaption(int band) const { return ""; }
    virtual std::string GetVisibleBandCaption(int visibleBand) const { return ""; }
    virtual TAlignment GetVisibleBandAlignment(int visibleBand) const { return taLeftJustify; }
    virtual int GetVisibleBandWidth(int visibleBand) const { return 0; }
    // By absolute index, hidden bands too (the customizing list drags those).
    virtual int GetBandWidth(int band) const { return 0; }
    virtual TAlignment GetBandAlignment(int band) const { return taCenter; }
    virtual int GetVisibleBandMinWidth(int visibleBand) const { return 0; }
    virtual bool CanBandSizing(int visibleBand) const { return true; }
    virtual int GetFixedLeftBandIndex() const { return -1; }
    virtual int GetFixedRightBandIndex() const { return -1; }
    virtual int GetGroupIndentWidth() const { return 0; }
    virtual bool GetBandOnlyOwnColumns(int band) const { return false; }
    virtual int GetBandHeaderRowCount(int visibleBand) const { return 0; }
    virtual int GetBandRowHeaderCount(int visibleBand, int row) const { return 0; }
    virtual int GetHeaderAtPosition(int visibleBand, int row, int position) const { return -1; }
    virtual int GetHeaderCount() const { return 0; }
    virtual int GetHeaderBandIndex(int header) const { return -1; }
    virtual int GetHeaderRowIndex(int header) const { return -1; }
    virtual int GetHeaderColIndex(int header) const { return -1; }
    virtual TAlignment GetHeaderAlignment(int header) const { return taLeftJustify; }
    virtual std::string GetHeaderCaption(int header) const { return ""; }
    virtual std::string GetHeaderFullCaption(int header) const { return GetHeaderCaption(header); }
    virtual int GetHeaderWidth(int header) const { return 0; }
    virtual int GetHeaderMinWidth(int header) const { return 0; }
    virtual bool IsHeaderSizable(int header) const { return true; }
    virtual int GetHeaderMaxLineCount(int header) const { return 1; }
    virtual TqmTreeListColumnSort GetHeaderSorted(int header) const { return csNone; }
    virtual bool GetHeaderTabStop(int header) const { return true; }
    virtual bool HasHeaderGlyph(int header) const { return false; }
    virtual TBitmap* GetHeaderGlyph(int header) const { return nullptr; }
    virtual TColor GetColumnColor(int header) const { return GetColor(); }
    virtual TFont* GetColumnFont(int header) const { return GetFont(); }
    virtual bool IsColumnFontAssigned(int header) const { return false; }
    virtual bool IsColumnMultiLine(int header) const { return false; }
    virtual TAlignment GetCellAlignment(TqmTreeListNode* node, int header) const { return taLeftJustify; }
    virtual std::string GetCellText(TqmTreeListNode* node, int header);
    virtual std::string GetNewItemRowText(int header) { return ""; }
    virtual std::string GetPreviewText(TqmTreeListNode* node) { return ""; }
    virtual int GetIndicatorKind(TqmTreeListNode* node, bool selected);
    // False for a node that stands for no row (the data-aware grid's node of an empty dataset): it and the
    // nodes after it are neither drawn nor hit.
    virtual bool IsRowNode(TqmTreeListNode* node) const { return true; }
    virtual bool IsSingleTextNode(TqmTreeListNode* node) const { return false; }
    virtual bool IsExistFooterCell(int header) const { return false; }
    virtual bool IsExistRowFooterCell(TqmTreeListNode* node, int header, int level) const { return false; }
    virtual bool HasLevelFooter(int level) const { return false; }
    virtual std::string GetFooterText(TqmTreeListNode* node, int header, int level) { return ""; }
    // The summary footer (nil node) and the group footers below node follow the cells' alignment.
    virtual TAlignment GetFooterCellAlignment(TqmTreeListNode* node, int header, int level) const {
        return GetCellAlignment(node, header);
    }
    // A text of the descendant's choosing; the tree list itself has none.
    virtual std::string GetDefaultText() { return ""; }
    virtual int GetBandMaxRowCount() const { return 5; }
    virtual int GetBandRowCount() const { return 1; }
    virtual int GetHeaderPanelMaxRowCount() const { return 4; }
    virtual int GetHeaderPanelRowCount() const { return 1; }
    virtual int GetHeaderMinRowCount() const { return 1; }
    virtual int GetGrIndicatorWidth() const { return 12; }
    virtual bool DoCalcRowLineHeight(TqmTreeListNode* node, int header, int& lineCount, int& lineHeight) {
        return false;
    }

    // Width and row-count setters and click notifications; the column control implements them.
    virtual void SetBandWidth(int visibleBand, int width) {}
    virtual void SetHeaderWidth(int header, int width) {}
    virtual void ScaleBandWidths(int total, int oldTotal) {}
    virtual void ScaleBandHeaderWidths(int visibleBand, int total, int oldTotal) {}
    virtual void ChangeBandRowCount(int rows) {}
    virtual void ChangeHeaderPanelRowCount(int rows) {}
    virtual void ChangeDefaultRowHeight(int height) { SetDefaultRowHeight(height); }
    virtual void ApplyBandBestFit(int band) {}
    virtual void ApplyHeaderBestFit(int header) {}
    virtual void DoBandClick(int visibleBand) {}
    virtual void DoHeaderClick(int header) {}
    virtual void DoBandButtonClick() {}
    virtual void DoHeaderButtonClick() {}
    virtual void DoChangedColumnsWidth() {}
    virtual bool CanHeaderDragging(int header) const { return options_.Contains(tloColumnMoving); }
    virtual bool CanBandDragging(int visibleBand) const { return optionsEx_.Contains(tlxBandMoving); }
    virtual bool IsBandHidden(int band) const { return false; }
    virtual bool IsHeaderHidden(int header) const { return false; }

    // Header and band dragging: what the column control does with a drop.
    virtual void MoveHeader(int header, int visibleBand, int col, int row) {}
    virtual void MoveBand(int oldVisibleBand, int newVisibleBand) {}
    virtual void HideHeader(int header) {}
    virtual void HideBand(int band) {}
    virtual void ShowHeader(int visibleBand, int row, int header, int col) {}
    virtual void ShowBand(int visibleBand, int band) {}
    virtual bool IsHeaderBandVisible(int header) const { return true; }
    virtual bool GetHeaderDisableCustomizing(int header) const { return false; }
    virtual bool GetBandDisableCustomizing(int band) const { return false; }
    virtual void DoDragOverHeader(TPoint point, int header, bool& accept) {}
    virtual void DoDragOverBand(TPoint point, int band, bool& accept) {}
    virtual void DoDragEndHeader(int header, TqmHeaderPosInfo& info, bool& accept) {}
    virtual void DoDragEndBand(int band, int& newIndex, bool& accept) {}
    virtual void GetHeaderDragCursor(TPoint point, TCursor& cursor);
    // The drop place of the dragged header or band (absolute index) at a screen point; a band's
    // place is info.Code. Also works out where the drop arrows stand for it.
    virtual void GetHeaderDropPosition(TPoint screenPoint, TqmHeaderPosInfo& info, int dragged, bool isBand);
    // Where a descendant's drop position puts the arrows (client coordinates; -100, -100 hides).
    void SetDropArrowsPlace(TPoint point) { dropArrows_ = point; }
    virtual void StartHeaderDragging(int header);
    virtual void StartBandDragging(int visibleBand);
    virtual void EndHeaderDragging(bool drop);
    void EndBandDragging(bool drop);
    // One step of a header (or band) drag at the pointer; the customizing lists drive it too.
    void DragMove(bool band);
    int GetDraggedHeader() const { return draggedHeader_; }
    // The dragged band, absolute index; the bands' customizing list names a hidden one before
    // it starts the drag with no visible index.
    int GetDraggedBand() const { return draggedBand_; }
    void SetDraggedBand(int band) { draggedBand_ = band; }

    bool IsCustomizing() const { return customizingForm_ != nullptr; }
    // Where the drop arrows stand (client coordinates; (-100, -100) while hidden).
    TPoint GetDropArrowsPos() const { return arrowsShown_ ? arrowsPos_ : Point(-100, -100); }
    bool GetDropArrowsVisible() const;
    // The pictures shown while a header or band is dragged: the dragged caption and the arrows.
    TDragImageList* GetDragPicture() const { return dragImages_.get(); }
    TDragImageList* GetDropArrows() const { return arrowsShown_ ? arrows_.get() : nullptr; }
    // Painting hides the drag picture, drop arrows and sizing line meanwhile (nested).
    void HideDragFeedback();
    void ShowDragFeedback();

    // Node drags: the class library's drag and drop with auto-expand and auto-scroll.
    virtual void DoBeginDragNode(TqmTreeListNode* node);
    virtual bool IsAutoDragDropCopy() const { return false; }
    virtual std::string GetNodeDragText(TqmTreeListNode* node, int header) {
        return GetCellText(node, header);
    }
    virtual int GetNodeDragTextWidth() const { return 100; }
    // The drag cursor for the dragged nodes: copy cursors while Ctrl is held and copying is allowed.
    TCursor GetNodeDragCursor() const;
    TqmTreeListNode* GetDragNode() const { return dragNode_; }
    TqmTreeListNode* GetDropTarget() const { return dropTarget_; }
    TDragImageList* GetDragImages() override;
    void DoStartDrag(TDragObject*& dragObject) override;
    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DragDrop(TObject* source, int x, int y) override;
    void DoEndDrag(TObject* target, int x, int y) override;

    // Node sorting: level -1 sorts every list of the tree, another level only the lists at that
    // depth (0 the roots). Keys come from the sorted columns when multi-sorting, else the header.
    virtual void SortNodes(int level, int header, bool descending);
    virtual Variant GetSortValue(TqmTreeListNode* node, int header) { return GetNodeVariant(node, header); }
    virtual int GetSortedColumnCount() const { return 0; }
    virtual int GetSortedColumnIndex(int index) const { return -1; }
    virtual bool IsSortedColumnDown(int index) const { return false; }
    virtual bool IsMultiSortEnabled(int header) const { return IsMultiSort(); }
    // Ties of a sort and selection lists: by address, three-way.
    virtual int CompareSelectedNodes(const TqmTreeListNode* a, const TqmTreeListNode* b) const;
    virtual bool IsAnsiSort() const { return optionsEx_.Contains(tlxAnsiSort); }
    virtual bool IsShowHourGlass() const { return optionsEx_.Contains(tlxShowHourGlass); }

    // Custom drawing: the column control answers these from its events. Done skips the default.
    virtual bool IsCustomDrawBand(int visibleBand) const { return false; }
    virtual void DoCustomDrawBand(int visibleBand, TCanvas* canvas, const TRect& rect, std::string& text,
                                  TColor& color, TFont* font, TAlignment& alignment, bool& done) {}
    virtual bool IsCustomDrawColumnHeader(int header) const { return false; }
    virtual void DoCustomDrawColumnHeader(int header, TCanvas* canvas, const TRect& rect, std::string& text,
                                          TColor& color, TFont* font, TAlignment& alignment,
                                          TqmTreeListColumnSort& sorted, bool& done) {}
    virtual bool IsCustomDrawCell(int header) const { return false; }
    virtual void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, int header,
                                  bool selected, bool focused, bool newItemRow, std::string& text,
                                  TColor& color, TFont* font, TAlignment& alignment, bool& done) {}
    // footerIndex -1 is the summary footer, others the row footers below a node.
    virtual bool IsCustomDrawFooter(int footerIndex) const { return false; }
    virtual void DoCustomDrawFooter(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, int header,
                                    int footerIndex, std::string& text, TColor& color, TFont* font,
                                    TAlignment& alignment, bool& done) {}
    virtual bool IsCustomDrawPreview() const { return false; }
    virtual void DoCustomDrawPreview(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, bool selected,
                                     std::string& text, TColor& color, TColor& textColor, TFont* font,
                                     bool& done) {}
    virtual bool IsGetLevelColor() const { return false; }
    virtual void DoGetLevelColor(int level, TColor& color) {}
    virtual TColor GetGridLineColor(TColor color) const {
        return gridLineColor_ == clNone ? clBtnShadow : gridLineColor_;
    }

    // Option answers.
    virtual bool IsEditingEnabled() const { return options_.Contains(tloEditing); }
    virtual bool IsRowSelect() const { return options_.Contains(tloRowSelect); }
    virtual bool IsMultiSelect() const { return options_.Contains(tloMultiSelect); }
    virtual bool IsInvertSelect() const { return optionsEx_.Contains(tlxInvertSelect); }
    virtual bool IsAutoWidth() const { return options_.Contains(tloAutoWidth); }
    virtual bool IsBandHeaderWidth() const { return optionsEx_.Contains(tlxBandHeaderWidth); }
    virtual bool IsBandHeaderWidthNoBands() const { return IsBandHeaderWidth() && !showBands_; }
    virtual bool IsAutoSearch() const { return optionsEx_.Contains(tlxAutoSearch); }
    virtual bool IsAutoCalcPreviewLines() const { return optionsEx_.Contains(tlxAutoCalcPreviewLines); }
    virtual bool IsShowPreview() const { return options_.Contains(tloPreview) && previewLines_ != 0; }
    virtual bool IsRowAutoHeight() const {
        return optionsEx_.Contains(tlxRowAutoHeight) && maxRowLineCount_ != 0;
    }
    virtual bool IsNewItemRowVisible() const { return showNewItemRow_ && newItemRowHeight_ > 0; }
    virtual bool IsNewItemRowActive() const { return newItemRowActive_ && IsNewItemRowVisible(); }
    virtual bool IsTabThrough() const { return options_.Contains(tloTabThrough); }
    virtual bool IsHorzThrough() const { return optionsEx_.Contains(tlxHorzThrough); }
    virtual bool IsVertThrough() const { return optionsEx_.Contains(tlxVertThrough); }
    virtual bool IsEnterThrough() const;
    virtual bool IsEnterShowEditor() const { return optionsEx_.Contains(tlxEnterShowEditor); }
    virtual bool IsMouseScroll() const;
    virtual bool IsUseBitmap() const { return optionsEx_.Contains(tlxUseBitmap); }
    virtual bool IsDrawEndEllipsis() const { return options_.Contains(tloDrawEndEllipsis); }
    virtual bool IsMultiSort() const { return optionsEx_.Contains(tlxMultiSort); }
    virtual bool IsShowRowFooter() const { return showRowFooter_; }
    virtual bool CanCacheRowHeight() const { return true; }
    virtual bool HasHorzScrollBar() const { return scrollBars_ == ssHorizontal || scrollBars_ == ssBoth; }
    virtual bool IsVertScrollBarAllowed() const { return scrollBars_ == ssVertical || scrollBars_ == ssBoth; }
    virtual bool IsBandPanelSizing() const { return optionsEx_.Contains(tlxBandPanelSizing); }
    virtual bool IsHeaderPanelSizing() const { return optionsEx_.Contains(tlxHeaderPanelSizing); }
    virtual bool IsRowSizing() const { return optionsEx_.Contains(tlxRowSizing); }
    virtual bool CanHeaderSizing(int header) const;
    virtual bool IsDblClick() const { return true; }
    virtual bool IsAutoSort() const { return options_.Contains(tloAutoSort); }
    virtual bool IsCaseInsensitive() const { return options_.Contains(tloCaseInsensitive); }
    virtual bool IsExtMultiSelect() const { return options_.Contains(tloExtMultiSelect); }
    virtual bool IsExtCustomizing() const { return options_.Contains(tloExtCustomizing); }
    virtual bool IsCellMultiSelect() const { return optionsEx_.Contains(tlxCellMultiSelect); }
    virtual bool IsDragScrollEnabled() const { return optionsEx_.Contains(tlxDragScroll); }
    virtual bool IsDragExpand() const { return optionsEx_.Contains(tlxDragExpand); }
    virtual bool IsDragCollapse() const { return optionsEx_.Contains(tlxDragCollapse); }
    virtual bool IsAutoHeaderPanelHeight() const { return optionsEx_.Contains(tlxAutoHeaderPanelHeight); }
    virtual bool IsBandButtonClicking() const { return optionsEx_.Contains(tlxBandButtonClicking); }
    virtual bool IsHeaderButtonClicking() const { return optionsEx_.Contains(tlxHeaderButtonClicking); }
    virtual bool IsBandFullSizing() const { return optionsEx_.Contains(tlxFullSizing); }
    virtual bool IsHeaderFullSizing() const { return optionsEx_.Contains(tlxFullSizing); }
    // The data-aware controls edit the new-item row only while their dataset inserts.
    virtual bool IsNewItemRowEditing() const { return true; }
    virtual bool HideScrollBarCorner() const { return false; }
    virtual bool CanKeyDown(WORD key, TShiftState shift) { return true; }
    virtual bool TakeFocus() { return true; }

    // Editor hooks.
    virtual bool IsEditorActive() const;
    virtual TqmInplaceEdit* CreateEditor();
    virtual TqmInplaceEdit* FindEditor() { return editor_; }
    virtual void DoAfterEdit(TqmTreeListNode* node, int header, const std::string& text);
    std::string GetEditingText() override;

    // Answers to the in-place editor.
    TColor GetEditColor() override;
    TFont* GetEditFont() override;
    bool IsEditColumnChanged() override;
    bool IsFlatLook() override;
    bool IsImmediateEditor() override;
    bool IsShowButtonAlways() override;
    // A press at (x, y) on a cell opens the editor at once: editor buttons are drawn in every row
    // and the press falls on one (here: on the focused node, whose buttons show).
    virtual bool IsShowButtonAlways(int x, int y, bool sameNode) { return IsShowButtonAlways() && sameNode; }
    bool IsHideFocusRect() override;
    bool WantTabs() override;
    int GetEditBorderStyle() override;
    void EditorFocusChanged() override;
    virtual void DoNewItemRowEditing(bool& allow) {}
    virtual void StartNewItemRow() {}

    // Painting hooks of descendants.
    virtual void DrawGroupPanel(TCanvas* canvas, const TRect& rect) {}
    virtual void BeginNodeDraw(TqmTreeListNode* node) {}
    virtual void EndNodeDraw(TqmTreeListNode* node) {}
    virtual void AfterLayoutChanged() {}
    virtual void ClearViewInfo();
    virtual void ClearRowHeightCache();
    virtual void ClearHeaderWidthCache() {}
    virtual void LayoutChanged();
    virtual int GetNodeRowLineCount(TqmTreeListNode* node, int& lineHeight);
    virtual int GetPreviewLineCount(TqmTreeListNode* node);
    virtual int GetMaxColumnLineHeight(TCanvas* canvas);
    virtual void ClearSortedColumns() {}
    virtual void AdjustHeaderPanelRowCount() {}
    virtual int GetColumnLineHeight(TCanvas* canvas, int header);

    void UpdateScrollBars();
    void RemoveUnneededScrollBars();
    // The vertical scroll bar's range end, page and position; the data-aware grid answers from its
    // dataset when it shows only the visible rows.
    virtual void GetVScrollInfo(int& max, int& page, int& pos);
    // Whether the wheel has something to scroll (else it goes on to the parent), and the wheel's
    // scrolling by rows (positive down); the data-aware grid moves its dataset when it shows only
    // the visible rows.
    virtual bool CanWheelScroll();
    virtual void WheelScroll(int rows);
    void UpdateNow();
    void ScrollNodesArea(int dy);
    void ScrollBandsArea(int dx);
    void RepaintNodeRow(TqmTreeListNode* node);
    // Middle-button panning: a modal state on the mouse capture and a 20 ms timer.
    void Pan();
    bool IsPanning() const { return pan_ != nullptr; }

protected:
    void BeforeDestruction() override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void PaintNonClientFrame(TCanvas& canvas, const TRect& rect) override;
    // A single border without the 3-D look is a plain line.
    bool IsPlainBorder() const;
    void Paint() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DoExit() override;
    void Resize() override;
    void Loaded() override;
    void FontChanged() override;
    void ColorChanged() override;
    void Notification(TComponent* component, TOperation operation) override;
    void Dispatch(TMessage& message) override;
    void WndProc(TMessage& message) override;

    // Cell and preview drawing (kind 0 node cell, 1 footer cell, 2 new-item cell, 3 whole row).
    // footerIndex: -1 the summary footer, else the row footer below node.
    virtual void DrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, int header, int kind,
                          TColor color, TColor textColor, bool focused, bool selected = false,
                          int footerIndex = -1);
    virtual void DrawPreview(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, TColor color,
                             TColor textColor, bool selected = false);
    // Answered by the dialog-code query: arrows always, characters and Tab by the options.
    LRESULT AnswerDialogCode() const;

    int lockCount_ = 0;
    // Set by a descendant that fired OnKeyDown itself before handing the key on.
    bool keyDownEventFired_ = false;

private:
    friend class TqmTreeListNode;
    struct TDisplayMaps;
    struct TPaintContext;
    class TPanMarker;
    struct TPanState;
    // Frees the panning state where its type is complete.
    struct TPanStateFree {
        void operator()(TPanState* state) const;
    };

    template <typename T> void SetLayoutProperty(T& field, T value) {
        if (field == value) return;
        field = value;
        LayoutChanged();
    }
    void SetColorProperty(TColor& field, TColor value);
    void SetFlagProperty(bool& field, bool value, bool layout);
    void FontsChanged();
    void FitFirstBand();
    void ImagesChanged(TObject* sender);

    // Nodes and the display list.
    bool MapsInUse() const;
    int MapPosition(const TqmTreeListNode* node) const;
    void DisplayedNodeAdded(TqmTreeListNode* node);
    void DisplayedSubtreeRemoved(TqmTreeListNode* node);
    void InvalidateMaps() { mapsValid_ = false; }
    TqmTreeListNode* GetNextAfterSubtree(const TqmTreeListNode* node) const;
    TqmTreeListNode* LastInTreeOrder() const;
    void NodeDeleting(TqmTreeListNode* node);
    void DoDeletion(TqmTreeListNode* node, TqmTreeListNode* previous, bool wasVisible, bool wasLast,
                    TqmTreeListNode* next);
    void FireDeletion(TqmTreeListNode* node);
    void ResetNodeReferences();
    void ResetTopNode();
    void DetachBeforeDestroy();

    // Layout helpers.
    void CalcMetrics();
    void CalcVisibleRowCount();
    void KeepPositionsInRange();
    int RowsHeight(int fromIndex, int count);
    int HeaderRowWidths(int band, int row, std::vector<int>& headers, int bandWidth, int groupIndent,
                        std::vector<int>& widths) const;
    const TqmTreeListDrawHeader* FindDrawHeader(const TqmTreeListDrawInfo& info, int header) const;
    bool IsBandEdgeSizable(int visibleBand) const;
    void HitTestHeaderPanel(const TqmTreeListDrawInfo& info, TPoint point, TqmTreeListHitInfo& hit) const;
    void HitTestRows(const TqmTreeListDrawInfo& info, TPoint point, TqmTreeListHitInfo& hit);
    int RowFromY(const TqmTreeListDrawInfo& info, int y, int& rowTop) const;
    TRect CellInRow(const TqmTreeListDrawHeader& header, int rowTop, int rowHeight, int textHeight) const;

    // Painting.
    void PaintBands(TPaintContext& context);
    void PaintHeaders(TPaintContext& context);
    void PaintNewItemRow(TPaintContext& context);
    void PaintIndicator(TPaintContext& context);
    void PaintFooter(TPaintContext& context);
    void PaintRows(TPaintContext& context);
    void PaintRow(TPaintContext& context, const TqmTreeListDrawRow& row, int top);
    void PaintTreeColumn(TPaintContext& context, const TqmTreeListDrawRow& row, int top, int x);
    void PaintFixedBandLines(TPaintContext& context);
    TColor LevelColor(int level) const;
    void CellColors(TqmTreeListNode* node, bool selectedCell, int header, TColor& color,
                    TColor& textColor) const;
    bool CellTakesSelection(bool rowSelected, bool focusedRow, bool focusedColumn) const;
    bool HasFocusLook() const;
    // window (a focus message's other window) is the in-place editor's.
    bool IsEditorWindow(WPARAM window) const;
    void DrawFocusMark(TCanvas* canvas, TRect rect);
    // Solid brushes by colour: made once, released when a paint ends.
    HBRUSH SolidBrush(TColor color);
    void FillSolid(HDC dc, const TRect& rect, TColor color);
    void ReleaseBrushes();
    void DrawExpandButtonBitmaps();

    // Keyboard.
    void MoveFocusVert(int delta, TShiftState shift);
    void MovePageFocus(int delta);
    bool MoveFocusVertInRow(bool up);
    int FindTabStopHeader(int from, bool forward) const;
    void FocusPrevNodeLastColumn();
    void FocusNextNodeFirstColumn();
    void PlainKeyPrelude(TShiftState shift);
    bool CtrlKey(WORD key);
    void PlainKey(WORD& key, TShiftState shift);
    void SearchKey(WORD key, TShiftState shift);

    // Mouse.
    bool NodePress(TMouseButton button, TShiftState shift, int x, int y, bool isDouble, bool hadFocus);
    void DrawSizingLineAt(int pos);
    void ArmShowEditorTimer();
    void KillShowEditorTimer();
    void HandleTimer(UINT_PTR id);
    void SizingMove(int x, int y);
    void CommitSizing(TqmTreeListState state);
    void RepaintArea(int area);

    // The editor.
    void HideEditorWindow(bool focusControl);
    void PlaceEditor(bool keepLock);

    // Messages.
    void WMHScroll(int code);
    void WMVScroll(int code);
    void WMMouseWheel(TMessage& message);
    void WMSetCursor(TMessage& message);

    // Header, band and node dragging.
    void StopDragTimers();
    void StopDragScroll();
    void StartDragScroll(int horizontal, int vertical);
    void CheckDragScrollEdges(int x, const TqmTreeListDrawInfo& info);
    bool DragTimer(UINT_PTR id);
    bool DragKey(WORD key);
    void CreateDragImage(bool band, int index);
    void CreateNodeDragImage(TqmTreeListNode* node, int header);
    void BeginDragPicture(int hotX, int hotY);
    void SetDropArrows(TPoint pos, int rowHeight);
    void HideDropArrows();
    void SortList(std::vector<TqmTreeListNode*>& list, int header, bool descending);

    // Panning and the module's cursors.
    static void LoadModuleCursors();
    static void FreeModuleCursors();
    void EndPan();
    void SetPanCursor();
    void PanMoved(TPoint point);
    void PanTick();
    bool PanMessage(TMessage& message);

    // Customizing form.
    void CustomizingFormClosed();
    // The open customizing form's lists take the control's look.
    void UpdateCustomizingLookAndFeel();

    std::vector<TqmTreeListNode*> roots_;
    std::unique_ptr<TDisplayMaps> maps_;
    bool mapsValid_ = false;
    bool clearing_ = false;
    unsigned rowHeightStamp_ = 1;
    bool clearingSelection_ = false;
    TqmTreeListNode* focused_ = nullptr;
    TqmTreeListNode* top_ = nullptr;
    TqmTreeListNode* anchor_ = nullptr;
    TqmTreeListNode* dragNode_ = nullptr;
    TqmTreeListNode* previousFocused_ = nullptr;
    int focusedColumn_ = 0;
    int focusedAbsoluteHeader_ = -1;
    bool rangeStarted_ = false;
    TqmTreeListNode* rangeReference_ = nullptr;
    bool applyingParentFont_ = false;
    int selectionLock_ = 0;
    int selectionCountAtLock_ = 0;
    bool newItemRowActive_ = false;

    TqmTreeListOptions options_;
    TqmTreeListOptionsEx optionsEx_;
    TColor arrowsColor_, bandColor_, fixedBandLineColor_, rowFooterColor_, rowFooterTextColor_,
        gridLineColor_, groupNodeColor_, groupNodeTextColor_, headerColor_, hideSelectionColor_,
        hideSelectionTextColor_, highlightColor_, highlightTextColor_, treeLineColor_, autoSearchColor_,
        autoSearchTextColor_;
    std::unique_ptr<TFont> bandFont_, headerFont_, previewFont_;
    TFormBorderStyle borderStyle_ = bsSingle;
    bool dblClkExpanding_ = true;
    bool hideFocusRect_ = true;
    bool hideSelection_ = true;
    TqmLookAndFeel lookAndFeel_ = lfStandard;
    TqmTreeListPaintStyle paintStyle_ = psStandard;
    TScrollStyle scrollBars_ = ssBoth;
    bool showBands_ = false, showButtons_ = true, showFooter_ = false, showGrid_ = false, showHeader_ = true,
         showLines_ = true, showNewItemRow_ = false, showPreviewGrid_ = true, showRoot_ = true,
         showRowFooter_ = false, showIndicator_ = false;
    TqmTreeLineStyle treeLineStyle_ = tlDot;
    int fixedBandLineWidth_ = 2;
    int maxRowLineCount_ = -1;
    int indentDesc_ = 20;
    int previewLines_ = 2;
    int rowSeparatorLineWidth_ = 1;
    int waitForExpandNodeTime_ = 500;
    TCustomImageList* images_ = nullptr;
    TCustomImageList* stateImages_ = nullptr;
    std::unique_ptr<TChangeLink> imagesLink_, stateImagesLink_;
    int customizingRowCount_ = 11;
    bool simpleCustomizeBox_ = false;
    bool showHiddenInCustomizeBox_ = false;
    bool autoExpandOnSearch_ = true;

    // Metrics.
    int groupPanelHeight_ = 0, bandPanelHeight_ = 0, bandRowCount_ = 1, bandRowHeight_ = 0,
        headerPanelHeight_ = 18, headerLineCount_ = 1, headerPanelRowCount_ = 1, headerRowHeight_ = 18,
        newItemRowHeight_ = 0, newItemRowSeparator_ = 6, minRowHeight_ = 18, rowHeight_ = 18,
        textHeight_ = 11, previewTextHeight_ = 11, indicatorWidth_ = 0, footerCellHeight_ = 0,
        rowFooterHeight_ = 0, footerHeight_ = 0, charWidth_ = 0, imageWidth_ = 0, imageHeight_ = 0,
        stateImageWidth_ = 0, stateImageHeight_ = 0, levelIndent_ = 16, leftCoord_ = 0, visibleRowCount_ = 1,
        pageRowCount_ = 1;
    bool rowHeightStored_ = false;
    TWheelSteps wheelSteps_;

    // Interaction.
    TqmTreeListState state_ = tsNormal;
    TqmTreeListHitInfo downHit_;
    TPoint downPoint_;
    DWORD pressTime_ = 0; // message time of the last left press
    int sizingPos_ = -1, sizingStart_ = -1, sizingMin_ = 0, sizingMax_ = 0;
    bool sizingLineShown_ = false;
    int pressedBand_ = -1, pressedHeader_ = -1;
    bool pressedBandIn_ = false, pressedHeaderIn_ = false, bandButtonIn_ = false, headerButtonIn_ = false;
    bool multiSortClick_ = false, addSortClick_ = false;
    bool mouseSelecting_ = false, deferredSingleSelection_ = false, newItemRowClick_ = false;
    bool showEditorTimer_ = false, selectScrollTimer_ = false;
    int selectScrollDirection_ = 0;
    TPoint cursorHitPoint_;

    // Incremental search.
    bool searching_ = false;
    int searchColumn_ = -1;
    std::string searchText_;
    int searchNesting_ = 0;

    // The editor.
    TqmInplaceEdit* editor_ = nullptr;
    int editorColumn_ = -1;
    TqmTreeListNode* editorNode_ = nullptr;

    // Customizing form.
    TForm* customizingForm_ = nullptr;
    TControl* bandsListBox_ = nullptr;
    TControl* headersListBox_ = nullptr;
    int bandsListIndex_ = -1, headersListIndex_ = -1;
    TPoint customizingPos_{-1000, -1000};
    std::unique_ptr<TBitmap> measure_;
    std::vector<std::pair<COLORREF, HBRUSH>> brushes_;
    std::unique_ptr<TPanState, TPanStateFree> pan_;
    std::unique_ptr<TDragImageList, TObjectFree> dragImages_;
    std::unique_ptr<TDragImageList, TObjectFree> arrows_;
    std::unique_ptr<TDragObject, TObjectFree> nodeDragObject_;
    TPoint arrowsPos_{-100, -100};
    TPoint dropArrows_{-100, -100}; // the place the last drop position asked for
    bool arrowsShown_ = false;
    int arrowsHeight_ = 0;
    bool dragDeleteCursor_ = false;
    int feedbackHidden_ = 0;
    int draggedHeader_ = -1, draggedBand_ = -1;
    int dragScrollHorz_ = 0, dragScrollVert_ = 0;
    TqmTreeListNode* expandCandidate_ = nullptr;
    TqmTreeListNode* dropTarget_ = nullptr;
};

// An update of the control, and a batch of selection changes (one selected-count notification),
// each ended on every path out; a null control brackets nothing.
using TqmTreeListUpdate =
    TBracket<TCustomqmTreeList, &TCustomqmTreeList::BeginUpdate, &TCustomqmTreeList::EndUpdate>;
using TqmTreeListSelectionUpdate = TBracket<TCustomqmTreeList, &TCustomqmTreeList::BeginSelectionUpdate,
                                            &TCustomqmTreeList::EndSelectionUpdate>;
// A node's cells read or drawn: the data-aware grid points its data link at the node's record.
using TqmTreeListNodeDraw = TBracket<TCustomqmTreeList, &TCustomqmTreeList::BeginNodeDraw,
                                     &TCustomqmTreeList::EndNodeDraw, TqmTreeListNode*>;
