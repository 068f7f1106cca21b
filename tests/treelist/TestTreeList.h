// A small tree list for the core's tests: text nodes, and bands and headers described by plain
// tables (widths, minimum widths, header rows), so every query of the core has an answer.
#pragma once

#include "treelist/InplaceMaskEdit.h"
#include "treelist/qmTL.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Stands in for a full control so that the core tree list can be tested on its own: a test fills
// plain tables of bands and headers, and the core reads them back through the overridden queries.
// A header is known by its index in one flat table, and the bands' rows hold those indexes in
// display order, so a move edits index lists only. Nodes keep their cell texts under the same
// indexes. Moving, hiding and row count changes end in LayoutChanged, while text and selection
// changes invalidate single nodes. Writing a public field directly does neither.
class TTestNode : public TqmTreeListNode {
    TL_CLASS(TTestNode, TqmTreeListNode)
    using TqmTreeListNode::TqmTreeListNode;
    std::vector<std::string> Texts;
    int ImageIndex = -1;
    int StateIndex = -1;
};

struct TTestHeader {
    std::string Caption;
    int Width = 100;
    int MinWidth = 20;
    bool Sizable = true;
    TqmTreeListColumnSort Sorted = csNone;
    bool TabStop = true;
    bool DisableCustomizing = false;
    TAlignment Alignment = taLeftJustify; // of the cells, and so of the footers
};

struct TTestBand {
    std::string Caption;
    // Not derived from the headers: a test that fills Bands by hand sets it too, while SetColumns
    // stores the sum of the header widths.
    int Width = 0;
    int MinWidth = 20;
    // {{0, 2}, {1}} puts headers 0 and 2 side by side in the first row and header 1 in the second.
    // A header belongs in one place at most, since Locate stops at the first match.
    std::vector<std::vector<int>> Rows; // header indexes per header row
};

class TTestTreeList : public TCustomqmTreeList {
    TL_CLASS(TTestTreeList, TCustomqmTreeList)
    explicit TTestTreeList(TComponent* owner) : TCustomqmTreeList(owner) {}

    std::vector<TTestHeader> Headers;
    std::vector<TTestBand> Bands;
    // A position in Bands, or -1 for no fixed band. MoveBand leaves it alone, so it names a place
    // and not a certain band.
    int FixedLeft = -1;
    int FixedRight = -1;
    int HeaderPanelRows = 1;
    bool Modify = true;
    std::vector<std::string> Edited; // "row text:header=value" of each posted edit
    int Layouts = 0;                 // relayouts done
    std::vector<int> HeaderClicks;   // headers clicked
    bool Footers = false;            // footer cells, and row footers below level-0 groups
    int GroupIndent = 0;
    // At -1 the preview is empty, because GetNodeString answers an empty text for a negative
    // index.
    int PreviewColumn = -1;  // the cell text shown as the preview
    int OnlyOwnBand = -1;    // the band that keeps its own columns
    bool DragCopy = false;   // node drags may copy
    std::vector<int> Hidden; // headers hidden by a drop
    int HeaderMinRows = 1;
    std::string EditMask; // edited with the mask editor when set
    int BandRows = 1;
    int BandButtonClicks = 0, HeaderButtonClicks = 0;
    TqmTreeListNode* Refused = nullptr; // selecting it fails
    // Custom drawing and level colours, when set.
    std::function<void(int band, TCanvas* canvas, const TRect& rect, TColor& color, bool& done)> CustomBand;
    std::function<void(TqmTreeListNode* node, int header, std::string& text, TColor& color, bool& done)>
        CustomCell;
    std::function<void(int level, TColor& color)> LevelColors;

    // One band holding the given captions in one header row, each width wide.
    void SetColumns(const std::vector<std::string>& captions, int width = 100) {
        // The old headers have to go first, as the new ones are numbered by the size of this
        // table, from 0.
        Headers.clear();
        // The inner braces give the band one empty header row. The loop needs it, since it appends
        // to Rows[0].
        Bands = {TTestBand{"Band", 0, 20, {{}}}};
        for (const std::string& caption : captions) {
            // Taken before the header is appended, so the size is the very index the header is
            // about to get.
            Bands[0].Rows[0].push_back(static_cast<int>(Headers.size()));
            Headers.push_back(TTestHeader{caption, width});
        }
        // Three captions at width 100 make the band 300 wide; with no captions it is 0 wide.
        Bands[0].Width = width * static_cast<int>(captions.size());
        LayoutChanged();
    }
    // A root (or a child of parent) with the given cell texts.
    TTestNode* AddNode(TqmTreeListNode* parent, std::vector<std::string> texts) {
        // The cast relies on CreateNode, which makes the nodes of this list as TTestNode.
        auto* node = static_cast<TTestNode*>(parent ? parent->AddChild() : Add());
        node->Texts = std::move(texts);
        // The texts went straight into the node, past SetNodeString, so the invalidation that it
        // would have done is needed here.
        InvalidateNode(node, false);
        return node;
    }

    void AfterLayoutChanged() override { ++Layouts; }
    void DoHeaderClick(int header) override { HeaderClicks.push_back(header); }
    // The header is taken out of its old row before it goes into the new one, so col counts places
    // without it: in the row 0 1 2, moving header 0 to col 2 gives 1 2 0. A col past the end
    // appends. The band and row must exist.
    void MoveHeader(int header, int band, int col, int row) override {
        for (auto& each : Bands)
            for (auto& headers : each.Rows)
                std::erase(headers, header);
        auto& target = Bands[band].Rows[row];
        target.insert(target.begin() + std::min<std::size_t>(col, target.size()), header);
        LayoutChanged();
    }
    // The header leaves the bands but stays in Headers, so the indexes of the other headers and
    // the texts in the nodes keep their meaning. Locate then answers -1 for it.
    void HideHeader(int header) override {
        Hidden.push_back(header);
        for (auto& band : Bands)
            for (auto& headers : band.Rows)
                std::erase(headers, header);
        LayoutChanged();
    }
    // The target counts places after the band has been taken out: with bands A B C, moving 0 to 2
    // gives B C A. A target past the end puts the band last.
    void MoveBand(int from, int to) override {
        // A copy, since erasing destroys the element that is to be inserted again.
        TTestBand band = Bands[from];
        Bands.erase(Bands.begin() + from);
        Bands.insert(Bands.begin() + std::min<std::size_t>(to, Bands.size()), band);
        LayoutChanged();
    }
    bool IsHeaderHidden(int header) const override {
        return std::find(Hidden.begin(), Hidden.end(), header) != Hidden.end();
    }
    bool GetBandOnlyOwnColumns(int band) const override { return band == OnlyOwnBand; }
    bool GetHeaderDisableCustomizing(int header) const override { return Headers[header].DisableCustomizing; }
    bool IsAutoDragDropCopy() const override { return DragCopy; }
    int GetHeaderMinRowCount() const override { return HeaderMinRows; }
    int GetBandRowCount() const override { return BandRows; }
    void ChangeBandRowCount(int rows) override {
        BandRows = rows;
        LayoutChanged();
    }
    void ChangeHeaderPanelRowCount(int rows) override {
        HeaderPanelRows = rows;
        LayoutChanged();
    }
    void DoBandButtonClick() override { ++BandButtonClicks; }
    void DoHeaderButtonClick() override { ++HeaderButtonClicks; }
    // DoCustomDrawBand calls the function without testing it and so relies on the core asking here
    // first: calling an empty std::function throws. Cells and level colours follow the same
    // pattern.
    bool IsCustomDrawBand(int band) const override { return static_cast<bool>(CustomBand); }
    void DoCustomDrawBand(int band, TCanvas* canvas, const TRect& rect, std::string& text, TColor& color,
                          TFont* font, TAlignment& alignment, bool& done) override {
        CustomBand(band, canvas, rect, color, done);
    }
    bool IsCustomDrawCell(int header) const override { return static_cast<bool>(CustomCell); }
    // The hook gets only the node, header, text, colour and done flag; the font and alignment stay
    // as the core passed them in.
    void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, int header,
                          bool selected, bool focused, bool newItemRow, std::string& text, TColor& color,
                          TFont* font, TAlignment& alignment, bool& done) override {
        CustomCell(node, header, text, color, done);
    }
    bool IsGetLevelColor() const override { return static_cast<bool>(LevelColors); }
    void DoGetLevelColor(int level, TColor& color) override { LevelColors(level, color); }
    bool IsExistFooterCell(int header) const override { return Footers; }
    bool IsExistRowFooterCell(TqmTreeListNode* node, int header, int level) const override { return Footers; }
    bool HasLevelFooter(int level) const override { return Footers && level == 0; }
    // With a node this is a row footer, which shows the count of the node's parent: "Count 3" for
    // a node among three children, "Count 0" when there is no parent. Without a node it is the
    // footer of the whole list.
    std::string GetFooterText(TqmTreeListNode* node, int header, int level) override {
        return node ? "Count " + std::to_string(node->GetParent() ? node->GetParent()->GetCount() : 0)
                    : "Total";
    }
    int GetGroupIndentWidth() const override { return GroupIndent; }
    std::string GetPreviewText(TqmTreeListNode* node) override { return GetNodeString(node, PreviewColumn); }
    TqmTreeListNode* CreateNode() override { return new TTestNode(this); }
    int GetNodeImageIndex(TqmTreeListNode* node) override { return Node(node)->ImageIndex; }
    // The normal image serves for selected nodes too, and SetNodeSelectedIndex stores nothing, so
    // the two cannot differ.
    int GetNodeSelectedIndex(TqmTreeListNode* node) override { return Node(node)->ImageIndex; }
    int GetNodeStateIndex(TqmTreeListNode* node) override { return Node(node)->StateIndex; }
    Variant GetNodeVariant(TqmTreeListNode* node, int index) override { return GetNodeString(node, index); }
    std::string GetNodeString(TqmTreeListNode* node, int index) override {
        const auto& texts = Node(node)->Texts;
        // A node may have fewer texts than there are headers: with two texts, index 2 gives an
        // empty one instead of reading past the end.
        return index >= 0 && index < static_cast<int>(texts.size()) ? texts[index] : std::string();
    }
    void SetNodeImageIndex(TqmTreeListNode* node, int value) override { Node(node)->ImageIndex = value; }
    void SetNodeSelectedIndex(TqmTreeListNode* node, int value) override {}
    void SetNodeStateIndex(TqmTreeListNode* node, int value) override { Node(node)->StateIndex = value; }
    void SetNodeString(TqmTreeListNode* node, int index, const std::string& text) override {
        auto& texts = Node(node)->Texts;
        // The texts grow on demand: writing index 3 to a node with one text makes four, with 1 and
        // 2 left empty. Only the upper end is handled, so the index must not be negative.
        if (index >= static_cast<int>(texts.size())) texts.resize(index + 1);
        texts[index] = text;
        InvalidateNode(node, false);
    }
    void SetNodeVariant(TqmTreeListNode* node, int index, const Variant& value) override {
        SetNodeString(node, index, VarToStr(value));
    }

    int GetBandCount() const override { return static_cast<int>(Bands.size()); }
    // No band is ever hidden here, so a visible band index is also an index into Bands, and the
    // queries below use it directly.
    int GetVisibleBandCount() const override { return static_cast<int>(Bands.size()); }
    std::string GetVisibleBandCaption(int band) const override { return Bands[band].Caption; }
    int GetVisibleBandWidth(int band) const override { return Bands[band].Width; }
    int GetVisibleBandMinWidth(int band) const override { return Bands[band].MinWidth; }
    int GetFixedLeftBandIndex() const override { return FixedLeft; }
    int GetFixedRightBandIndex() const override { return FixedRight; }
    int GetBandHeaderRowCount(int band) const override { return static_cast<int>(Bands[band].Rows.size()); }
    int GetBandRowHeaderCount(int band, int row) const override {
        return static_cast<int>(Bands[band].Rows[row].size());
    }
    // Only the position is checked, giving -1 outside the row; the band and row have to exist.
    int GetHeaderAtPosition(int band, int row, int position) const override {
        const auto& headers = Bands[band].Rows[row];
        return position >= 0 && position < static_cast<int>(headers.size()) ? headers[position] : -1;
    }
    int GetHeaderCount() const override { return static_cast<int>(Headers.size()); }
    int GetHeaderBandIndex(int header) const override { return Locate(header, 0); }
    int GetHeaderRowIndex(int header) const override { return Locate(header, 1); }
    int GetHeaderColIndex(int header) const override { return Locate(header, 2); }
    std::string GetHeaderCaption(int header) const override { return Headers[header].Caption; }
    TAlignment GetCellAlignment(TqmTreeListNode* node, int header) const override {
        return Headers[header].Alignment;
    }
    int GetHeaderWidth(int header) const override { return Headers[header].Width; }
    int GetHeaderMinWidth(int header) const override { return Headers[header].MinWidth; }
    bool IsHeaderSizable(int header) const override { return Headers[header].Sizable; }
    TqmTreeListColumnSort GetHeaderSorted(int header) const override { return Headers[header].Sorted; }
    bool GetHeaderTabStop(int header) const override { return Headers[header].TabStop; }
    int GetHeaderPanelRowCount() const override { return HeaderPanelRows; }
    // Stored as given: neither the minimum width nor a relayout is applied, and a header's width
    // does not change that of its band.
    void SetBandWidth(int band, int width) override { Bands[band].Width = width; }
    void SetHeaderWidth(int header, int width) override { Headers[header].Width = width; }
    // The selection, kept as the data-aware controls keep theirs.
    std::vector<TqmTreeListNode*> Selection;
    int GetSelectedCount() const override { return static_cast<int>(Selection.size()); }
    TqmTreeListNode* GetSelectedNode(int index) const override {
        return index >= 0 && index < GetSelectedCount() ? Selection[index] : nullptr;
    }
    bool IsNodeSelected(TqmTreeListNode* node) const override {
        return std::find(Selection.begin(), Selection.end(), node) != Selection.end();
    }
    void SetNodeSelected(TqmTreeListNode* node, bool selected) override {
        // Besides saving work, this keeps a node from entering Selection twice, so the selected
        // count stays right.
        if (selected == IsNodeSelected(node)) return;
        // Thrown before Selection is touched, so a refused change leaves the selection as it was.
        // Asking for the state the node already has passes, as the check above returns first.
        if (node == Refused) throw Exception("refused");
        if (selected)
            Selection.push_back(node);
        else
            std::erase(Selection, node);
        InvalidateNode(node, false);
        // The base class comes last, so that whatever it asks of this class already sees the new
        // selection.
        TCustomqmTreeList::SetNodeSelected(node, selected);
    }
    void ClearSelection() override {
        // The nodes are invalidated while Selection still names them; once it is cleared, nothing
        // tells which ones have to be redrawn.
        for (TqmTreeListNode* node : Selection)
            InvalidateNode(node, false);
        Selection.clear();
        TCustomqmTreeList::ClearSelection();
    }
    bool CanEditModify() override { return Modify; }
    std::string GetEditMask() override { return EditMask; }
    // The mask picks the editor's class at creation, so EditMask has to be set before the editor
    // is made.
    TqmInplaceEdit* CreateEditor() override {
        return EditMask.empty() ? TCustomqmTreeList::CreateEditor() : new TqmInplaceMaskEdit(this);
    }
    bool CanEditAcceptKey(char32_t key) override { return true; }
    void DoAfterEdit(TqmTreeListNode* node, int header, const std::string& text) override {
        // Logged before the text is stored, so the row goes by its first cell as it was: changing
        // cell 0 from "a" to "b" logs "a:0=b".
        Edited.push_back(GetNodeString(node, 0) + ":" + std::to_string(header) + "=" + text);
        SetNodeString(node, header, text);
        TCustomqmTreeList::DoAfterEdit(node, header, text);
    }

private:
    static TTestNode* Node(TqmTreeListNode* node) { return static_cast<TTestNode*>(node); }
    // 0 band, 1 row, 2 position of a header; -1 when it is in no band.
    int Locate(int header, int what) const {
        // Searched anew on each call, so moves have no stored position to keep in step. If band 0
        // has the rows {{0, 2}, {1}}, header 2 gives band 0, row 0 and position 1.
        for (int band = 0; band < static_cast<int>(Bands.size()); ++band)
            for (int row = 0; row < static_cast<int>(Bands[band].Rows.size()); ++row)
                for (int i = 0; i < static_cast<int>(Bands[band].Rows[row].size()); ++i)
                    if (Bands[band].Rows[row][i] == header) return what == 0 ? band : what == 1 ? row : i;
        return -1;
    }
};
