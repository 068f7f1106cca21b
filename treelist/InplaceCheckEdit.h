// The check box in-place editor: the cell's text shown as a three-state check box, toggled by a
// click or by Space (on its release). What the text means is the descendants' answer.
#pragma once

#include "treelist/InplaceEdit.h"

enum TqmShowNullFieldStyle : unsigned char { nsUnchecked, nsInactive, nsGrayedChecked };

// The check box of a state (0 unchecked, 1 checked, 2 grayed in the null style) centred in square:
// the system check box's size, flat and framed in the button shadow colour unless border3D.
void DrawCheckBox(HDC dc, const TRect& square, int state, TqmShowNullFieldStyle nullStyle, bool border3D,
                  bool pressed);

class TqmInplaceCheckEdit : public TqmInplaceEdit {
    TL_CLASS(TqmInplaceCheckEdit, TqmInplaceEdit)
    explicit TqmInplaceCheckEdit(TComponent* owner);

    bool IsTracking() const { return tracking_; }
    bool IsPressed() const { return pressed_; }

    virtual TColor GetCheckColor();
    // 0 unchecked, 1 checked, 2 grayed.
    virtual int GetStateByText(const std::string& text);
    virtual bool GetBorder3D();
    virtual TqmShowNullFieldStyle GetShowNullFieldStyle();
    virtual void MoveColumnFocus(bool toLeft) {}
    virtual void Toggle() {}

    int GetBorderStyle() override { return borderStyle_; }
    void SetBorderStyle(int value) override;
    bool GetReadOnly() override { return readOnly_; }
    void SetReadOnly(bool value) override { readOnly_ = value; }
    void InitEditor() override;
    void ActivateByClick() override;

    void WndProc(TMessage& message) override;

protected:
    void PaintWindow(HDC dc) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyUp(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void TextChanged() override;

private:
    void SetPressed(bool value);
    void ToggleUnlessReadOnly();

    int borderStyle_ = 0;
    bool readOnly_ = false;
    bool tracking_ = false;
    bool pressed_ = false;
};
