// Panels paint their bevels with DrawEdge and their caption, placed by Alignment, in the font of
// the panel.
#include "platform/forms/ExtCtrls.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"

// Stores how a panel looks and draws it in rings from the edge inward: a one-pixel frame, the
// outer bevel, the border, the inner bevel, then the caption in what is left. The setters here
// return early on an unchanged value; those for bevels and borders go through Changed, which lays
// out the children again and repaints. AdjustClientRect adds up the same widths that Paint steps
// through, so the two must be changed together.
const TEnumInfo& EnumInfoOf(TPanelBevel) {
    static const TEnumInfo info("TPanelBevel", {"bvNone", "bvLowered", "bvRaised", "bvSpace"});
    return info;
}

namespace {
const TPublished<TCustomPanel> panelProperties{
    {"BevelInner", &TCustomPanel::GetBevelInner, &TCustomPanel::SetBevelInner},
    {"BevelOuter", &TCustomPanel::GetBevelOuter, &TCustomPanel::SetBevelOuter},
    {"BevelWidth", &TCustomPanel::GetBevelWidth, &TCustomPanel::SetBevelWidth},
    {"BorderWidth", &TCustomPanel::GetBorderWidth, &TCustomPanel::SetBorderWidth},
    {"BorderStyle", &TCustomPanel::GetBorderStyle, &TCustomPanel::SetBorderStyle},
    {"Alignment", &TCustomPanel::GetAlignment, &TCustomPanel::SetAlignment},
    {"Locked", &TCustomPanel::GetLocked, &TCustomPanel::SetLocked},
};
} // namespace

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    // csOpaque fits Paint, which fills the whole client area before it draws anything else.
    SetControlStyle(GetControlStyle() + csAcceptsControls + csOpaque);
    SetColor(clBtnFace);
    SetBounds(0, 0, 185, 41);
}

void TCustomPanel::Changed() {
    // Needed because bevels and borders alter the inset from AdjustClientRect, and so the room for
    // aligned children.
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel value) {
    if (value == bevelInner_) return;
    bevelInner_ = value;
    Changed();
}

void TCustomPanel::SetBevelOuter(TPanelBevel value) {
    if (value == bevelOuter_) return;
    bevelOuter_ = value;
    Changed();
}

void TCustomPanel::SetBevelWidth(int value) {
    if (value == bevelWidth_) return;
    bevelWidth_ = value;
    Changed();
}

void TCustomPanel::SetBorderWidth(int value) {
    if (value == borderWidth_) return;
    borderWidth_ = value;
    Changed();
}

void TCustomPanel::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    Changed();
}

void TCustomPanel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    // Only the caption moves, so the children need no new layout.
    Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& rect) {
    // A single frame, a raised outer bevel of width 2, a border of 3 and no inner bevel give 1 + 2
    // + 3 = 6, so a client area of 185 by 41 leaves 173 by 29 for children.
    int inset = borderWidth_;
    if (borderStyle_ == bsSingle) inset += 1;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    InflateRect(rect, -inset, -inset);
}

void TCustomPanel::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect rect = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->FillRect(rect);
    HDC dc = canvas->GetHandle();
    if (borderStyle_ == bsSingle) {
        HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
        ::FrameRect(dc, rect, frame);
        InflateRect(rect, -1, -1);
    }
    auto bevel = [&](TPanelBevel kind) {
        if (kind == bvNone) return;
        // Each pass takes one pixel off every side, so a bevel of width 2 is two nested rings.
        // bvSpace takes up the same room without drawing.
        for (int i = 0; i < bevelWidth_; ++i) {
            if (kind != bvSpace)
                DrawEdge(dc, rect, kind == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
            InflateRect(rect, -1, -1);
        }
    };
    bevel(bevelOuter_);
    InflateRect(rect, -borderWidth_, -borderWidth_);
    bevel(bevelInner_);
    const std::string caption = GetCaption();
    if (!caption.empty()) {
        canvas->SetFont(GetFont());
        // The brush is still solid from the fill above; clear, it lets the caption be drawn
        // without a background box.
        canvas->GetBrush()->SetStyle(bsClear);
        TRect textRect = rect;
        const UINT horizontal = alignment_ == taLeftJustify    ? DT_LEFT
                                : alignment_ == taRightJustify ? DT_RIGHT
                                                               : DT_CENTER;
        // DT_VCENTER takes effect only together with DT_SINGLELINE, so the caption stays on one
        // line.
        DrawText(dc, caption, textRect, horizontal | DT_VCENTER | DT_SINGLELINE);
    }
}
