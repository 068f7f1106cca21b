// The data-aware in-place editors that need a dataset: the lookup editor, which writes the key of
// a lookup field's row as the user types the start of its text or picks it from a drop-down list
// of the lookup dataset, and the blob editor, which shows a blob field's state in the cell and
// opens a popup with the field's memo text or picture, written back on OK. Every setting is a
// virtual getter; the data-aware column kinds answer them from their column.
#pragma once

#include "platform/dbctrls/DBCtrls.h"
#include "platform/stdctrls/EditWindow.h"
#include "platform/stdctrls/StdCtrls.h"
#include "treelist/InplaceDropDownEdit.h"
#include "treelist/InplacePopupList.h"

#include <functional>
#include <memory>
#include <string>

class TCustomImageList;
class TDataSource;
class TField;
class TMenuItem;
class TPicture;
class TPopupMenu;

// The lookup editor's drop-down list: the class library's lookup list in a popup of its own that
// never takes the focus; a release of a press on a row closes the editor's popup.
class TPopupDBLookupListBox : public TPopupDataList {
    TL_CLASS(TPopupDBLookupListBox, TPopupDataList)
    explicit TPopupDBLookupListBox(TComponent* owner);

    bool GetFlat() const { return flat_; }
    void SetFlat(bool value);
    void SetEditor(TqmInplaceDropDownEdit* value) { popup_.SetEditor(value); }

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;

private:
    bool flat_ = false;
    TPopupListHandling popup_;
};

class TqmInplaceLookupEdit : public TqmInplaceDropDownEdit {
    TL_CLASS(TqmInplaceLookupEdit, TqmInplaceDropDownEdit)
    explicit TqmInplaceLookupEdit(TComponent* owner);

    TPopupDBLookupListBox* GetListBox() const { return listBox_; }
    bool IsSearching() const { return searching_; }
    const std::string& GetSearchText() const { return searchText_; }

    // Writes value into the edited record's key field (Null or empty clears it).
    virtual void SetKeyValue(const Variant& value);
    virtual void DoCloseUp(Variant& value, bool& accept) {}
    virtual TShortCut GetClearKey() { return 0; }
    virtual TField* GetLookupField() { return nullptr; }
    virtual bool GetImmediateDropDown() { return true; }
    virtual int GetListWidth() { return 0; }
    virtual int GetDropDownRows() { return 7; }
    virtual std::string GetListFieldName() { return ""; }
    virtual int GetListFieldIndex() { return 0; }
    virtual void ClearValue();

    void InitEditor() override;
    void DropDown() override;
    void CloseUp(bool accept) override;
    void PopupTextChanged(const std::string& text) override;

protected:
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;

private:
    // The key field of the edited record named by the lookup field (nil when none).
    TField* KeyField();
    void EndSearch();
    // Searches the lookup dataset for the search text; on a match writes its key and shows its
    // text, the completion selected.
    bool Search();
    void OpenListWithText();

    TDataSource* dataSource_ = nullptr;
    TPopupDBLookupListBox* listBox_ = nullptr;
    std::string searchText_;
    bool searching_ = false;
    bool inKeyPress_ = false;
    bool writingKey_ = false;
};

// --- Blob editor and popup ------------------------------------------------------------------------

enum TqmBlobPaintStyle : unsigned char { bpsDefault, bpsIcon, bpsText };
enum TqmBlobKind : unsigned char { bkAuto, bkBlob, bkMemo, bkPict, bkOle };

// The state image of a field's kind with data: 3 memo, 5 picture, 7 OLE, 1 anything else (the
// image below each is its empty look).
int GetBlobKindOfField(const TField* field);
// The eight state images (blob, memo, picture, OLE; each empty, then with data), made once.
TCustomImageList* BlobStateImages();

class TqmInplaceBlobEdit;

// Writes a picture into a blob field through a blob stream; an empty picture clears the field.
void WritePictureToField(TField* field, TPicture* picture);

// The popup of the blob editor: a memo or a picture view above a bar with OK and Cancel (or Close
// alone when read-only), all drawn by the popup itself, sizeable by its bottom-right corner.
class TCustomqmBlobPopup : public TqmInplacePopupControl {
    TL_CLASS(TCustomqmBlobPopup, TqmInplacePopupControl)
    explicit TCustomqmBlobPopup(TComponent* owner);
    ~TCustomqmBlobPopup() override;

    enum TButton { pbOK, pbCancel, pbClose };
    // Bit 0 OK, 1 Cancel, 2 Close.
    static constexpr int OKCancel = 3, CloseOnly = 4;

    // 0 memo, 1 picture; a change recreates the window.
    int GetMode() const { return mode_; }
    void SetMode(int value);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    int GetButtons() const { return buttons_; }
    void SetButtons(int value);
    bool GetModified() const;
    void SetModified(bool value);
    // The memo's text (the text at the last close while closed).
    std::string GetMemoText() const;
    void SetMemoText(const std::string& value);
    TPicture* GetPicture();
    TPoint GetScrollPos() const { return scroll_; }
    // The picture view's client area, and the rectangle of a present button.
    TRect GetViewRect() const;
    TRect GetButtonRect(TButton button) const;
    int GetButtonBarHeight() const;
    TSize GetMinimumSize() const;

    bool AlwaysSaveText = false;
    bool PictureAutoSize = true;
    bool Flat = false;
    bool Sizeable = true;
    TScrollStyle MemoScrollBars = ssBoth;
    bool MemoWantTabs = true;
    bool MemoWordWrap = true;
    int MemoMaxLength = 0;
    // Set by the editor: writes the popup's value, keeps the popup's size.
    std::function<void(TCustomqmBlobPopup* popup)> OnSave;
    std::function<void(int width, int height)> OnStoreSize;

    void ShowPopup() override;
    void ClosePopup() override;
    virtual void CloseWithButton(TButton button);
    // The picture commands of the context menu and the keys.
    void CutPicture();
    void CopyPicture();
    void PastePicture();
    void DeletePicture();
    void SavePictureToFile();
    void LoadPictureFromFile();
    // Scrolls the picture view to an offset, clamped to the picture.
    void ScrollTo(int x, int y);

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

protected:
    virtual void MemoTextChanged();
    virtual void DoStoreSize();
    virtual void DoSave();

    void CreateParams(TCreateParams& params) override;
    QWidget* CreateNativeWidget(QWidget* host) override;
    void DestroyWnd() override;
    TRect GetNativeRect() const override;
    std::string GetTextValue() const override;
    void SetTextValue(const std::string& value) override;
    void PaintWindow(HDC dc) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Resize() override;
    void FontChanged() override;
    void ColorChanged() override;

private:
    friend class TqmInplaceBlobEdit;
    int FrameWidth() const;
    int ButtonWidth() const;
    int ButtonAt(const TPoint& point) const;
    // A picture command changed the picture: repaint, mark modified.
    void PictureChanged();
    void UpdateScrollBars();
    void DrawButtonBar(HDC dc);
    bool HasButton(TButton button) const { return (buttons_ >> button) & 1; }

    int mode_ = 0;
    bool readOnly_ = false;
    int buttons_ = OKCancel;
    std::unique_ptr<TEditWindow> edit_;
    std::string closedText_;
    std::unique_ptr<TPicture> picture_;
    bool pictureModified_ = false;
    bool savedOrCancelled_ = false;
    TPoint scroll_;
    int pressed_ = -1;
    bool hot_ = false;
    bool sizing_ = false;
    TPoint sizeStart_;
    TSize sizeAtStart_;
};

class TqmInplaceBlobEdit : public TqmInplaceDropDownEdit {
    TL_CLASS(TqmInplaceBlobEdit, TqmInplaceDropDownEdit)
    explicit TqmInplaceBlobEdit(TComponent* owner);

    TCustomqmBlobPopup* GetPopup() const { return popup_; }
    TPopupMenu* GetPictureMenu() const { return pictureMenu_; }

    virtual void DoAssignPicture(TPicture*& picture) {}
    virtual bool GetAlwaysSaveText() { return false; }
    virtual bool GetPictureAutoSize() { return true; }
    // 0 memo, 1 picture, -1 nothing to open.
    virtual int GetPopupKind() { return 0; }
    virtual TField* GetBlobField() { return nullptr; }
    virtual int GetStateIndex();
    virtual TqmBlobPaintStyle GetBlobPaintStyle() { return bpsIcon; }
    virtual std::string GetBlobText();
    virtual TClass GetGraphicClass() { return nullptr; }
    virtual int GetMemoMaxLength();
    virtual int GetPopupWidth() { return 200; }
    virtual int GetPopupHeight() { return 140; }
    virtual TScrollStyle GetMemoScrollBars() { return ssBoth; }
    virtual bool GetMemoWantTabs() { return true; }
    virtual bool GetMemoWordWrap() { return true; }
    virtual bool GetSizeablePopup() { return true; }
    virtual void MoveColumnFocus(bool toLeft) {}
    virtual void StorePopupSize(int width, int height) {}
    // Writes the popup's text or picture into the field (at most once per opening).
    virtual void SavePopupValue(TCustomqmBlobPopup* popup);
    virtual bool GetShowExPopupItems() { return false; }
    virtual bool GetShowPicturePopup() { return false; }

    bool HasTextArea() override { return false; }
    void InitEditor() override;
    void DropDown() override;
    void CloseUp(bool accept) override {}
    void WndProc(TMessage& message) override;

protected:
    TRect GetNativeRect() const override;
    void PaintWindow(HDC dc) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;

private:
    void PlaceBlobPopup();
    void UpdateMenuStates();

    TCustomqmBlobPopup* popup_ = nullptr;
    TPopupMenu* pictureMenu_ = nullptr;
};
