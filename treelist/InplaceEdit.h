// The in-place editors' shared classes: the container that hosts editors and answers their
// questions (colour, font, mask, text, length, read-only state, permission for every change), the
// editor base laid over a cell, and the base of the pop-up windows of drop-down editors.
// The editor keeps no cell data of its own: everything comes from its container.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Messages.h"
#include "platform/rtl/Restore.h"
#include "platform/rtl/DateTime.h"

#include <string>

class TqmInplaceEdit;

// Posted by a closing pop-up to its editor.
inline constexpr UINT CM_POPUPCLOSED = WM_APP + 0x65;

// A control that hosts in-place editors (the tree list, and through it the grids). Each answer is
// a virtual operation a descendant overrides; the base answers are the most restrictive ones.
class TCustomqmContainer : public TCustomControl {
    TL_CLASS(TCustomqmContainer, TCustomControl)
    explicit TCustomqmContainer(TComponent* owner);

    // 0 normal, 1 upper case, 2 lower case.
    virtual int GetEditCharCase();
    virtual TColor GetEditColor();
    virtual TFont* GetEditFont();
    virtual std::string GetEditMask();
    virtual std::string GetEditingText();
    // 0 = no limit.
    virtual int GetEditMaxLength();
    // A key pressed in the editor before the editor handles it: fires OnKeyDown with the container
    // as Sender; the handler may clear key.
    virtual void DoEditKeyDown(WORD& key, TShiftState shift);
    // Permission for every change made through the editor.
    virtual bool CanEditModify();
    // Whether a typed character (code above 31) may enter.
    virtual bool CanEditAcceptKey(char32_t key);
    // The editor gained the focus, or lost it to a window other than the container.
    virtual void EditorFocusChanged() {}
    // The focused cell moved away from the one the editor was opened for.
    virtual bool IsEditColumnChanged();
    virtual bool IsFlatLook();
    // A press soon after the opening press counts as a double click.
    virtual bool IsImmediateEditor();
    virtual bool IsShowButtonAlways();
    virtual bool WantTabs();
    virtual bool GetReadOnly();
    // 0 none, 1 single: given to the editor at each placement.
    virtual int GetEditBorderStyle();
    virtual bool KeepEditMinWidth();
    virtual bool IsHideFocusRect();

private:
    // The editor hands the keys it never handles itself to the container's own handling.
    friend class TqmInplaceEdit;
};

// The base of every in-place editor: a plain window laid over the focused cell by its container,
// loaded from the cell on each opening and hidden (not destroyed) on each closing.
class TqmInplaceEdit : public TWinControl {
    TL_CLASS(TqmInplaceEdit, TWinControl)
    explicit TqmInplaceEdit(TComponent* owner);

    TCustomqmContainer* GetContainer() const { return container_; }
    // Set by the container right after it creates the editor.
    void SetContainer(TCustomqmContainer* value) { container_ = value; }
    bool GetShown() const { return shown_; }
    // While above 0, a placement does not call AfterShowEdit.
    int GetPlacementLock() const { return placementLock_; }
    void LockPlacement() { ++placementLock_; }
    void UnlockPlacement() { --placementLock_; }
    bool GetWholeAreaIsButton() const { return wholeAreaIsButton_; }
    void SetWholeAreaIsButton(bool value) { wholeAreaIsButton_ = value; }
    // The message time of the press that opened the editor (0 for none).
    DWORD GetActivationTime() const { return activationTime_; }
    void SetActivationTime(DWORD value) { activationTime_ = value; }
    // When set, a failing validation does not move the caret to the error.
    bool GetQuietValidation() const { return quietValidation_; }
    void SetQuietValidation(bool value) { quietValidation_ = value; }

    virtual void DoSetFocus() {}
    virtual TRect GetButtonRect();
    virtual bool QueryDefaultZero() { return false; }
    virtual bool IsButtonHit(const TPoint& point) { return false; }
    virtual bool CanModify();
    virtual void UpdateEditRect() {}
    // 0 none, 1 single.
    virtual int GetBorderStyle() = 0;
    virtual void SetBorderStyle(int value) = 0;
    virtual bool GetReadOnly();
    virtual void SetReadOnly(bool value) {}
    virtual bool IsMaskedInputPending() { return masked_; }
    virtual void Deselect() {}
    virtual void DoKillFocus(TMessage& message);
    virtual void SelectAll() {}
    // Descendants raise on invalid text.
    virtual void ValidateEdit() {}
    virtual std::string GetEditText();
    virtual void SetEditText(const std::string& text);
    // Called each time the container opens the editor on a cell.
    virtual void InitEditor();
    virtual void ActivateByClick() {}
    virtual void ActivateByMouseDown(int x, int y) {}
    virtual bool IsPopupFlat();
    virtual bool IsFocused();
    virtual bool IsShowButtonAlways();
    virtual bool HasTextArea() { return false; }
    virtual bool IsClickArea(const TPoint& point);
    virtual void AfterShowEdit() {}
    virtual void ShowEdit();
    virtual void HideEdit();

    // The container's answers (0 or empty without container); the mask editor's data-aware
    // descendants answer their field's mask.
    int GetCharCase();
    virtual std::string GetEditMask();
    std::string GetEditingText();
    int GetMaxLength();
    TColor GetEditColor();

    // The current width, or at least textWidth + 20 when the container keeps a minimum width.
    int CalcEditWidth(int textWidth);
    // Lays the editor over rect (an empty one hides it), shows and focuses it.
    void SetEditBounds(const TRect& rect);
    void InvalidateEditorArea();

    void WndProc(TMessage& message) override;

protected:
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void KeyUp(WORD& key, TShiftState shift) override;
    void DblClick() override;
    void SetMasked(bool value) { masked_ = value; }
    // The checks of KeyPress for any character, those above 255 included (they never reach
    // KeyPress); true when the character may go on.
    bool AcceptCharacter(char32_t key);

private:
    TCustomqmContainer* container_ = nullptr;
    bool shown_ = false;
    int placementLock_ = 0;
    bool masked_ = false;
    bool quietValidation_ = false;
    DWORD activationTime_ = 0;
    bool wholeAreaIsButton_ = false;
};

// The editor's placement lock for the life of a scope (nothing for a null editor).
using TqmEditorPlacementLock =
    TBracket<TqmInplaceEdit, &TqmInplaceEdit::LockPlacement, &TqmInplaceEdit::UnlockPlacement>;

// The base of the pop-up windows drop-down editors show. In popup mode it is a top-level window
// that takes no activation from the editor's form.
class TqmInplacePopupControl : public TCustomControl {
    TL_CLASS(TqmInplacePopupControl, TCustomControl)
    explicit TqmInplacePopupControl(TComponent* owner);

    TqmInplaceEdit* GetEditor() const { return editor_; }
    void SetEditor(TqmInplaceEdit* value) { editor_ = value; }
    bool GetPopupMode() const { return popupMode_; }
    void SetPopupMode(bool value) { popupMode_ = value; }

    // Hides the window, gives the focus back to the editor and tells it the pop-up closed.
    virtual void ClosePopup();
    // Shows the window keeping the editor's form caption active.
    virtual void ShowPopup();

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;

private:
    TqmInplaceEdit* editor_ = nullptr;
    bool popupMode_ = false;
};

// Removes one pending message of that number for the window; a quit message removed so is posted
// again.
void KillMessage(HWND window, UINT message);
// The date of a text (dots read as blanks), today's date when it is not one: the calendar's
// opening date. Values written back use TextToDate, which refuses what it cannot read.
TDateTime TextToDateOrToday(const std::string& text);
// The date of a text (dots read as blanks); EConvertError when it is not one, so a typing error
// never becomes a date.
TDateTime TextToDate(const std::string& text);
