// Pictures: TGraphic and its kinds TBitmap (a pixel image with a canvas, BMP and PNG files) and
// TIcon (an image with transparency), and TPicture, which holds any registered kind and picks
// the kind of a file by its extension from the class registry.
#pragma once

#include "platform/graphics/Canvas.h"
#include "platform/rtl/Streams.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TBitmapImpl;
struct TIconImpl;

class TGraphic : public TPersistent {
    TL_CLASS(TGraphic, TPersistent)
    virtual bool GetEmpty() const = 0;
    virtual int GetWidth() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual int GetHeight() const = 0;
    virtual void SetHeight(int height) = 0;
    bool GetTransparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    bool GetModified() const { return modified_; }
    void SetModified(bool modified);

    // Files; the kind decides the format. Errors raise EInvalidGraphic (unreadable) or
    // EFCreateError (unwritable); a failed load leaves the graphic as it was.
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual void SaveToFile(const std::string& fileName) const = 0;
    // The same as bytes (the file's contents).
    virtual void LoadFromBytes(const std::string& bytes) = 0;
    virtual std::string SaveToBytes() const = 0;
    // The same through a stream: loading reads from the position to the end.
    void LoadFromStream(TStream* stream);
    void SaveToStream(TStream* stream) const;

    TNotifyEvent OnChange;

protected:
    friend class TCanvas;
    // Draws the whole graphic scaled into rect of canvas.
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
    virtual void Changed(); // sets Modified, fires OnChange

private:
    bool transparent_ = false;
    bool modified_ = false;
};

TL_EXCEPTION(EInvalidGraphic, Exception);
TL_EXCEPTION(EInvalidGraphicOperation, Exception);

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

// A pixel image. Pixels are kept as 32-bit RGB whatever the pixel format; a monochrome bitmap
// keeps only black and white (drawing into it maps colours to the nearer of the two).
// TransparentColor is, in tmAuto, the bottom-left pixel's colour with bit 25 set (0x02000000);
// with Transparent set, Draw leaves the pixels of that colour out.
class TBitmap : public TGraphic {
    TL_CLASS(TBitmap, TGraphic)
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void Assign(TPersistent* source) override; // copies the pixels of a TBitmap or an icon

    bool GetEmpty() const override;
    int GetWidth() const override;
    void SetWidth(int width) override;
    int GetHeight() const override;
    void SetHeight(int height) override;
    // New pixels are white; kept pixels stay.
    void SetSize(int width, int height);
    TCanvas* GetCanvas();
    // The bitmap as a handle for the graphics calls (SelectObject, CreatePatternBrush).
    HBITMAP GetHandle() { return this; }
    TPixelFormat GetPixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TPixelFormat format);
    bool GetMonochrome() const { return pixelFormat_ == pf1bit; }
    void SetMonochrome(bool monochrome);
    TColor GetTransparentColor();
    void SetTransparentColor(TColor color); // switches to tmFixed
    TTransparentMode GetTransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode mode);

    // Gives back the device resources the bitmap holds between uses (kept for callers written that way).
    void Dormant();
    void ReleaseHandle();
    // Turns the bitmap into a monochrome mask: pixels of color white, all others black.
    void Mask(TColor transparentColor);

    // BMP or PNG by the file's extension (".png", else BMP); loading reads either by content.
    void LoadFromFile(const std::string& fileName) override;
    void SaveToFile(const std::string& fileName) const override;
    void LoadFromBytes(const std::string& bytes) override;
    std::string SaveToBytes() const override; // BMP
    std::string SaveToBytes(const char* format) const;

protected:
    void Draw(TCanvas& canvas, const TRect& rect) override;

private:
    friend TBitmapImpl& BitmapImpl(TBitmap& bitmap);
    TPixelFormat pixelFormat_ = pfDevice;
    TTransparentMode transparentMode_ = tmAuto;
    TColor transparentColor_ = clDefault;
    std::unique_ptr<TBitmapImpl> d;
};
TBitmapImpl& BitmapImpl(TBitmap& bitmap);

// An image with its own transparency (alpha), loaded from ICO or PNG files.
class TIcon : public TGraphic {
    TL_CLASS(TIcon, TGraphic)
    TIcon();
    ~TIcon() override;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    void Assign(TPersistent* source) override; // from a TIcon, or a TBitmap (its transparent colour left out)

    bool GetEmpty() const override;
    int GetWidth() const override;
    void SetWidth(int width) override; // raises EInvalidGraphicOperation: an icon's size is its image's
    int GetHeight() const override;
    void SetHeight(int height) override;

    void LoadFromFile(const std::string& fileName) override;
    void SaveToFile(const std::string& fileName) const override; // PNG
    void LoadFromBytes(const std::string& bytes) override;
    std::string SaveToBytes() const override;

protected:
    void Draw(TCanvas& canvas, const TRect& rect) override;

private:
    friend TIconImpl& IconImpl(TIcon& icon);
    std::unique_ptr<TIconImpl> d;
};
TIconImpl& IconImpl(TIcon& icon);

using TGraphicFactory = std::function<TGraphic*()>;

// Holds one graphic of any registered kind (owned). Assigning a TPicture or a graphic copies it.
class TPicture : public TPersistent {
    TL_CLASS(TPicture, TPersistent)
    TPicture();
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    void Assign(TPersistent* source) override;

    TGraphic* GetGraphic() const { return graphic_.get(); }
    void SetGraphic(TGraphic* graphic); // copies graphic into a new object of its kind
    // The graphic as a bitmap (an empty bitmap replaces another kind) or an icon, likewise.
    TBitmap* GetBitmap();
    void SetBitmap(TBitmap* bitmap);
    TIcon* GetIcon();
    void SetIcon(TIcon* icon);
    int GetWidth() const;
    int GetHeight() const;

    // The kind is the one registered for the file's extension; an unknown extension raises
    // EInvalidGraphic "Unknown picture file extension (.xyz)".
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    // Graphic kinds by file extension (without the dot, any case).
    static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                   TClass graphicClass, TGraphicFactory factory);
    static void UnregisterGraphicClass(TClass graphicClass);
    // The factory of a registered kind, or nullptr.
    static TGraphicFactory FindGraphicClass(TClass graphicClass);
    static TGraphicFactory FindFileFormat(const std::string& extension);

    TNotifyEvent OnChange;

protected:
    virtual void Changed(); // fires OnChange

private:
    void Take(std::unique_ptr<TGraphic, TObjectFree> graphic);
    std::unique_ptr<TGraphic, TObjectFree> graphic_;
};
