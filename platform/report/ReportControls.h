// The printable controls placed on report bands: label, DB text, system data (page number, date,
// time, date-time, report title), memo, shape and image. Positions are design pixels within the
// parent band (96 per inch); each control adds its items to the page when its band prints.
#pragma once

#include "platform/report/Report.h"

#include <memory>
#include <string>

class TDataSet;
class TFont;
class TPen;
class TBrush;
class TPicture;
class TStrings;

class TQRPrintable : public TComponent {
    TL_CLASS(TQRPrintable, TComponent)
    explicit TQRPrintable(TComponent* owner);
    ~TQRPrintable() override;

    TQRCustomBand* GetParentBand() const { return band_; }
    void SetParentBand(TQRCustomBand* band);
    int GetLeft() const { return left_; }
    void SetLeft(int value) { left_ = value; }
    int GetTop() const { return top_; }
    void SetTop(int value) { top_ = value; }
    int GetWidth() const { return width_; }
    void SetWidth(int value) { width_ = value < 0 ? 0 : value; }
    int GetHeight() const { return height_; }
    void SetHeight(int value) { height_ = value < 0 ? 0 : value; }
    void SetBounds(int left, int top, int width, int height);
    // A disabled control prints nothing.
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }

    // Adds what the control prints to the page being laid out; left and top are the control's
    // place on the page in millimetres.
    virtual void Print(TQRLayout& layout, double leftMM, double topMM) = 0;

private:
    friend class TQRCustomBand;
    TQRCustomBand* band_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 65, height_ = 17;
    bool enabled_ = true;
};

// A control that prints text in its font and alignment.
class TQRCustomLabel : public TQRPrintable {
    TL_CLASS(TQRCustomLabel, TQRPrintable)
    explicit TQRCustomLabel(TComponent* owner);
    ~TQRCustomLabel() override;

    TFont* GetFont() const { return font_.get(); }
    void SetFont(TFont* value);
    // While set, the control prints in its report's font; changing the control's own font clears it.
    bool GetParentFont() const { return parentFont_; }
    void SetParentFont(bool value);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment value) { alignment_ = value; }
    // Wraps at the width between words; without it a line longer than the width is cut.
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value) { wordWrap_ = value; }
    // Widens the control to its text (left-justified text grows to the right, right-justified to
    // the left, centred to both sides) and makes it as tall as its lines.
    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(bool value) { autoSize_ = value; }

    // The text as it prints now.
    virtual std::string GetPrintText() const = 0;
    void Print(TQRLayout& layout, double leftMM, double topMM) override;

private:
    void TakeParentFont();
    std::unique_ptr<TFont, TObjectFree> font_;
    bool parentFont_ = true;
    bool takingParentFont_ = false;
    TAlignment alignment_ = taLeftJustify;
    bool wordWrap_ = false;
    bool autoSize_ = true;
};

class TQRLabel : public TQRCustomLabel {
    TL_CLASS(TQRLabel, TQRCustomLabel)
    explicit TQRLabel(TComponent* owner);
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& value) { caption_ = value; }
    std::string GetPrintText() const override { return caption_; }

private:
    std::string caption_;
};

// The display text of a field of a dataset (the report's when none is set).
class TQRDBText : public TQRCustomLabel {
    TL_CLASS(TQRDBText, TQRCustomLabel)
    explicit TQRDBText(TComponent* owner);
    ~TQRDBText() override;
    TDataSet* GetDataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* value);
    const std::string& GetDataField() const { return dataField_; }
    void SetDataField(const std::string& value) { dataField_ = value; }
    // Empty without a field name or an open dataset with a record; a field name the dataset lacks
    // raises the dataset's field-not-found error.
    std::string GetPrintText() const override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TDataSet* dataSet_ = nullptr;
    std::string dataField_;
};

enum TQRSysDataType { qrsTime, qrsDate, qrsDateTime, qrsPageNumber, qrsReportTitle };
const TEnumInfo& EnumInfoOf(TQRSysDataType);

// Text followed by a value the report knows: the page number, the date or time of printing (the
// program's clock, in the user's short date and long time formats), or the report's title.
class TQRSysData : public TQRCustomLabel {
    TL_CLASS(TQRSysData, TQRCustomLabel)
    explicit TQRSysData(TComponent* owner);
    TQRSysDataType GetData() const { return data_; }
    void SetData(TQRSysDataType value) { data_ = value; }
    const std::string& GetText() const { return text_; }
    void SetText(const std::string& value) { text_ = value; }
    std::string GetPrintText() const override;

private:
    TQRSysDataType data_ = qrsPageNumber;
    std::string text_;
};

// Lines of text.
class TQRMemo : public TQRCustomLabel {
    TL_CLASS(TQRMemo, TQRCustomLabel)
    explicit TQRMemo(TComponent* owner);
    ~TQRMemo() override;
    TStrings* GetLines() const;
    void SetLines(TStrings* value);
    std::string GetPrintText() const override;

private:
    std::unique_ptr<TStrings, TObjectFree> lines_;
};

class TQRShape : public TQRPrintable {
    TL_CLASS(TQRShape, TQRPrintable)
    explicit TQRShape(TComponent* owner);
    ~TQRShape() override;
    TQRShapeType GetShape() const { return shape_; }
    void SetShape(TQRShapeType value) { shape_ = value; }
    TPen* GetPen() const { return pen_.get(); }
    void SetPen(TPen* value);
    TBrush* GetBrush() const { return brush_.get(); }
    void SetBrush(TBrush* value);
    void Print(TQRLayout& layout, double leftMM, double topMM) override;

private:
    TQRShapeType shape_ = qrsRectangle;
    std::unique_ptr<TPen, TObjectFree> pen_;
    std::unique_ptr<TBrush, TObjectFree> brush_;
};

class TQRImage : public TQRPrintable {
    TL_CLASS(TQRImage, TQRPrintable)
    explicit TQRImage(TComponent* owner);
    ~TQRImage() override;
    TPicture* GetPicture() const { return picture_.get(); }
    void SetPicture(TPicture* value);
    // Stretch fills the control; otherwise the picture keeps its size (1 pixel = 1 design pixel),
    // at the top-left or, with Center, in the middle.
    bool GetStretch() const { return stretch_; }
    void SetStretch(bool value) { stretch_ = value; }
    bool GetCenter() const { return center_; }
    void SetCenter(bool value) { center_ = value; }
    void Print(TQRLayout& layout, double leftMM, double topMM) override;

private:
    std::unique_ptr<TPicture, TObjectFree> picture_;
    bool stretch_ = false;
    bool center_ = false;
};
