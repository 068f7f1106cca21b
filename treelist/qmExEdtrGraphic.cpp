// The graphic editor, its popup tool bar and the picture routines. Pictures are read through the
// graphics layer, whose image reader keeps Qt's allocation limit: a blob that declares a huge image
// fails like any unreadable one, and every failure leaves the picture empty.
#include "treelist/qmExEdtrGraphic.h"

#include "platform/forms/Clipboard.h"
#include "platform/forms/Resources.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Graphics.h"
#include "platform/stdctrls/Buttons.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/Menus.h"
#include "treelist/DrawUtils.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int SToolBarCaption = 38914; // "Cu&t" ... "&Save To..." (38914-38919)
constexpr int SToolBarHint = 38920;    // "Cut" ... "Save to file..." (38920-38925)
constexpr int SToolBox = 38926;        // "Toolbox"
// In the order of the button indexes 0 to 5, as are the caption and hint resource numbers. The
// custom button, index 6, has no entry here.
const char* const GlyphNames[] = {"QMTOOL_CUT",    "QMTOOL_COPY", "QMTOOL_PASTE",
                                  "QMTOOL_DELETE", "QMTOOL_LOAD", "QMTOOL_SAVE"};

// Marks a tool bar position that is not set; the focus code compares against it before it uses a
// position.
const TPoint NoPosition = Point(-10000, -10000);

bool SamePoint(const TPoint& a, const TPoint& b) {
    return a.X == b.X && a.Y == b.Y;
}

// Reads a little-endian word: the bytes 00 01 give 256. The casts to unsigned char keep bytes from
// 80 hex up from being sign-extended. Both at and at + 1 must lie inside the string.
std::uint16_t Word16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t Word32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(Word16(bytes, at)) |
           (static_cast<std::uint32_t>(Word16(bytes, at + 2)) << 16);
}

// Used both to enable the Paste button and to check again when it is pressed, so the two agree on
// what counts as a picture.
bool ClipboardHasPicture() {
    return Clipboard()->HasFormat(CF_BITMAP) || Clipboard()->HasFormat(CF_PICTURE);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Picture routines

void TMemoryStreamReadOnly::SetPointer(const void* memory, std::int64_t size) {
    // The stream only borrows the memory: the caller must keep it alive and unchanged for as long
    // as the stream is read.
    memory_ = static_cast<const char*>(memory);
    size_ = size;
    position_ = 0;
}

std::int64_t TMemoryStreamReadOnly::Read(void* buffer, std::int64_t count) {
    // Short reads are normal at the end: with size 10, position 8 and count 4, two bytes are read.
    // A position beyond the end gives 0. The count must not be negative.
    const std::int64_t available = std::clamp<std::int64_t>(size_ - position_, 0, count);
    if (available > 0) std::memcpy(buffer, memory_ + position_, static_cast<std::size_t>(available));
    position_ += available;
    return available;
}

std::int64_t TMemoryStreamReadOnly::Seek(std::int64_t offset, TSeekOrigin origin) {
    const std::int64_t base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? position_ : size_;
    // Only positions before the start are refused, and the old position is then kept. Seeking past
    // the end is allowed, and Read returns 0 there.
    if (base + offset < 0) throw EStreamError("Stream seek error");
    position_ = base + offset;
    return position_;
}

// Empties the picture first, so each early return and each failed load leaves no picture from a
// previous value behind.
void LoadPictureFromValue(TPicture* picture, TClass graphicClass, const Variant& value) {
    picture->SetGraphic(nullptr);
    if (value.VarType() != varString) return;
    const std::string bytes = value.AsString();
    // The header test below reads bytes 0 to 7, and the subtraction of 8 from the size must not
    // wrap around, so at least 8 bytes are needed.
    if (bytes.size() <= 7) return;
    TMemoryStreamReadOnly stream;
    stream.SetPointer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // The optional header: 1, 256 and the length of what follows it.
    const bool header =
        Word16(bytes, 0) == 1 && Word16(bytes, 2) == 256 && Word32(bytes, 4) == bytes.size() - 8;
    // A 108-byte value starting 01 00 00 01 64 00 00 00 has a header, as 64 hex is 100 and 108 - 8
    // is 100; reading then starts at byte 8. If one of the three fields differs, the whole value
    // is taken as the image.
    stream.Seek(header ? 8 : 0, soFromBeginning);
    try {
        // Without a graphic class, or with one that has no factory, the bytes are read as a bitmap
        // in the other branch.
        if (const TGraphicFactory factory =
                graphicClass ? TPicture::FindGraphicClass(graphicClass) : nullptr) {
            // Held by a smart pointer so that the graphic is also freed when LoadFromStream
            // throws.
            std::unique_ptr<TGraphic, TObjectFree> graphic(factory());
            graphic->LoadFromStream(&stream);
            picture->SetGraphic(graphic.get());
        } else {
            picture->GetBitmap()->LoadFromStream(&stream);
        }
    } catch (const Exception&) {
        // Truncated, unknown or oversized: no picture.
        picture->SetGraphic(nullptr);
    }
}

// Paints both picture and background of rect, using the canvas's current brush for the background.
// With highlight and a buffer, all drawing happens in the buffer and reaches the canvas in one
// copy, so the state before highlighting does not show.
void DrawPicture(TCanvas* canvas, const TRect& rect, TPicture* picture, TBitmap* buffer, bool highlight,
                 bool quickDraw, bool stretch) {
    const bool buffered = highlight && buffer;
    TCanvas* target = canvas;
    TRect area = rect;
    if (buffered) {
        EnsureBitmapSize(buffer, rect.Width(), rect.Height());
        target = buffer->GetCanvas();
        // The buffer's canvas has a brush of its own; without this the background would not get
        // the caller's colour.
        target->GetBrush()->Assign(canvas->GetBrush());
        // The buffer holds only this rectangle, so drawing in it starts at 0, 0 instead of at
        // rect's corner.
        area = Rect(0, 0, rect.Width(), rect.Height());
    }
    TGraphic* graphic = picture ? picture->GetGraphic() : nullptr;
    // The size checks also protect the divisions by width and height in the stretch branch.
    if (!graphic || graphic->GetEmpty() || graphic->GetWidth() <= 0 || graphic->GetHeight() <= 0) {
        target->FillRect(area);
    } else {
        const int width = graphic->GetWidth(), height = graphic->GetHeight();
        TRect drawn;
        // The smaller of the two scales makes both sides fit: a 200 x 200 picture in a 100 x 50
        // area gets min(0.5, 0.25) and is drawn 50 x 50. Small pictures are enlarged in the same
        // way.
        if (stretch) {
            // The largest rectangle of the picture's aspect ratio, at the left-top corner.
            const double scale = std::min(static_cast<double>(area.Width()) / width,
                                          static_cast<double>(area.Height()) / height);
            drawn = Bounds(area.Left, area.Top, static_cast<int>(width * scale),
                           static_cast<int>(height * scale));
        } else {
            // A picture smaller than the area is centred: 40 wide in 100 starts 30 from the left.
            // A larger one starts at the left or top edge and is cut off by the clipping below.
            // Each direction is decided by itself.
            const int left = width < area.Width() ? area.Left + (area.Width() - width) / 2 : area.Left;
            const int top = height < area.Height() ? area.Top + (area.Height() - height) / 2 : area.Top;
            drawn = Bounds(left, top, width, height);
        }
        // The clip changes below must not outlast this call, or the highlight and the caller's
        // later painting would be cut off; RestoreDC takes them back.
        const int saved = SaveDC(target->GetHandle());
        IntersectClipRect(target->GetHandle(), area.Left, area.Top, area.Right, area.Bottom);
        if (graphic->GetTransparent()) {
            // The background shows through a transparent picture, so it has to be filled first.
            target->FillRect(area);
            target->StretchDraw(drawn, graphic);
        } else {
            target->StretchDraw(drawn, graphic);
            // For an opaque picture the order is reversed: its rectangle is taken out of the clip
            // region and only the rest is filled. No pixel is painted twice, which avoids flicker.
            ExcludeClipRect(target->GetHandle(), drawn.Left, drawn.Top, drawn.Right, drawn.Bottom);
            target->FillRect(area);
        }
        RestoreDC(target->GetHandle(), saved);
    }
    // Nothing is left to copy here, because the buffer is used only together with the highlight.
    if (!highlight) return;
    DrawHighlightedRect(target->GetHandle(), area);
    if (buffered) canvas->CopyRect(rect, target, area);
}

// ---------------------------------------------------------------------------------------------
// Tool bar settings

TqmPopupToolBarWindow::TqmPopupToolBarWindow() = default;
TqmPopupToolBarWindow::~TqmPopupToolBarWindow() = default;

// Creates the bitmap on first request, so the result is not null. The settings keep ownership, and
// SetCustomButtonGlyph(nullptr) ends the pointer's life.
TBitmap* TqmPopupToolBarWindow::GetCustomButtonGlyph() {
    if (!customButtonGlyph_) customButtonGlyph_ = std::make_unique<TBitmap>();
    return customButtonGlyph_.get();
}

// Null drops the glyph altogether; another bitmap is copied into the settings' own one, and the
// caller keeps its bitmap.
void TqmPopupToolBarWindow::SetCustomButtonGlyph(TBitmap* value) {
    if (!value) {
        customButtonGlyph_.reset();
        return;
    }
    GetCustomButtonGlyph()->Assign(value);
}

void TqmPopupToolBarWindow::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TqmPopupToolBarWindow*>(source);
    // A source of another class is left to the base class to handle.
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    alignment_ = other->alignment_;
    buttons_ = other->buttons_;
    showCaptions_ = other->showCaptions_;
    customButtonCaption_ = other->customButtonCaption_;
    // Reads the field and not the getter, which would create an empty bitmap in the source. A
    // source without a glyph thus clears the glyph here as well.
    SetCustomButtonGlyph(other->customButtonGlyph_.get());
    visible_ = other->visible_;
}

// ---------------------------------------------------------------------------------------------
// The tool bar

TqmPopupToolBar::TqmPopupToolBar(TComponent* owner) : TForm(owner) {
    SetBorderStyle(bsToolWindow);
    SetBorderIcons({biSystemMenu});
    SetFormStyle(fsStayOnTop);
    SetCaption(LoadStr(SToolBox));
    SetShowHint(true);
    // The loop index is the button's TqmPopupToolBarButton value, and it also selects the caption,
    // the hint and the glyph. The form owns the buttons.
    for (int index = 0; index < 7; ++index) {
        auto* button = new TSpeedButton(this);
        button->SetParent(this);
        button->SetFlat(true);
        button->SetMargin(4);
        TBitmap glyph;
        if (index < 6) {
            // Captions are only stored here; LayoutButtons decides whether they are shown.
            captions_[static_cast<std::size_t>(index)] = LoadStr(SToolBarCaption + index);
            button->SetHint(LoadStr(SToolBarHint + index));
            try {
                LoadBitmapResource(glyph, GlyphNames[index]);
            } catch (const EResNotFound&) {
                // Without the program's resources the button shows its caption alone.
            }
        } else {
            // The custom button starts with a blank face-coloured glyph, which ApplySettings
            // replaces when the settings bring one.
            glyph.SetSize(16, 16);
            glyph.GetCanvas()->GetBrush()->SetColor(clBtnFace);
            glyph.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
        }
        if (!glyph.GetEmpty()) button->SetGlyph(&glyph);
        // The index is captured by value, so each button reports its own number. OnButtonClick is
        // looked up at the click and may therefore be assigned after construction.
        button->OnClick = [this, index](TObject*) {
            if (OnButtonClick) OnButtonClick(index);
        };
        buttonControls_[static_cast<std::size_t>(index)] = button;
    }
}

TqmPopupToolBar::~TqmPopupToolBar() = default;

void TqmPopupToolBar::CreateWnd() {
    TForm::CreateWnd();
    // Joins the clipboard viewer chain, so that Windows reports clipboard changes and Paste can be
    // enabled or disabled. This needs the window handle, hence after the base call.
    nextViewer_ = SetClipboardViewer(GetHandle());
    // A separate flag is needed because a null next viewer is also a valid result: it means that
    // this window is the last in the chain.
    inChain_ = true;
}

void TqmPopupToolBar::DestroyWnd() {
    // The chain must be left while the handle still exists; otherwise other viewers would go on
    // forwarding to a dead window. Clearing the fields lets a re-created window join afresh.
    if (inChain_) ChangeClipboardChain(GetHandle(), nextViewer_);
    inChain_ = false;
    nextViewer_ = nullptr;
    TForm::DestroyWnd();
}

void TqmPopupToolBar::DoClose(TCloseAction& action) {
    // Closed by its Close button: hidden until the editor opens again.
    closedByUser_ = true;
    // Hiding instead of freeing keeps the form alive, as the editor goes on using its toolBar_
    // pointer.
    action = caHide;
    TForm::DoClose(action);
}

// Takes over the settings without moving anything: the buttons follow at the next LayoutButtons,
// and the visible setting is read by ShowToolBar. Null settings leave the previous ones in force.
void TqmPopupToolBar::ApplySettings(TqmPopupToolBarWindow* settings) {
    if (!settings) return;
    buttons_ = settings->GetButtons();
    alignment_ = settings->GetAlignment();
    showCaptions_ = settings->GetShowCaptions();
    TSpeedButton* custom = buttonControls_[ptbCustom];
    captions_[ptbCustom] = settings->GetCustomButtonCaption();
    if (settings->HasCustomButtonGlyph() && !settings->GetCustomButtonGlyph()->GetEmpty())
        custom->SetGlyph(settings->GetCustomButtonGlyph());
    showSetting_ = settings->GetVisible();
}

void TqmPopupToolBar::LayoutButtons() {
    // A one-pixel bitmap serves merely as a canvas on which text can be measured in the form's
    // font.
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.GetCanvas()->GetFont()->Assign(GetFont());
    // Text 16 pixels high gives buttons of 25, text of 13 or less gives the minimum of 22.
    const int height = std::max(measure.GetCanvas()->TextHeight("Wg") + 9, 22);
    const bool vertical = alignment_ == ptaLeft || alignment_ == ptaRight;
    // Captions appear only on a bar at the left or right of the editor, where the buttons are
    // stacked and can share one width.
    const bool captions = showCaptions_ && vertical;
    int width = height + 1;
    if (captions) {
        int widest = 0;
        // Only buttons that will be shown count for the width, and StripHotkey removes the "&" so
        // that it is not measured as a character.
        for (int index = 0; index < 7; ++index)
            if (buttons_.Contains(static_cast<TqmPopupToolBarButton>(index)))
                widest = std::max(widest, measure.GetCanvas()->TextWidth(
                                              StripHotkey(captions_[static_cast<std::size_t>(index)])));
        width += widest;
    }
    // Counts the slots used so far, so hidden buttons leave no gap: with only buttons 0 and 2
    // chosen, button 2 goes to slot 1.
    int shown = 0;
    for (int index = 0; index < 7; ++index) {
        TSpeedButton* button = buttonControls_[static_cast<std::size_t>(index)];
        const bool visible = buttons_.Contains(static_cast<TqmPopupToolBarButton>(index));
        button->SetVisible(visible);
        if (!visible) continue;
        button->SetLayout(captions ? blGlyphLeft : blGlyphTop);
        button->SetCaption(captions ? captions_[static_cast<std::size_t>(index)] : std::string());
        if (vertical)
            button->SetBounds(0, shown * height, width, height);
        else
            button->SetBounds(shown * width, 0, width, height);
        ++shown;
    }
    // At least one slot is kept, so the window does not shrink to nothing without buttons. A
    // horizontal bar of six buttons 23 wide and 22 high has a client area of 138 x 22.
    SetClientWidth(vertical ? width : std::max(shown, 1) * width);
    SetClientHeight(vertical ? std::max(shown, 1) * height : height);
    UpdateButtonStates();
}

// Works from the empty and read-only flags the editor has set and from the clipboard's present
// contents. Copy and Save stay available for a read-only picture because they change nothing in
// the value.
void TqmPopupToolBar::UpdateButtonStates() {
    const bool picture = !empty_;
    buttonControls_[ptbCut]->SetEnabled(picture && !readOnly_);
    buttonControls_[ptbDelete]->SetEnabled(picture && !readOnly_);
    buttonControls_[ptbCopy]->SetEnabled(picture);
    buttonControls_[ptbSave]->SetEnabled(picture);
    buttonControls_[ptbPaste]->SetEnabled(!readOnly_ && ClipboardHasPicture());
    buttonControls_[ptbLoad]->SetEnabled(!readOnly_);
    buttonControls_[ptbCustom]->SetEnabled(true);
}

// Position is the editor's left-top corner in screen coordinates, width and height its size.
// LayoutButtons must have run before, since the bar's own size is used here.
void TqmPopupToolBar::PlaceBeside(const TPoint& position, int width, int height) {
    TRect area;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    const int barWidth = GetWidth(), barHeight = GetHeight();
    int x = position.X, y = position.Y;
    switch (alignment_) {
    case ptaLeft:
        x = position.X - barWidth;
        // No room on the wished side moves the bar to the opposite one: with the editor at 20, a
        // bar 60 wide and the work area starting at 0, x would be -40, so the bar goes to the
        // editor's right. The other three cases work alike.
        if (x < area.Left) x = position.X + width;
        break;
    case ptaRight:
        x = position.X + width;
        if (x + barWidth > area.Right) x = position.X - barWidth;
        break;
    case ptaTop:
        y = position.Y - barHeight;
        if (y < area.Top) y = position.Y + height;
        break;
    case ptaBottom:
        y = position.Y + height;
        if (y + barHeight > area.Bottom) y = position.Y - barHeight;
        break;
    }
    // Keeps the bar in the work area even if neither side had room, although it may then cover
    // part of the editor. Applying the left and top limits last keeps that corner visible when the
    // bar is larger than the area.
    x = std::max(std::min(x, area.Right - barWidth), area.Left);
    y = std::max(std::min(y, area.Bottom - barHeight), area.Top);
    SetBounds(x, y, barWidth, barHeight);
}

void TqmPopupToolBar::ShowToolBar() {
    if (!showSetting_ || closedByUser_) return;
    auto* editor = dynamic_cast<TControl*>(GetOwner());
    // Has the editor's form draw its title bar as active, so the form does not look deactivated
    // when the bar appears.
    if (TCustomForm* form = editor ? GetParentForm(editor) : nullptr)
        SendMessage(form->GetHandle(), WM_NCACTIVATE, 1, 0);
    // Shows the window without activating it, so the focus stays in the editor.
    ShowWindow(GetHandle(), SW_SHOWNA);
}

void TqmPopupToolBar::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_MOUSEACTIVATE:
        // A click on the bar does not activate it but still reaches the button, so the editor
        // keeps the focus while its tools are used.
        message.Result = MA_NOACTIVATE;
        return;
    case WM_DRAWCLIPBOARD:
        UpdateButtonStates();
        // Each viewer has to pass the message on; otherwise the viewers after this one would miss
        // clipboard changes.
        if (nextViewer_) SendMessage(nextViewer_, message.Msg, message.WParam, message.LParam);
        return;
    case WM_CHANGECBCHAIN:
        // WParam is the window leaving the chain and LParam the one after it. If our neighbour
        // leaves, we link to its successor; otherwise the message travels on to the viewer it
        // concerns.
        if (reinterpret_cast<HWND>(message.WParam) == nextViewer_)
            nextViewer_ = reinterpret_cast<HWND>(message.LParam);
        else if (nextViewer_)
            SendMessage(nextViewer_, message.Msg, message.WParam, message.LParam);
        return;
    default:
        break;
    }
    TForm::Dispatch(message);
}

// ---------------------------------------------------------------------------------------------
// The graphic editor

TqmInplaceGraphicEdit::TqmInplaceGraphicEdit(TComponent* owner)
    : TqmInplaceEdit(owner), picture_(std::make_unique<TPicture>()) {
    // Owned by the editor, and through GetOwner the bar also finds the form it belongs to.
    toolBar_ = new TqmPopupToolBar(this);
    toolBar_->OnButtonClick = [this](int index) { ToolButtonClick(index); };
}

TqmInplaceGraphicEdit::~TqmInplaceGraphicEdit() = default;

void TqmInplaceGraphicEdit::CreateParams(TCreateParams& params) {
    TqmInplaceEdit::CreateParams(params);
    // Asks Windows to save the screen area the editor covers, so it can be restored without
    // repainting when the editor goes away.
    params.WindowClassStyle |= CS_SAVEBITS;
    if (borderStyle_ == 1) params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TqmInplaceGraphicEdit::SetBorderStyle(int value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    // The border style takes effect in CreateParams, so an existing window must be created again;
    // without a handle the next creation picks it up.
    if (HandleAllocated()) RecreateWnd();
}

// The tool bar counts as part of the editor, so focus moving to it is not taken as leaving the
// editor.
bool TqmInplaceGraphicEdit::IsFocused() {
    return Focused() || toolBar_->Focused();
}

// Painting, Copy and Save each call this first, so picture_ is just a working copy of the value
// and need not be kept in step with it.
void TqmInplaceGraphicEdit::LoadPicture() {
    Variant value;
    GetValue(value);
    LoadPictureFromValue(picture_.get(), GetGraphicClass(), value);
}

void TqmInplaceGraphicEdit::InitEditor() {
    TqmInplaceEdit::InitEditor();
    toolBar_->GetFont()->Assign(GetFont());
    // Font and settings have to be in place before LayoutButtons, which DoSetFocus calls, measures
    // the buttons.
    toolBar_->ApplySettings(GetPopupToolBar());
    toolBar_->SetEmpty(IsValueNull());
    toolBar_->SetReadOnly(GetReadOnly());
    // A bar the user closed comes back with the next opening of the editor, since ShowToolBar
    // refuses to show it while this flag is set.
    toolBar_->SetClosedByUser(false);
    Invalidate();
}

void TqmInplaceGraphicEdit::DoSetFocus() {
    TqmInplaceEdit::DoSetFocus();
    // Moved by the user since it was placed: that is where it belongs from now on.
    if (!SamePoint(lastToolBarPos_, NoPosition) &&
        !SamePoint(lastToolBarPos_, Point(toolBar_->GetLeft(), toolBar_->GetTop())))
        SetPopupToolBarPos(toolBar_->GetLeft(), toolBar_->GetTop());
    // Comes after the check for a move, which needs the bar's old position, and before the
    // placing, which needs its new size.
    toolBar_->LayoutButtons();
    // Preset so that a GetPopupToolBarPos that supplies nothing is recognised, and the bar is then
    // placed beside the editor.
    TPoint stored = NoPosition;
    GetPopupToolBarPos(stored);
    if (GetPopupToolBarPosStored() && !SamePoint(stored, NoPosition))
        toolBar_->SetBounds(stored.X, stored.Y, toolBar_->GetWidth(), toolBar_->GetHeight());
    else
        toolBar_->PlaceBeside(ClientToScreen(Point(0, 0)), GetWidth(), GetHeight());
    // The base for the next check: if the bar was placed at 200, 150 and stands at 260, 150 when
    // the focus returns, the user has dragged it and the new position is handed to
    // SetPopupToolBarPos.
    lastToolBarPos_ = Point(toolBar_->GetLeft(), toolBar_->GetTop());
    toolBar_->ShowToolBar();
}

void TqmInplaceGraphicEdit::DoKillFocus(TMessage& message) {
    TqmInplaceEdit::DoKillFocus(message);
    // The bar stays when it is the one that took the focus; hiding it then would take it away
    // under the user's hands.
    if (!toolBar_->Focused() && toolBar_->GetVisible()) toolBar_->Hide();
}

void TqmInplaceGraphicEdit::HideEdit() {
    // Unlike a loss of focus, this hides the bar even if it has the focus, as there is no editor
    // left for it to serve.
    if (toolBar_->GetVisible()) toolBar_->Hide();
    TqmInplaceEdit::HideEdit();
}

// Carries out a button's action on the value, then refreshes the bar and the picture. An unknown
// index returns without a refresh.
void TqmInplaceGraphicEdit::ToolButtonClick(int index) {
    switch (index) {
    case ptbCut:
        // Cut is Copy followed by Delete, in that order because Copy reads the value that Delete
        // clears. Both calls do their own refresh, so this case returns directly.
        ToolButtonClick(ptbCopy);
        ToolButtonClick(ptbDelete);
        return;
    case ptbCopy:
        LoadPicture();
        if (picture_->GetGraphic()) Clipboard()->Assign(picture_.get());
        break;
    case ptbPaste:
        // Checked again at the press, as the clipboard can have changed since the button was
        // enabled. CanModify comes before each change of the value.
        if (ClipboardHasPicture() && CanModify()) {
            picture_->Assign(Clipboard());
            SetPicture(picture_.get());
        }
        break;
    case ptbDelete:
        if (CanModify()) ClearValue();
        break;
    case ptbLoad:
        // Asked before the dialog opens, so the user does not choose a file that could not be
        // stored.
        if (CanModify()) {
            std::unique_ptr<TOpenPictureDialog, TObjectFree> dialog(new TOpenPictureDialog(nullptr));
            if (dialog->Execute()) {
                // If the file cannot be read, the exception leaves before SetPicture and the value
                // is unchanged; the smart pointer still frees the dialog.
                picture_->LoadFromFile(dialog->GetFileName());
                SetPicture(picture_.get());
            }
        }
        break;
    case ptbSave:
        LoadPicture();
        if (TGraphic* graphic = picture_->GetGraphic()) {
            std::unique_ptr<TSavePictureDialog, TObjectFree> dialog(new TSavePictureDialog(nullptr));
            // The type of the loaded graphic decides the filter and the default extension that the
            // dialog offers.
            const bool bitmap = dynamic_cast<TBitmap*>(graphic) != nullptr;
            dialog->SetFilter(bitmap ? "Bitmaps (*.bmp)|*.bmp" : "Pictures (*.png)|*.png");
            dialog->SetDefaultExt(bitmap ? "bmp" : "png");
            if (dialog->Execute()) picture_->SaveToFile(dialog->GetFileName());
        }
        break;
    case ptbCustom:
        DoCustomClick();
        break;
    default:
        return;
    }
    // Must precede LayoutButtons, which ends by enabling the buttons according to this flag: after
    // Delete, for example, Cut, Copy and Save are to go grey.
    toolBar_->SetEmpty(IsValueNull());
    toolBar_->LayoutButtons();
    Invalidate();
}

void TqmInplaceGraphicEdit::PaintWindow(HDC dc) {
    LoadPicture();
    TRect rect = GetClientRect();
    // BF_ADJUST shrinks rect to the inside of the edge, so the picture drawn next does not cover
    // the border.
    if (borderStyle_ == 1) DrawEdge(dc, rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    dc->GetBrush()->SetStyle(bsSolid);
    // DrawPicture fills the area around the picture with the current brush, so the editor's colour
    // is set beforehand.
    dc->GetBrush()->SetColor(GetColor());
    DrawPicture(dc, rect, picture_.get(), nullptr, false, false, GetStretch());
}

void TqmInplaceGraphicEdit::KeyDown(WORD& key, TShiftState shift) {
    // Only arrows without Shift, Ctrl or Alt move to the neighbouring column; the argument is true
    // for left.
    if ((key == VK_LEFT || key == VK_RIGHT) && shift.Empty()) MoveColumnFocus(key == VK_LEFT);
    TqmInplaceEdit::KeyDown(key, shift);
}

void TqmInplaceGraphicEdit::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        // Asks for the arrows and all other keys, which dialog navigation would otherwise use
        // itself; KeyDown depends on receiving the arrows.
        message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        return;
    }
    TqmInplaceEdit::Dispatch(message);
}
