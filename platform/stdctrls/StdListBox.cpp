// List boxes over Qt's list widget, owner-drawn items and multiple selection included.
#include "platform/forms/ControlsPrivate.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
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

using namespace StdCtrlsSupport;

namespace {

const TPublished<TCustomListBox> listBoxProperties{
    {"Items", &TCustomListBox::GetItems, &TCustomListBox::SetItems},
    {"ItemIndex", &TCustomListBox::GetItemIndex, &TCustomListBox::SetItemIndex},
    {"MultiSelect", &TCustomListBox::GetMultiSelect, &TCustomListBox::SetMultiSelect},
    {"ExtendedSelect", &TCustomListBox::GetExtendedSelect, &TCustomListBox::SetExtendedSelect},
    {"Sorted", &TCustomListBox::GetSorted, &TCustomListBox::SetSorted},
    {"Style", &TCustomListBox::GetStyle, &TCustomListBox::SetStyle},
    {"ItemHeight", &TCustomListBox::GetItemHeight, &TCustomListBox::SetItemHeight},
    {"IntegralHeight", &TCustomListBox::GetIntegralHeight, &TCustomListBox::SetIntegralHeight},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// List boxes

namespace {
// The list gets the focus without choosing an item (the item view would make the first current).
class TQtListWidget : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void focusInEvent(QFocusEvent* event) override { QWidget::focusInEvent(event); }
};
} // namespace

struct TCustomListBox::Native {
    QPointer<QListWidget> list;
};

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner), native_(std::make_unique<Native>()), items_(std::make_unique<TStringList>()),
      canvas_(std::make_unique<TCanvas>()) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetControlStyle(GetControlStyle() - csClickEvents);
    itemHeight_ = FontLineHeight(GetFont());
    items_->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomListBox::~TCustomListBox() {
    items_->OnChange = nullptr;
}

TStrings* TCustomListBox::GetItems() const {
    return items_.get();
}

void TCustomListBox::SetItems(TStrings* value) {
    items_->Assign(value);
}

void TCustomListBox::ItemsChanged() {
    selected_.assign(static_cast<std::size_t>(items_->GetCount()), false);
    if (itemIndex_ >= items_->GetCount()) itemIndex_ = -1;
    if (itemIndex_ >= 0) selected_[static_cast<std::size_t>(itemIndex_)] = true;
    Rebuild();
}

void TCustomListBox::Rebuild() {
    QListWidget* list = native_->list;
    if (!list) return;
    ++updating_;
    {
        QSignalBlocker blocker(list);
        list->clear();
        // Added at once and only the selected ones selected: item by item, a list of thousands
        // costs the model's bookkeeping thousands of times.
        QStringList texts;
        texts.reserve(items_->GetCount());
        for (int i = 0; i < items_->GetCount(); ++i)
            texts.append(ToQ(items_->GetStrings(i)));
        list->addItems(texts);
        list->setSelectionMode(!multiSelect_     ? QAbstractItemView::SingleSelection
                               : extendedSelect_ ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::MultiSelection);
        for (int i = 0; i < items_->GetCount(); ++i)
            if (selected_[static_cast<std::size_t>(i)]) list->item(i)->setSelected(true);
        if (itemIndex_ >= 0) list->setCurrentRow(itemIndex_, QItemSelectionModel::NoUpdate);
    }
    --updating_;
}

int TCustomListBox::RowHeight(int index) const {
    int height = itemHeight_;
    if (style_ == lbOwnerDrawVariable) const_cast<TCustomListBox*>(this)->MeasureItem(index, height);
    return height;
}

QWidget* TCustomListBox::CreateNativeWidget(QWidget* host) {
    auto* list = new TQtListWidget(host);
    native_->list = list;
    list->setFont(QtSupport::ToQFont(*GetFont()));
    list->setUniformItemSizes(style_ != lbOwnerDrawVariable);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->setItemDelegate(new TItemDelegate(
        list,
        [this](QPainter* painter, const QStyleOptionViewItem& option, int row) {
            const QRect& area = option.rect;
            PaintOwnerDrawn(painter, area, canvas_.get(), GetFont(),
                            [&] { DrawItem(row, Rect(0, 0, area.width(), area.height()), StateOf(option)); });
        },
        [this](int row) { return RowHeight(row); }));
    ApplyFrame();
    Rebuild();
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this] {
        if (updating_ || !native_->list) return;
        for (int i = 0; i < native_->list->count(); ++i)
            selected_[static_cast<std::size_t>(i)] = native_->list->item(i)->isSelected();
    });
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int row) {
        if (updating_) return;
        itemIndex_ = row;
        Click();
    });
    return list;
}

int TCustomListBox::GetItemIndex() const {
    return itemIndex_;
}

void TCustomListBox::SetItemIndex(int value) {
    if (value < -1 || value >= items_->GetCount()) value = -1;
    if (value == itemIndex_) return;
    if (!multiSelect_) {
        std::fill(selected_.begin(), selected_.end(), false);
        if (value >= 0) selected_[static_cast<std::size_t>(value)] = true;
    }
    itemIndex_ = value;
    if (QListWidget* list = native_->list) {
        ++updating_;
        if (value < 0) {
            list->clearSelection();
            list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        } else {
            list->setCurrentRow(value, multiSelect_ ? QItemSelectionModel::NoUpdate
                                                    : QItemSelectionModel::ClearAndSelect);
            list->scrollToItem(list->item(value));
        }
        --updating_;
    }
}

void TCustomListBox::SetMultiSelect(bool value) {
    if (value == multiSelect_) return;
    multiSelect_ = value;
    Rebuild();
}

void TCustomListBox::SetExtendedSelect(bool value) {
    if (value == extendedSelect_) return;
    extendedSelect_ = value;
    Rebuild();
}

bool TCustomListBox::GetSelected(int index) const {
    if (index < 0 || index >= items_->GetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return selected_[static_cast<std::size_t>(index)];
}

void TCustomListBox::SetSelected(int index, bool value) {
    if (index < 0 || index >= items_->GetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (!multiSelect_) {
        SetItemIndex(value ? index : (itemIndex_ == index ? -1 : itemIndex_));
        return;
    }
    selected_[static_cast<std::size_t>(index)] = value;
    if (QListWidget* list = native_->list) {
        ++updating_;
        list->item(index)->setSelected(value);
        --updating_;
    }
}

int TCustomListBox::GetSelCount() const {
    if (!multiSelect_) return -1;
    return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

void TCustomListBox::SetSorted(bool value) {
    if (value == sorted_) return;
    sorted_ = value;
    items_->SetSorted(value);
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
    if (value == style_) return;
    style_ = value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomListBox::SetItemHeight(int value) {
    if (value == itemHeight_ || value <= 0) return;
    itemHeight_ = value;
    if (integralHeight_) SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
    if (native_->list) native_->list->doItemsLayout();
}

void TCustomListBox::SetIntegralHeight(bool value) {
    if (value == integralHeight_) return;
    integralHeight_ = value;
    SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

void TCustomListBox::SetBounds(int left, int top, int width, int height) {
    // The frame of the native list takes two pixels on each side.
    const int frame = 2 * FrameWidth();
    if (integralHeight_ && style_ != lbOwnerDrawVariable && itemHeight_ > 0)
        height = std::max((height - frame) / itemHeight_, 1) * itemHeight_ + frame;
    TWinControl::SetBounds(left, top, width, height);
}

void TCustomListBox::SetBorderStyle(TFormBorderStyle value) {
    if (value != bsNone) value = bsSingle;
    if (value == borderStyle_) return;
    borderStyle_ = value;
    ApplyFrame();
}

void TCustomListBox::SetFlatBorder(bool value) {
    if (value == flatBorder_) return;
    flatBorder_ = value;
    ApplyFrame();
}

// What a frame takes on each side, reserved for whole rows: the window system's sunken frame two
// pixels, the flat one one.
int TCustomListBox::FrameWidth() const {
    return borderStyle_ == bsNone ? 0 : flatBorder_ ? 1 : 2;
}

void TCustomListBox::ApplyFrame() {
    if (QListWidget* list = native_->list) {
        // The flat frame: one pixel, dark at the top and left, light at the bottom and right.
        if (borderStyle_ == bsNone)
            list->setFrameStyle(QFrame::NoFrame);
        else if (flatBorder_)
            list->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        else
            list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        list->setLineWidth(1);
    }
    if (integralHeight_) SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

int TCustomListBox::GetTopIndex() const {
    if (QListWidget* list = native_->list) {
        const int row = list->indexAt(QPoint(2, 2)).row();
        return row < 0 ? 0 : row;
    }
    return topIndex_;
}

void TCustomListBox::SetTopIndex(int value) {
    topIndex_ = std::clamp(value, 0, std::max(items_->GetCount() - 1, 0));
    if (QListWidget* list = native_->list; list && topIndex_ < list->count())
        list->scrollToItem(list->item(topIndex_), QAbstractItemView::PositionAtTop);
}

TRect TCustomListBox::ItemRect(int index) const {
    if (QListWidget* list = native_->list) {
        if (index >= 0 && index < list->count()) {
            const QRect rect = list->visualItemRect(list->item(index));
            const QPoint origin = list->viewport()->mapTo(list, rect.topLeft());
            return Bounds(origin.x(), origin.y(), rect.width(), rect.height());
        }
    }
    // Without a window (or past the end): rows of the item height from the top.
    const int frame = FrameWidth();
    int top = frame;
    for (int i = GetTopIndex(); i < index; ++i)
        top += RowHeight(i);
    return Bounds(frame, top, GetClientWidth() - 2 * frame, RowHeight(index));
}

int TCustomListBox::ItemAtPos(const TPoint& point, bool existing) const {
    const int count = items_->GetCount();
    if (QListWidget* list = native_->list) {
        const QPoint local = list->viewport()->mapFrom(list, QPoint(point.X, point.Y));
        if (list->viewport()->rect().contains(local)) {
            const int row = list->indexAt(local).row();
            if (row >= 0) return row;
        }
        return existing ? -1 : count;
    }
    for (int i = GetTopIndex(); i < count; ++i)
        if (PtInRect(ItemRect(i), point)) return i;
    return existing ? -1 : count;
}

void TCustomListBox::Clear() {
    items_->Clear();
}

void TCustomListBox::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    }
    TWinControl::Dispatch(message);
}

void TCustomListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    if (style_ != lbStandard && OnDrawItem)
        OnDrawItem(this, index, rect, state);
    else
        DrawDefaultItem(canvas_.get(), rect, items_->GetStrings(index), state);
}

void TCustomListBox::MeasureItem(int index, int& height) {
    if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomListBox::FontChanged() {
    if (native_->list) native_->list->setFont(QtSupport::ToQFont(*GetFont()));
    if (style_ == lbStandard) itemHeight_ = FontLineHeight(GetFont());
    TWinControl::FontChanged();
}
