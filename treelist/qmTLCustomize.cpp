// The customizing form: a stay-on-top tool window listing the tree list's hidden bands and
// headers. It remembers where the user left it and which items were selected, from one opening
// to the next; the first time it opens at the bottom-right corner of the tree list's form.
#include "treelist/qmTLCustomize.h"

#include "platform/forms/Resources.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/ComCtrls.h"
#include "treelist/TreeListRoutines.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int SCustomize = 38802;   // "Customize"
constexpr int SBandsPage = 38809;   // "    Bands    "
constexpr int SHeadersPage = 38810; // "   Headers   "
// The lists are 28 "0" widths wide.
constexpr int CustomizingCharWidths = 28;

// Callers pass the tree list's stored list box pointers, which are null while the form is closed,
// and the bands one also in the simple form. The static_cast holds because ColumnsCustomizing
// stores nothing but TqmCustomizingListBox descendants there.
void LookOfList(TControl* control, TqmLookAndFeel look) {
    auto* list = static_cast<TqmCustomizingListBox*>(control);
    if (!list) return;
    list->SetLookAndFeel(look);
    list->SetFlat(look == lfFlat);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The list boxes

TqmCustomizingListBox::TqmCustomizingListBox(TComponent* owner, TCustomqmTreeList* treeList)
    : TCustomListBox(owner), treeList_(treeList) {
    SetStyle(lbOwnerDrawFixed);
}

// With a null tree list the item height stays as it was, and the refill leaves the box empty
// because RefreshItems then skips FillItems.
void TqmCustomizingListBox::SetTreeList(TCustomqmTreeList* treeList) {
    if (treeList == treeList_) return;
    treeList_ = treeList;
    if (treeList_) SetItemHeight(treeList_->GetHeaderRowHeight());
    RefreshItems();
}

void TqmCustomizingListBox::SetLookAndFeel(TqmLookAndFeel value) {
    if (value == lookAndFeel_) return;
    lookAndFeel_ = value;
    Invalidate();
}

void TqmCustomizingListBox::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    SetFlatBorder(value);
}

// indexes_ runs parallel to the shown rows, so both are filled in one loop from the sorted pairs.
// Rows must not be added, removed or sorted elsewhere, or ItemIndexOf would name the wrong band or
// header. The stable sort ignores case and keeps equal captions in band or header order.
void TqmCustomizingListBox::RefreshItems() {
    // Read before Clear, which loses both. They are row numbers, not band or header indexes.
    const int top = GetTopIndex();
    const int selected = GetItemIndex();
    std::vector<std::pair<std::string, int>> hidden;
    if (treeList_) FillItems(hidden);
    std::stable_sort(hidden.begin(), hidden.end(),
                     [](const auto& a, const auto& b) { return AnsiCompareText(a.first, b.first) < 0; });
    indexes_.clear();
    GetItems()->BeginUpdate();
    GetItems()->Clear();
    for (const auto& [caption, index] : hidden) {
        indexes_.push_back(index);
        GetItems()->Add(caption);
    }
    GetItems()->EndUpdate();
    const int count = GetItems()->GetCount();
    // With five rows, row 4 selected and one row gone, count is 4 and the selection becomes min(4,
    // 3) = 3. Without a selection the top row is not restored either.
    if (selected < 0 || count == 0) return;
    SetTopIndex(std::min(top, count - 1));
    SetItemIndex(std::min(selected, count - 1));
}

void TqmCustomizingListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    TCanvas* canvas = GetCanvas();
    if (index < 0 || index >= GetItems()->GetCount() || !treeList_) {
        canvas->FillRect(rect);
        return;
    }
    canvas->SetFont(treeList_->GetHeaderFont());
    HBRUSH brush = CreateSolidBrush(ColorToRGB(treeList_->GetHeaderColor()));
    const bool flatLook = lookAndFeel_ == lfFlat;
    DrawHeaderBuffered(canvas->GetHandle(), rect, brush, 0, nullptr, csNone, taLeftJustify, false, false,
                       flatLook, GetItems()->GetStrings(index));
    DeleteObject(brush);
    // The selection shows only while the form is the active one.
    const TCustomForm* form = GetParentForm(this);
    // Activation changes no item by itself, so the form's OnActivate and OnDeactivate handlers
    // invalidate the lists to bring this mark up to date.
    if (!state.Contains(odSelected) || !form || !form->GetActive()) return;
    if (flatLook) {
        InvertRect(canvas->GetHandle(), rect);
    } else {
        TRect focus = rect;
        InflateRect(focus, -2, -2);
        DrawFocusRect(canvas->GetHandle(), focus);
    }
}

bool TqmCustomizingListBox::TreeListDragging() const {
    return treeList_ &&
           (treeList_->GetState() == tsHeaderDragging || treeList_->GetState() == tsBandDragging);
}

// The null check comes first because the EndDragging overrides use the tree list unchecked. When
// no drag is running they do nothing, so this may be called at any time to drop a mere pending
// press.
void TqmCustomizingListBox::CancelDragging() {
    if (!treeList_) return;
    EndDragging(false);
    pendingDrag_ = false;
    dragItem_ = -1;
}

void TqmCustomizingListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button != mbLeft) {
        CancelDragging();
        return;
    }
    // Only a press on the entry already selected may drag it out.
    const int item = ItemAtPos(Point(x, y), true);
    // Compared before the inherited handler runs, since that one moves the selection to the
    // pressed row and every press would then look like a second one. ItemAtPos gives -1 below the
    // last row, which rules out a drag from there.
    const bool wasSelected = item >= 0 && item == GetItemIndex();
    TCustomListBox::MouseDown(button, shift, x, y);
    if (wasSelected && treeList_ && treeList_->GetVisible() && GetItems()->GetCount() > 0) {
        pendingDrag_ = true;
        pressPoint_ = Point(x, y);
        dragItem_ = item;
    }
}

void TqmCustomizingListBox::MouseMove(TShiftState shift, int x, int y) {
    // The threshold counts on each axis by itself: after a press at (50, 20) a move to (53, 23)
    // still waits, and (54, 20) starts the drag.
    if (pendingDrag_ && (std::abs(x - pressPoint_.X) > 3 || std::abs(y - pressPoint_.Y) > 3)) {
        // Cleared before the start, so a refused start is not tried again on the next move; a new
        // press is needed.
        pendingDrag_ = false;
        StartDragging(dragItem_);
    }
    // Asked after the possible start, so the very move that starts a drag also takes its first
    // step. If StartDragging refused, the state is unchanged and the move goes to the inherited
    // handler.
    if (TreeListDragging())
        DoDragMove();
    else
        TCustomListBox::MouseMove(shift, x, y);
}

void TqmCustomizingListBox::KeyDown(WORD& key, TShiftState shift) {
    if (key == VK_ESCAPE) CancelDragging();
    TCustomListBox::KeyDown(key, shift);
}

void TqmCustomizingListBox::WndProc(TMessage& message) {
    // The release drops before the capture goes (which would cancel the drag).
    if (message.Msg == WM_LBUTTONUP) {
        // Also runs for a plain click, where the state check in the overrides makes it do nothing.
        // After a real drop the tree list is back in tsNormal, so the capture change that follows
        // finds no drag to cancel.
        EndDragging(true);
        pendingDrag_ = false;
        dragItem_ = -1;
    } else if (message.Msg == WM_CAPTURECHANGED) {
        CancelDragging();
    }
    TCustomListBox::WndProc(message);
}

void TqmBandsListBox::StartDragging(int item) {
    TCustomqmTreeList* list = GetTreeList();
    if (!list->GetShowBands()) return;
    // The band must be named before the start: a hidden band has no visible index, and the -1
    // tells StartBandDragging to keep the absolute index set here.
    list->SetDraggedBand(ItemIndexOf(item));
    list->StartBandDragging(-1);
}

void TqmBandsListBox::EndDragging(bool drop) {
    if (GetTreeList()->GetState() == tsBandDragging) GetTreeList()->EndBandDragging(drop);
}

void TqmBandsListBox::FillItems(std::vector<std::pair<std::string, int>>& items) {
    TCustomqmTreeList* list = GetTreeList();
    for (int band = 0; band < list->GetBandCount(); ++band)
        if (list->IsBandHidden(band)) items.emplace_back(list->GetBandCaption(band), band);
}

void TqmHeadersListBox::StartDragging(int item) {
    TCustomqmTreeList* list = GetTreeList();
    if (!list->GetShowHeader()) return;
    const int header = ItemIndexOf(item);
    if (list->CanHeaderDragging(header)) list->StartHeaderDragging(header);
}

void TqmHeadersListBox::EndDragging(bool drop) {
    if (GetTreeList()->GetState() == tsHeaderDragging) GetTreeList()->EndHeaderDragging(drop);
}

void TqmHeadersListBox::FillItems(std::vector<std::pair<std::string, int>>& items) {
    TCustomqmTreeList* list = GetTreeList();
    for (int header = 0; header < list->GetHeaderCount(); ++header)
        if (list->IsHeaderHidden(header)) items.emplace_back(list->GetHeaderFullCaption(header), header);
}

// ---------------------------------------------------------------------------------------------
// The form

void TCustomqmTreeList::ColumnsCustomizing() {
    // Closing runs CustomizingFormClosed through OnClose, which stores the place and selections
    // that the new form picks up below. It comes before the checks, so an open form goes away even
    // when no new one can be shown.
    if (customizingForm_) customizingForm_->Close();
    if (!showBands_ && !showHeader_) return;
    if (GetBandCount() == 0 && GetHeaderCount() == 0) return;
    // The simple form has the headers list alone, without pages.
    const bool simple = simpleCustomizeBox_ || (GetBandCount() == 1 && !showBands_);

    // No owner: the form is freed by the caFree in its OnClose. It owns the page control and
    // sheets, and through them the lists.
    auto* form = new TForm(nullptr);
    customizingForm_ = form;
    form->SetCaption(LoadStr(SCustomize));
    form->SetBorderStyle(bsToolWindow);
    form->SetBorderIcons({biSystemMenu});
    form->SetFormStyle(fsStayOnTop);
    form->SetFont(GetFont());
    form->SetColor(clBtnFace);
    // With a text height of 13 a row is 19 pixels high in the standard look and 18 in the others.
    const int itemHeight = textHeight_ + 5 + (lookAndFeel_ == lfStandard ? 1 : 0);
    const int listWidth = CustomizingCharWidths * charWidth_;
    const int listHeight = customizingRowCount_ * itemHeight;
    form->SetClientWidth(listWidth);
    form->SetClientHeight(listHeight + 4);
    // The lists mark their selection only while the form is active.
    const auto repaintLists = [this] {
        for (TControl* list : {bandsListBox_, headersListBox_})
            if (list) list->Invalidate();
    };
    form->OnActivate = [this, repaintLists](TObject*) {
        HideEditor();
        repaintLists();
    };
    form->OnDeactivate = [repaintLists](TObject*) { repaintLists(); };
    form->OnClose = [this](TObject*, TCloseAction& action) {
        // Must run while the form and its lists still exist, as it reads their position and
        // selection.
        CustomizingFormClosed();
        action = caFree;
    };

    const auto place = [&](TqmCustomizingListBox* list, TWinControl* parent) {
        list->SetParent(parent);
        list->SetAlign(alClient);
        list->SetItemHeight(itemHeight);
        list->SetColor(form->GetColor());
        LookOfList(list, lookAndFeel_);
        // Needed here because the constructor merely stores the tree list, and SetTreeList with
        // that same list would return at once without filling.
        list->RefreshItems();
        return list;
    };
    TqmCustomizingListBox* first = nullptr;
    if (simple) {
        first = place(new TqmHeadersListBox(form, this), form);
        headersListBox_ = first;
    } else {
        auto* pages = new TPageControl(form);
        // ShowCustomizingPage finds the page control by this name among the form's components, so
        // name and owner must stay. It also counts on the page order: bands first, headers last.
        pages->SetName("PageControl");
        pages->SetParent(form);
        pages->SetAlign(alClient);
        const auto page = [&](const char* name, int caption) {
            auto* sheet = new TTabSheet(form);
            sheet->SetName(name);
            sheet->SetCaption(LoadStr(caption));
            sheet->SetPageControl(pages);
            return sheet;
        };
        TTabSheet* bandsPage = page("tsBands", SBandsPage);
        TTabSheet* headersPage = page("tsHeaders", SHeadersPage);
        first = place(new TqmBandsListBox(bandsPage, this), bandsPage);
        bandsListBox_ = first;
        headersListBox_ = place(new TqmHeadersListBox(headersPage, this), headersPage);
        pages->SetActivePage(bandsPage);
    }
    // The list's client area exactly the width and the rows asked for.
    form->SetClientWidth(form->GetClientWidth() + listWidth - first->GetClientWidth());
    // The missing part is added to the form: if the list came out 6 pixels lower than listHeight,
    // the form grows by 6.
    form->SetClientHeight(form->GetClientHeight() + listHeight - first->GetClientHeight());

    // A coordinate of -1000 stands for no remembered place.
    if (customizingPos_.X == -1000 || customizingPos_.Y == -1000) {
        TCustomForm* parentForm = GetParentForm(this);
        const TRect corner = parentForm ? parentForm->GetBoundsRect() : GetBoundsRect();
        form->SetLeft(std::max(corner.Right - form->GetWidth(), 0));
        form->SetTop(std::max(corner.Bottom - form->GetHeight(), 0));
        // Its title bar and border come on top of that: the whole window stays on the screen.
        form->MakeFullyVisible();
    } else {
        form->SetLeft(customizingPos_.X);
        form->SetTop(customizingPos_.Y);
    }
    // The remembered index is a row of the sorted list, so it may name another entry after
    // changes. One past the end is skipped, and -1 selects nothing.
    const auto restore = [](TControl* control, int index) {
        auto* list = static_cast<TqmCustomizingListBox*>(control);
        if (list && index < list->GetItems()->GetCount()) list->SetItemIndex(index);
    };
    restore(bandsListBox_, bandsListIndex_);
    restore(headersListBox_, headersListIndex_);
    form->Show();
}

void TCustomqmTreeList::UpdateCustomizingLookAndFeel() {
    LookOfList(bandsListBox_, lookAndFeel_);
    LookOfList(headersListBox_, lookAndFeel_);
}

// Tests the client area alone, so the title bar and border do not count as the form when something
// is dropped.
bool TCustomqmTreeList::IsPointInCustomizingForm(TPoint screenPoint) const {
    if (!customizingForm_ || !customizingForm_->GetVisible()) return false;
    return PtInRect(customizingForm_->GetClientRect(), customizingForm_->ScreenToClient(screenPoint));
}

// Position and selections are saved before the pointers are cleared, and the event comes last, so
// its handler already finds no customizing form. After the simple form the bands selection is
// stored as -1.
void TCustomqmTreeList::CustomizingFormClosed() {
    customizingPos_ = Point(customizingForm_->GetLeft(), customizingForm_->GetTop());
    const auto selected = [](TControl* control) {
        return control ? static_cast<TqmCustomizingListBox*>(control)->GetItemIndex() : -1;
    };
    bandsListIndex_ = selected(bandsListBox_);
    headersListIndex_ = selected(headersListBox_);
    customizingForm_ = nullptr;
    bandsListBox_ = nullptr;
    headersListBox_ = nullptr;
    if (OnEndColumnsCustomizing) OnEndColumnsCustomizing(this);
}
