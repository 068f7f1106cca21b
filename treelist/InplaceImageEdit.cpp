// The image editor and its drop-down list. The editor shows no text window: it paints the image
// and description itself, and a press anywhere on it acts on its button.
#include "treelist/InplaceImageEdit.h"

#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"
#include "platform/rtl/Strings.h"
#include "treelist/TreeListRoutines.h"

#include <algorithm>
#include <memory>

namespace {

// The text of a list at a position, empty past its end.
std::string TextAt(TStrings* list, int index) {
    // A null list and a negative index also give an empty string, so callers can pass IndexOf
    // results and optional lists unchecked.
    return list && index >= 0 && index < list->GetCount() ? list->GetStrings(index) : std::string();
}

void DrawItemText(TCanvas* canvas, TRect rect, const std::string& text, bool multiLine) {
    const UINT format = multiLine ? UINT{DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX}
                                  : UINT{DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX};
    // A clear brush keeps the text from painting a background over the selection colour or image
    // behind it; the solid style is put back because later FillRect calls on the same canvas
    // depend on it.
    canvas->GetBrush()->SetStyle(bsClear);
    DrawText(canvas->GetHandle(), text, rect, format);
    canvas->GetBrush()->SetStyle(bsSolid);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TCustomqmImageListBox

TCustomqmImageListBox::TCustomqmImageListBox(TComponent* owner) : TCustomListBox(owner) {
    // This style makes each item's height come from MeasureItem and its painting from DrawItem.
    SetStyle(lbOwnerDrawVariable);
}

void TCustomqmImageListBox::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    // The notification request moves from the old image list to the new one, so Notification hears
    // when the list in use is destroyed.
    if (images_) images_->RemoveFreeNotification(this);
    images_ = value;
    if (images_) images_->FreeNotification(this);
    Invalidate();
}

void TCustomqmImageListBox::Notification(TComponent* component, TOperation operation) {
    TCustomListBox::Notification(component, operation);
    // Without this reset images_ would dangle once the image list is freed; with null, items are
    // measured and drawn as text only.
    if (operation == opRemove && component == images_) images_ = nullptr;
}

void TCustomqmImageListBox::AddItem(const std::string& text, int imageIndex) {
    // Brings the indexes in step with the items before adding: after Clear the count is 0, so the
    // old indexes are dropped, and items added by another route are filled in with -2. The index
    // is stored before the text is added, so it is already there if adding the item triggers a
    // paint.
    imageIndexes_.resize(static_cast<std::size_t>(GetItems()->GetCount()), -2);
    imageIndexes_.push_back(imageIndex < 0 ? -2 : imageIndex);
    GetItems()->Add(text);
}

int TCustomqmImageListBox::GetItemImage(int index) const {
    return index >= 0 && index < static_cast<int>(imageIndexes_.size())
               ? imageIndexes_[static_cast<std::size_t>(index)]
               : -2;
}

void TCustomqmImageListBox::MeasureItem(int index, int& height) {
    std::unique_ptr<TBitmap, TObjectFree> measure(new TBitmap);
    measure->GetCanvas()->SetFont(GetFont());
    // A line is at least as high as the font's tall and descending letters, and as the image with
    // one pixel above and below: a 16 pixel image asks for 18.
    height = std::max(measure->GetCanvas()->TextHeight("Wg"), images_ ? images_->GetHeight() + 2 : 0);
    if (multiLine_) {
        const int imageWidth = images_ ? images_->GetWidth() + 1 : 0;
        // The width must match the text area of DrawItem: image width + 1 on the left and 2 pixels
        // of margin on each side. With a client width of 100 and 16 pixel images the text wraps at
        // 100 - 17 - 4 = 79.
        TRect rect = Rect(0, 0, std::max(GetClientWidth() - imageWidth - 4, 1), 0);
        // DT_CALCRECT draws nothing and only extends the rectangle downwards to fit the wrapped
        // text.
        DrawText(measure->GetCanvas()->GetHandle(), GetItems()->GetStrings(index), rect,
                 DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        height = std::max(height, rect.Height() + 2);
    }
    itemHeightUsed_ = height;
}

void TCustomqmImageListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    TCanvas* canvas = GetCanvas();
    const bool selected = state.Contains(odSelected);
    canvas->GetBrush()->SetColor(selected ? clHighlight : GetColor());
    canvas->GetFont()->SetColor(selected ? clHighlightText : GetFont()->GetColor());
    canvas->FillRect(rect);
    int textLeft = rect.Left;
    const int image = GetItemImage(index);
    if (images_) {
        // An index of -2 or one past the image list draws no image, but the text below is still
        // shifted, so all descriptions line up.
        if (image >= 0 && image < images_->GetCount())
            images_->Draw(canvas, rect.Left + 1, rect.Top + (rect.Height() - images_->GetHeight()) / 2,
                          image);
        textLeft += images_->GetWidth() + 1;
    }
    const std::string text = GetItems()->GetStrings(index);
    if (multiLine_)
        DrawItemText(canvas, Rect(textLeft + 2, rect.Top + 1, rect.Right - 2, rect.Bottom), text, true);
    else
        DrawItemText(canvas, Rect(textLeft + 3, rect.Top, rect.Right, rect.Bottom), text, false);
}

// ---------------------------------------------------------------------------------------------
// TqmPopupImageListBox

TqmPopupImageListBox::TqmPopupImageListBox(TComponent* owner) : TCustomqmImageListBox(owner) {
    // The list stays hidden until DropDown shows it and is never reached with Tab.
    SetVisible(false);
    SetTabStop(false);
}

void TqmPopupImageListBox::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    // CreateParams reads flat_ only while the window is being created, so a changed value needs a
    // new window.
    RecreateWnd();
}

void TqmPopupImageListBox::CreateParams(TCreateParams& params) {
    TCustomqmImageListBox::CreateParams(params);
    TPopupListHandling::AddStyles(params, flat_);
}

void TqmPopupImageListBox::Dispatch(TMessage& message) {
    // The pop-up handling sees each message first; only those it does not report as handled go on
    // to the list box.
    if (!popup_.Dispatch(*this, message)) TCustomqmImageListBox::Dispatch(message);
}

// ---------------------------------------------------------------------------------------------
// TqmInplaceImageEdit

TqmInplaceImageEdit::TqmInplaceImageEdit(TComponent* owner) : TqmInplaceDropDownEdit(owner) {
    // The editor has no text area to click into, so a press anywhere counts as a press on the
    // button.
    SetWholeAreaIsButton(true);
    // The editor owns the list, which is therefore freed with it; listBox_ needs no delete.
    listBox_ = new TqmPopupImageListBox(this);
    listBox_->SetEditor(this);
}

bool TqmInplaceImageEdit::GetDefaultImages() {
    // With true, ListImageIndex uses the position in the list as the image index and ignores
    // GetImageIndexes.
    return true;
}

bool TqmInplaceImageEdit::GetShowDescription() {
    return true;
}

TCustomImageList* TqmInplaceImageEdit::GetImages() {
    return nullptr;
}

TCustomImageList* TqmInplaceImageEdit::GetLargeImages() {
    return nullptr;
}

int TqmInplaceImageEdit::GetListWidth() {
    // 0 makes DropDown work out the width from the widest description.
    return 0;
}

int TqmInplaceImageEdit::GetImageIndexByValue(const std::string& value) {
    return -1;
}

void TqmInplaceImageEdit::GetIndexesByValue(const std::string& value, int& imageIndex,
                                            int& descriptionIndex) {
    // With -1 for both, PaintWindow draws no description from the list and falls back to the
    // value's own text.
    imageIndex = -1;
    descriptionIndex = -1;
}

bool TqmInplaceImageEdit::GetIncremental() {
    // With false, Step takes no key, so left and right go to MoveColumnFocus instead of changing
    // the value.
    return false;
}

int TqmInplaceImageEdit::GetDropDownRows() {
    // Also sets the page size of Step: Page Up and Page Down move by one less than this, 6 values
    // for 7 rows.
    return 7;
}

bool TqmInplaceImageEdit::GetMultiLineText() {
    return false;
}

TRect TqmInplaceImageEdit::GetNativeRect() const {
    return Rect(0, 0, 0, 0);
}

void TqmInplaceImageEdit::InitEditor() {
    // The base runs first, so the list copies the colour and font the editor has after its own
    // setup.
    TqmInplaceDropDownEdit::InitEditor();
    listBox_->SetColor(GetColor());
    listBox_->GetFont()->Assign(GetFont());
    // Large images are for the drop-down only and take precedence there; PaintWindow uses
    // GetImages.
    listBox_->SetImages(GetLargeImages() ? GetLargeImages() : GetImages());
    listBox_->SetMultiLine(GetMultiLineText());
    Invalidate();
}

int TqmInplaceImageEdit::ListImageIndex(int position) {
    if (GetDefaultImages()) return position;
    int index = -1;
    // The texts are parsed as numbers: "5" gives image 5, while a missing, negative or unreadable
    // entry ends as -2, no image.
    if (!TryStrToInt(Trim(TextAt(GetImageIndexes(), position)), index)) index = -1;
    return index < 0 ? -2 : index;
}

void TqmInplaceImageEdit::DropDown() {
    TStrings* values = GetValues();
    // Opening again while open, on a read-only editor or without values does nothing.
    if (GetDroppedDown() || GetReadOnly() || !values || values->GetCount() == 0) return;
    DoEditButtonClick();
    SetPopupWindow(listBox_);
    // Set before the list is filled, because a change of the flat look recreates the window.
    listBox_->SetFlat(IsPopupFlat());
    TStrings* descriptions = GetDescriptions();
    listBox_->GetItems()->BeginUpdate();
    listBox_->Clear();
    // Items follow the order of the values, one for each, even where descriptions are missing;
    // CloseUp relies on this to turn the selected position back into a value.
    for (int i = 0; i < values->GetCount(); ++i)
        listBox_->AddItem(TextAt(descriptions, i), ListImageIndex(i));
    listBox_->GetItems()->EndUpdate();
    listBox_->HandleNeeded();
    // A text that is not among the values gives -1, so nothing is selected.
    listBox_->SetItemIndex(values->IndexOf(GetText()));

    int itemHeight = 0;
    // The tallest item sets the height of every row, so wrapped descriptions of different lengths
    // still fit the window.
    for (int i = 0; i < values->GetCount(); ++i)
        itemHeight = std::max(itemHeight, listBox_->MeasuredHeight(i));
    // No more rows than values and at least one: 3 values with 7 allowed rows of 20 pixels give a
    // height of 3 * 20 + 4 = 64.
    const int rows = std::min(values->GetCount(), std::max(GetDropDownRows(), 1));
    int width = GetListWidth();
    if (width <= 0) {
        std::unique_ptr<TBitmap, TObjectFree> measure(new TBitmap);
        measure->GetCanvas()->SetFont(GetFont());
        int widest = 10;
        for (int i = 0; i < listBox_->GetItems()->GetCount(); ++i)
            widest = std::max(widest, measure->GetCanvas()->TextWidth(listBox_->GetItems()->GetStrings(i)));
        TCustomImageList* images = GetLargeImages() ? GetLargeImages() : GetImages();
        // Without images the item height stands in for the image width. A widest text of 80 with
        // 16 pixel images gives 80 + 16 + 4 = 100.
        width = widest + (images ? images->GetWidth() : itemHeight) + 4;
    }
    // The list is never narrower than the editor, even when GetListWidth asks for less. The
    // position is left to PlacePopup, which needs the final size first.
    listBox_->SetBounds(0, 0, std::max(width, GetWidth()), rows * itemHeight + 4);
    PlacePopup(listBox_);
    SetDroppedDown(true);
    ShowPopupWindow(listBox_);
}

void TqmInplaceImageEdit::CloseUp(bool accept) {
    if (!GetDroppedDown()) return;
    // Mouse capture is given up before hiding, or the hidden list would go on receiving the mouse.
    if (listBox_->HandleAllocated() && GetCapture() == listBox_->GetHandle()) ReleaseCapture();
    if (listBox_->HandleAllocated()) ShowWindow(listBox_->GetHandle(), SW_HIDE);
    SetDroppedDown(false);
    Invalidate();
    const int selected = listBox_->GetItemIndex();
    // With nothing selected the value stays as it was and DoCloseUp is not called.
    if (selected < 0) return;
    std::string value = TextAt(GetValues(), selected);
    // DoCloseUp takes both arguments by reference, so a descendant can replace the value or refuse
    // it before the test below.
    DoCloseUp(value, accept);
    // The text changes only when the choice is accepted, modification is permitted and the value
    // differs; choosing the current value does not mark the editor as modified.
    if (accept && CanModify() && !GetReadOnly() && value != GetText()) {
        SetText(value);
        SetModified(true);
    }
}

bool TqmInplaceImageEdit::Step(WORD key) {
    TStrings* values = GetValues();
    const int count = values ? values->GetCount() : 0;
    if (!GetIncremental() || count == 0) return false;
    const int current = values->IndexOf(GetText());
    int next = 0;
    switch (key) {
    case VK_PRIOR:
        // Moves one row less than a page, so one value of the previous page stays in reach.
        next = current - (GetDropDownRows() - 1);
        break;
    case VK_NEXT:
        next = current + (GetDropDownRows() - 1);
        break;
    case VK_HOME:
        next = 0;
        break;
    case VK_END:
        next = count - 1;
        break;
    case VK_RIGHT:
    case VK_DOWN:
        next = current + 1;
        break;
    case VK_LEFT:
    case VK_UP:
        next = current - 1;
        break;
    default:
        return false;
    }
    // A text that is not among the values has no position to step from, so every stepping key
    // except End goes to the first value.
    if (current < 0 && key != VK_END) next = 0;
    // Steps stop at the ends without wrapping: with 10 values, Page Down from position 8 reaches
    // 14 and is held at 9.
    next = std::clamp(next, 0, count - 1);
    const std::string value = values->GetStrings(next);
    if (value != GetText() && CanModify() && !GetReadOnly()) {
        SetText(value);
        SetModified(true);
        Invalidate();
    }
    // The key counts as used even when the value could not change, so it does not reach
    // MoveColumnFocus or the base.
    return true;
}

void TqmInplaceImageEdit::KeyDown(WORD& key, TShiftState shift) {
    if (Step(key)) {
        key = 0;
        return;
    }
    // Reached only when Step declined the key. The key is not cleared, so the base handles it as
    // well.
    if (key == VK_LEFT || key == VK_RIGHT) MoveColumnFocus(key == VK_LEFT);
    TqmInplaceDropDownEdit::KeyDown(key, shift);
}

void TqmInplaceImageEdit::KeyPress(char& key) {
    // No text is typed: the value is chosen.
    if (static_cast<unsigned char>(key) >= 32) {
        key = 0;
        return;
    }
    TqmInplaceDropDownEdit::KeyPress(key);
}

void TqmInplaceImageEdit::PaintWindow(HDC dc) {
    TqmInplaceDropDownEdit::PaintWindow(dc);
    const TRect client = GetClientRect();
    // Only the part left of the button is covered, so the button stays visible; the minimum of 1
    // keeps the bitmap valid in a very narrow cell.
    const int width = std::max(GetButtonRect().Left - client.Left, 1);
    // Everything is composed in a bitmap and copied in one step, which avoids flicker.
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    picture->SetSize(width, std::max(client.Height(), 1));
    TCanvas* canvas = picture->GetCanvas();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(Rect(0, 0, width, client.Height()));
    canvas->SetFont(GetFont());

    const std::string value = GetText();
    int imageIndex = -1, descriptionIndex = -1;
    GetIndexesByValue(value, imageIndex, descriptionIndex);
    TCustomImageList* images = GetImages();
    const TRect area = Rect(0, 0, width, client.Height());
    if (!GetShowDescription()) {
        // Without a description the image is centred in the whole area.
        DrawImageCentered(canvas, area, images, imageIndex);
    } else {
        const int side = images ? images->GetHeight() : 0;
        // The square is as wide as the images are high. With 16 pixel images it ends at 17 and the
        // text starts at 19; without images the text starts at 3.
        const TRect square = Bounds(1, 1, side, side);
        DrawImageCentered(canvas, square, images, imageIndex);
        TStrings* descriptions = GetDescriptions();
        const bool described =
            descriptions && descriptionIndex >= 0 && descriptionIndex < descriptions->GetCount();
        // A value with no matching description is shown as its own text, so an unknown value
        // remains visible.
        const std::string text = described ? descriptions->GetStrings(descriptionIndex) : value;
        DrawItemText(canvas, Rect(square.Right + 2, 0, width, client.Height()), text, GetMultiLineText());
    }
    dc->Draw(client.Left, client.Top, picture.get());
}
