// The image editor: a value shown as an image from an image list and a description, stepped
// through with keys or chosen from a drop-down list of every value with its image.
#pragma once

#include "platform/stdctrls/StdCtrls.h"
#include "treelist/InplaceDropDownEdit.h"
#include "treelist/InplacePopupList.h"

#include <vector>

class TCustomImageList;

// An owner-drawn list of texts, each with an image of an image list (-2: none) at its left,
// one line or word-wrapped.
class TCustomqmImageListBox : public TCustomListBox {
    TL_CLASS(TCustomqmImageListBox, TCustomListBox)
    explicit TCustomqmImageListBox(TComponent* owner);

    TCustomImageList* GetImages() const { return images_; }
    void SetImages(TCustomImageList* value);
    bool GetMultiLine() const { return multiLine_; }
    void SetMultiLine(bool value) { multiLine_ = value; }
    int GetItemHeightUsed() const { return itemHeightUsed_; }
    // Adds an item with its image index (negative: none).
    void AddItem(const std::string& text, int imageIndex);
    int GetItemImage(int index) const;
    // The height the item is drawn in.
    int MeasuredHeight(int index) {
        int height = GetItemHeight();
        MeasureItem(index, height);
        return height;
    }

protected:
    void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
    void MeasureItem(int index, int& height) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TCustomImageList* images_ = nullptr;
    int itemHeightUsed_ = 0;
    bool multiLine_ = false;
    std::vector<int> imageIndexes_;
};

// The image editor's drop-down list.
class TqmPopupImageListBox : public TCustomqmImageListBox {
    TL_CLASS(TqmPopupImageListBox, TCustomqmImageListBox)
    explicit TqmPopupImageListBox(TComponent* owner);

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

class TqmInplaceImageEdit : public TqmInplaceDropDownEdit {
    TL_CLASS(TqmInplaceImageEdit, TqmInplaceDropDownEdit)
    explicit TqmInplaceImageEdit(TComponent* owner);

    TqmPopupImageListBox* GetListBox() const { return listBox_; }

    virtual bool GetDefaultImages();
    virtual void DoCloseUp(std::string& value, bool& accept) {}
    virtual bool GetShowDescription();
    virtual TCustomImageList* GetImages();
    virtual TCustomImageList* GetLargeImages();
    virtual int GetListWidth();
    virtual int GetImageIndexByValue(const std::string& value);
    virtual void GetIndexesByValue(const std::string& value, int& imageIndex, int& descriptionIndex);
    virtual TStrings* GetImageIndexes() = 0;
    virtual bool GetIncremental();
    virtual TStrings* GetValues() = 0;
    virtual TStrings* GetDescriptions() = 0;
    virtual int GetDropDownRows();
    virtual bool GetMultiLineText();
    virtual void MoveColumnFocus(bool toLeft) {}

    bool HasTextArea() override { return false; }
    void DropDown() override;
    void CloseUp(bool accept) override;
    void InitEditor() override;

protected:
    TRect GetNativeRect() const override;
    void PaintWindow(HDC dc) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;

private:
    // The image index the list shows for the value at a position.
    int ListImageIndex(int position);
    // Moves to another value by a key; false for keys that do not step.
    bool Step(WORD key);

    TqmPopupImageListBox* listBox_ = nullptr;
};
