// An image that gives its form the outline of its picture (every pixel whose colour differs
// from the picture's top-left pixel belongs to the window) and lets the user drag the
// borderless form by the picture.
#pragma once

#include "platform/forms/Forms.h"
#include "platform/stdctrls/ExtControls.h"

class TqmfShapedForm : public TImage {
    TL_CLASS(TqmfShapedForm, TImage)
    // owner must be a form (EInvalidCast otherwise).
    explicit TqmfShapedForm(TComponent* owner);

    bool GetActive() const { return active_; }
    // True shapes the form from the picture (without a border), False gives it back its
    // rectangle and the border style it had; acts on every write.
    void SetActive(bool value);
    TColor GetCaptionColor() const { return captionColor_; }
    void SetCaptionColor(TColor value);
    // On: a press anywhere on the picture drags the form; off: only on CaptionColor pixels.
    bool GetAlwaysMove() const { return alwaysMove_; }
    void SetAlwaysMove(bool value);

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void BuildRegion();
    void RestoreRegion();
    // The colour the picture shows at (x, y); clNone outside it.
    TColor PixelAt(int x, int y) const;

    TCustomForm* form_;
    TFormBorderStyle savedBorderStyle_;
    bool shaped_ = false; // the saved border style is the one from before the first shaping
    bool active_ = false;
    TColor captionColor_ = clBlack;
    bool alwaysMove_ = true;
};
