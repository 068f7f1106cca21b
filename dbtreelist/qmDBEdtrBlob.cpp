// The blob editor and its popup. The popup draws its own frame, button bar and size grip (the
// layer's windows have no non-client area); in memo mode its window is the system's edit window,
// laid over the part above the bar. A value is written at most once per opening, on OK or, with
// AlwaysSaveText, on any close but Cancel; a memo keeps its field's line breaks and a text it
// cannot hold opens read-only, so the bracketed message never reaches the field.
#include "dbtreelist/qmDBCtrl.h"
#include "dbtreelist/qmDBEdtr.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Resources.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/Menus.h"
#include "treelist/qmExEdtrGraphic.h"

#include <algorithm>

namespace {

// Two of these ids are the start of a run. ButtonCaption adds a TButton (0 to 2) to SOKCaption,
// giving 38905 to 38907, and DropDown adds a menu index (0 to 5) to SCutItem, giving 38908 to
// 38913. The string table must keep both runs gapless and in this order.
enum : int { SOKCaption = 38905, SCancelCaption = 38906, SCloseCaption = 38907, SCutItem = 38908 };

std::string ButtonCaption(int button) {
    return LoadStr(SOKCaption + button);
}

// The letter after "&" of a caption, upper case.
WORD Accelerator(const std::string& caption) {
    const std::size_t at = caption.find('&');
    return at + 1 < caption.size()
               ? static_cast<WORD>(std::toupper(static_cast<unsigned char>(caption[at + 1])))
               : 0;
}

// Gates both the Paste menu item and PastePicture, so the shortcut keys obey the same condition as
// the menu.
bool ClipboardHasPicture() {
    return Clipboard()->HasFormat(CF_BITMAP) || Clipboard()->HasFormat(CF_PICTURE);
}

// Alt+Up, Alt+Down or F4. Alt+F4 is left out because it is the system's close key. The cell editor
// opens the popup on these keys and the popup closes itself on them, so both sides must use this
// one test.
bool IsDropDownKey(WORD key, TShiftState shift) {
    const bool alt = shift.Contains(ssAlt);
    return ((key == VK_UP || key == VK_DOWN) && alt) || (key == VK_F4 && !alt);
}

// A measuring canvas in a font.
struct TMeasure {
    // The 1 by 1 bitmap supplies a canvas without a window, so button and bar sizes can be
    // computed before the popup has a handle.
    explicit TMeasure(TFont* font) : bitmap(new TBitmap) {
        bitmap->SetSize(1, 1);
        bitmap->GetCanvas()->SetFont(font);
    }
    TCanvas* Canvas() const { return bitmap->GetCanvas(); }
    std::unique_ptr<TBitmap, TObjectFree> bitmap;
};

} // namespace

int GetBlobKindOfField(const TField* field) {
    // A missing field counts as an ordinary blob with data. The results are odd so that
    // GetStateIndex can subtract 1 to reach the empty look of the same kind.
    if (!field) return 1;
    switch (field->GetDataType()) {
    case ftMemo:
    case ftFmtMemo:
        return 3;
    case ftGraphic:
        return 5;
    case ftParadoxOle:
    case ftDBaseOle:
        return 7;
    default:
        return 1;
    }
}

TCustomImageList* BlobStateImages() {
    // Built on the first call and shared by the blob editors. The static owns the list, so callers
    // must not free it. The order of the names is the index contract with GetBlobKindOfField: for
    // example, 3 must land on QMINPLACE_MEMO.
    static std::unique_ptr<TCustomImageList, TObjectFree> images([] {
        auto* list = new TCustomImageList(nullptr);
        bool sized = false;
        for (const char* name :
             {"QMINPLACE_BLOB_NULL", "QMINPLACE_BLOB", "QMINPLACE_MEMO_NULL", "QMINPLACE_MEMO",
              "QMINPLACE_PICT_NULL", "QMINPLACE_PICT", "QMINPLACE_OLE_NULL", "QMINPLACE_OLE"}) {
            std::unique_ptr<TBitmap, TObjectFree> bitmap(new TBitmap);
            LoadBitmapResource(*bitmap, name);
            // The size has to be set before the first bitmap is added, and the later bitmaps go
            // into the list at that size.
            if (!sized) {
                // The list's image size is the first bitmap's.
                list->SetWidth(bitmap->GetWidth());
                list->SetHeight(bitmap->GetHeight());
                sized = true;
            }
            list->AddMasked(bitmap.get(), clOlive);
        }
        return list;
    }());
    return images.get();
}

void WritePictureToField(TField* field, TPicture* picture) {
    TGraphic* graphic = picture ? picture->GetGraphic() : nullptr;
    // Clearing leaves the field Null instead of holding an empty blob, so the cell goes back to
    // its empty state image.
    if (!graphic || graphic->GetEmpty()) {
        field->Clear();
        return;
    }
    // The bytes are produced before the blob stream is opened, so an exception while the graphic
    // is being saved leaves the field untouched.
    const std::string bytes = graphic->SaveToBytes();
    std::unique_ptr<TStream, TObjectFree> stream(field->GetDataSet()->CreateBlobStream(field, bmWrite));
    stream->Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// ---------------------------------------------------------------------------------------------
// TCustomqmBlobPopup

TCustomqmBlobPopup::TCustomqmBlobPopup(TComponent* owner)
    : TqmInplacePopupControl(owner), edit_(std::make_unique<TEditWindow>(this)) {
    SetControlStyle({csCaptureMouse, csOpaque, csClickEvents});
    SetVisible(false);
    edit_->SetMultiLine(true);
    edit_->SetBorder(false);
    // The edit object exists in picture mode too, which is why SetReadOnly, SetModified and
    // ClosePopup can use it without checking the mode.
    edit_->OnChange = [this] { MemoTextChanged(); };
}

// Defined here because the header only forward-declares TPicture, and destroying picture_ needs
// the complete type.
TCustomqmBlobPopup::~TCustomqmBlobPopup() = default;

void TCustomqmBlobPopup::SetMode(int value) {
    if (value == mode_) return;
    mode_ = value;
    // CreateNativeWidget picks the widget from the mode when the window is made, so an existing
    // window has to be rebuilt. Without a handle, the next creation picks up the new mode.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomqmBlobPopup::SetReadOnly(bool value) {
    readOnly_ = value;
    edit_->SetReadOnly(value);
}

void TCustomqmBlobPopup::SetButtons(int value) {
    if (value == buttons_) return;
    buttons_ = value;
    Invalidate();
}

bool TCustomqmBlobPopup::GetModified() const {
    // The memo's flag lives in the edit and the picture's in pictureModified_. DoSave and the OK
    // button both ask here, so a change that sets neither flag is not saved.
    return mode_ == 0 ? edit_->GetModified() : pictureModified_;
}

void TCustomqmBlobPopup::SetModified(bool value) {
    // Both flags are set whatever the mode, so a flag left from an earlier opening in the other
    // mode cannot survive. The repaint updates the colour of the OK caption.
    edit_->SetModified(value);
    pictureModified_ = value;
    Invalidate();
}

// Saving happens after the window is hidden. From then on the answer comes from closedText_, the
// copy ClosePopup took while the memo was still visible.
std::string TCustomqmBlobPopup::GetMemoText() const {
    const bool open =
        HandleAllocated() && IsWindowVisible(const_cast<TCustomqmBlobPopup*>(this)->GetHandle());
    return open ? edit_->GetText() : closedText_;
}

void TCustomqmBlobPopup::SetMemoText(const std::string& value) {
    // The copy is set along with the edit, so a caller that reads the text before the popup is
    // shown gets the same value.
    closedText_ = value;
    edit_->SetText(value);
}

TPicture* TCustomqmBlobPopup::GetPicture() {
    if (!picture_) picture_ = std::make_unique<TPicture>();
    return picture_.get();
}

std::string TCustomqmBlobPopup::GetTextValue() const {
    return edit_->GetText();
}

void TCustomqmBlobPopup::SetTextValue(const std::string& value) {
    edit_->SetText(value);
}

void TCustomqmBlobPopup::CreateParams(TCreateParams& params) {
    TqmInplacePopupControl::CreateParams(params);
    // The wrap and scroll bar settings are handed over before the edit adds its window styles.
    // They therefore take effect when the window is created, not when the public fields are
    // assigned.
    if (mode_ == 0) {
        edit_->SetWordWrap(MemoWordWrap);
        edit_->SetScrollBars(static_cast<int>(MemoScrollBars));
        edit_->AddStyles(params);
    }
    params.WindowClassStyle |= CS_SAVEBITS;
}

QWidget* TCustomqmBlobPopup::CreateNativeWidget(QWidget* host) {
    // In memo mode the edit supplies the window's widget. That widget is new each time, so font
    // and colour must be applied again after every creation.
    if (mode_ != 0) return TqmInplacePopupControl::CreateNativeWidget(host);
    QWidget* widget = edit_->CreateWidget(host);
    edit_->ApplyFont();
    edit_->ApplyColor();
    return widget;
}

void TCustomqmBlobPopup::DestroyWnd() {
    // The edit lets go of its widget first, while the window that hosts it still exists.
    edit_->DestroyWidget();
    TqmInplacePopupControl::DestroyWnd();
}

void TCustomqmBlobPopup::FontChanged() {
    edit_->ApplyFont();
    TqmInplacePopupControl::FontChanged();
}

void TCustomqmBlobPopup::ColorChanged() {
    edit_->ApplyColor();
    TqmInplacePopupControl::ColorChanged();
}

int TCustomqmBlobPopup::FrameWidth() const {
    return Flat ? 1 : 2;
}

// All buttons share the width of the widest present caption plus two digits of padding. With
// captions 16 and 36 pixels wide and "00" 12 pixels wide, both buttons are 48 wide.
int TCustomqmBlobPopup::ButtonWidth() const {
    TMeasure measure(const_cast<TCustomqmBlobPopup*>(this)->GetFont());
    int width = 0;
    for (int button = pbOK; button <= pbClose; ++button)
        if (HasButton(static_cast<TButton>(button)))
            width = std::max(width, measure.Canvas()->TextWidth(StripHotkey(ButtonCaption(button)) + "00"));
    return width;
}

// GetButtonRect repeats these terms and must change with them. With text 13 high, font size 8 and
// the raised look, the sum is 2 * 4 + 4 + 20 = 32: buttons 20 high start 8 below the view and
// leave 4 underneath.
int TCustomqmBlobPopup::GetButtonBarHeight() const {
    TFont* font = const_cast<TCustomqmBlobPopup*>(this)->GetFont();
    TMeasure measure(font);
    const int v = measure.Canvas()->TextHeight("Wg") / 3;
    const int border = Flat ? 2 : 4;
    return 2 * v + border + MulDiv(font->GetSize(), 5, 2);
}

TSize TCustomqmBlobPopup::GetMinimumSize() const {
    TMeasure measure(const_cast<TCustomqmBlobPopup*>(this)->GetFont());
    const int gap = measure.Canvas()->TextWidth("0");
    const int margin = Sizeable ? GetSystemMetrics(SM_CXVSCROLL) : gap;
    int count = 0;
    for (int button = pbOK; button <= pbClose; ++button)
        count += HasButton(static_cast<TButton>(button));
    // Every button brings a gap, so one gap is taken off again. With dialog frame 3, margin 17,
    // gap 6 and two raised buttons of 48, the result is 6 + 34 + 108 + 2 - 6 + 2 = 146.
    const int width = 2 * GetSystemMetrics(SM_CXDLGFRAME) + 2 * margin + (ButtonWidth() + gap) * count +
                      (Flat ? 0 : 2) - gap + 2;
    return {width, 3 * GetSystemMetrics(SM_CYHSCROLL) + GetButtonBarHeight()};
}

TRect TCustomqmBlobPopup::GetViewRect() const {
    const int frame = FrameWidth();
    const TRect client = GetClientRect();
    // The lower bounds keep the rectangle from turning inside out in a tiny window. A height of 20
    // with frame 2 and bar 32 would put the bottom at -14; it becomes 2, an empty view.
    return TRect(frame, frame, std::max(frame, client.Right - frame),
                 std::max(frame, client.Bottom - frame - GetButtonBarHeight()));
}

TRect TCustomqmBlobPopup::GetNativeRect() const {
    // In memo mode the edit covers just the view, so the frame and the bar around it remain for
    // PaintWindow to draw and for the mouse methods to handle.
    return mode_ == 0 ? GetViewRect() : TqmInplacePopupControl::GetNativeRect();
}

TRect TCustomqmBlobPopup::GetButtonRect(TButton button) const {
    // The empty rectangle contains no point, so ButtonAt cannot report a button that is not
    // present.
    if (!HasButton(button)) return {};
    TFont* font = const_cast<TCustomqmBlobPopup*>(this)->GetFont();
    TMeasure measure(font);
    const int gap = measure.Canvas()->TextWidth("0");
    // A sizeable popup uses the scroll bar width as its margin, which keeps the buttons clear of
    // the size grip in the corner.
    const int margin = Sizeable ? GetSystemMetrics(SM_CXVSCROLL) : gap;
    const int width = ButtonWidth(), height = MulDiv(font->GetSize(), 5, 2);
    const int top = GetViewRect().Bottom + (Flat ? 2 : 4) + measure.Canvas()->TextHeight("Wg") / 3;
    // With a client width of 200, frame 2, margin 17, button width 48 and gap 6, the row ends at
    // 181. Cancel then spans 133 to 181, and OK, moved left by 54, spans 79 to 127.
    int right = GetClientRect().Right - FrameWidth() - margin;
    // From the right: Close, Cancel, OK.
    for (int other = pbClose; other > button; --other)
        if (HasButton(static_cast<TButton>(other))) right -= width + gap;
    return TRect(right - width, top, right, top + height);
}

int TCustomqmBlobPopup::ButtonAt(const TPoint& point) const {
    for (int button = pbOK; button <= pbClose; ++button)
        if (PtInRect(GetButtonRect(static_cast<TButton>(button)), point)) return button;
    return -1;
}

void TCustomqmBlobPopup::DrawButtonBar(HDC dc) {
    const TRect client = GetClientRect();
    const TRect view = GetViewRect();
    TRect bar(client.Left, view.Bottom, client.Right, client.Bottom);
    FillRect(dc, bar, GetSysColorBrush(COLOR_BTNFACE));
    // The separator above the bar.
    TRect line(view.Left, view.Bottom, view.Right, view.Bottom + 1);
    FillRect(dc, line, GetSysColorBrush(COLOR_BTNSHADOW));
    SetBkMode(dc, TRANSPARENT);
    dc->SetFont(GetFont());
    for (int button = pbOK; button <= pbClose; ++button) {
        if (!HasButton(static_cast<TButton>(button))) continue;
        TRect rect = GetButtonRect(static_cast<TButton>(button));
        // A held button looks pushed only while the pointer is over it, which tells the user that
        // releasing elsewhere does nothing.
        const bool down = pressed_ == button && hot_;
        UINT state = DFCS_BUTTONPUSH;
        if (down) state |= DFCS_PUSHED;
        if (Flat) state |= DFCS_FLAT;
        DrawFrameControl(dc, rect, DFC_BUTTON, state);
        // OK stays grey until something was modified.
        SetTextColor(dc, GetSysColor(button == pbOK && !GetModified() ? COLOR_BTNSHADOW : COLOR_BTNTEXT));
        if (down) OffsetRect(rect, 1, 1);
        DrawText(dc, ButtonCaption(button), rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (Sizeable) {
        const int side = GetSystemMetrics(SM_CXVSCROLL);
        TRect grip(client.Right - side, client.Bottom - side, client.Right, client.Bottom);
        DrawFrameControl(dc, grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
}

void TCustomqmBlobPopup::PaintWindow(HDC dc) {
    TRect client = GetClientRect();
    // The frame: a sunken line when flat, a raised edge otherwise.
    TRect frame = client;
    DrawEdge(dc, frame, Flat ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT);
    DrawButtonBar(dc);
    // In memo mode the edit paints the view itself.
    if (mode_ == 0) return;
    const TRect view = GetViewRect();
    dc->GetBrush()->SetStyle(bsSolid);
    dc->GetBrush()->SetColor(GetColor());
    TGraphic* graphic = picture_ ? picture_->GetGraphic() : nullptr;
    // No picture, or one fitted to the view, needs no scroll offset. The code below is for a
    // picture shown at its own size.
    if (!graphic || graphic->GetEmpty() || PictureAutoSize) {
        DrawPicture(dc, view, GetPicture(), nullptr, false, false, true);
        return;
    }
    SaveDC(dc);
    // The picture can be larger than the view and is drawn shifted by the scroll offset. Without
    // the clip it would paint over the frame and the button bar; RestoreDC takes the clip away
    // again.
    IntersectClipRect(dc, view.Left, view.Top, view.Right, view.Bottom);
    dc->FillRect(view);
    dc->Draw(view.Left - scroll_.X, view.Top - scroll_.Y, graphic);
    RestoreDC(dc, -1);
}

void TCustomqmBlobPopup::UpdateScrollBars() {
    // In memo mode the scroll bars belong to the edit.
    if (!HandleAllocated() || mode_ != 1) return;
    const TRect view = GetViewRect();
    TGraphic* graphic = picture_ ? picture_->GetGraphic() : nullptr;
    const bool scrolls = graphic && !graphic->GetEmpty() && !PictureAutoSize;
    const int width = scrolls ? graphic->GetWidth() : 0, height = scrolls ? graphic->GetHeight() : 0;
    for (const auto& [bar, size, page] :
         {std::tuple{SB_HORZ, width, view.Width()}, {SB_VERT, height, view.Height()}}) {
        TScrollInfo info;
        info.fMask = SIF_ALL;
        // No range while the picture fits.
        info.nMax = size > page ? size - 1 : 0;
        // A 300 pixel picture in a 200 pixel view gives nMax 299 and nPage 200, so the thumb stops
        // at 299 - 199 = 100. That is the same limit ScrollTo clamps to.
        info.nPage = static_cast<UINT>(std::max(page, 0));
        info.nPos = bar == SB_HORZ ? scroll_.X : scroll_.Y;
        SetScrollInfo(GetHandle(), bar, info, true);
    }
}

void TCustomqmBlobPopup::ScrollTo(int x, int y) {
    TGraphic* graphic = picture_ ? picture_->GetGraphic() : nullptr;
    if (!graphic || PictureAutoSize) return;
    const TRect view = GetViewRect();
    // The inner max keeps the upper bound from dropping below 0 when the picture is smaller than
    // the view, since std::clamp requires ordered bounds.
    const TPoint next{std::clamp(x, 0, std::max(graphic->GetWidth() - view.Width(), 0)),
                      std::clamp(y, 0, std::max(graphic->GetHeight() - view.Height(), 0))};
    if (next.X == scroll_.X && next.Y == scroll_.Y) return;
    scroll_ = next;
    UpdateScrollBars();
    Invalidate();
}

void TCustomqmBlobPopup::Resize() {
    TqmInplacePopupControl::Resize();
    // Growing the view can leave the offset past the new limit. A 300 pixel picture scrolled to
    // 100 goes back to 20 when the view grows from 200 to 280. ScrollTo returns early if the
    // offset is unchanged, so the bars are updated separately for the new page size.
    ScrollTo(scroll_.X, scroll_.Y);
    UpdateScrollBars();
    Invalidate();
}

void TCustomqmBlobPopup::ShowPopup() {
    scroll_ = Point(0, 0);
    TqmInplacePopupControl::ShowPopup();
    UpdateScrollBars();
    if (CanFocus()) SetFocus();
}

// The order matters: text and size are taken while the window is still visible, then it is hidden,
// then the value is saved from the copy. Closing a popup that is already hidden leaves the copy
// and the stored size alone.
void TCustomqmBlobPopup::ClosePopup() {
    const bool visible = HandleAllocated() && IsWindowVisible(GetHandle());
    if (visible) {
        closedText_ = edit_->GetText();
        DoStoreSize();
    }
    TqmInplacePopupControl::ClosePopup();
    if (AlwaysSaveText) DoSave();
}

void TCustomqmBlobPopup::CloseWithButton(TButton button) {
    // The flag must be set before ClosePopup, because with AlwaysSaveText that call saves. For OK,
    // ClosePopup may already have saved, and the DoSave after it then finds the flag set and does
    // nothing.
    if (button == pbCancel || button == pbClose) savedOrCancelled_ = true;
    ClosePopup();
    if (button == pbOK) DoSave();
}

void TCustomqmBlobPopup::DoStoreSize() {
    if (OnStoreSize) OnStoreSize(GetWidth(), GetHeight());
}

void TCustomqmBlobPopup::DoSave() {
    if (!savedOrCancelled_ && GetModified() && OnSave) OnSave(this);
    // Set even when nothing was modified, so the first save attempt settles the matter until
    // DropDown resets the flag for the next opening.
    savedOrCancelled_ = true;
}

void TCustomqmBlobPopup::MemoTextChanged() {
    // The repaint lets the OK caption change from grey as soon as the memo counts as modified.
    InvalidateRect(HandleAllocated() ? GetHandle() : nullptr, nullptr, false);
}

void TCustomqmBlobPopup::PictureChanged() {
    // An offset into the old picture may lie outside the new one, so the view starts again at the
    // top left.
    scroll_ = Point(0, 0);
    pictureModified_ = true;
    UpdateScrollBars();
    Invalidate();
}

void TCustomqmBlobPopup::CopyPicture() {
    // Copying is allowed in a read-only popup, since it changes nothing.
    if (mode_ == 1 && picture_ && picture_->GetGraphic()) Clipboard()->Assign(picture_.get());
}

void TCustomqmBlobPopup::CutPicture() {
    if (mode_ != 1) return;
    // In a read-only popup DeletePicture refuses, so cutting amounts to copying.
    CopyPicture();
    DeletePicture();
}

void TCustomqmBlobPopup::DeletePicture() {
    if (mode_ != 1 || readOnly_) return;
    // The empty picture still counts as a change; when it is saved, WritePictureToField clears the
    // field.
    GetPicture()->SetGraphic(nullptr);
    PictureChanged();
}

void TCustomqmBlobPopup::PastePicture() {
    if (mode_ != 1 || readOnly_ || !ClipboardHasPicture()) return;
    try {
        GetPicture()->Assign(Clipboard());
    } catch (...) {
        // The popup is closed before the exception travels on. PictureChanged is skipped, so a
        // failed paste does not mark the picture as modified.
        ClosePopup();
        throw;
    }
    PictureChanged();
}

void TCustomqmBlobPopup::SavePictureToFile() {
    TGraphic* graphic = picture_ ? picture_->GetGraphic() : nullptr;
    if (mode_ != 1 || !graphic) return;
    std::unique_ptr<TSavePictureDialog, TObjectFree> dialog(new TSavePictureDialog(nullptr));
    const bool bitmap = dynamic_cast<TBitmap*>(graphic) != nullptr;
    dialog->SetFilter(bitmap ? "Bitmaps (*.bmp)|*.bmp" : "Pictures (*.png)|*.png");
    dialog->SetDefaultExt(bitmap ? "bmp" : "png");
    if (dialog->Execute()) {
        // Written beside the target and moved over it, so a failure keeps an older file whole.
        ReplaceFile(dialog->GetFileName(), graphic->SaveToBytes());
    }
    // Runs after a cancelled dialog as well, and returns the view to the top left because
    // ShowPopup resets the offset.
    ShowPopup();
}

void TCustomqmBlobPopup::LoadPictureFromFile() {
    if (mode_ != 1 || readOnly_) return;
    std::unique_ptr<TOpenPictureDialog, TObjectFree> dialog(new TOpenPictureDialog(nullptr));
    if (dialog->Execute()) {
        try {
            GetPicture()->LoadFromFile(dialog->GetFileName());
        } catch (...) {
            ClosePopup();
            throw;
        }
        PictureChanged();
    }
    ShowPopup();
}

void TCustomqmBlobPopup::KeyDown(WORD& key, TShiftState shift) {
    const bool alt = shift.Contains(ssAlt);
    auto* editor = dynamic_cast<TqmInplaceBlobEdit*>(GetEditor());
    // Tab leaves the memo and moves to the neighbouring column, backwards with Shift. The
    // character message that belongs to the key is removed so that it does not arrive as text
    // afterwards.
    if (key == VK_TAB && !MemoWantTabs) {
        ClosePopup();
        if (editor) editor->MoveColumnFocus(shift.Contains(ssShift));
        KillMessage(HandleAllocated() ? GetHandle() : nullptr, WM_CHAR);
        key = 0;
        return;
    }
    // Closing this way counts as neither OK nor Cancel. With AlwaysSaveText the value is written
    // inside ClosePopup, so the modified flag may be cleared only after it; otherwise the changes
    // are dropped.
    if (IsDropDownKey(key, shift)) {
        ClosePopup();
        SetModified(false);
        key = 0;
        return;
    }
    const bool cancelKey = alt && ((HasButton(pbCancel) && key == Accelerator(ButtonCaption(pbCancel))) ||
                                   (HasButton(pbClose) && key == Accelerator(ButtonCaption(pbClose))));
    // Escape goes through the Cancel path even when Close is the only button, which sets the flag
    // that blocks saving under AlwaysSaveText.
    if (key == VK_ESCAPE || cancelKey) {
        SetModified(false);
        CloseWithButton(pbCancel);
        if (cancelKey) DestroyHandle();
        key = 0;
        return;
    }
    const bool okKey = alt && HasButton(pbOK) && key == Accelerator(ButtonCaption(pbOK));
    // Plain Enter is left to the memo as a line break, so OK needs Ctrl+Enter or its Alt letter.
    // Ctrl+Enter also closes a read-only popup, where nothing is modified and so nothing is
    // written.
    if ((key == VK_RETURN && shift.Contains(ssCtrl)) || okKey) {
        CloseWithButton(pbOK);
        if (okKey) DestroyHandle();
        key = 0;
        return;
    }
    TqmInplacePopupControl::KeyDown(key, shift);
    if (mode_ != 1) return;
    // The shift state is compared as a whole, so Ctrl+Shift+Insert matches neither command. In
    // memo mode the method has already returned, leaving these keys to the edit.
    if (key == VK_INSERT && shift == TShiftState{ssShift}) PastePicture();
    if (key == VK_INSERT && shift == TShiftState{ssCtrl}) CopyPicture();
    if (key == VK_DELETE && shift == TShiftState{ssShift}) CutPicture();
}

void TCustomqmBlobPopup::KeyPress(char& key) {
    // Ctrl+Enter produces this character. It is swallowed so that the OK shortcut does not also
    // add a line break to the memo.
    if (key == '\n' && HasButton(pbOK)) {
        key = 0;
        return;
    }
    if (mode_ == 1) {
        // 3, 22 and 24 are the control characters of Ctrl+C, Ctrl+V and Ctrl+X.
        if (key == 3) CopyPicture();
        if (key == 22) PastePicture();
        if (key == 24) CutPicture();
    }
    TqmInplacePopupControl::KeyPress(key);
}

void TCustomqmBlobPopup::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TqmInplacePopupControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    const TPoint point{x, y};
    const int side = GetSystemMetrics(SM_CXVSCROLL);
    const TRect client = GetClientRect();
    if (Sizeable && x >= client.Right - side && y >= client.Bottom - side) {
        sizing_ = true;
        // The start point is kept in screen coordinates, so the drag distance does not depend on
        // the window being resized.
        sizeStart_ = ClientToScreen(point);
        sizeAtStart_ = {GetWidth(), GetHeight()};
        return;
    }
    pressed_ = ButtonAt(point);
    // OK ignores presses until something was modified.
    if (pressed_ == pbOK && !GetModified()) pressed_ = -1;
    hot_ = pressed_ >= 0;
    Invalidate();
}

void TCustomqmBlobPopup::MouseMove(TShiftState shift, int x, int y) {
    TqmInplacePopupControl::MouseMove(shift, x, y);
    if (sizing_) {
        const TPoint now = ClientToScreen(Point(x, y));
        const TSize minimum = GetMinimumSize();
        // The size is computed from the start of the drag, not from the last move, so rounding at
        // the minimum cannot add up. From a width of 200, dragging 30 right gives 230, while 100
        // left would give 100 and is held at the minimum, say 146.
        SetBounds(GetLeft(), GetTop(), std::max(sizeAtStart_.cx + now.X - sizeStart_.X, minimum.cx),
                  std::max(sizeAtStart_.cy + now.Y - sizeStart_.Y, minimum.cy));
        return;
    }
    if (pressed_ < 0) return;
    const bool hot = ButtonAt(Point(x, y)) == pressed_;
    if (hot == hot_) return;
    hot_ = hot;
    Invalidate();
}

void TCustomqmBlobPopup::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TqmInplacePopupControl::MouseUp(button, shift, x, y);
    if (sizing_) {
        sizing_ = false;
        return;
    }
    // The press state is cleared before the button acts, because CloseWithButton hides the popup
    // and the same object is reused at the next opening. A release away from the pressed button
    // triggers nothing.
    const int released = pressed_;
    pressed_ = -1;
    hot_ = false;
    Invalidate();
    if (released >= 0 && ButtonAt(Point(x, y)) == released) CloseWithButton(static_cast<TButton>(released));
}

void TCustomqmBlobPopup::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_GETDLGCODE:
        TqmInplacePopupControl::Dispatch(message);
        // The base answers first and the flags are added to its result, so Tab, Enter, Escape and
        // the arrows reach KeyDown instead of being used for dialog navigation.
        message.Result |= DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTARROWS;
        return;
    case WM_ERASEBKGND:
        // PaintWindow covers the picture view itself, so erasing first would just cause flicker.
        if (mode_ == 1) {
            message.Result = 1;
            return;
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const bool horizontal = message.Msg == WM_HSCROLL;
        const TRect view = GetViewRect();
        const int line = GetSystemMetrics(horizontal ? SM_CXHSCROLL : SM_CYVSCROLL);
        const int page = horizontal ? view.Width() : view.Height();
        int position = horizontal ? scroll_.X : scroll_.Y;
        const int code = message.WParamLo();
        const int thumb = static_cast<short>(message.WParamHi());
        switch (code) {
        case SB_LINEUP:
            position -= line;
            break;
        case SB_LINEDOWN:
            position += line;
            break;
        case SB_PAGEUP:
            position -= page;
            break;
        case SB_PAGEDOWN:
            position += page;
            break;
        case SB_TOP:
            position = 0;
            break;
        case SB_BOTTOM:
            // Far beyond any real picture size; ScrollTo clamps it to the end.
            position = 1 << 30;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            position = thumb <= 0 ? 0 : thumb;
            break;
        default:
            // Other codes, such as the end of a scroll, leave the position as it is.
            return;
        }
        if (horizontal)
            ScrollTo(position, scroll_.Y);
        else
            ScrollTo(scroll_.X, position);
        return;
    }
    default:
        break;
    }
    TqmInplacePopupControl::Dispatch(message);
}

void TCustomqmBlobPopup::DefaultHandler(TMessage& message) {
    // The edit gets the first chance at a message in memo mode, and what it does not handle goes
    // on to the base.
    if (mode_ == 0 && edit_->DefaultHandler(message)) return;
    TqmInplacePopupControl::DefaultHandler(message);
}

// ---------------------------------------------------------------------------------------------
// TqmInplaceBlobEdit

TqmInplaceBlobEdit::TqmInplaceBlobEdit(TComponent* owner) : TqmInplaceDropDownEdit(owner) {
    // The popup takes the focus and its own keys; a press anywhere in the cell opens it.
    SetHandleDropDownKeys(false);
    SetWholeAreaIsButton(true);
}

int TqmInplaceBlobEdit::GetStateIndex() {
    TField* field = GetBlobField();
    if (!field) return 1;
    const int kind = GetBlobKindOfField(field);
    // IsNull is asked only when the dataset is active; otherwise the look with data is shown. An
    // active Null memo field gives 3 - 1 = 2, the empty memo image.
    return field->GetDataSet() && field->GetDataSet()->GetActive() && field->IsNull() ? kind - 1 : kind;
}

std::string TqmInplaceBlobEdit::GetBlobText() {
    TField* field = GetBlobField();
    if (!field) return "";
    // PaintWindow calls this for the text style, so a field that cannot be read as text shows an
    // empty cell instead of raising an error during painting.
    try {
        return field->GetAsString();
    } catch (const Exception&) {
        return "";
    }
}

int TqmInplaceBlobEdit::GetMemoMaxLength() {
    return TqmInplaceEdit::GetMaxLength();
}

void TqmInplaceBlobEdit::InitEditor() {
    TqmInplaceDropDownEdit::InitEditor();
    SetEditText("");
    Invalidate();
}

TRect TqmInplaceBlobEdit::GetNativeRect() const {
    // The empty rectangle leaves no room for a native edit, so PaintWindow draws the whole cell.
    return Rect(0, 0, 0, 0);
}

void TqmInplaceBlobEdit::PaintWindow(HDC dc) {
    TqmInplaceDropDownEdit::PaintWindow(dc);
    TRect area = GetClientRect();
    // The inherited painting has already drawn the button, so the fill stops at its left edge.
    area.Right = GetButtonRect().Left;
    dc->GetBrush()->SetColor(GetColor());
    dc->FillRect(area);
    InflateRect(area, -1, -1);
    const TqmBlobPaintStyle style = GetBlobPaintStyle();
    if (style == bpsIcon) {
        TCustomImageList* images = BlobStateImages();
        const int index = GetStateIndex();
        // GetStateIndex is virtual, and an override may return a value outside the list; then no
        // image is drawn.
        if (index >= 0 && index < images->GetCount())
            images->Draw(dc, area.Left + (area.Width() - images->GetWidth()) / 2,
                         area.Top + (area.Height() - images->GetHeight()) / 2, index);
        return;
    }
    dc->SetFont(GetFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(GetFont()->GetColor()));
    DrawText(dc, style == bpsText ? GetBlobText() : GetText(), area,
             DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
}

void TqmInplaceBlobEdit::KeyDown(WORD& key, TShiftState shift) {
    if (IsDropDownKey(key, shift)) {
        DropDown();
        key = 0;
        return;
    }
    // The cell has no caret to move, so the plain arrows go to the neighbouring column. With a
    // modifier they pass to the inherited handling.
    if ((key == VK_LEFT || key == VK_RIGHT) && shift.Empty()) {
        MoveColumnFocus(key == VK_LEFT);
        key = 0;
        return;
    }
    // Swallowed, so Delete in the cell does not touch the field's value.
    if (key == VK_DELETE) {
        key = 0;
        return;
    }
    TqmInplaceDropDownEdit::KeyDown(key, shift);
}

void TqmInplaceBlobEdit::KeyPress(char& key) {
    // Typing starts an empty memo that is open; the editor itself takes no text.
    if (popup_ && GetDroppedDown() && popup_->Focused() && popup_->GetMemoText().empty())
        PostMessage(popup_->GetHandle(), WM_CHAR, static_cast<unsigned char>(key), 0);
    key = 0;
}

void TqmInplaceBlobEdit::WndProc(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        TqmInplaceDropDownEdit::WndProc(message);
        message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        return;
    }
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    TqmInplaceDropDownEdit::WndProc(message);
}

void TqmInplaceBlobEdit::UpdateMenuStates() {
    TGraphic* graphic = popup_->GetPicture()->GetGraphic();
    const bool empty = !graphic || graphic->GetEmpty();
    const bool readOnly = popup_->GetReadOnly();
    // The order must match the menu items: cut, copy, paste, delete, save, load. Copy and save
    // need just a picture, while the commands that change it also need a popup that is not
    // read-only.
    const bool enabled[] = {!empty && !readOnly, !empty, !readOnly && ClipboardHasPicture(),
                            !empty && !readOnly, !empty, !readOnly};
    for (int item = 0; item < 6; ++item) {
        TMenuItem* menuItem = pictureMenu_->GetItems()->GetItems(item);
        menuItem->SetEnabled(enabled[item]);
        if (item >= 4) menuItem->SetVisible(GetShowExPopupItems());
    }
}

void TqmInplaceBlobEdit::DropDown() {
    // A second request while the popup is visible is ignored; going on would reload the field and
    // lose what the user has typed.
    if (popup_ && GetDroppedDown() && IsWindowVisible(popup_->GetHandle())) return;
    const int kind = GetPopupKind();
    // The button event fires before the kind is checked, so a column with nothing to open (-1) can
    // still react to its button.
    if (!GetReadOnly()) DoEditButtonClick();
    if (kind < 0) return;
    // The popup is made at the first opening and then reused, so every setting below has to be
    // assigned again each time or the previous opening's value would remain.
    if (!popup_) {
        popup_ = new TCustomqmBlobPopup(this);
        popup_->SetEditor(this);
        popup_->SetPopupMode(true);
    }
    popup_->SetPopupMenu(nullptr);
    popup_->AlwaysSaveText = GetAlwaysSaveText();
    popup_->PictureAutoSize = GetPictureAutoSize();
    popup_->SetColor(GetColor());
    popup_->GetFont()->Assign(GetFont());
    popup_->Flat = IsPopupFlat();
    popup_->closedText_.clear();
    // Without this reset, DoSave would treat the popup as already settled from the second opening
    // on and write nothing.
    popup_->savedOrCancelled_ = false;
    popup_->Sizeable = GetSizeablePopup();
    popup_->MemoScrollBars = GetMemoScrollBars();
    popup_->MemoWantTabs = GetMemoWantTabs();
    popup_->MemoWordWrap = GetMemoWordWrap();
    // A change of mode recreates the window, and CreateParams reads the wrap and scroll bar
    // settings then, so they are assigned first.
    popup_->SetMode(kind);
    bool readOnly = GetReadOnly();
    TField* field = GetBlobField();
    if (kind == 0) {
        popup_->MemoMaxLength = GetMemoMaxLength();
        // The limit from the previous opening is lifted before loading, so it cannot cut off the
        // new text or the message.
        popup_->edit_->SetMaxLength(0);
        const std::string text = AdjustLineBreaks(field ? field->GetAsString() : std::string());
        // With a limit of 100, a text of 101 bytes after line break adjustment opens as the
        // message, and one of 100 loads normally with the limit then set on the edit. A limit of 0
        // means none.
        if (popup_->MemoMaxLength > 0 && static_cast<int>(text.size()) > popup_->MemoMaxLength) {
            // Shown, never written: the popup opens read-only with Close alone.
            popup_->SetMemoText(Format("(%s)", {"Text exceeds memo capacity"}));
            readOnly = true;
        } else {
            popup_->SetMemoText(text);
            popup_->edit_->SetMaxLength(popup_->MemoMaxLength);
        }
    } else {
        // A value no picture can be read from leaves the picture empty.
        LoadPictureFromValue(popup_->GetPicture(), GetGraphicClass(), field ? field->GetAsVariant() : Null);
        // The menu is built once, at the first picture opening, even if it is not attached,
        // because UpdateMenuStates below needs it.
        if (!pictureMenu_) {
            pictureMenu_ = new TPopupMenu(this);
            for (int item = 0; item < 6; ++item) {
                auto* menuItem = new TMenuItem(pictureMenu_);
                menuItem->SetCaption(LoadStr(SCutItem + item));
                menuItem->SetTag(item);
                menuItem->OnClick = [this, item](TObject*) {
                    switch (item) {
                    case 0:
                        popup_->CutPicture();
                        break;
                    case 1:
                        popup_->CopyPicture();
                        break;
                    case 2:
                        popup_->PastePicture();
                        break;
                    case 3:
                        popup_->DeletePicture();
                        break;
                    case 4:
                        popup_->SavePictureToFile();
                        break;
                    default:
                        popup_->LoadPictureFromFile();
                        break;
                    }
                };
                pictureMenu_->GetItems()->Add(menuItem);
            }
            pictureMenu_->OnPopup = [this](TObject*) { UpdateMenuStates(); };
        }
        if (GetShowPicturePopup()) popup_->SetPopupMenu(pictureMenu_);
    }
    popup_->SetReadOnly(readOnly);
    // Done after loading, so that filling the memo or the picture does not count as a change by
    // the user.
    popup_->SetModified(false);
    popup_->SetButtons(readOnly ? TCustomqmBlobPopup::CloseOnly : TCustomqmBlobPopup::OKCancel);
    if (kind == 1) UpdateMenuStates();
    // Assigned at every opening because SavePopupValue clears it when it runs.
    popup_->OnSave = [this](TCustomqmBlobPopup* popup) { SavePopupValue(popup); };
    popup_->OnStoreSize = [this](int width, int height) { StorePopupSize(width, height); };
    // Placement comes after mode, picture, frame style and buttons are set, since the size depends
    // on all of them.
    PlaceBlobPopup();
    SetPopupWindow(popup_);
    SetDroppedDown(true);
    popup_->ShowPopup();
}

void TqmInplaceBlobEdit::PlaceBlobPopup() {
    TRect area;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    TRect editor;
    GetWindowRect(GetHandle(), editor);
    // The popup may go below or above the cell, so the larger space counts. In a work area from 0
    // to 1000 with the cell at 700 to 720, there are 280 below and 700 above, so the limit is 700.
    const int limit = std::max(area.Bottom - editor.Bottom, editor.Top - area.Top);
    const int frameX = 2 * popup_->FrameWidth();
    const int frameY = 2 * popup_->FrameWidth() + popup_->GetButtonBarHeight();
    int width = GetPopupWidth() - frameX, height = GetPopupHeight() - frameY;
    TGraphic* graphic = popup_->GetMode() == 1 ? popup_->GetPicture()->GetGraphic() : nullptr;
    if (graphic && !graphic->GetEmpty() && popup_->PictureAutoSize) {
        // The picture's size, scaled down to what the work area holds.
        width = graphic->GetWidth();
        height = graphic->GetHeight();
        // Width is fitted first, then height from the reduced values, which keeps the proportions.
        // A 3000 by 2000 picture with room for 1900 by 664 becomes 1900 by 1267, then 996 by 664.
        if (width > area.Width() - frameX) {
            height = MulDiv(height, area.Width() - frameX, width);
            width = area.Width() - frameX;
        }
        if (height > limit - frameY) {
            width = MulDiv(width, limit - frameY, height);
            height = limit - frameY;
        }
    }
    const TSize minimum = popup_->GetMinimumSize();
    // The minimum size wins over the work area. Raising the upper bound to at least the minimum
    // also keeps std::clamp's bounds in order on a very small screen.
    popup_->SetBounds(0, 0, std::clamp(width + frameX, minimum.cx, std::max(area.Width(), minimum.cx)),
                      std::clamp(height + frameY, minimum.cy, std::max(limit, minimum.cy)));
    PlacePopup(popup_);
}

void TqmInplaceBlobEdit::SavePopupValue(TCustomqmBlobPopup* popup) {
    popup->OnSave = nullptr;
    TField* field = GetBlobField();
    // A value from another popup, without a field or for a field that may not be modified is
    // dropped silently; the popup is already hidden by then.
    if (popup != popup_ || !field || !CanModify()) return;
    if (popup->GetMode() == 0) {
        // The popup is hidden here, so GetMemoText returns the copy taken at closing. The field's
        // old text is passed along so that its style of line breaks can be kept.
        field->SetAsString(KeepLineBreaks(popup->GetMemoText(), field->GetAsString()));
        return;
    }
    TPicture* picture = popup->GetPicture();
    TGraphic* graphic = picture->GetGraphic();
    // The picture is passed by reference, so an override may put another one in its place, and
    // that one is written. An empty picture skips the hook and clears the field.
    if (graphic && !graphic->GetEmpty()) DoAssignPicture(picture);
    WritePictureToField(field, picture);
}
