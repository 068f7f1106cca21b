// Bit buttons show their glyph on the native push button (the bottom-left pixel's colour is
// transparent); speed buttons are windowless and paint their edges, glyph and caption
// themselves, going down on the press and clicking on a release inside.
#include "platform/stdctrls/Buttons.h"

#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/QtSupport.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>

// Picks the glyph image that fits a button's state and shows it in two different ways. TBitBtn
// sends changes of glyph, image count, layout and enabling to ShowGlyph, which builds an icon for
// Qt and does nothing while there is no native push button. TSpeedButton merely invalidates
// itself, and Paint works out the picture from the current fields: down_ is the lasting state of a
// grouped button, pressed_ follows the mouse and hot_ the hover. SetDown raises the other buttons
// of the group, and Click settles that state before the action or the ordinary click runs.
const TEnumInfo& EnumInfoOf(TBitBtnKind) {
    static const TEnumInfo info("TBitBtnKind", {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo",
                                                "bkClose", "bkAbort", "bkRetry", "bkIgnore", "bkAll"});
    return info;
}
const TEnumInfo& EnumInfoOf(TButtonLayout) {
    static const TEnumInfo info("TButtonLayout",
                                {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
    return info;
}

namespace {

const TPublished<TBitBtn> bitBtnProperties{
    {"Glyph", &TBitBtn::GetGlyph, &TBitBtn::SetGlyph},
    {"NumGlyphs", &TBitBtn::GetNumGlyphs, &TBitBtn::SetNumGlyphs},
    {"Kind", &TBitBtn::GetKind, &TBitBtn::SetKind},
    {"Layout", &TBitBtn::GetLayout, &TBitBtn::SetLayout},
    {"Spacing", &TBitBtn::GetSpacing, &TBitBtn::SetSpacing},
};
const TPublished<TSpeedButton> speedButtonProperties{
    {"Glyph", &TSpeedButton::GetGlyph, &TSpeedButton::SetGlyph},
    {"NumGlyphs", &TSpeedButton::GetNumGlyphs, &TSpeedButton::SetNumGlyphs},
    {"Down", &TSpeedButton::GetDown, &TSpeedButton::SetDown},
    {"GroupIndex", &TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex},
    {"AllowAllUp", &TSpeedButton::GetAllowAllUp, &TSpeedButton::SetAllowAllUp},
    {"Flat", &TSpeedButton::GetFlat, &TSpeedButton::SetFlat},
    {"Layout", &TSpeedButton::GetLayout, &TSpeedButton::SetLayout},
    {"Spacing", &TSpeedButton::GetSpacing, &TSpeedButton::SetSpacing},
    {"Margin", &TSpeedButton::GetMargin, &TSpeedButton::SetMargin},
};

// One row of the table from which SetKind fills in a button.
struct KindInfo {
    TBitBtnKind kind;
    const char* caption;
    TModalResult result;
    bool isDefault;
    bool isCancel;
};
// bkCustom has no row, so choosing it leaves caption, result and flags as they were. bkClose
// carries mrNone because TBitBtn::Click closes the form itself.
const KindInfo kinds[] = {
    {bkOK, "OK", mrOk, true, false},
    {bkCancel, "Cancel", mrCancel, false, true},
    {bkHelp, "&Help", mrNone, false, false},
    {bkYes, "&Yes", mrYes, true, false},
    {bkNo, "&No", mrNo, false, true},
    {bkClose, "&Close", mrNone, false, false},
    {bkAbort, "Abort", mrAbort, false, true},
    {bkRetry, "&Retry", mrRetry, false, false},
    {bkIgnore, "&Ignore", mrIgnore, false, false},
    {bkAll, "&All", mrAll, false, false},
};

// One image of a glyph strip (index 0: up, 1: disabled, 2: down), transparent where the
// bottom-left pixel's colour is; nullptr for an empty glyph.
std::unique_ptr<TBitmap> GlyphImage(TBitmap* glyph, int numGlyphs, int index) {
    if (!glyph || glyph->GetEmpty()) return nullptr;
    numGlyphs = std::max(numGlyphs, 1);
    // A strip without the wanted image falls back to the first: with one glyph, a disabled button
    // asks for index 1 and gets 0.
    if (index >= numGlyphs) index = 0;
    // A 64-pixel strip of 4 images gives 16 each, and index 2 copies from x = 32. A remainder is
    // dropped: 50 pixels in 4 images give 12 each and leave the last two columns unused.
    const int width = glyph->GetWidth() / numGlyphs;
    auto image = std::make_unique<TBitmap>();
    image->SetSize(width, glyph->GetHeight());
    image->GetCanvas()->CopyRect(Rect(0, 0, width, glyph->GetHeight()), glyph->GetCanvas(),
                                 Bounds(index * width, 0, width, glyph->GetHeight()));
    image->SetTransparent(true);
    return image;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Bit buttons

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), glyph_(std::make_unique<TBitmap>()) {
    // Drawing into the bitmap that GetGlyph hands out also refreshes the icon, not just SetGlyph.
    glyph_->OnChange = [this](TObject*) { ShowGlyph(); };
}

TBitBtn::~TBitBtn() {
    // The handler captures this, so it is cut off before the button's members go.
    glyph_->OnChange = nullptr;
}

void TBitBtn::SetGlyph(TBitmap* value) {
    // The glyph_ object itself stays, and with it the OnChange handler set in the constructor.
    glyph_->Assign(value);
    ShowGlyph();
}

void TBitBtn::SetNumGlyphs(int value) {
    // Clamped before the comparison, so 9 becomes 4 and changes nothing when 4 is already set.
    value = std::clamp(value, 1, 4);
    if (value == numGlyphs_) return;
    numGlyphs_ = value;
    ShowGlyph();
}

void TBitBtn::SetKind(TBitBtnKind value) {
    if (value == kind_) return;
    kind_ = value;
    // The row overwrites caption, modal result and both flags, so own values must be set after the
    // kind. Changing them later leaves kind_ alone.
    for (const KindInfo& info : kinds) {
        if (info.kind != value) continue;
        SetCaption(info.caption);
        SetModalResult(info.result);
        SetDefault(info.isDefault);
        SetCancel(info.isCancel);
    }
}

void TBitBtn::SetLayout(TButtonLayout value) {
    if (value == layout_) return;
    layout_ = value;
    ShowGlyph();
}

void TBitBtn::SetSpacing(int value) {
    spacing_ = value;
}

void TBitBtn::Click() {
    // A Close button closes its form.
    if (kind_ == bkClose)
        if (TCustomForm* form = GetParentForm(this)) {
            // TButton::Click is skipped on this path; a Close button without a parent form goes on
            // to it like any other.
            form->Close();
            return;
        }
    TButton::Click();
}

QWidget* TBitBtn::CreateNativeWidget(QWidget* host) {
    QWidget* widget = TButton::CreateNativeWidget(host);
    // Calls to ShowGlyph made before there was a widget had no effect, so the glyph is applied
    // again here.
    ShowGlyph();
    return widget;
}

void TBitBtn::EnabledChanged() {
    TButton::EnabledChanged();
    // Enabling switches between image 0 and image 1 of the strip.
    ShowGlyph();
}

void TBitBtn::ShowGlyph() {
    // Gives null both without a widget and for one that is not a push button.
    auto* button = qobject_cast<QPushButton*>(GetNativeWidget());
    if (!button) return;
    auto image = GlyphImage(glyph_.get(), numGlyphs_, GetEnabled() ? 0 : 1);
    if (!image) {
        // Clears the icon of an earlier glyph, which would otherwise stay on the button.
        button->setIcon(QIcon());
        return;
    }
    // This format has an alpha channel, which the loop below needs to make single pixels
    // transparent.
    QImage picture = QtSupport::BitmapImage(*image).convertToFormat(QImage::Format_ARGB32);
    // Taken as a copy before the loop starts clearing pixels. The match is exact, so a pixel only
    // slightly different in colour stays visible.
    const QRgb transparent = picture.pixel(0, picture.height() - 1);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == transparent) picture.setPixel(x, y, qRgba(0, 0, 0, 0));
    button->setIcon(QIcon(QPixmap::fromImage(picture)));
    // Without this Qt would fit the picture to its default icon size.
    button->setIconSize(picture.size());
    // Qt puts the icon on the leading side of the text, so reversing the direction moves it to the
    // right.
    button->setLayoutDirection(layout_ == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---------------------------------------------------------------------------------------------
// Speed buttons

TSpeedButton::TSpeedButton(TComponent* owner)
    : TGraphicControl(owner), glyph_(std::make_unique<TBitmap>()),
      action_(this, [this](TControlActionLink& link) {
          // An action's Checked becomes Down for a grouped button only. Unchecking goes through
          // SetDown too, which refuses to raise the button while AllowAllUp is off.
          link.CheckedSink = [this](bool checked) {
              if (groupIndex_ > 0) SetDown(checked);
          };
      }) {
    SetBounds(0, 0, 23, 22);
    SetParentColor(true);
    // With the mouse captured, moves and the release still arrive after the pointer leaves the
    // button; otherwise pressed_ could stay set.
    SetControlStyle(GetControlStyle() + csCaptureMouse - csDoubleClicks);
    glyph_->OnChange = [this](TObject*) { Invalidate(); };
}

TSpeedButton::~TSpeedButton() {
    glyph_->OnChange = nullptr;
}

void TSpeedButton::SetGlyph(TBitmap* value) {
    glyph_->Assign(value);
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int value) {
    value = std::clamp(value, 1, 4);
    if (value == numGlyphs_) return;
    numGlyphs_ = value;
    Invalidate();
}

void TSpeedButton::SetDown(bool value) {
    // A button outside any group cannot stay down, so GroupIndex must be set before Down.
    if (groupIndex_ == 0) value = false;
    if (value == down_) return;
    if (!value && !allowAllUp_) return; // one of the group stays down
    down_ = value;
    // The group reaches only as far as the parent: equal GroupIndex values on two panels do not
    // affect each other.
    if (value && GetParent())
        for (int i = 0; i < GetParent()->GetControlCount(); ++i)
            if (auto* other = dynamic_cast<TSpeedButton*>(GetParent()->GetControls(i));
                other && other != this && other->groupIndex_ == groupIndex_ && other->down_) {
                // Written directly, because SetDown(false) on the other button would be refused
                // when its AllowAllUp is off.
                other->down_ = false;
                other->Invalidate();
            }
    Invalidate();
}

void TSpeedButton::SetGroupIndex(int value) {
    if (value == groupIndex_) return;
    groupIndex_ = value;
    // Also set directly: leaving the group must raise the button even where SetDown would keep it
    // down.
    if (value == 0 && down_) {
        down_ = false;
        Invalidate();
    }
}

void TSpeedButton::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Invalidate();
}

void TSpeedButton::SetSpacing(int value) {
    if (value == spacing_) return;
    spacing_ = value;
    Invalidate();
}

void TSpeedButton::SetMargin(int value) {
    if (value == margin_) return;
    margin_ = value;
    Invalidate();
}

void TSpeedButton::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove) action_.Removed(component);
}

// The value passed to SetDown is true for a button that is up, false for a down one with
// AllowAllUp, and true for a down one without it, which changes nothing.
void TSpeedButton::Click() {
    // A group button goes down (or, with AllowAllUp, up again) before OnClick runs.
    if (groupIndex_ > 0) SetDown(!down_ || !allowAllUp_);
    // An attached action takes the place of the ordinary click, even when it is disabled and does
    // not run.
    if (action_.Execute()) return;
    TGraphicControl::Click();
}

void TSpeedButton::Dispatch(TMessage& message) {
    if (message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE) {
        // Tracked for raised buttons as well, so the value is right if Flat is turned on under the
        // pointer; only a flat button looks different and needs the repaint.
        hot_ = message.Msg == CM_MOUSEENTER;
        if (flat_) Invalidate();
    }
    TGraphicControl::Dispatch(message);
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && GetEnabled()) {
        pressed_ = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
    // csClicked limits this to a press that began on this button, so dragging in with the left
    // button already held does not push it down.
    if (shift.Contains(ssLeft) && GetControlState().Contains(csClicked)) {
        const bool inside = PtInRect(GetClientRect(), Point(x, y));
        // Repaints only when the pointer crosses the border, not on every move.
        if (inside != pressed_) {
            pressed_ = inside;
            Invalidate();
        }
    }
    TGraphicControl::MouseMove(shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Cleared before the base class handles the release, so code run from there finds the button
    // no longer pressed.
    pressed_ = false;
    Invalidate();
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect rect = GetClientRect();
    const bool sunk = down_ || pressed_;
    // A button that is down but not held gets the highlight colour, which sets it apart from one
    // being pressed.
    canvas->GetBrush()->SetColor(down_ && !pressed_ ? clBtnHighlight : GetColor());
    canvas->FillRect(rect);
    // A flat button has an edge only while hot or sunk. BF_ADJUST shrinks rect to the area inside
    // the edge, so an idle flat button lays out its content in the full rectangle.
    if (!flat_ || hot_ || sunk)
        DrawEdge(canvas->GetHandle(), rect,
                 sunk ? (flat_ ? BDR_SUNKENOUTER : EDGE_SUNKEN) : (flat_ ? BDR_RAISEDINNER : EDGE_RAISED),
                 BF_RECT | BF_ADJUST);
    const int offset = sunk ? 1 : 0;
    // Disabled wins over sunk, and GlyphImage falls back to image 0 when the strip is too short.
    auto image = GlyphImage(glyph_.get(), numGlyphs_, !GetEnabled() ? 1 : sunk ? 2 : 0);
    const std::string caption = GetCaption();
    canvas->SetFont(GetFont());
    const TSize text = caption.empty() ? TSize{0, 0} : canvas->TextExtent(caption);
    const int glyphWidth = image ? image->GetWidth() : 0, glyphHeight = image ? image->GetHeight() : 0;
    // Spacing counts only between two things; a lone glyph or caption is centred without it.
    const int gap = image && !caption.empty() ? spacing_ : 0;
    const bool horizontal = layout_ == blGlyphLeft || layout_ == blGlyphRight;
    // A 16x16 glyph, a 30x13 caption and a gap of 4 take 50x16 side by side, or 30x36 minus the 3
    // pixels the text lacks, so 30x33, when stacked.
    const int totalWidth =
        horizontal ? glyphWidth + gap + text.cx : std::max(glyphWidth, static_cast<int>(text.cx));
    const int totalHeight =
        horizontal ? std::max(glyphHeight, static_cast<int>(text.cy)) : glyphHeight + gap + text.cy;
    // A margin of 0 or more fixes the start along the axis on which glyph and text follow each
    // other; a negative one centres. In a width of 100, the 50-pixel content starts at 25, or at 5
    // with a margin of 5.
    int left = margin_ >= 0 && horizontal ? rect.Left + margin_ : rect.Left + (rect.Width() - totalWidth) / 2;
    int top = margin_ >= 0 && !horizontal ? rect.Top + margin_ : rect.Top + (rect.Height() - totalHeight) / 2;
    left += offset;
    top += offset;
    // These are the positions for blGlyphLeft, which the switch leaves alone. With the start at
    // 25, the text begins at 25 + 16 + 4 = 45.
    TPoint glyphAt = Point(left, top + (totalHeight - glyphHeight) / 2);
    TPoint textAt = Point(left + glyphWidth + gap, top + (totalHeight - static_cast<int>(text.cy)) / 2);
    switch (layout_) {
    case blGlyphRight:
        textAt.X = left;
        // In the same example the text takes 25 and the glyph goes to 25 + 30 + 4 = 59.
        glyphAt.X = left + text.cx + gap;
        break;
    case blGlyphTop:
        // Stacked, the narrower part is centred over the wider: the 16-pixel glyph moves in by (30
        // - 16) / 2 = 7.
        glyphAt = Point(left + (totalWidth - glyphWidth) / 2, top);
        textAt = Point(left + (totalWidth - static_cast<int>(text.cx)) / 2, top + glyphHeight + gap);
        break;
    case blGlyphBottom:
        textAt = Point(left + (totalWidth - static_cast<int>(text.cx)) / 2, top);
        glyphAt = Point(left + (totalWidth - glyphWidth) / 2, top + text.cy + gap);
        break;
    default:
        break;
    }
    if (image) canvas->Draw(glyphAt.X, glyphAt.Y, image.get());
    if (!caption.empty()) {
        // A clear brush keeps the text from painting a filled box over the face.
        canvas->GetBrush()->SetStyle(bsClear);
        // The grey is set on the canvas font, which SetFont above loads anew from the control on
        // each paint, so it does not outlast the disabled state.
        if (!GetEnabled()) canvas->GetFont()->SetColor(clGrayText);
        TRect textRect = Bounds(textAt.X, textAt.Y, text.cx + 1, text.cy);
        DrawText(canvas->GetHandle(), caption, textRect, DT_SINGLELINE);
    }
}
