// Buttons with pictures: TBitBtn (a push button with a glyph and stock kinds) and the plain
// TSpeedButton (windowless, with Down, groups and a flat look).
#pragma once

#include "platform/stdctrls/StdCtrls.h"

#include <memory>

class TBitmap;

enum TBitBtnKind {
    bkCustom,
    bkOK,
    bkCancel,
    bkHelp,
    bkYes,
    bkNo,
    bkClose,
    bkAbort,
    bkRetry,
    bkIgnore,
    bkAll
};
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
const TEnumInfo& EnumInfoOf(TBitBtnKind);
const TEnumInfo& EnumInfoOf(TButtonLayout);

// A stock Kind gives the caption, modal result and Default/Cancel of its kind ("OK" is the
// default button with mrOk, "Cancel" the cancel button with mrCancel, ...).
class TBitBtn : public TButton {
    TL_CLASS(TBitBtn, TButton)
    explicit TBitBtn(TComponent* owner);
    ~TBitBtn() override;

    TBitmap* GetGlyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* value);
    // Images side by side in the glyph: up, disabled, down, held down.
    int GetNumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int value);
    TBitBtnKind GetKind() const { return kind_; }
    void SetKind(TBitBtnKind value);
    TButtonLayout GetLayout() const { return layout_; }
    void SetLayout(TButtonLayout value);
    int GetSpacing() const { return spacing_; }
    void SetSpacing(int value);
    void Click() override;

protected:
    QWidget* CreateNativeWidget(QWidget* host) override;
    void EnabledChanged() override;

private:
    void ShowGlyph();
    std::unique_ptr<TBitmap> glyph_;
    int numGlyphs_ = 1;
    TBitBtnKind kind_ = bkCustom;
    TButtonLayout layout_ = blGlyphLeft;
    int spacing_ = 4;
};

// A windowless button. With GroupIndex > 0 it stays down when clicked and the other speed
// buttons of its group (same parent) come up; AllowAllUp lets a click bring it up again.
class TSpeedButton : public TGraphicControl {
    TL_CLASS(TSpeedButton, TGraphicControl)
    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;

    TBitmap* GetGlyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* value);
    int GetNumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int value);
    bool GetDown() const { return down_; }
    void SetDown(bool value);
    int GetGroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    bool GetAllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value) { allowAllUp_ = value; }
    bool GetFlat() const { return flat_; }
    void SetFlat(bool value);
    TButtonLayout GetLayout() const { return layout_; }
    void SetLayout(TButtonLayout value);
    int GetSpacing() const { return spacing_; }
    void SetSpacing(int value);
    int GetMargin() const { return margin_; }
    void SetMargin(int value);
    TBasicAction* GetAction() const { return action_.GetAction(); }
    void SetAction(TBasicAction* value) { action_.SetAction(value); }

    void Click() override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Notification(TComponent* component, TOperation operation) override;
    void TextChanged() override { Invalidate(); }
    void Dispatch(TMessage& message) override;

private:
    std::unique_ptr<TBitmap> glyph_;
    int numGlyphs_ = 1;
    bool down_ = false;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool flat_ = false;
    TButtonLayout layout_ = blGlyphLeft;
    int spacing_ = 4;
    int margin_ = -1;
    bool pressed_ = false; // held down by the mouse
    bool hot_ = false;     // the pointer is over a flat button
    TControlActionClient action_;
};
