// Panels: a custom-drawn container with bevels and a caption placed by Alignment.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };
const TEnumInfo& EnumInfoOf(TPanelBevel);

class TCustomPanel : public TCustomControl {
    TL_CLASS(TCustomPanel, TCustomControl)
    explicit TCustomPanel(TComponent* owner);

    TPanelBevel GetBevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel value);
    TPanelBevel GetBevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel value);
    int GetBevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    int GetBorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);
    TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    // Where the caption sits, vertically centred (centred by default).
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    // Stored layouts carry it; nothing here lets an embedded document take a panel over as its
    // tool bar, so it only keeps its value.
    bool GetLocked() const { return locked_; }
    void SetLocked(bool value) { locked_ = value; }

protected:
    void Paint() override;
    // The children's area: inside the border, the bevels and the border width.
    void AdjustClientRect(TRect& rect) override;
    void TextChanged() override { Invalidate(); }

private:
    void Changed();
    TPanelBevel bevelInner_ = bvNone;
    TPanelBevel bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    TFormBorderStyle borderStyle_ = bsNone;
    TAlignment alignment_ = taCenter;
    bool locked_ = false;
};

class TPanel : public TCustomPanel {
    TL_CLASS(TPanel, TCustomPanel)
    using TCustomPanel::TCustomPanel;
};
