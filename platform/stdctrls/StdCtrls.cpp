// The standard controls over Qt's native widgets. Each control keeps its own state (text, items,
// item index, check state) so it works before its window exists and the native widget only shows
// it; what the user does in the native widget comes back through its signals, while the input
// itself has already passed the control's window procedure. Owner-drawn items are painted by the
// control's OnDrawItem on a canvas over an image, which the item view then shows.
#include "platform/stdctrls/StdCtrls.h"

#include "platform/forms/ControlsPrivate.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrlsPrivate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>
#include <algorithm>
#include <cctype>

namespace StdCtrlsSupport {

QString ToQ(const std::string& text) {
    return QString::fromStdString(text);
}

// Byte offsets of the UTF-8 text against Qt's UTF-16 positions.
int ByteToIndex(const QString& text, int bytes) {
    return static_cast<int>(QString::fromUtf8(text.toUtf8().left(std::max(bytes, 0))).size());
}
int IndexToByte(const QString& text, int index) {
    return static_cast<int>(text.left(std::max(index, 0)).toUtf8().size());
}

// The text of a window as the system keeps multi-line text: CR LF between lines.
std::string ToCrLf(const QString& text) {
    std::string result;
    for (char c : text.toStdString()) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}
QString FromCrLf(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            result += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            result += text[i];
        }
    }
    return ToQ(result);
}

// Measures text with a font outside painting.
TRect MeasureText(TFont* font, const std::string& text, TRect rect, UINT flags) {
    static TBitmap* scratch = [] {
        auto* bitmap = new TBitmap;
        bitmap->SetSize(1, 1);
        return bitmap;
    }();
    TCanvas* canvas = scratch->GetCanvas();
    canvas->SetFont(font);
    DrawText(canvas->GetHandle(), text.empty() ? std::string(" ") : text, rect, flags | DT_CALCRECT);
    return rect;
}

int FontLineHeight(TFont* font) {
    return MeasureText(font, "Wg", Rect(0, 0, 1000, 1000), DT_SINGLELINE | DT_NOPREFIX).Height();
}

// Paints an owner-drawn item: the control's canvas over an image of the item, then the image.
void PaintOwnerDrawn(QPainter* painter, const QRect& area, TCanvas* canvas, TFont* font,
                     const std::function<void()>& draw) {
    QImage image(std::max(area.width(), 1), std::max(area.height(), 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QtSupport::AttachCanvas(*canvas, image);
    canvas->SetFont(font);
    try {
        draw();
    } catch (...) {
        QtSupport::DetachCanvas(*canvas);
        throw;
    }
    QtSupport::DetachCanvas(*canvas);
    painter->drawImage(area.topLeft(), image);
}

TOwnerDrawState StateOf(const QStyleOptionViewItem& option) {
    TOwnerDrawState state;
    if (option.state & QStyle::State_Selected) state += odSelected;
    if (option.state & QStyle::State_HasFocus) state += odFocused;
    if (!(option.state & QStyle::State_Enabled)) state += odDisabled;
    return state;
}

void DrawDefaultItem(TCanvas* canvas, const TRect& rect, const std::string& text, TOwnerDrawState state) {
    canvas->GetBrush()->SetColor(state.Contains(odSelected) ? clHighlight : clWindow);
    canvas->GetFont()->SetColor(state.Contains(odSelected) ? clHighlightText : clWindowText);
    canvas->FillRect(rect);
    canvas->TextOut(rect.Left + 2, rect.Top, text);
}

} // namespace StdCtrlsSupport

const TEnumInfo& EnumInfoOf(TTextLayout) {
    static const TEnumInfo info("TTextLayout", {"tlTop", "tlCenter", "tlBottom"});
    return info;
}
const TEnumInfo& EnumInfoOf(TEditCharCase) {
    static const TEnumInfo info("TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"});
    return info;
}
const TEnumInfo& EnumInfoOf(TScrollStyle) {
    static const TEnumInfo info("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
    return info;
}
const TEnumInfo& EnumInfoOf(TCheckBoxState) {
    static const TEnumInfo info("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"});
    return info;
}
const TEnumInfo& EnumInfoOf(TComboBoxStyle) {
    static const TEnumInfo info("TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList",
                                                   "csOwnerDrawFixed", "csOwnerDrawVariable"});
    return info;
}
const TEnumInfo& EnumInfoOf(TListBoxStyle) {
    static const TEnumInfo info("TListBoxStyle", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable", "lbVirtual"});
    return info;
}
const TEnumInfo& EnumInfoOf(TScrollBarKind) {
    static const TEnumInfo info("TScrollBarKind", {"sbHorizontal", "sbVertical"});
    return info;
}
const TEnumInfo& EnumInfoOf(TStaticBorderStyle) {
    static const TEnumInfo info("TStaticBorderStyle", {"sbsNone", "sbsSingle", "sbsSunken"});
    return info;
}
