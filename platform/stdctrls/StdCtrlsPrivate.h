// Private to platform/stdctrls: text conversions, measuring and owner-drawn item painting that
// the standard control families share. Includes Qt.
#pragma once

#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/stdctrls/StdCtrls.h"

#include <QPainter>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <string>

namespace StdCtrlsSupport {

QString ToQ(const std::string& text);
// Byte offsets of the UTF-8 text against Qt's UTF-16 positions.
int ByteToIndex(const QString& text, int bytes);
int IndexToByte(const QString& text, int index);
// The text of a window as the system keeps multi-line text: CR LF between lines.
std::string ToCrLf(const QString& text);
QString FromCrLf(const std::string& text);
// Measures text with a font outside painting.
TRect MeasureText(TFont* font, const std::string& text, TRect rect, UINT flags);
int FontLineHeight(TFont* font);
// Paints an owner-drawn item: the control's canvas over an image of the item, then the image.
void PaintOwnerDrawn(QPainter* painter, const QRect& area, TCanvas* canvas, TFont* font,
                     const std::function<void()>& draw);
TOwnerDrawState StateOf(const QStyleOptionViewItem& option);
void DrawDefaultItem(TCanvas* canvas, const TRect& rect, const std::string& text, TOwnerDrawState state);

// Item views paint and size their rows through the control's owner drawing.
class TItemDelegate : public QStyledItemDelegate {
public:
    using Paint = std::function<void(QPainter*, const QStyleOptionViewItem&, int)>;
    using Height = std::function<int(int)>;
    TItemDelegate(QObject* parent, Paint paint, Height height)
        : QStyledItemDelegate(parent), paint_(std::move(paint)), height_(std::move(height)) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (paint_)
            paint_(painter, option, index.row());
        else
            QStyledItemDelegate::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_(index.row()));
        return size;
    }
    Paint paint_;
    Height height_;
};

} // namespace StdCtrlsSupport
