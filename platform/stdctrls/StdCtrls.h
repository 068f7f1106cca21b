// The standard controls: labels, static text, edits and memos (the "EDIT" class with its EM_
// messages), buttons, check boxes, radio buttons, group boxes, combo boxes, list boxes and
// scroll bars. The windowed ones wrap Qt's native widgets behind the window procedure chain: a
// control's own handler sees each message first, DefaultHandler hands it to the native widget.
#pragma once

#include "platform/classes/StringList.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/EditWindow.h"

#include <functional>
#include <memory>
#include <string>

class TCanvas;

// Notifications to the parent through WM_COMMAND (high word of WParam).
enum : UINT { EN_CHANGE = 0x0300, BN_CLICKED = 0, CBN_SELCHANGE = 1, LBN_SELCHANGE = 1 };

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TLeftRight { taLeftSide, taRightSide };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
// lbVirtual keeps no items: it shows Count rows whose texts OnData gives as they are shown.
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual };
enum TOwnerDrawStateFlag {
    odSelected,
    odGrayed,
    odDisabled,
    odChecked,
    odFocused,
    odDefault,
    odComboBoxEdit
};
using TOwnerDrawState = TSet<TOwnerDrawStateFlag>;
enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
const TEnumInfo& EnumInfoOf(TTextLayout);
const TEnumInfo& EnumInfoOf(TEditCharCase);
const TEnumInfo& EnumInfoOf(TScrollStyle);
const TEnumInfo& EnumInfoOf(TCheckBoxState);
const TEnumInfo& EnumInfoOf(TComboBoxStyle);
const TEnumInfo& EnumInfoOf(TListBoxStyle);
const TEnumInfo& EnumInfoOf(TScrollBarKind);

using TDrawItemEvent =
    std::function<void(TWinControl* control, int index, TRect rect, TOwnerDrawState state)>;
using TMeasureItemEvent = std::function<void(TWinControl* control, int index, int& height)>;
using TLBGetDataEvent = std::function<void(TWinControl* control, int index, std::string& data)>;
using TScrollEvent = std::function<void(TObject* sender, TScrollCode scrollCode, int& scrollPos)>;

// ---------------------------------------------------------------------------------------------
// Labels and static text

// A windowless caption. AutoSize fits the bounds to the text (keeping the width when WordWrap);
// '&' marks the accelerator that focuses FocusControl unless ShowAccelChar is off.
class TCustomLabel : public TGraphicControl {
    TL_CLASS(TCustomLabel, TGraphicControl)
    explicit TCustomLabel(TComponent* owner);

    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TTextLayout GetLayout() const { return layout_; }
    void SetLayout(TTextLayout value);
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool GetTransparent() const { return transparent_; }
    void SetTransparent(bool value);
    bool GetShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    TWinControl* GetFocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* value);
    // Focuses FocusControl when key is the caption's accelerator; true when it did.
    bool Accelerate(char key);
    void AdjustBounds();
    // CM_DIALOGCHAR: the accelerator of the caption.
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void TextChanged() override;
    void FontChanged() override;
    void Notification(TComponent* component, TOperation operation) override;
    // The DrawText flags for the current settings.
    UINT DrawTextFlags() const;

private:
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool wordWrap_ = false;
    bool autoSize_ = true;
    bool transparent_ = false;
    bool showAccelChar_ = true;
    TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel {
    TL_CLASS(TLabel, TCustomLabel)
    using TCustomLabel::TCustomLabel;
};

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };
const TEnumInfo& EnumInfoOf(TStaticBorderStyle);

// A windowed caption with a border.
class TStaticText : public TCustomControl {
    TL_CLASS(TStaticText, TCustomControl)
    explicit TStaticText(TComponent* owner);
    TStaticBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TStaticBorderStyle value);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool GetShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    // Sizes the control to its caption on one line, border included (on by default).
    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);

protected:
    void Paint() override;
    void TextChanged() override;
    void FontChanged() override;
    void Loaded() override;

private:
    void AdjustBounds();
    int BorderInset() const { return borderStyle_ == sbsNone ? 0 : 1; }
    TStaticBorderStyle borderStyle_ = sbsNone;
    TAlignment alignment_ = taLeftJustify;
    bool showAccelChar_ = true;
    bool autoSize_ = true;
};

// ---------------------------------------------------------------------------------------------
// Edits

// The "EDIT" window: a single-line editor, or multi-line for memos. Text positions (SelStart,
// EM_GETSEL) count bytes of the UTF-8 text.
class TCustomEdit : public TWinControl {
    TL_CLASS(TCustomEdit, TWinControl)
    explicit TCustomEdit(TComponent* owner);
    ~TCustomEdit() override;

    int GetMaxLength() const { return edit_->GetMaxLength(); }
    void SetMaxLength(int value) { edit_->SetMaxLength(value); }
    bool GetReadOnly() const { return edit_->GetReadOnly(); }
    void SetReadOnly(bool value) { edit_->SetReadOnly(value); }
    char GetPasswordChar() const { return edit_->GetPasswordChar(); }
    void SetPasswordChar(char value) { edit_->SetPasswordChar(value); }
    TEditCharCase GetCharCase() const { return edit_->GetCharCase(); }
    void SetCharCase(TEditCharCase value) { edit_->SetCharCase(value); }
    bool GetAutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool value) { autoSelect_ = value; }
    // bsNone or bsSingle.
    TFormBorderStyle GetBorderStyle() const { return edit_->GetBorder() ? bsSingle : bsNone; }
    void SetBorderStyle(TFormBorderStyle value) { edit_->SetBorder(value == bsSingle); }
    bool GetHideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value) { hideSelection_ = value; }
    // Set by typing (and by SetModified); a new Text clears it.
    bool GetModified() const { return edit_->GetModified(); }
    void SetModified(bool value) { edit_->SetModified(value); }
    int GetSelStart() const { return edit_->GetSelStart(); }
    void SetSelStart(int value) { edit_->SetSelStart(value); }
    int GetSelLength() const { return edit_->GetSelLength(); }
    void SetSelLength(int value) { edit_->SetSelLength(value); }
    std::string GetSelText() const { return edit_->GetSelText(); }
    void SetSelText(const std::string& value) { edit_->SetSelText(value); }
    bool GetCanUndo() const { return edit_->GetCanUndo(); }

    void Clear();
    void ClearSelection();
    void SelectAll() { edit_->SelectAll(); }
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();

    TNotifyEvent OnChange;

    void DefaultHandler(TMessage& message) override;

protected:
    virtual void Change();
    void CreateParams(TCreateParams& params) override;
    QWidget* CreateNativeWidget(QWidget* host) override;
    // Keeps the text when the window goes (it is recreated when its styles change).
    void DestroyWnd() override;
    std::string GetTextValue() const override;
    void SetTextValue(const std::string& value) override;
    void DoEnter() override;
    void KeyPress(char& key) override;
    void FontChanged() override;
    void ColorChanged() override;
    bool IsMultiLine() const { return edit_->GetMultiLine(); }
    void SetMultiLine(bool value) { edit_->SetMultiLine(value); }
    // Applies what descendants add to the native widget (after the edit window's own styles).
    virtual void ApplyToNative() {}
    TEditWindow& EditWindow() const { return *edit_; }

private:
    std::unique_ptr<TEditWindow> edit_;
    bool autoSelect_ = true;
    bool hideSelection_ = true;
};

class TEdit : public TCustomEdit {
    TL_CLASS(TEdit, TCustomEdit)
    using TCustomEdit::TCustomEdit;
};

// A multi-line edit; Lines is a string list over its text.
class TCustomMemo : public TCustomEdit {
    TL_CLASS(TCustomMemo, TCustomEdit)
    explicit TCustomMemo(TComponent* owner);
    ~TCustomMemo() override;

    TStrings* GetLines() const;
    void SetLines(TStrings* value);
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    TScrollStyle GetScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    bool GetWantReturns() const { return wantReturns_; }
    void SetWantReturns(bool value) { wantReturns_ = value; }
    bool GetWantTabs() const { return wantTabs_; }
    void SetWantTabs(bool value) { wantTabs_ = value; }
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment value);

    void Dispatch(TMessage& message) override;

protected:
    void ApplyToNative() override;
    void KeyPress(char& key) override;

private:
    class TMemoStrings;
    std::unique_ptr<TMemoStrings> lines_;
    bool wordWrap_ = true;
    TScrollStyle scrollBars_ = ssNone;
    bool wantReturns_ = true;
    bool wantTabs_ = false;
    TAlignment alignment_ = taLeftJustify;
};

class TMemo : public TCustomMemo {
    TL_CLASS(TMemo, TCustomMemo)
    using TCustomMemo::TCustomMemo;
};

// ---------------------------------------------------------------------------------------------
// Buttons

// Shared by push buttons, check boxes and radio buttons: the native button, the action link,
// and clicks reported by the native widget (mouse or Space) once.
class TButtonControl : public TWinControl {
    TL_CLASS(TButtonControl, TWinControl)
    explicit TButtonControl(TComponent* owner);
    ~TButtonControl() override;

    TBasicAction* GetAction() const { return action_.GetAction(); }
    void SetAction(TBasicAction* value) { action_.SetAction(value); }
    // CM_DIALOGCHAR: the caption's accelerator clicks the button.
    void Dispatch(TMessage& message) override;

protected:
    // The action's Execute when linked, else OnClick.
    void Click() override;
    std::string GetTextValue() const override;
    void SetTextValue(const std::string& value) override;
    void FontChanged() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Shows a check state from the action (check boxes, radio buttons).
    virtual void ActionChecked(bool) {}
    // Set while the control itself changes its state, so no click is reported.
    bool ClicksDisabled() const { return clicksDisabled_ > 0; }
    struct ClickGuard {
        explicit ClickGuard(TButtonControl* control) : control_(control) { ++control_->clicksDisabled_; }
        ~ClickGuard() { --control_->clicksDisabled_; }
        TButtonControl* control_;
    };

private:
    TControlActionClient action_;
    int clicksDisabled_ = 0;
};

class TButton : public TButtonControl {
    TL_CLASS(TButton, TButtonControl)
    explicit TButton(TComponent* owner);

    // Enter anywhere on the form clicks the default button (unless another button has the
    // focus); Esc clicks the cancel button.
    bool GetDefault() const { return default_; }
    void SetDefault(bool value);
    bool GetCancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }
    // Given to the form as its ModalResult when the button is clicked.
    TModalResult GetModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }
    void Click() override;

    void Dispatch(TMessage& message) override;

protected:
    QWidget* CreateNativeWidget(QWidget* host) override;
    bool DialogKey(WORD key, TShiftState shift) override;

private:
    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
};

class TCustomCheckBox : public TButtonControl {
    TL_CLASS(TCustomCheckBox, TButtonControl)
    explicit TCustomCheckBox(TComponent* owner);

    // Changing the state clicks the box (OnClick), as the user's change does.
    TCheckBoxState GetState() const { return state_; }
    void SetState(TCheckBoxState value);
    bool GetChecked() const { return state_ == cbChecked; }
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    bool GetAllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool value);
    TLeftRight GetAlignment() const { return alignment_; }
    void SetAlignment(TLeftRight value);

protected:
    QWidget* CreateNativeWidget(QWidget* host) override;
    void ActionChecked(bool value) override { SetChecked(value); }
    // The user toggled: the next state in the cycle.
    virtual void Toggle();

private:
    void ShowState();
    TCheckBoxState state_ = cbUnchecked;
    bool allowGrayed_ = false;
    TLeftRight alignment_ = taRightSide;
};

class TCheckBox : public TCustomCheckBox {
    TL_CLASS(TCheckBox, TCustomCheckBox)
    using TCustomCheckBox::TCustomCheckBox;
};

// Checking a radio button unchecks the radio buttons beside it (same parent).
class TRadioButton : public TButtonControl {
    TL_CLASS(TRadioButton, TButtonControl)
    explicit TRadioButton(TComponent* owner);
    bool GetChecked() const { return checked_; }
    void SetChecked(bool value);
    TLeftRight GetAlignment() const { return alignment_; }
    void SetAlignment(TLeftRight value) { alignment_ = value; }

protected:
    QWidget* CreateNativeWidget(QWidget* host) override;
    void ActionChecked(bool value) override { SetChecked(value); }

private:
    void ShowState();
    bool checked_ = false;
    TLeftRight alignment_ = taRightSide;
};

// ---------------------------------------------------------------------------------------------
// Group boxes

// A frame with a caption around its children (custom-drawn).
class TCustomGroupBox : public TCustomControl {
    TL_CLASS(TCustomGroupBox, TCustomControl)
    explicit TCustomGroupBox(TComponent* owner);
    // CM_DIALOGCHAR: the caption's accelerator takes the focus into the group.
    void Dispatch(TMessage& message) override;

protected:
    // The control the caption's accelerator focuses: the first in the group's tab order.
    virtual TWinControl* AcceleratorTarget() const;
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;
    void TextChanged() override;
    void FontChanged() override;
    int CaptionHeight() const;
};

class TGroupBox : public TCustomGroupBox {
    TL_CLASS(TGroupBox, TCustomGroupBox)
    using TCustomGroupBox::TCustomGroupBox;
};

// ---------------------------------------------------------------------------------------------
// Combo boxes and list boxes

// Items (with their objects) of a combo box or list box; any change shows at once.
class TCustomComboBox : public TWinControl {
    TL_CLASS(TCustomComboBox, TWinControl)
    explicit TCustomComboBox(TComponent* owner);
    ~TCustomComboBox() override;

    TStrings* GetItems() const;
    void SetItems(TStrings* value);
    int GetItemIndex() const;
    void SetItemIndex(int value);
    TComboBoxStyle GetStyle() const { return style_; }
    void SetStyle(TComboBoxStyle value);
    int GetDropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int value);
    bool GetSorted() const { return sorted_; }
    void SetSorted(bool value);
    int GetItemHeight() const { return itemHeight_; }
    void SetItemHeight(int value);
    int GetMaxLength() const { return maxLength_; }
    void SetMaxLength(int value);
    TEditCharCase GetCharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase value) { charCase_ = value; }
    bool GetDroppedDown() const;
    void SetDroppedDown(bool value);
    TCanvas* GetCanvas() const { return canvas_.get(); }
    void Clear();
    void SelectAll();
    // The selected text of the edit part (empty without one).
    std::string GetSelText() const;

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    void Dispatch(TMessage& message) override;

protected:
    virtual void Change();
    virtual void DropDown();
    virtual void CloseUp();
    virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
    virtual void MeasureItem(int index, int& height);
    QWidget* CreateNativeWidget(QWidget* host) override;
    void DestroyWnd() override;
    std::string GetTextValue() const override;
    void SetTextValue(const std::string& value) override;
    void FontChanged() override;
    // A colour other than clWindow fills the box (as a marked field of a dialog); clWindow gives the
    // style's own look back.
    void ColorChanged() override;

private:
    friend struct TComboBoxAccess;
    void ApplyColor();
    void ItemsChanged();
    void Rebuild();
    struct Native;
    std::unique_ptr<Native> native_;
    std::unique_ptr<TStringList> items_;
    std::unique_ptr<TCanvas> canvas_;
    int itemIndex_ = -1;
    TComboBoxStyle style_ = csDropDown;
    int dropDownCount_ = 8;
    bool sorted_ = false;
    int itemHeight_ = 16;
    int maxLength_ = 0;
    TEditCharCase charCase_ = ecNormal;
    int updating_ = 0;
};

class TComboBox : public TCustomComboBox {
    TL_CLASS(TComboBox, TCustomComboBox)
    using TCustomComboBox::TCustomComboBox;
};

class TCustomListBox : public TWinControl {
    TL_CLASS(TCustomListBox, TWinControl)
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;

    TStrings* GetItems() const;
    void SetItems(TStrings* value);
    // The rows shown: the items, or in a virtual list the count set.
    int GetCount() const;
    // Sets the rows of a virtual list and shows them anew (also when the count stays, for texts
    // changed in place); EListError on any other list.
    void SetCount(int value);
    // The text of a row: the item, or what OnData gives in a virtual list.
    std::string GetItemText(int index) const;
    // Measures an item's text as a list box in font draws it, without the item's margin.
    static TTextMeasure ItemTextMeasure(TFont* font);
    int GetItemIndex() const;
    void SetItemIndex(int value);
    bool GetMultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool value);
    bool GetExtendedSelect() const { return extendedSelect_; }
    void SetExtendedSelect(bool value);
    bool GetSelected(int index) const;
    void SetSelected(int index, bool value);
    int GetSelCount() const;
    bool GetSorted() const { return sorted_; }
    void SetSorted(bool value);
    TListBoxStyle GetStyle() const { return style_; }
    void SetStyle(TListBoxStyle value);
    int GetItemHeight() const { return itemHeight_; }
    void SetItemHeight(int value);
    // Shows only whole items: the height is cut to a multiple of the item height.
    bool GetIntegralHeight() const { return integralHeight_; }
    void SetIntegralHeight(bool value);
    // bsSingle (the default): the window system's sunken frame, or with FlatBorder a thin one
    // drawn as a flat sunken edge; bsNone: no frame.
    TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    bool GetFlatBorder() const { return flatBorder_; }
    void SetFlatBorder(bool value);
    int GetTopIndex() const;
    void SetTopIndex(int value);
    TCanvas* GetCanvas() const { return canvas_.get(); }
    // The item at a client point; -1 when none (or, unless existing, the count past the end).
    int ItemAtPos(const TPoint& point, bool existing) const;
    TRect ItemRect(int index) const;
    void Clear();

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;
    TLBGetDataEvent OnData;

    void Dispatch(TMessage& message) override;
    void SetBounds(int left, int top, int width, int height) override;

protected:
    virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
    virtual void MeasureItem(int index, int& height);
    QWidget* CreateNativeWidget(QWidget* host) override;
    void FontChanged() override;

private:
    friend struct TListBoxAccess;
    void ItemsChanged();
    void Rebuild();
    int RowHeight(int index) const;
    int FrameWidth() const;
    void ApplyFrame();
    struct Native;
    std::unique_ptr<Native> native_;
    std::unique_ptr<TStringList> items_;
    std::unique_ptr<TCanvas> canvas_;
    std::vector<bool> selected_;
    int count_ = 0;
    int itemIndex_ = -1;
    int topIndex_ = 0;
    bool multiSelect_ = false;
    bool extendedSelect_ = true;
    bool sorted_ = false;
    TListBoxStyle style_ = lbStandard;
    int itemHeight_ = 16;
    bool integralHeight_ = false;
    TFormBorderStyle borderStyle_ = bsSingle;
    bool flatBorder_ = false;
    int updating_ = 0;
};

class TListBox : public TCustomListBox {
    TL_CLASS(TListBox, TCustomListBox)
    using TCustomListBox::TCustomListBox;
};

// ---------------------------------------------------------------------------------------------
// Scroll bars

class TScrollBar : public TWinControl {
    TL_CLASS(TScrollBar, TWinControl)
    explicit TScrollBar(TComponent* owner);
    ~TScrollBar() override;

    TScrollBarKind GetKind() const { return kind_; }
    void SetKind(TScrollBarKind value);
    int GetMin() const { return min_; }
    void SetMin(int value) { SetParams(position_, value, max_); }
    int GetMax() const { return max_; }
    void SetMax(int value) { SetParams(position_, min_, value); }
    int GetPosition() const { return position_; }
    void SetPosition(int value) { SetParams(value, min_, max_); }
    int GetPageSize() const { return pageSize_; }
    void SetPageSize(int value);
    int GetSmallChange() const { return smallChange_; }
    void SetSmallChange(int value) { smallChange_ = value; }
    int GetLargeChange() const { return largeChange_; }
    void SetLargeChange(int value) { largeChange_ = value; }
    // Clamps position into [min, max]; raises EInvalidOperation when min > max.
    void SetParams(int position, int min, int max);

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

protected:
    virtual void Change();
    virtual void Scroll(TScrollCode scrollCode, int& scrollPos);
    QWidget* CreateNativeWidget(QWidget* host) override;

private:
    friend struct TScrollBarAccess;
    void UserAction(int action);
    void ShowParams();
    struct Native;
    std::unique_ptr<Native> native_;
    TScrollBarKind kind_ = sbHorizontal;
    int min_ = 0, max_ = 100, position_ = 0, pageSize_ = 0;
    int smallChange_ = 1, largeChange_ = 1;
};
