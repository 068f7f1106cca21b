// The base of the drop-down in-place editors: a combo arrow inside the editor's right edge and the
// protocol every drop-down editor shares (opening and closing its popup, the keys that do so, the
// keys routed to the open popup, the popup's place on the screen). The concrete editor owns the
// popup and fills, shows, hides and reads it in DropDown and CloseUp.
#pragma once

#include "treelist/InplaceMaskEdit.h"

enum TqmPopupBorder : unsigned char { pbDefault, pbSingle, pbFrame3D };

// Posted by the drop-down editor to itself after its first placement, to open its popup then.
inline constexpr UINT CM_IMMEDIATEPOPUP = WM_APP + 0x66;

class TqmInplaceDropDownEdit : public TqmInplaceMaskEdit {
    TL_CLASS(TqmInplaceDropDownEdit, TqmInplaceMaskEdit)
    explicit TqmInplaceDropDownEdit(TComponent* owner);

    bool IsTracking() const { return tracking_; }
    bool IsPressed() const { return pressed_; }
    // The popup currently attached (the concrete editor owns it).
    TWinControl* GetPopupWindow() const { return popupWindow_; }
    void SetPopupWindow(TWinControl* value) { popupWindow_ = value; }
    int GetButtonWidth() const { return buttonWidth_; }
    bool GetDroppedDown() const { return droppedDown_; }
    void SetDroppedDown(bool value) { droppedDown_ = value; }
    // The editor interprets the drop-down keys, routes keys to the open popup, and a second press
    // on the button closes the popup (cleared by editors whose popups take the focus).
    bool GetHandleDropDownKeys() const { return handleDropDownKeys_; }
    void SetHandleDropDownKeys(bool value) { handleDropDownKeys_ = value; }
    // While the popup is open, typing edits the editor's text and the popup follows it.
    bool GetTypeWhileDropped() const { return typeWhileDropped_; }
    void SetTypeWhileDropped(bool value) { typeWhileDropped_ = value; }

    virtual void DropDownKeyDown(WORD& key, TShiftState shift);
    // X, Y in the container's coordinates.
    virtual bool IsButtonAt(int x, int y);
    virtual void CloseUp(bool accept) {}
    virtual void DropDown() {}
    virtual void DoEditButtonClick() {}
    virtual void PopupTextChanged(const std::string& text) {}
    virtual TqmPopupBorder GetPopupBorder();
    virtual bool GetImmediatePopup();

    TRect GetButtonRect() override;
    bool IsButtonHit(const TPoint& point) override;
    void UpdateEditRect() override;
    void ActivateByMouseDown(int x, int y) override;
    void ActivateByClick() override;
    bool IsPopupFlat() override;
    bool IsFocused() override;
    void AfterShowEdit() override;
    void ShowEdit() override;
    void HideEdit() override;

    void WndProc(TMessage& message) override;

protected:
    // Whether the attached popup is showing.
    bool IsPopupShowing() const;
    // Puts a popup of its final size below the editor, inside the work area (above the editor
    // when there is no room below).
    void PlacePopup(TWinControl* popup);
    // Shows a placed popup without taking the activation from the editor's form.
    void ShowPopupWindow(TWinControl* popup);
    TRect GetNativeRect() const override;
    void PaintWindow(HDC dc) override;

private:
    void PressButton(const TPoint& point);
    void TrackMouse(const TPoint& point);
    void StopTracking();
    void SetPressed(bool value);
    // The key messages while HandleDropDownKeys; true when handled here.
    bool DropDownKeyMessage(TMessage& message);

    bool tracking_ = false;
    bool pressed_ = false;
    TWinControl* popupWindow_ = nullptr;
    int buttonWidth_ = 0;
    bool droppedDown_ = false;
    bool handleDropDownKeys_ = true;
    bool typeWhileDropped_ = false;
};
