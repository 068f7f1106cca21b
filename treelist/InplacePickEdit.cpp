// The pick list editor and its drop-down list. The drop-down shows the editor's items through a
// virtual list box, which asks only for the rows it shows; the sorted order that the completion
// searches and the index of texts are kept until the items change, and a string list keeps its
// widest text as its texts change, so a list of 100,000 items is sorted and measured once, not at
// every key or opening.
#include "treelist/InplacePickEdit.h"

#include "platform/forms/WinApi.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <numeric>

namespace {

bool BeginsWithText(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && AnsiSameText(text.substr(0, prefix.size()), prefix);
}

// The first row, from the top, that begins with prefix; -1 when none does.
int FindFirstBeginning(const TCustomListBox& list, std::string_view prefix) {
    for (int i = 0; i < list.GetCount(); ++i)
        if (BeginsWithText(list.GetItemText(i), prefix)) return i;
    return -1;
}

// One character as UTF-8.
std::string Utf8(char32_t code) {
    std::string text;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
}

// How long the list box's search waits for the next character before it starts afresh.
constexpr unsigned int SearchPause = 2000;
constexpr std::size_t SearchLength = 32;

} // namespace

// ---------------------------------------------------------------------------------------------
// TPopupListbox

TPopupListbox::TPopupListbox(TComponent* owner) : TCustomListBox(owner) {
    SetVisible(false);
    SetTabStop(false);
    SetIntegralHeight(true);
    // The editor's items are shown as they are, not copied.
    SetStyle(lbVirtual);
}

void TPopupListbox::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    RecreateWnd();
}

void TPopupListbox::CreateParams(TCreateParams& params) {
    TCustomListBox::CreateParams(params);
    TPopupListHandling::AddStyles(params, flat_);
}

void TPopupListbox::Search(char32_t key) {
    const unsigned int now = GetTickCount();
    if (now - lastKeyTime_ > SearchPause) searchString_.clear();
    lastKeyTime_ = now;
    if (searchString_.size() < SearchLength) searchString_ += Utf8(key);
    if (const int found = FindFirstBeginning(*this, searchString_); found >= 0) SetItemIndex(found);
}

void TPopupListbox::Dispatch(TMessage& message) {
    if (message.Msg == WM_CHAR) {
        if (message.WParam >= 32) Search(static_cast<char32_t>(message.WParam));
        return;
    }
    if (!popup_.Dispatch(*this, message)) TCustomListBox::Dispatch(message);
}

// ---------------------------------------------------------------------------------------------
// TqmInplacePickEdit

TqmInplacePickEdit::TqmInplacePickEdit(TComponent* owner) : TqmInplaceDropDownEdit(owner) {
    SetTypeWhileDropped(true);
    listBox_ = new TPopupListbox(this);
    listBox_->SetEditor(this);
    listBox_->OnData = [this](TWinControl*, int index, std::string& data) {
        TStrings* items = GetItems();
        if (items && index < items->GetCount()) data = items->GetStrings(index);
    };
}

bool TqmInplacePickEdit::GetImmediateDropDown() {
    return true;
}

int TqmInplacePickEdit::GetDropDownRows() {
    return 7;
}

bool TqmInplacePickEdit::GetDblClickCycles() {
    return false;
}

bool TqmInplacePickEdit::GetDropDownListStyle() {
    return false;
}

void TqmInplacePickEdit::RefreshItemCache(TStrings* items) {
    // A string list says by its stamp whether it changed; any other list is compared with a copy.
    auto* list = dynamic_cast<TStringList*>(items);
    if (list) {
        if (list == stampedItems_ && list->GetChangeStamp() == itemsStamp_) return;
        stampedItems_ = list;
        itemsStamp_ = list->GetChangeStamp();
        cachedItems_.clear();
    } else {
        stampedItems_ = nullptr;
        const int count = items->GetCount();
        bool same = static_cast<int>(cachedItems_.size()) == count;
        for (int i = 0; same && i < count; ++i)
            same = cachedItems_[static_cast<std::size_t>(i)] == items->GetStrings(i);
        if (same) return;
        CopyItems(items);
    }
    // Sorted, indexed and measured when first needed: a list that is only dropped down is never
    // sorted, and the list box asks for the rows it shows only.
    sortedOrder_.clear();
    firstOfText_.clear();
    scanned_ = 0;
    widestFont_.clear();
    listBox_->SetCount(items->GetCount());
}

void TqmInplacePickEdit::CopyItems(TStrings* items) {
    const int count = items->GetCount();
    cachedItems_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        cachedItems_[static_cast<std::size_t>(i)] = items->GetStrings(i);
}

int TqmInplacePickEdit::IndexOfItem(const std::string& text) {
    TStrings* items = GetItems();
    const int count = items ? items->GetCount() : 0;
    if (count == 0) return -1;
    // The items are walked from the top until the walks have cost as much as an index: then the
    // index is built. A text near the top is found at once, and the walks before the index cost
    // no more than building it.
    if (firstOfText_.empty() && scanned_ >= count) {
        for (int i = count - 1; i >= 0; --i)
            firstOfText_[UpperCase(items->GetStrings(i))] = i;
    }
    if (!firstOfText_.empty()) {
        const auto found = firstOfText_.find(UpperCase(text));
        return found == firstOfText_.end() ? -1 : found->second;
    }
    for (int i = 0; i < count; ++i) {
        ++scanned_;
        const std::string item = items->GetStrings(i);
        if (item.size() == text.size() && SameText(item, text)) return i;
    }
    return -1;
}

int TqmInplacePickEdit::WidestText(TStrings* items) {
    const TTextMeasure measure = TCustomListBox::ItemTextMeasure(GetFont());
    // A string list keeps its texts measured as they change; any other list is measured whole
    // once per change of its items or of the font.
    if (auto* list = dynamic_cast<TStringList*>(items)) return list->MeasureWidest(measure);
    if (measure.Key == widestFont_) return widestText_;
    widestText_ = 0;
    for (int i = 0; i < items->GetCount(); ++i)
        widestText_ = std::max(widestText_, measure.Width(items->GetStrings(i)));
    widestFont_ = measure.Key;
    return widestText_;
}

int TqmInplacePickEdit::FindItem(const std::string& prefix) {
    TStrings* items = GetItems();
    if (!items || items->GetCount() == 0 || prefix.empty()) return -1;
    RefreshItemCache(items);
    if (static_cast<int>(cachedItems_.size()) != items->GetCount()) CopyItems(items);
    if (sortedOrder_.size() != cachedItems_.size()) {
        sortedOrder_.resize(cachedItems_.size());
        std::iota(sortedOrder_.begin(), sortedOrder_.end(), 0);
        std::stable_sort(sortedOrder_.begin(), sortedOrder_.end(), [this](int a, int b) {
            return AnsiCompareText(cachedItems_[static_cast<std::size_t>(a)],
                                   cachedItems_[static_cast<std::size_t>(b)]) < 0;
        });
    }
    const auto at = std::lower_bound(
        sortedOrder_.begin(), sortedOrder_.end(), prefix, [this](int item, const std::string& text) {
            return AnsiCompareText(cachedItems_[static_cast<std::size_t>(item)], text) < 0;
        });
    if (at == sortedOrder_.end() || !BeginsWithText(cachedItems_[static_cast<std::size_t>(*at)], prefix))
        return -1;
    return *at;
}

void TqmInplacePickEdit::DropDown() {
    if (GetDroppedDown() || GetReadOnly()) return;
    TStrings* items = GetItems();
    if (!items || items->GetCount() == 0) return;
    DoEditButtonClick();
    RefreshItemCache(items);
    listBox_->SetFlat(IsPopupFlat());
    listBox_->SetColor(GetColor());
    listBox_->GetFont()->Assign(GetFont());
    if (listFrame_ < 0) {
        // The frame around the items, measured once on a small list before it is laid out.
        listBox_->SetBounds(0, 0, 64, 64);
        listFrame_ = 2 * std::max(listBox_->ItemRect(0).Top, 0);
    }
    listBox_->HandleNeeded();
    const int rows = std::min(items->GetCount(), std::max(GetDropDownRows(), 1));
    const int height = rows * listBox_->GetItemHeight() + listFrame_;
    const int width =
        std::max(GetWidth(), WidestText(items) + listFrame_ + 8 +
                                 (items->GetCount() > rows ? GetSystemMetrics(SM_CXVSCROLL) : 0));
    listBox_->SetBounds(0, 0, width, height);
    std::string shown = GetText();
    GetValueDisplayText(shown);
    listBox_->SetItemIndex(shown.empty() ? -1 : IndexOfItem(shown));
    SetPopupWindow(listBox_);
    PlacePopup(listBox_);
    SetDroppedDown(true);
    ShowPopupWindow(listBox_);
}

void TqmInplacePickEdit::CloseUp(bool accept) {
    if (!GetDroppedDown()) return;
    searching_ = false;
    if (listBox_->HandleAllocated() && GetCapture() == listBox_->GetHandle()) ReleaseCapture();
    if (listBox_->HandleAllocated()) ShowWindow(listBox_->GetHandle(), SW_HIDE);
    SetDroppedDown(false);
    Invalidate();
    const int selected = listBox_->GetItemIndex();
    std::string value = selected >= 0 ? listBox_->GetItemText(selected) : GetText();
    DoCloseUp(value, accept);
    if (accept && CanModify()) {
        if (value != GetText()) {
            SetText(value);
            SetModified(true);
        }
        SetItemValue(value);
    }
}

void TqmInplacePickEdit::PopupTextChanged(const std::string& text) {
    if (!GetDroppedDown()) return;
    listBox_->SetItemIndex(IndexOfItem(text));
}

void TqmInplacePickEdit::InitEditor() {
    TqmInplaceDropDownEdit::InitEditor();
    searching_ = false;
    searchText_.clear();
    Perform(EM_SETREADONLY, GetDropDownListStyle() ? 1 : 0);
}

void TqmInplacePickEdit::CreateWnd() {
    TqmInplaceDropDownEdit::CreateWnd();
    Perform(EM_SETREADONLY, GetDropDownListStyle() ? 1 : 0);
}

void TqmInplacePickEdit::SyncList() {
    if (!GetImmediateDropDown()) return;
    if (!GetDroppedDown()) DropDown();
    PopupTextChanged(GetText());
}

void TqmInplacePickEdit::ShowFound(const std::string& item) {
    if (CanModify()) SetItemValue(item);
    std::string shown = item;
    GetValueDisplayText(shown);
    SetText(shown);
    SetModified(true);
    const int prefix = std::min(static_cast<int>(searchText_.size()), static_cast<int>(shown.size()));
    SetSelStart(prefix);
    SetSelLength(static_cast<int>(shown.size()) - prefix);
}

void TqmInplacePickEdit::KeyDown(WORD& key, TShiftState shift) {
    if (key == VK_ESCAPE) searching_ = false;
    TqmInplaceDropDownEdit::KeyDown(key, shift);
}

void TqmInplacePickEdit::KeyPress(char& key) {
    if (GetReadOnly()) {
        key = 0;
        return;
    }
    const unsigned char code = static_cast<unsigned char>(key);
    if (code == '\b' && searching_) {
        if (!searchText_.empty()) searchText_.pop_back();
        SetSelStart(static_cast<int>(searchText_.size()));
        SetSelLength(static_cast<int>(GetText().size() - searchText_.size()));
        if (const int found = FindItem(searchText_); found >= 0) ShowFound(GetItems()->GetStrings(found));
        key = 0;
        SyncList();
        return;
    }
    if (code < 32) {
        TqmInplaceDropDownEdit::KeyPress(key);
        return;
    }
    if (!AcceptCharacter(code)) {
        key = 0;
        return;
    }
    const int limit = TqmInplaceEdit::GetMaxLength();
    if (searching_ && limit > 0 && static_cast<int>(GetText().size()) < limit) {
        searchText_ += key;
    } else {
        std::string text = GetText();
        text.erase(static_cast<std::size_t>(std::min(GetSelStart(), static_cast<int>(text.size()))),
                   static_cast<std::size_t>(GetSelLength()));
        searchText_ = text + key;
        searching_ = true;
    }
    if (const int found = FindItem(searchText_); found >= 0) {
        ShowFound(GetItems()->GetStrings(found));
        key = 0;
    }
    if (key != 0) TqmInplaceDropDownEdit::KeyPress(key);
    SyncList();
}

void TqmInplacePickEdit::DblClick() {
    TStrings* items = GetItems();
    if (GetDblClickCycles() && items && items->GetCount() >= 2) {
        const int next = (items->IndexOf(GetText()) + 1) % items->GetCount();
        if (CanModify()) SetItemValue(items->GetStrings(next));
        SetText(items->GetStrings(next));
        SetModified(true);
        SelectAll();
        PopupTextChanged(GetText());
    }
    TqmInplaceDropDownEdit::DblClick();
}
