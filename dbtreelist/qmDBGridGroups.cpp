// Grouping of the data-aware grid: the group column list and its brackets, the group panel above
// the headers with a button per group column, group rows drawn as one text with their summary,
// and the group and grand footers.
#include "dbtreelist/qmDBGrid.h"
#include "platform/forms/Controls.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Restore.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The date type a summary of field shows as; ftUnknown for numbers and counts.
TFieldType SummaryDateType(const TField* field, TqmSummaryType type) {
    // A count of dates is itself a plain number, so cstCount must not be formatted with the
    // field's date type; an item without a field is treated as a number too.
    return field && type != cstCount && IsDateTimeType(field->GetDataType()) ? field->GetDataType()
                                                                             : ftUnknown;
}

const char* const GroupPanelHint = "Drag a column header here to group by that column";

} // namespace

TqmDBTreeListColumn* TCustomqmDBGrid::GetGroupColumn(int index) const {
    return index >= 0 && index < GetGroupColumnCount() ? groupColumns_[index] : nullptr;
}

// Besides InsertGroupColumn, RefusesGrouping calls this while a header is being dragged, so
// OnAddGroupColumn can run many times with nothing grouped afterwards. With relayout_ set the
// column's own restrictions are skipped, but the duplicate test and the event still apply.
bool TCustomqmDBGrid::CanAddGroupColumn(TqmDBTreeListColumn* column) {
    if (defaultFields_ || !column) return false;
    if (!relayout_) {
        if (column->GetDisableGrouping()) return false;
        if (column->GetField() && column->GetField()->IsBlob()) return false;
        // Grouping normally hides the column, which would leave the grid without a header. The
        // test holds even with egoNotHideColumn, where the column would stay visible.
        if (GetVisibleHeaderCount() == 1 && column->GetVisible() &&
            GetHeaderAbsoluteIndex(0) == column->GetIndex())
            return false;
    }
    // Two columns bound to one field count as the same group, since the second level would split
    // nothing. A column without a field is compared by identity alone.
    for (TqmDBTreeListColumn* grouped : groupColumns_)
        if (grouped == column || (column->GetField() && grouped->GetField() == column->GetField()))
            return false;
    bool allow = true;
    if (OnAddGroupColumn) OnAddGroupColumn(this, column, allow);
    return allow;
}

// Returns false with the list untouched when the column is refused. Outside a grouping bracket it
// regroups at once; inside one it only edits the list and leaves the regroup to EndGrouping.
bool TCustomqmDBGrid::InsertGroupColumn(int index, TqmDBTreeListColumn* column) {
    if (!CanAddGroupColumn(column)) return false;
    // Typed values are posted before the grid regroups; a refused post changes nothing.
    if (groupingLock_ == 0) PostPendingEdit();
    // Any index is accepted: with two groups, -3 becomes 0 and 9 becomes 2, which appends.
    index = std::clamp(index, 0, GetGroupColumnCount());
    groupColumns_.insert(groupColumns_.begin() + index, column);
    groupListChanged_ = true;
    // groupIndex_ mirrors the position in groupColumns_, so each change of the list renumbers it
    // whole. Inserting X at 1 into A, B gives A 0, X 1, B 2.
    for (int i = 0; i < GetGroupColumnCount(); ++i)
        groupColumns_[i]->groupIndex_ = i;
    BeginUpdate();
    // A sort direction the column already has is kept; an unsorted one starts ascending.
    if (column->GetSorted() == csNone) column->SetSorted(csUp);
    if (!optionsEx_.Contains(egoNotHideColumn)) column->SetVisible(false);
    EndUpdate();
    if (groupingLock_ == 0) RegroupNodes();
    return true;
}

// An index out of range, -1 included, is ignored, so the group index of an ungrouped column may be
// passed.
void TCustomqmDBGrid::RemoveGroupColumn(int index) {
    if (index < 0 || index >= GetGroupColumnCount()) return;
    TqmDBTreeListColumn* column = groupColumns_[index];
    // This has to come before ChangeGroupList, which raises the lock and starts editing the list.
    // Within an outer bracket no post is made here.
    if (groupingLock_ == 0) PostPendingEdit();
    ChangeGroupList([&] {
        // Ungrouping shows the column and drops its sort whatever its state was before grouping;
        // callers that want it hidden must hide it again afterwards, as EndHeaderDragging does.
        column->SetVisible(true);
        column->SetSorted(csNone);
        column->groupIndex_ = -1;
        groupColumns_.erase(groupColumns_.begin() + index);
        groupListChanged_ = true;
        for (int i = 0; i < GetGroupColumnCount(); ++i)
            groupColumns_[i]->groupIndex_ = i;
    });
}

void TCustomqmDBGrid::ClearGroupColumns() {
    // Each RemoveGroupColumn opens a nested bracket that merely deepens the lock, so removing
    // three groups still ends in one regroup. Index 0 is valid as long as the list has an entry,
    // so each pass shortens it.
    ChangeGroupList([&] {
        while (!groupColumns_.empty())
            RemoveGroupColumn(0);
    });
}

void TCustomqmDBGrid::AssignColumns(TCustomqmTreeListControl* source) {
    auto* grid = dynamic_cast<TCustomqmDBGrid*>(source);
    if (!grid) {
        TCustomqmDBTreeListControl::AssignColumns(source);
        return;
    }
    // The list holds bare column pointers, so it is emptied before the inherited call replaces the
    // columns. The grouping is then rebuilt by name in the source's order; a name not found here,
    // or a column that CanAddGroupColumn refuses, is left out and the later ones move up.
    ChangeGroupList([&] {
        ClearGroupColumns();
        TCustomqmDBTreeListControl::AssignColumns(source);
        for (const TqmDBTreeListColumn* grouped : grid->groupColumns_)
            if (TqmDBTreeListColumn* column = ColumnByName(grouped->GetName())) AddGroupColumn(column);
    });
}

// Groups, moves or, with -1, ungroups the column. A move takes the column out first, because
// CanAddGroupColumn refuses one that is still in the list, so groupIndex counts positions in the
// final list: moving A to 2 in A, B, C leaves B, C and then gives B, C, A.
void TCustomqmDBGrid::SetColumnGroupIndex(TqmDBTreeListColumn* column, int groupIndex) {
    if (groupIndex == column->GetGroupIndex()) return;
    ChangeGroupList([&] {
        if (column->GetGroupIndex() != -1) {
            // Moving within the list keeps the column's hidden state and sort.
            std::erase(groupColumns_, column);
            groupListChanged_ = true;
            column->groupIndex_ = -1;
            for (int i = 0; i < GetGroupColumnCount(); ++i)
                groupColumns_[i]->groupIndex_ = i;
            if (groupIndex == -1) {
                column->SetVisible(true);
                column->SetSorted(csNone);
                // This leaves the lambda only; the surrounding bracket still closes and regroups
                // the rows.
                return;
            }
        }
        if (groupIndex != -1) InsertGroupColumn(groupIndex, column);
    });
}

// Calls nest, and the outermost one alone records the state that EndGrouping compares with. Each
// call needs its EndGrouping; ChangeGrouping takes care of that when the change throws.
void TCustomqmDBGrid::BeginGrouping() {
    if (groupingLock_++ > 0) return;
    recordedPlain_ = IsPlainGridMode();
    recordedGroupFields_.clear();
    // Field names are recorded rather than column pointers, because columns may be replaced inside
    // the bracket, as in AssignColumns, while the rows would still group by the same fields.
    for (TqmDBTreeListColumn* column : groupColumns_)
        recordedGroupFields_.push_back(column->GetFieldName());
}

void TCustomqmDBGrid::EndGrouping() {
    // A surplus call is ignored. After two BeginGrouping calls the first EndGrouping lowers the
    // lock from 2 to 1 and returns, and the second does the work.
    if (groupingLock_ == 0 || --groupingLock_ > 0) return;
    // The recorded names belong to the outermost bracket: compared and discarded only here.
    bool changed = recordedGroupFields_.size() != groupColumns_.size();
    // The loop runs only when both lists have the same length, so the index fits both. Order
    // counts: A, B turned into B, A differs at index 0, whereas a difference in letter case is no
    // change.
    for (size_t i = 0; !changed && i < groupColumns_.size(); ++i)
        changed = AnsiCompareText(recordedGroupFields_[i], groupColumns_[i]->GetFieldName()) != 0;
    // Without groups and without egoLoadAllRecords the rows follow the dataset again: their record
    // sorts no longer hold.
    const bool ungrouped = !recordedGroupFields_.empty() && groupColumns_.empty();
    // Cleared only once changed and ungrouped have been worked out from it.
    recordedGroupFields_.clear();
    if (ungrouped && !options_.Contains(egoLoadAllRecords)) ClearUngroupedSorts();
    // The mode is compared as well, since plain grid mode can be entered or left with the group
    // list unchanged. A bracket that changed nothing still reloads the rows.
    if (changed || recordedPlain_ != IsPlainGridMode())
        RegroupNodes();
    else
        ReloadNodes();
}

void TCustomqmDBGrid::ChangeGrouping(const std::function<void()>& change) {
    // The lock is back on every path out; the regroup runs here on the normal path only, where its
    // failure can be thrown.
    const TRestore<int> lock(groupingLock_, groupingLock_);
    // On the normal path EndGrouping has already brought the lock back to its entry value, so the
    // restore changes nothing; after an exception it undoes the increment made here.
    BeginGrouping();
    change();
    EndGrouping();
}

void TCustomqmDBGrid::ChangeGroupList(const std::function<void()>& change) {
    // Declared before the grouping bracket, so it is released last: the regroup in EndGrouping
    // runs while the update lock is still held.
    const TqmTreeListUpdate update(this);
    ChangeGrouping(change);
}

// --- Group panel --------------------------------------------------------------------------------

void TCustomqmDBGrid::SetShowGroupPanel(bool value) {
    if (showGroupPanel_ == value) return;
    // The editor goes first because the rows are about to move, and because the slide below starts
    // in state tsNormal only.
    if (GetState() == tsEditing) HideEditor();
    showGroupPanel_ = value;
    // The rows slide with the panel on the program's clock, done by 400 ms.
    if (HandleAllocated() && IsShowing() && !IsLoading() && !IsLocked() && GetState() == tsNormal) {
        if (!slideTimer_) {
            slideTimer_.reset(new TTimer(nullptr));
            slideTimer_->SetInterval(10);
            slideTimer_->OnTimer = [this](TObject*) { SlideStep(); };
        }
        // Zero in slideStart_ means that no slide is running, so a tick count of 0 is stored as 1.
        slideStart_ = std::max(GetTickCount(), 1u);
        TqmTreeListDrawInfo info;
        CalcAreaRects(info);
        // A node area 600 pixels high starts with steps of 2 pixels; anything below 512 starts
        // with 1.
        slideStep_ = std::max(info.Nodes.Height() / 256, 1);
        // Showing grows the height from 0, hiding shrinks it from the full height. While
        // slideStart_ is set, GetGroupPanelHeight answers with this value, so each layout follows
        // the slide.
        slideHeight_ = value ? 0 : CalcGroupPanelHeight(GetGroupColumnCount());
        slideTimer_->SetEnabled(true);
    }
    LayoutChanged();
}

void TCustomqmDBGrid::SlideStep() {
    // Worked out anew on each tick, since the number of groups may change while the panel slides.
    const int target = CalcGroupPanelHeight(GetGroupColumnCount());
    // Steps grow: a 256th of the area at first, one pixel more each step after 20 pixels.
    const int moved = showGroupPanel_ ? slideHeight_ : target - slideHeight_;
    // Showing the panel with a first step of 2, the height goes 2, 4 and so on to 22; the next
    // ticks find more than 20 pixels moved and add 3, then 4, giving 25 and 29, until the target
    // cuts the last step short.
    if (moved > 20) ++slideStep_;
    const int step = slideStep_;
    slideHeight_ = showGroupPanel_ ? std::min(slideHeight_ + step, target) : std::max(slideHeight_ - step, 0);
    // The slide ends on arrival or after 400 ms, whichever comes first. The unsigned subtraction
    // stays right when the tick count wraps around.
    const bool done = GetTickCount() - slideStart_ >= 400 || slideHeight_ == (showGroupPanel_ ? target : 0);
    if (done) {
        // Must be cleared before the LayoutChanged below: GetGroupPanelHeight then gives the
        // settled height, so a slide stopped by the clock goes straight to its end position.
        slideStart_ = 0;
        slideTimer_->SetEnabled(false);
    }
    LayoutChanged();
    // Paints at once, so that each step is seen instead of being merged with the next.
    Update();
}

// The buttons form a staircase, each half a header row lower than the one before, with 8 pixels
// above and below. With a header row of 20, one group needs 36 pixels and three need 56; an empty
// panel gets 26.
int TCustomqmDBGrid::CalcGroupPanelHeight(int groupCount) const {
    const int h = GetHeaderRowHeight();
    return (groupCount - 1) * (h / 2) + h + 16;
}

int TCustomqmDBGrid::GetGroupPanelHeight() {
    if (slideStart_ != 0) return slideHeight_;
    return showGroupPanel_ ? CalcGroupPanelHeight(GetGroupColumnCount()) : 0;
}

int TCustomqmDBGrid::GetGroupIndentWidth() const {
    return GetGroupColumnCount() * GetLevelIndent();
}

// The rectangle is relative to the panel's corner, so callers add the panel's origin. Buttons are
// 100 wide with 4 between them: with a header row of 20, index 1 gives left 112, top 18, right
// 212, bottom 38. An index equal to the group count is allowed and gives the place after the last
// button.
TRect TCustomqmDBGrid::GetGroupButtonRect(int index) const {
    const int h = GetHeaderRowHeight();
    const int left = 8 + 104 * index;
    const int top = 8 + index * (h / 2);
    return Rect(left, top, left + 100, top + h);
}

// Only X decides, at any height on the panel. With two groups the button middles are at 58 and
// 162, so X 100 gives 1 and X 200 gives 2, the end of the list.
int TCustomqmDBGrid::GetGroupDropIndex(TPoint point) const {
    for (int i = 0; i < GetGroupColumnCount(); ++i) {
        const TRect rect = GetGroupButtonRect(i);
        if ((rect.Left + rect.Right) / 2 > point.X) return i;
    }
    return GetGroupColumnCount();
}

void TCustomqmDBGrid::DrawGroupPanel(TCanvas* canvas, const TRect& rect) {
    // A handler replaces both the background and the hint text; the connecting lines and the
    // buttons are still drawn on top.
    if (OnBackgroundDrawEvent) {
        OnBackgroundDrawEvent(this, canvas, rect);
    } else {
        canvas->GetBrush()->SetColor(groupPanelColor_);
        canvas->FillRect(rect);
        if (groupColumns_.empty()) {
            canvas->GetFont()->Assign(GetHeaderFont());
            canvas->GetFont()->SetColor(groupPanelFontColor_);
            // The text goes over the background just filled, so the brush is cleared for it and
            // set back to solid afterwards for the buttons.
            canvas->GetBrush()->SetStyle(bsClear);
            TRect textRect = rect;
            DrawText(canvas->GetHandle(), std::string(" ") + GroupPanelHint, textRect,
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
            canvas->GetBrush()->SetStyle(bsSolid);
        }
    }
    canvas->GetPen()->SetColor(clBtnText);
    for (int i = 0; i + 1 < GetGroupColumnCount(); ++i) {
        TRect button = GetGroupButtonRect(i), next = GetGroupButtonRect(i + 1);
        OffsetRect(button, rect.Left, rect.Top);
        OffsetRect(next, rect.Left, rect.Top);
        // An elbow joins each button to the next. With a header row of 20 the first runs down from
        // x 58, y 27 to y 30, then right to the second button, whose left edge at x 112 spans y 18
        // to 38. LineTo leaves out its end point, hence the extra pixel in next.Left + 1.
        const int x = (button.Left + button.Right) / 2;
        canvas->MoveTo(x, button.Bottom - 1);
        canvas->LineTo(x, button.Bottom + 2);
        canvas->LineTo(next.Left + 1, button.Bottom + 2);
    }
    canvas->GetFont()->Assign(GetHeaderFont());
    canvas->GetBrush()->SetColor(GetHeaderColor());
    // Drawn after the lines so that the buttons cover the line ends that reach into them.
    for (int i = 0; i < GetGroupColumnCount(); ++i) {
        TqmDBTreeListColumn* column = groupColumns_[i];
        TRect button = GetGroupButtonRect(i);
        OffsetRect(button, rect.Left, rect.Top);
        DrawHeaderBuffered(canvas->GetHandle(), button, canvas->GetBrush()->GetHandle(), 0,
                           column->HasHeaderGlyph() ? column->GetHeaderGlyph() : nullptr, column->GetSorted(),
                           taLeftJustify, false, false, GetLookAndFeel() == lfFlat, column->GetCaption());
    }
}

bool TCustomqmDBGrid::IsCustomDrawCell(int header) const {
    // A handler on the grid makes every cell custom drawn, whichever header is asked about.
    return OnCustomDraw || TCustomqmDBTreeListControl::IsCustomDrawCell(header);
}

void TCustomqmDBGrid::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, int header,
                                       bool selected, bool focused, bool newItemRow, std::string& text,
                                       TColor& color, TFont* font, TAlignment& alignment, bool& done) {
    if (OnCustomDraw) {
        // A group row is one text across the columns, so its handler gets the group column of its
        // level instead of the column of the header. The new item row keeps the header's column
        // whatever node comes with it.
        TqmDBTreeListColumn* column =
            !newItemRow && IsSingleTextNode(node) ? LevelColumn(node->GetLevel()) : GetDBColumn(header);
        OnCustomDraw(this, canvas, rect, node, column, text, font, color, selected, focused, done);
    }
    // Once the grid's handler reports done, the columns' own painting is skipped.
    if (!done)
        TCustomqmDBTreeListControl::DoCustomDrawCell(canvas, rect, node, header, selected, focused,
                                                     newItemRow, text, color, font, alignment, done);
}

TColor TCustomqmDBGrid::GetGridLineColor(TColor background) const {
    const TColor own = TCustomqmDBTreeListControl::GetGridLineColor();
    if (own != clDefault && own != clNone) return own;
    if (!groupColumns_.empty()) return clBtnShadow; // the tree list's own line
    const COLORREF face = ColorToRGB(clBtnFace);
    // A line in the button face colour would vanish on a background of that colour, and a black or
    // white face is not used for lines either; the shadow colour takes its place.
    if (ColorToRGB(background) == face || face == 0 || face == 0xFFFFFF) return clBtnShadow;
    return clBtnFace;
}

// --- Group rows ---------------------------------------------------------------------------------

bool TCustomqmDBGrid::IsSingleTextNode(TqmTreeListNode* node) const {
    // Outside plain grid mode a row with children is a group row; rows of plain grid mode are
    // excluded whatever they hold.
    return !IsPlainGridMode() && node && node->GetCount() > 0;
}

TAlignment TCustomqmDBGrid::GetCellAlignment(TqmTreeListNode* node, int header) const {
    if (IsSingleTextNode(node)) return taLeftJustify;
    return TCustomqmDBTreeListControl::GetCellAlignment(node, header);
}

std::string TCustomqmDBGrid::GetGroupRowText(TqmTreeListNode* node) {
    TqmDBTreeListColumn* column = LevelColumn(node->GetLevel());
    if (!column) return "";
    // The value is first turned into display text, and OnGetText may then change it. Caption City
    // and value Paris without any summary give "City : Paris " with the trailing space; the suffix
    // from OnGetGroupRowSuffix comes after the summary.
    std::string value =
        column->ValueToDisplayText(TCustomqmDBTreeListControl::GetNodeString(node, column->GetIndex()));
    if (column->OnGetText) column->OnGetText(column, node, value);
    std::string suffix;
    if (OnGetGroupRowSuffix) OnGetGroupRowSuffix(this, node, suffix);
    return column->GetCaption() + " : " + value + " " + GetGroupSummaryText(node) + suffix;
}

std::string TCustomqmDBGrid::GetGroupSummaryText(TqmTreeListNode* node) {
    TqmDBTreeListColumn* column = LevelColumn(node->GetLevel());
    if (!column) return "";
    const TqmDBGridNode::TGroupRow& group = GridNode(node)->GetGroupRow();
    std::string text;
    const TqmSummaryType type = column->GetSummaryType();
    // A count is shown even when nothing was accumulated; other types appear only once they have a
    // value, so a group without values shows no summary instead of a zero.
    if (type != cstNone && (group.Summary.HasValue() || type == cstCount))
        text = FormatSummaryValue(type, column->GetSummaryFormat(),
                                  SummaryDateType(column->SummaryFieldBinding, type), false,
                                  group.Summary.Value()) +
               " ";
    TqmDBGridSummaryGroup* summaryGroup = ColumnSummaryGroup(column);
    // Without items the begin and end texts are left out as well.
    if (!summaryGroup || summaryGroup->GetSummaryItems()->GetCount() == 0) return text;
    TqmDBGridSummaryItems* items = summaryGroup->GetSummaryItems();
    std::string itemsText;
    for (int i = 0; i < items->GetCount(); ++i) {
        TqmDBGridSummaryItem* item = items->GetItem(i);
        // Items that name a column belong to the footers and are skipped here. ItemSummaries runs
        // parallel to the items, so an item beyond its end has no value to show yet.
        if (!item->GetColumnName().empty() || i >= static_cast<int>(group.ItemSummaries.size())) continue;
        if (!itemsText.empty()) itemsText += summarySeparator_;
        itemsText += FormatSummaryValue(item->GetSummaryType(), item->GetSummaryFormat(),
                                        SummaryDateType(item->Field, item->GetSummaryType()), false,
                                        group.ItemSummaries[i].Value());
    }
    // A column summary "3 ", begin text "(", items 120 and 40 and end text ")" give "3 (120, 40)"
    // with the default separator.
    return text + summaryGroup->GetBeginSummaryText() + itemsText + summaryGroup->GetEndSummaryText();
}

// --- Footers ------------------------------------------------------------------------------------

namespace {

// The first item of the level's summary group naming the column, when its type is not cstNone.
int FooterItemFor(const TqmDBGridSummaryGroup* group, const TqmTreeListColumn* column) {
    if (!group || !column) return -1;
    const TqmDBGridSummaryItems* items = group->GetSummaryItems();
    // The first item naming the column settles it: if its type is cstNone the answer is -1, even
    // when a later item names the same column.
    for (int i = 0; i < items->GetCount(); ++i)
        if (CompareText(items->GetItem(i)->GetColumnName(), column->GetName()) == 0)
            return items->GetItem(i)->GetSummaryType() != cstNone ? i : -1;
    return -1;
}

} // namespace

bool TCustomqmDBGrid::HasLevelFooter(int level) const {
    const TqmDBGridSummaryGroup* group = ColumnSummaryGroup(LevelColumn(level));
    if (!group) return false;
    // One item naming a column is enough for a footer, whatever its summary type; which cells it
    // has is left to IsExistRowFooterCell.
    for (int i = 0; i < group->GetSummaryItems()->GetCount(); ++i)
        if (!group->GetSummaryItems()->GetItem(i)->GetColumnName().empty()) return true;
    return false;
}

bool TCustomqmDBGrid::IsExistRowFooterCell(TqmTreeListNode* node, int header, int level) const {
    // GetFooterText picks its item through the same FooterItemFor, so a cell and its text cannot
    // refer to different items.
    return FooterItemFor(ColumnSummaryGroup(LevelColumn(level)), GetColumn(header)) >= 0;
}

std::string TCustomqmDBGrid::GetFooterText(TqmTreeListNode* node, int header, int level) {
    // A negative level stands for the grand footer, whose text the column itself supplies.
    if (level < 0) {
        const TqmDBTreeListColumn* column = GetDBColumn(header);
        return column ? column->GetSummaryFooterText() : "";
    }
    // The summaries are held by the group row, so a row deeper than the level climbs to its
    // ancestor: a record at level 2 asked for level 0 goes up two parents.
    while (node && node->GetLevel() > level)
        node = node->GetParent();
    if (!node) return "";
    TqmDBGridSummaryGroup* group = ColumnSummaryGroup(LevelColumn(level));
    const int item = FooterItemFor(group, GetColumn(header));
    const TqmDBGridNode::TGroupRow& groupRow = GridNode(node)->GetGroupRow();
    // A missing summary group gives item -1, so this return also guards the use of group below. A
    // group row without accumulated summaries ends here too, with an empty text.
    if (item < 0 || item >= static_cast<int>(groupRow.ItemSummaries.size())) return "";
    TqmDBGridSummaryItem* summaryItem = group->GetSummaryItems()->GetItem(item);
    return FormatSummaryValue(summaryItem->GetSummaryType(), summaryItem->GetSummaryFormat(),
                              SummaryDateType(summaryItem->Field, summaryItem->GetSummaryType()), true,
                              groupRow.ItemSummaries[item].Value());
}

// Summary items refer to columns by name, so a renamed column would lose its footers unless each
// group's items follow.
void TCustomqmDBGrid::RenameSummaryColumn(const std::string& oldName, const std::string& newName) {
    for (int g = 0; g < summaryGroups_->GetCount(); ++g) {
        TqmDBGridSummaryItems* items = summaryGroups_->GetItem(g)->GetSummaryItems();
        for (int i = 0; i < items->GetCount(); ++i)
            if (AnsiCompareText(items->GetItem(i)->GetColumnName(), oldName) == 0)
                items->GetItem(i)->SetColumnName(newName);
    }
}

// --- Dragging to and from the panel -------------------------------------------------------------

TqmDBTreeListColumn* TCustomqmDBGrid::GroupButtonAt(TPoint point) {
    TqmTreeListDrawInfo info;
    CalcAreaRects(info);
    if (!PtInRect(info.GroupPanel, point)) return nullptr;
    for (int i = 0; i < GetGroupColumnCount(); ++i) {
        TRect button = GetGroupButtonRect(i);
        OffsetRect(button, info.GroupPanel.Left, info.GroupPanel.Top);
        if (PtInRect(button, point)) return groupColumns_[i];
    }
    return nullptr;
}

std::optional<TPoint> TCustomqmDBGrid::GroupPanelPoint(TPoint screenPoint) {
    // The customizing form stays on top: a point on it never lies on the panel below.
    if (!showGroupPanel_ || IsPointInCustomizingForm(screenPoint)) return std::nullopt;
    TqmTreeListDrawInfo draw;
    CalcAreaRects(draw);
    const TPoint point = ScreenToClient(screenPoint);
    if (!PtInRect(draw.GroupPanel, point)) return std::nullopt;
    return Point(point.X - draw.GroupPanel.Left, point.Y - draw.GroupPanel.Top);
}

bool TCustomqmDBGrid::RefusesGrouping(int header) {
    TqmDBTreeListColumn* column = GetDBColumn(header);
    // A column already grouped is not refused: CanAddGroupColumn would turn it down as a
    // duplicate, but dragging it over the panel merely moves it.
    return column && column->GetGroupIndex() == -1 && !CanAddGroupColumn(column);
}

void TCustomqmDBGrid::GetHeaderDropPosition(TPoint screenPoint, TqmHeaderPosInfo& info, int dragged,
                                            bool isBand) {
    const std::optional<TPoint> point = isBand ? std::nullopt : GroupPanelPoint(screenPoint);
    if (!point) {
        TCustomqmDBTreeListControl::GetHeaderDropPosition(screenPoint, info, dragged, isBand);
        return;
    }
    // The panel's drop is the grid's own: the control places nothing there.
    info = TqmHeaderPosInfo();
    // The arrows matter only while the drag runs; the drop asks about grouping itself.
    if (GetState() != tsHeaderDragging || RefusesGrouping(dragged)) {
        // A place outside the client area takes the arrows out of sight.
        SetDropArrowsPlace(Point(-100, -100));
        return;
    }
    // The arrows stand around the button at the index, past the last one at the end.
    const TPoint client = ScreenToClient(screenPoint);
    const TRect button = GetGroupButtonRect(GetGroupDropIndex(*point));
    // client minus point is the panel's corner in client coordinates, which turns the
    // panel-relative button position into one for the arrows.
    SetDropArrowsPlace(Point(client.X - point->X + button.Left - 5, client.Y - point->Y + button.Top - 9));
}

void TCustomqmDBGrid::GetHeaderDragCursor(TPoint point, TCursor& cursor) {
    if (!GroupPanelPoint(point)) {
        TCustomqmDBTreeListControl::GetHeaderDragCursor(point, cursor);
        return;
    }
    // With pressedGroup_ set the drag began on a group button, so the column is grouped already
    // and there is nothing to refuse.
    cursor = !pressedGroup_ && RefusesGrouping(GetDraggedHeader()) ? crQmtlDelete : GetCursor();
}

void TCustomqmDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TqmDBTreeListColumn* column = GroupButtonAt(Point(x, y));
    if (!column || !CanHeaderDragging(column->GetIndex())) {
        TCustomqmDBTreeListControl::MouseDown(button, shift, x, y);
        return;
    }
    if (GetState() == tsEditing) HideEditor();
    // Set for any mouse button, but only the left one arms a drag or a click below. MouseUp
    // forgets it.
    pressedGroup_ = column;
    if (button == mbLeft) {
        pressPoint_ = Point(x, y);
        pressPending_ = true;
    }
}

void TCustomqmDBGrid::MouseMove(TShiftState shift, int x, int y) {
    // Up to 5 pixels in either direction still count as a click; the sixth starts the drag, and
    // clearing pressPending_ keeps the later release from turning the sort over.
    if (pressPending_ && pressedGroup_ &&
        (std::abs(x - pressPoint_.X) > 5 || std::abs(y - pressPoint_.Y) > 5)) {
        pressPending_ = false;
        StartHeaderDragging(pressedGroup_->GetIndex());
        return;
    }
    TCustomqmDBTreeListControl::MouseMove(shift, x, y);
}

void TCustomqmDBGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // The drop ending a drag still needs to know which group button was dragged.
    struct TForget {
        TCustomqmDBGrid* grid;
        ~TForget() { grid->pressedGroup_ = nullptr; }
    } forget{this};
    const bool clicked = std::exchange(pressPending_, false);
    if (pressedGroup_ && clicked && button == mbLeft && GetState() != tsHeaderDragging) {
        // A click on a group button turns its sort over.
        if (IsAutoSort()) ChangeColumnSort(pressedGroup_);
        // The inherited MouseUp is skipped, since MouseDown did not pass this press on to the
        // control either.
        return;
    }
    TCustomqmDBTreeListControl::MouseUp(button, shift, x, y);
}

void TCustomqmDBGrid::HideHeader(int header) {
    // Fetched before the inherited call, after which the index may belong to another column.
    TqmTreeListColumn* column = GetColumn(header);
    TCustomqmDBTreeListControl::HideHeader(header);
    if (column && OnHideColumn) OnHideColumn(this, column);
}

void TCustomqmDBGrid::ShowHeader(int visibleBand, int row, int header, int col) {
    // Showing moves the column in the list: its index is another column's afterwards.
    TqmTreeListColumn* column = GetColumn(header);
    TCustomqmDBTreeListControl::ShowHeader(visibleBand, row, header, col);
    if (column && OnShowColumn) OnShowColumn(this, column);
}

void TCustomqmDBGrid::DoEndDragGroupColumn(TqmDBTreeListColumn* column, int index, bool& allow) {
    if (OnEndDragGroupColumn) OnEndDragGroupColumn(this, column, index, allow);
}

void TCustomqmDBGrid::DoDragEndHeader(int header, TqmHeaderPosInfo& info, bool& accept) {
    TCustomqmDBTreeListControl::DoDragEndHeader(header, info, accept);
    TqmDBTreeListColumn* column = GetDBColumn(header);
    if (!accept || !column) return;
    if (const std::optional<TPoint> point = GroupPanelPoint(Mouse->GetCursorPos())) {
        // Keeps the control from placing the header as well; from here on the drop is handled as
        // grouping.
        accept = false;
        int index = GetGroupDropIndex(*point);
        // A grouped column leaves the list before it goes back in, so its last place is one less:
        // with three groups a drop past the end gives 3 and becomes 2. For the button that is
        // already last this equals its own index, and SetColumnGroupIndex then does nothing.
        if (column->GetGroupIndex() != -1 && index >= GetGroupColumnCount())
            index = GetGroupColumnCount() - 1;
        bool allow = true;
        DoEndDragGroupColumn(column, index, allow);
        if (allow) SetColumnGroupIndex(column, index);
        // A column from the customizing list that was not grouped stays there, placed nowhere.
        if (!column->GetVisible() && column->GetGroupIndex() == -1 && OnShowHeader)
            OnShowHeader(this, column, -1, -1, -1);
        return;
    }
    // A group button dropped elsewhere leaves grouping once the control has placed its header.
    buttonDroppedOut_ = column == pressedGroup_ && column->GetGroupIndex() != -1;
}

void TCustomqmDBGrid::EndHeaderDragging(bool drop) {
    TqmDBTreeListColumn* column = pressedGroup_;
    const bool hiddenBefore = column && !column->GetVisible();
    // Reset before the inherited call, during which DoDragEndHeader may set it; a drag that ends
    // without a drop thus leaves it false. When it is set, the column equals pressedGroup_ and is
    // not null.
    buttonDroppedOut_ = false;
    TCustomqmDBTreeListControl::EndHeaderDragging(drop);
    if (!std::exchange(buttonDroppedOut_, false)) return;
    // Read before RemoveGroupColumn, which makes the column visible.
    const bool hidden = !column->GetVisible();
    RemoveGroupColumn(column->GetGroupIndex());
    // Dropped on the customizing form a column hidden by its grouping stays hidden, now listed.
    const bool keepHidden = hidden && IsPointInCustomizingForm(Mouse->GetCursorPos()) &&
                            !column->GetDisableCustomizing() && GetVisibleHeaderCount() > 1;
    // The count tested above already includes the column just shown again, so more than one means
    // that another header remains.
    if (keepHidden) column->SetVisible(false);
    RefreshCustomizingLists();
    // A header the control hid on the way has told so already.
    if (keepHidden && hiddenBefore && OnHideHeader) OnHideHeader(this, column);
}

// --- Layout storage -----------------------------------------------------------------------------

void TCustomqmDBGrid::SaveSettingsToRegIni(TqmRegIniWrapper& store, const std::string& path) {
    TCustomqmDBTreeListControl::SaveSettingsToRegIni(store, path);
    store.WriteBool(path, "ShowGroupPanel", showGroupPanel_);
    store.WriteBool(path, "ShowNewItemRow", GetShowNewItemRow());
    store.WriteBool(path, "ShowRowFooter", GetShowRowFooter());
    store.WriteBool(path, "ShowSummaryFooter", GetShowSummaryFooter());
}

void TCustomqmDBGrid::SaveColumnToRegIni(TqmRegIniWrapper& store, const std::string& section,
                                         TqmTreeListColumn* column) {
    TCustomqmDBTreeListControl::SaveColumnToRegIni(store, section, column);
    // Ungrouped columns are written too, with -1, so that loading the layout can ungroup a column
    // that is grouped by then.
    if (auto* dbColumn = dynamic_cast<TqmDBTreeListColumn*>(column))
        store.WriteInteger(section, "GroupIndex", dbColumn->GetGroupIndex());
}

// The settings come first in a load: the group columns are read here, all of them, and applied
// in the order of their stored numbers (a stable numeric sort), so the list never depends on the
// order the columns are read in. Numbers below -1 are ignored; too large ones group last.
void TCustomqmDBGrid::LoadSettingsFromRegIni(TqmRegIniWrapper& store, const std::string& path) {
    TCustomqmDBTreeListControl::LoadSettingsFromRegIni(store, path);
    // Each default is the present setting, so a store without the entry changes nothing.
    SetShowGroupPanel(store.ReadBool(path, "ShowGroupPanel", showGroupPanel_));
    SetShowNewItemRow(store.ReadBool(path, "ShowNewItemRow", GetShowNewItemRow()));
    SetShowRowFooter(store.ReadBool(path, "ShowRowFooter", GetShowRowFooter()));
    SetShowSummaryFooter(store.ReadBool(path, "ShowSummaryFooter", GetShowSummaryFooter()));
    std::vector<std::pair<TqmDBTreeListColumn*, int>> grouped;
    for (int i = 0; i < GetColumnCount(); ++i) {
        TqmDBTreeListColumn* column = GetDBColumn(i);
        if (!column) continue;
        const std::string section = path + "\\Columns\\" + column->GetName();
        // A column without a stored number falls back to its present group index. This has to be
        // read before ClearGroupColumns resets those indexes to -1.
        const int index = store.ReadInteger(section, "GroupIndex", column->GetGroupIndex());
        // With A stored as 5, B as 0, C as -1 and D not stored but now at 1, the list becomes B,
        // D, A, and C is ungrouped.
        if (index >= 0)
            grouped.emplace_back(column, index);
        else if (index < -1 && column->GetGroupIndex() >= 0)
            grouped.emplace_back(column, column->GetGroupIndex());
    }
    // Equal numbers keep the order of the columns in the grid.
    std::stable_sort(grouped.begin(), grouped.end(), [](auto& a, auto& b) { return a.second < b.second; });
    ChangeGrouping([&] {
        ClearGroupColumns();
        // Each column is appended instead of placed at its stored number, so gaps in the numbers
        // or a refused column leave no hole in the list.
        for (const auto& [column, index] : grouped)
            InsertGroupColumn(GetGroupColumnCount(), column);
    });
}
