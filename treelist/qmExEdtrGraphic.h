// The graphic in-place editor: a picture from a blob value, drawn over the cell, with a popup tool
// bar beside it (cut, copy, paste, delete, load, save and a custom button). Picture loading never
// fails loudly: a value that is no picture (too short, truncated, unknown, or too large for the
// image reader's allocation limit) shows as an empty picture.
#pragma once

#include "platform/forms/Forms.h"
#include "platform/rtl/Sets.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Variant.h"
#include "treelist/InplaceEdit.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class TBitmap;
class TPicture;
class TSpeedButton;

// A stream over memory it does not own; writing stores nothing.
class TMemoryStreamReadOnly : public TStream {
    TL_CLASS(TMemoryStreamReadOnly, TStream)
    TMemoryStreamReadOnly() = default;
    void SetPointer(const void* memory, std::int64_t size);

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t GetSize() override { return size_; }

private:
    const char* memory_ = nullptr;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
};

// The picture of a blob value: a string of more than 7 bytes, after an optional 8-byte header
// (1, 256, length - 8), loaded as graphicClass (a bitmap without one). Anything else clears it.
void LoadPictureFromValue(TPicture* picture, TClass graphicClass, const Variant& value);
// Draws picture into rect: stretched to the largest rectangle of its aspect ratio at the left-top
// corner, or at its size centred where it is smaller; the rest filled with the canvas's brush.
// With highlight the drawn rectangle is overlaid with the highlight pattern (through buffer when
// given).
void DrawPicture(TCanvas* canvas, const TRect& rect, TPicture* picture, TBitmap* buffer, bool highlight,
                 bool quickDraw, bool stretch);

enum TqmPopupToolBarButton { ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave, ptbCustom };
using TqmPopupToolBarButtons = TSet<TqmPopupToolBarButton>;
enum TqmPopupToolBarAlignment { ptaLeft, ptaRight, ptaTop, ptaBottom };

// The tool bar's settings a column keeps.
class TqmPopupToolBarWindow : public TPersistent {
    TL_CLASS(TqmPopupToolBarWindow, TPersistent)
    TqmPopupToolBarWindow();
    ~TqmPopupToolBarWindow() override;
    void Assign(TPersistent* source) override;

    TqmPopupToolBarAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TqmPopupToolBarAlignment value) { alignment_ = value; }
    TqmPopupToolBarButtons GetButtons() const { return buttons_; }
    void SetButtons(TqmPopupToolBarButtons value) { buttons_ = value; }
    bool GetShowCaptions() const { return showCaptions_; }
    void SetShowCaptions(bool value) { showCaptions_ = value; }
    const std::string& GetCustomButtonCaption() const { return customButtonCaption_; }
    void SetCustomButtonCaption(const std::string& value) { customButtonCaption_ = value; }
    // Made on first read; setting none frees it, setting a bitmap copies it.
    TBitmap* GetCustomButtonGlyph();
    void SetCustomButtonGlyph(TBitmap* value);
    bool HasCustomButtonGlyph() const { return customButtonGlyph_ != nullptr; }
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value) { visible_ = value; }

private:
    TqmPopupToolBarAlignment alignment_ = ptaBottom;
    TqmPopupToolBarButtons buttons_{ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave};
    bool showCaptions_ = true;
    std::string customButtonCaption_;
    std::unique_ptr<TBitmap> customButtonGlyph_;
    bool visible_ = true;
};

// The stay-on-top "Toolbox" tool window beside the graphic editor. It takes no activation from a
// press, follows the clipboard for its Paste button, and stays hidden after the user closed it
// until the editor opens again.
class TqmPopupToolBar : public TForm {
    TL_CLASS(TqmPopupToolBar, TForm)
    explicit TqmPopupToolBar(TComponent* owner);
    ~TqmPopupToolBar() override;

    TqmPopupToolBarAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TqmPopupToolBarAlignment value) { alignment_ = value; }
    TqmPopupToolBarButtons GetButtons() const { return buttons_; }
    void SetButtons(TqmPopupToolBarButtons value) { buttons_ = value; }
    bool GetShowCaptions() const { return showCaptions_; }
    void SetShowCaptions(bool value) { showCaptions_ = value; }
    TSpeedButton* GetButton(TqmPopupToolBarButton button) const { return buttonControls_[button]; }
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    bool GetEmpty() const { return empty_; }
    void SetEmpty(bool value) { empty_ = value; }
    bool GetShowSetting() const { return showSetting_; }
    void SetShowSetting(bool value) { showSetting_ = value; }
    bool GetClosedByUser() const { return closedByUser_; }
    void SetClosedByUser(bool value) { closedByUser_ = value; }
    bool GetInChain() const { return inChain_; }

    // Takes the settings of a column (buttons, alignment, captions, custom button, visibility).
    void ApplySettings(TqmPopupToolBarWindow* settings);
    // Sizes the bar and its buttons and updates their enabled states.
    void LayoutButtons();
    void UpdateButtonStates();
    // Puts the bar beside a window at screen position, of the given size, inside the work area.
    void PlaceBeside(const TPoint& position, int width, int height);
    // Shows it without activation (unless hidden by its setting or closed by the user).
    void ShowToolBar();

    std::function<void(int index)> OnButtonClick;

    void Dispatch(TMessage& message) override;

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void DoClose(TCloseAction& action) override;

private:
    TqmPopupToolBarAlignment alignment_ = ptaRight;
    TqmPopupToolBarButtons buttons_{ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave};
    bool showCaptions_ = true;
    std::array<TSpeedButton*, 7> buttonControls_{};
    std::array<std::string, 7> captions_;
    bool readOnly_ = false;
    bool empty_ = false;
    bool showSetting_ = true;
    bool closedByUser_ = false;
    HWND nextViewer_ = nullptr;
    bool inChain_ = false;
};

class TqmInplaceGraphicEdit : public TqmInplaceEdit {
    TL_CLASS(TqmInplaceGraphicEdit, TqmInplaceEdit)
    explicit TqmInplaceGraphicEdit(TComponent* owner);
    ~TqmInplaceGraphicEdit() override;

    TPicture* GetPicture() const { return picture_.get(); }
    TqmPopupToolBar* GetToolBar() const { return toolBar_; }
    TPoint GetLastToolBarPos() const { return lastToolBarPos_; }

    virtual TClass GetGraphicClass() { return nullptr; }
    virtual bool GetStretch() { return true; }
    virtual void GetValue(Variant& value) { value = Null; }
    virtual void MoveColumnFocus(bool toLeft) {}
    // Stores a new picture into the value.
    virtual void SetPicture(TPicture* picture) {}
    virtual void ClearValue() {}
    virtual bool IsValueNull() { return false; }
    virtual void DoCustomClick() {}
    virtual TqmPopupToolBarWindow* GetPopupToolBar() { return nullptr; }
    // (-10000, -10000) stands for no position stored.
    virtual void GetPopupToolBarPos(TPoint& point) { point = Point(-10000, -10000); }
    virtual void SetPopupToolBarPos(int x, int y) {}
    virtual bool GetPopupToolBarPosStored() { return true; }

    // What a tool bar button does.
    void ToolButtonClick(int index);

    int GetBorderStyle() override { return borderStyle_; }
    void SetBorderStyle(int value) override;
    bool GetReadOnly() override { return readOnly_; }
    void SetReadOnly(bool value) override { readOnly_ = value; }
    bool IsFocused() override;
    void InitEditor() override;
    void DoSetFocus() override;
    void DoKillFocus(TMessage& message) override;
    void HideEdit() override;

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void PaintWindow(HDC dc) override;
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    // The value's picture, loaded afresh.
    void LoadPicture();

    int borderStyle_ = 0;
    std::unique_ptr<TPicture> picture_;
    TqmPopupToolBar* toolBar_ = nullptr;
    bool readOnly_ = false;
    TPoint lastToolBarPos_ = Point(-10000, -10000);
};
