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

namespace {
constexpr int SCustomize = 38802;   // "Customize"
constexpr int SBandsPage = 38809;   // "    Bands    "
constexpr int SHeadersPage = 38810; // "   Headers   "
// The lists are 28 "0" widths wide.
constexpr int CustomizingCharWidths = 28;
} // namespace

// ---------------------------------------------------------------------------------------------
// The list boxes

TqmCustomizeListBox::TqmCustomizeListBox(TComponent* owner, TCustomqmTreeList* treeList)
    : TCustomListBox(owner), treeList_(treeList) {
    SetStyle(lbOwnerDrawFixed);
}

void TqmCustomizeListBox::SetLookAndFeel(TqmLookAndFeel value) {
    if (value == lookAndFeel_) return;
    lookAndFeel_ = value;
    Invalidate();
}

void TqmCustomizeListBox::RefreshItems() {
    std::vector<std::pair<std::string, int>> hidden;
    for (int index = 0; index < GetCount(); ++index)
        if (IsHidden(index)) hidden.emplace_back(GetCaption(index), index);
    std::stable_sort(hidden.begin(), hidden.end(),
                     [](const auto& a, const auto& b) { return AnsiCompareText(a.first, b.first) < 0; });
    indexes_.clear();
    GetItems()->Clear();
    for (const auto& [caption, index] : hidden) {
        indexes_.push_back(index);
        GetItems()->Add(caption);
    }
}

void TqmCustomizeListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    if (index < 0 || index >= GetItems()->GetCount()) return;
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(treeList_->GetHeaderFont());
    HBRUSH brush = CreateSolidBrush(ColorToRGB(treeList_->GetHeaderColor()));
    DrawHeaderBuffered(canvas->GetHandle(), rect, brush, 0, nullptr, csNone, taLeftJustify, false,
                       state.Contains(odSelected), lookAndFeel_ == lfFlat, GetItems()->GetStrings(index));
    DeleteObject(brush);
}

// ---------------------------------------------------------------------------------------------
// The form

void TCustomqmTreeList::ColumnsCustomizing() {
    if (customizingForm_) customizingForm_->Close();
    if (!showBands_ && !showHeader_) return;
    if (GetBandCount() == 0 && GetHeaderCount() == 0) return;
    const bool simple = simpleCustomizeBox_ || (GetBandCount() == 1 && !showBands_);

    auto* form = new TForm(nullptr);
    customizingForm_ = form;
    form->SetCaption(LoadStr(SCustomize));
    form->SetBorderStyle(bsToolWindow);
    form->SetBorderIcons({biSystemMenu});
    form->SetFormStyle(fsStayOnTop);
    form->SetFont(GetFont());
    form->SetColor(clBtnFace);
    const int itemHeight = textHeight_ + 5 + (lookAndFeel_ == lfStandard ? 1 : 0);
    const int listWidth = CustomizingCharWidths * charWidth_;
    const int listHeight = customizingRowCount_ * itemHeight;
    form->SetClientWidth(listWidth);
    form->SetClientHeight(listHeight + 4);
    form->OnActivate = [this](TObject*) { HideEditor(); };
    form->OnClose = [this](TObject*, TCloseAction& action) {
        CustomizingFormClosed();
        action = caFree;
    };

    const auto place = [&](TqmCustomizeListBox* list, TWinControl* parent) {
        list->SetParent(parent);
        list->SetAlign(alClient);
        list->SetItemHeight(itemHeight);
        list->SetColor(form->GetColor());
        list->SetLookAndFeel(lookAndFeel_);
        list->RefreshItems();
        return list;
    };
    TqmCustomizeListBox* first = nullptr;
    if (simple) {
        first = place(new TqmHeadersListBox(form, this), form);
        headersListBox_ = first;
    } else {
        auto* pages = new TPageControl(form);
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
    form->SetClientHeight(form->GetClientHeight() + listHeight - first->GetClientHeight());

    if (customizingPos_.X == -1000 || customizingPos_.Y == -1000) {
        TCustomForm* parentForm = GetParentForm(this);
        const TRect corner = parentForm ? parentForm->GetBoundsRect() : GetBoundsRect();
        form->SetLeft(std::max(corner.Right - form->GetWidth(), 0));
        form->SetTop(std::max(corner.Bottom - form->GetHeight(), 0));
    } else {
        form->SetLeft(customizingPos_.X);
        form->SetTop(customizingPos_.Y);
    }
    const auto restore = [](TControl* control, int index) {
        auto* list = static_cast<TqmCustomizeListBox*>(control);
        if (list && index < list->GetItems()->GetCount()) list->SetItemIndex(index);
    };
    restore(bandsListBox_, bandsListIndex_);
    restore(headersListBox_, headersListIndex_);
    form->Show();
}

bool TCustomqmTreeList::IsPointInCustomizingForm(TPoint screenPoint) const {
    if (!customizingForm_ || !customizingForm_->GetVisible()) return false;
    return PtInRect(customizingForm_->GetClientRect(), customizingForm_->ScreenToClient(screenPoint));
}

void TCustomqmTreeList::CustomizingFormClosed() {
    customizingPos_ = Point(customizingForm_->GetLeft(), customizingForm_->GetTop());
    const auto selected = [](TControl* control) {
        return control ? static_cast<TqmCustomizeListBox*>(control)->GetItemIndex() : -1;
    };
    bandsListIndex_ = selected(bandsListBox_);
    headersListIndex_ = selected(headersListBox_);
    customizingForm_ = nullptr;
    bandsListBox_ = nullptr;
    headersListBox_ = nullptr;
    if (OnEndColumnsCustomizing) OnEndColumnsCustomizing(this);
}
