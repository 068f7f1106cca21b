// The in-place text editor with a push button inside its right edge (ellipsis, combo arrow or a
// bitmap), and the button strip's geometry, which the drop-down editors share.
#pragma once

#include "treelist/InplaceMaskEdit.h"

class TBitmap;

enum TqmEditButtonStyle : unsigned char { ebsSimple, ebsEllipsis, ebsDown, ebsGlyph };

// The button strip: the client rectangle (1 pixel in with a single border) less all but its
// right buttonWidth pixels.
TRect EditButtonRect(TqmInplaceEdit& editor, int buttonWidth);
// The text formatting rectangle left of the button strip (the editor's width and its native
// window's bounds already set).
void SetTextRectBesideButton(TqmInplaceTextEdit& editor, int buttonWidth);
// Whether a point of the container lies on the editor's button while buttons show in every row.
bool IsEditButtonAt(TqmInplaceEdit& editor, int x, int y);
// The client area less the button strip, filled with the editor's colour (WM_ERASEBKGND).
void EraseBesideButton(TqmInplaceEdit& editor, HDC dc, const TRect& button);
// The arrow cursor over the button (or everywhere when always); false to leave the cursor alone.
bool SetButtonCursor(TqmInplaceEdit& editor, const TRect& button, bool always);
// A client point of a mouse message.
TPoint MessagePoint(const TMessage& message);

class TqmInplaceButtonEdit : public TqmInplaceMaskEdit {
    TL_CLASS(TqmInplaceButtonEdit, TqmInplaceMaskEdit)
    explicit TqmInplaceButtonEdit(TComponent* owner);

    // The button fills the editor; no text shows or is typed.
    bool IsButtonOnly() const { return buttonOnly_; }
    int GetButtonWidth() const { return buttonWidth_; }
    TqmEditButtonStyle GetButtonKind() const { return buttonStyle_; }
    bool IsTracking() const { return tracking_; }
    bool IsPressed() const { return pressed_; }
    bool HasButton() const { return buttonStyle_ != ebsSimple; }

    // X, Y in the container's coordinates.
    virtual bool IsButtonAt(int x, int y);
    virtual TShortCut GetClickKey();
    virtual TqmEditButtonStyle GetEditButtonStyle();
    virtual TBitmap* GetGlyph();
    virtual void DoButtonClick() {}
    virtual bool GetHideEditCursor();
    virtual bool GetButtonOnly();
    virtual void MoveColumnFocus(bool toLeft) {}

    TRect GetButtonRect() override;
    bool IsButtonHit(const TPoint& point) override;
    void UpdateEditRect() override;
    void ActivateByMouseDown(int x, int y) override;
    bool HasTextArea() override { return !buttonOnly_; }
    void InitEditor() override;

    void WndProc(TMessage& message) override;

protected:
    TRect GetNativeRect() const override;
    void PaintWindow(HDC dc) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;

private:
    void SetButtonOnly(bool value);
    void PaintButton(HDC dc, TRect rect);
    void StopTracking();
    void SetPressed(bool value);

    bool buttonOnly_ = false;
    int buttonWidth_ = 0;
    TqmEditButtonStyle buttonStyle_ = ebsEllipsis;
    bool tracking_ = false;
    bool pressed_ = false;
};
