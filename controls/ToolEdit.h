// Combo edits: a one-line masked edit with a small button inside its right edge, and the file
// and folder edits that fill it from a dialog or from names dropped from a file manager.
#pragma once

#include "controls/QMCtrls.h"
#include "platform/rtl/Exceptions.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/Mask.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

TL_EXCEPTION(EComboEditError, Exception);

enum TGlyphKind { gkCustom, gkDefault, gkDropDown, gkEllipsis };
enum TFileDialogKind { dkOpen, dkSave, dkOpenPicture, dkSavePicture };
enum TDirDialogKind { dkVCL, dkWin32 };
const TEnumInfo& EnumInfoOf(TGlyphKind);
const TEnumInfo& EnumInfoOf(TFileDialogKind);
const TEnumInfo& EnumInfoOf(TDirDialogKind);

// (sender, name, action): the name the dialog starts from or chose; action false stops.
using TExecOpenDialogEvent = std::function<void(TObject* sender, std::string& name, bool& action)>;

class TCustomComboEdit;

// The button inside a combo edit.
class TEditButton : public TqmSpeedButton {
    TL_CLASS(TEditButton, TqmSpeedButton)
    TEditButton(TComponent* owner, TCustomComboEdit* edit);

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void Paint() override;

private:
    TCustomComboEdit* edit_;
};

// A bitmap of three dots for a button of that width (the caller frees it).
TBitmap* MakeEllipsisBitmap(int buttonWidth);

class TCustomComboEdit : public TCustomMaskEdit {
    TL_CLASS(TCustomComboEdit, TCustomMaskEdit)
    explicit TCustomComboEdit(TComponent* owner);
    ~TCustomComboEdit() override;

    virtual bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool GetDirectInput() const { return directInput_; }
    void SetDirectInput(bool value);
    TShortCut GetClickKey() const { return clickKey_; }
    void SetClickKey(TShortCut value) { clickKey_ = value; }
    int GetButtonWidth() const;
    void SetButtonWidth(int value);
    const std::string& GetButtonHint() const;
    void SetButtonHint(const std::string& value);
    TBitmap* GetGlyph() const;
    void SetGlyph(TBitmap* value);
    int GetNumGlyphs() const;
    void SetNumGlyphs(int value);
    TGlyphKind GetGlyphKind() const { return glyphKind_; }
    void SetGlyphKind(TGlyphKind value);
    TEditButton* GetButton() const { return button_; }
    TWinControl* GetButtonContainer() const { return container_; }

    // The smallest height that shows a line of text.
    int MinHeight();
    // Runs the button's action (the click of the button or of ClickKey).
    virtual void DoButtonAction();

    TNotifyEvent OnButtonClick;

    void SetBounds(int left, int top, int width, int height) override;

protected:
    virtual TBitmap* GetDefaultBitmap(bool& mustFree) { return nullptr; }
    virtual void PopupDropDown() {}
    virtual void ShowPopup() {}
    virtual void HidePopup() {}
    virtual void AcceptPopup() {}
    virtual void AcceptValue() {}
    virtual void SetPopupValue() {}
    virtual void GetPopupValue() {}
    virtual void PopupChange() {}
    // Puts the kind's picture on the button.
    virtual void ApplyGlyphKind();

    void PlaceButton();
    void LimitTextArea();
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void CreateWnd() override;
    void DoEnter() override;
    void EnabledChanged() override;
    void FontChanged() override;
    void Dispatch(TMessage& message) override;

private:
    void ApplyInputFlags();
    // The smaller text height of the system font and the control's font.
    int TextHeight();
    void ButtonClicked();

    TWinControl* container_ = nullptr;
    TEditButton* button_ = nullptr;
    bool readOnly_ = false;
    bool directInput_ = true;
    TShortCut clickKey_ = ShortCut(VK_DOWN, TShiftState{ssAlt});
    TGlyphKind glyphKind_ = gkCustom;
    bool constructing_ = true;
};

// The file and folder edits' common part: drops, the dialog events, the default glyph.
class TFileDirEdit : public TCustomComboEdit {
    TL_CLASS(TFileDirEdit, TCustomComboEdit)
    explicit TFileDirEdit(TComponent* owner);

    bool GetAcceptFiles() const { return acceptFiles_; }
    void SetAcceptFiles(bool value);

    virtual std::string LongPathText() = 0;
    virtual std::string ShortPathText() = 0;

    TExecOpenDialogEvent OnBeforeDialog;
    TExecOpenDialogEvent OnAfterDialog;
    TNotifyEvent OnDropFiles;

    void Dispatch(TMessage& message) override;

protected:
    virtual void TakeDroppedName(const std::string& name) = 0;
    virtual void ClearDroppedNames() {}
    // Whether a drop of several names takes them all (else only the first).
    virtual bool TakesManyNames() const = 0;
    // One picture shared by the file and folder edits.
    TBitmap* GetDefaultBitmap(bool& mustFree) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void DoBeforeDialog(std::string& name, bool& action);
    void DoAfterDialog(std::string& name, bool& action);
    virtual void DoDropFiles();
    void FocusAfterDialog();

private:
    void DropFiles(TMessage& message);
    bool acceptFiles_ = false;
};

class TFilenameEdit : public TFileDirEdit {
    TL_CLASS(TFilenameEdit, TFileDirEdit)
    explicit TFilenameEdit(TComponent* owner);

    TFileDialogKind GetDialogKind() const { return dialogKind_; }
    void SetDialogKind(TFileDialogKind value);
    TOpenDialog* GetDialog() const { return dialog_; }
    std::string GetDefaultExt() const { return dialog_->GetDefaultExt(); }
    void SetDefaultExt(const std::string& value) { dialog_->SetDefaultExt(value); }
    // Text as a file name: the text itself when it names a file, else its first token.
    std::string GetFileName() const;
    // Raises EComboEditError "Invalid file name - %s" for an invalid name; Text is kept then.
    void SetFileName(const std::string& value);
    std::string GetFilter() const { return dialog_->GetFilter(); }
    void SetFilter(const std::string& value) { dialog_->SetFilter(value); }
    int GetFilterIndex() const { return dialog_->GetFilterIndex(); }
    void SetFilterIndex(int value) { dialog_->SetFilterIndex(value); }
    std::string GetInitialDir() const { return dialog_->GetInitialDir(); }
    void SetInitialDir(const std::string& value) { dialog_->SetInitialDir(value); }
    TOpenOptions GetDialogOptions() const { return dialog_->GetOptions(); }
    void SetDialogOptions(TOpenOptions value);
    std::string GetDialogTitle() const { return dialog_->GetTitle(); }
    void SetDialogTitle(const std::string& value) { dialog_->SetTitle(value); }
    TFileEditStyle GetFileEditStyle() const { return dialog_->GetFileEditStyle(); }
    void SetFileEditStyle(TFileEditStyle value) { dialog_->SetFileEditStyle(value); }
    TStrings* GetHistoryList() const { return dialog_->GetHistoryList(); }
    void SetHistoryList(TStrings* value) { dialog_->SetHistoryList(value); }
    // The names chosen in the dialog or dropped, when several may be taken.
    const std::vector<std::string>& GetSelectedFiles() const { return selectedFiles_; }

    std::string LongPathText() override;
    std::string ShortPathText() override;
    void DoButtonAction() override;

protected:
    void TakeDroppedName(const std::string& name) override;
    void ClearDroppedNames() override;
    bool TakesManyNames() const override { return multipleNames_; }

private:
    void MakeDialog(TFileDialogKind kind);

    TOpenDialog* dialog_ = nullptr;
    TFileDialogKind dialogKind_ = dkOpen;
    bool multipleNames_ = false;
    std::vector<std::string> selectedFiles_;
};

class TDirectoryEdit : public TFileDirEdit {
    TL_CLASS(TDirectoryEdit, TFileDirEdit)
    explicit TDirectoryEdit(TComponent* owner);

    TDirDialogKind GetDialogKind() const { return dialogKind_; }
    void SetDialogKind(TDirDialogKind value) { dialogKind_ = value; }
    const std::string& GetDialogText() const { return dialogText_; }
    void SetDialogText(const std::string& value) { dialogText_ = value; }
    TSelectDirOpts GetDialogOptions() const { return dialogOptions_; }
    void SetDialogOptions(TSelectDirOpts value) { dialogOptions_ = value; }
    const std::string& GetInitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& value) { initialDir_ = value; }
    bool GetMultipleDirs() const { return multipleDirs_; }
    void SetMultipleDirs(bool value) { multipleDirs_ = value; }

    std::string LongPathText() override;
    std::string ShortPathText() override;
    void DoButtonAction() override;

protected:
    void TakeDroppedName(const std::string& name) override;
    bool TakesManyNames() const override { return multipleDirs_; }

private:
    std::string PathText(std::string (*convert)(const std::string&));
    void PutName(const std::string& name);

    TDirDialogKind dialogKind_ = dkVCL;
    std::string dialogText_;
    TSelectDirOpts dialogOptions_;
    std::string initialDir_;
    bool multipleDirs_ = false;
};

// The name with double quotes around it when it holds a blank and does not start with one.
std::string QuoteIfSpaced(const std::string& name);
// The text itself when it names an existing file, else its first token read as a command line.
std::string NormalFileName(const std::string& text);
