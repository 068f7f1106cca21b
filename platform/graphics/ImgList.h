// Image lists: equally sized images with masks, drawn normal, selected, focused or disabled,
// with change links that tell the lists' users; and the drag image list that shows an image
// over the screen while something is dragged. Published: AllocBy, BkColor, BlendColor,
// DrawingStyle, Height, ImageType, Masked, Width (the images themselves are added in code).
#pragma once

#include "platform/graphics/Bitmap.h"

#include <memory>
#include <vector>

class TCustomImageList;

// Tells its owner (OnChange) that the list it is registered with changed.
class TChangeLink : public TObject {
    TL_CLASS(TChangeLink, TObject)
    TChangeLink() = default;
    ~TChangeLink() override; // unregisters itself
    TChangeLink(const TChangeLink&) = delete;
    TChangeLink& operator=(const TChangeLink&) = delete;

    TCustomImageList* GetSender() const { return sender_; }
    void SetSender(TCustomImageList* sender) { sender_ = sender; }
    virtual void Change(); // fires OnChange with the sender

    TNotifyEvent OnChange;

private:
    TCustomImageList* sender_ = nullptr;
};

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
const TEnumInfo& EnumInfoOf(TDrawingStyle);
enum TImageType { itImage, itMask };
const TEnumInfo& EnumInfoOf(TImageType);

struct TImageListImpl;
struct TImageListEntry;

class TCustomImageList : public TComponent {
    TL_CLASS(TCustomImageList, TComponent)
    explicit TCustomImageList(TComponent* owner);
    TCustomImageList(int width, int height, TComponent* owner);
    ~TCustomImageList() override;

    void Assign(TPersistent* source) override;

    int GetWidth() const { return width_; }
    void SetWidth(int width); // clears the list
    int GetHeight() const { return height_; }
    void SetHeight(int height); // clears the list
    int GetCount() const;
    TColor GetBkColor() const { return bkColor_; }
    void SetBkColor(TColor color);
    TColor GetBlendColor() const { return blendColor_; }
    void SetBlendColor(TColor color);
    TDrawingStyle GetDrawingStyle() const { return drawingStyle_; }
    void SetDrawingStyle(TDrawingStyle style);
    TImageType GetImageType() const { return imageType_; }
    void SetImageType(TImageType type);
    bool GetMasked() const { return masked_; }
    void SetMasked(bool masked);
    int GetAllocBy() const { return allocBy_; }
    void SetAllocBy(int allocBy) { allocBy_ = allocBy; }

    // Adds the images cut from image, left to right (one per list width); mask (monochrome,
    // white = transparent) may be nullptr. Answers the index of the first one, -1 for none.
    int Add(TBitmap* image, TBitmap* mask);
    // The same with every pixel of maskColor transparent (clDefault: the bottom-left pixel).
    int AddMasked(TBitmap* image, TColor maskColor);
    void Insert(int index, TBitmap* image, TBitmap* mask);
    void Replace(int index, TBitmap* image, TBitmap* mask);
    void Delete(int index); // -1 deletes all
    void Clear();
    void Move(int currentIndex, int newIndex);

    // Draws image index at (x, y). Disabled: embossed in the button highlight and shadow colours.
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
    void Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle style, TImageType type,
              bool enabled = true);
    void GetBitmap(int index, TBitmap* image); // the image on the background colour (clNone: black)
    void GetIcon(int index, TIcon* image);

    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);
    void BeginUpdate();
    void EndUpdate(); // fires the pending change

    TNotifyEvent OnChange;

protected:
    virtual void Change(); // tells the change links, then fires OnChange

private:
    void CheckIndex(int index, bool allowEnd = false) const;
    // Appends images cut from a bitmap; the index of the first, -1 for none.
    int AddEntries(std::vector<TImageListEntry> entries);
    int width_ = 16;
    int height_ = 16;
    TColor bkColor_ = clNone;
    TColor blendColor_ = clNone;
    TDrawingStyle drawingStyle_ = dsNormal;
    TImageType imageType_ = itImage;
    bool masked_ = true;
    int allocBy_ = 4;
    int updateCount_ = 0;
    bool changePending_ = false;
    std::vector<TChangeLink*> links_;
    std::unique_ptr<TImageListImpl> d;
};

class TImageList : public TCustomImageList {
    TL_CLASS(TImageList, TCustomImageList)
    using TCustomImageList::TCustomImageList;
};

struct TDragImageImpl;

// An image list whose drag image follows the pointer over the screen (a top-level window
// without a frame, transparent for input), from BeginDrag to EndDrag.
class TDragImageList : public TCustomImageList {
    TL_CLASS(TDragImageList, TCustomImageList)
    explicit TDragImageList(TComponent* owner);
    TDragImageList(int width, int height, TComponent* owner);
    ~TDragImageList() override;

    // The image shown while dragging and its hot spot (the point that sits under the pointer).
    bool SetDragImage(int index, int hotSpotX, int hotSpotY);
    TPoint GetHotSpot() const { return hotSpot_; }
    int GetDragIndex() const { return dragIndex_; }
    // Starts showing the image at (x, y) in screen coordinates (window is informational here).
    bool BeginDrag(HWND window, int x, int y);
    bool DragMove(int x, int y);
    bool EndDrag();
    bool GetDragging() const { return dragging_; }
    bool ShowDragImage();
    bool HideDragImage();
    bool GetDragVisible() const;
    // Where the image's top-left corner is, in screen coordinates.
    TPoint GetDragPosition() const;

private:
    int dragIndex_ = 0;
    TPoint hotSpot_;
    TPoint position_;
    bool dragging_ = false;
    std::unique_ptr<TDragImageImpl> drag_;
};
