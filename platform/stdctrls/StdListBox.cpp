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
#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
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
class TQtListView : public QListView {
public:
    using QListView::QListView;

protected:
    void focusInEvent(QFocusEvent* event) override { QWidget::focusInEvent(event); }
};

// The rows as the list box gives them: a row's text is asked for only when the view shows or
// searches it, so a list of 100,000 rows costs no more to show than one of ten.
class TListBoxModel : public QAbstractListModel {
public:
    TListBoxModel(const TCustomListBox* owner, QObject* parent) : QAbstractListModel(parent), owner_(owner) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || index.row() >= rows_) return {};
        return ToQ(owner_->GetItemText(index.row()));
    }
    // The view keeps the count it was told until the next reset.
    void Reset(int rows) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }

private:
    const TCustomListBox* owner_;
    int rows_ = 0;
};
} // namespace

struct TCustomListBox::Native {
    QPointer<QListView> list;
    TListBoxModel* model = nullptr;
    QModelIndex Index(int row) const { return model->index(row); }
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

int TCustomListBox::GetCount() const {
    return style_ == lbVirtual ? count_ : items_->GetCount();
}

void TCustomListBox::SetCount(int value) {
    if (style_ != lbVirtual) throw EListError("Only a virtual list box takes a count");
    count_ = std::max(value, 0);
    ItemsChanged();
}

std::string TCustomListBox::GetItemText(int index) const {
    if (style_ != lbVirtual) return items_->GetStrings(index);
    std::string data;
    if (OnData) OnData(const_cast<TCustomListBox*>(this), index, data);
    return data;
}

void TCustomListBox::ItemsChanged() {
    selected_.assign(static_cast<std::size_t>(GetCount()), false);
    if (itemIndex_ >= GetCount()) itemIndex_ = -1;
    if (itemIndex_ >= 0) selected_[static_cast<std::size_t>(itemIndex_)] = true;
    Rebuild();
}

void TCustomListBox::Rebuild() {
    QListView* list = native_->list;
    if (!list) return;
    ++updating_;
    native_->model->Reset(GetCount());
    list->setSelectionMode(!multiSelect_     ? QAbstractItemView::SingleSelection
                           : extendedSelect_ ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::MultiSelection);
    // The selected rows in runs: one range per run, not one call per row.
    QItemSelection selection;
    const int count = GetCount();
    for (int first = 0; first < count;) {
        if (!selected_[static_cast<std::size_t>(first)]) {
            ++first;
            continue;
        }
        int last = first;
        while (last + 1 < count && selected_[static_cast<std::size_t>(last + 1)])
            ++last;
        selection.select(native_->Index(first), native_->Index(last));
        first = last + 1;
    }
    if (!selection.isEmpty()) list->selectionModel()->select(selection, QItemSelectionModel::Select);
    if (itemIndex_ >= 0)
        list->selectionModel()->setCurrentIndex(native_->Index(itemIndex_), QItemSelectionModel::NoUpdate);
    --updating_;
}

int TCustomListBox::RowHeight(int index) const {
    int height = itemHeight_;
    if (style_ == lbOwnerDrawVariable) const_cast<TCustomListBox*>(this)->MeasureItem(index, height);
    return height;
}

QWidget* TCustomListBox::CreateNativeWidget(QWidget* host) {
    auto* list = new TQtListView(host);
    native_->list = list;
    native_->model = new TListBoxModel(this, list);
    list->setModel(native_->model);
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
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list,
                     [this](const QItemSelection& chosen, const QItemSelection& dropped) {
                         if (updating_) return;
                         const auto mark = [this](const QItemSelection& ranges, bool value) {
                             for (const QItemSelectionRange& range : ranges)
                                 for (int row = range.top(); row <= range.bottom(); ++row)
                                     selected_[static_cast<std::size_t>(row)] = value;
                         };
                         mark(dropped, false);
                         mark(chosen, true);
                     });
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, list,
                     [this](const QModelIndex& current, const QModelIndex&) {
                         if (updating_) return;
                         itemIndex_ = current.row();
                         Click();
                     });
    return list;
}

int TCustomListBox::GetItemIndex() const {
    return itemIndex_;
}

void TCustomListBox::SetItemIndex(int value) {
    if (value < -1 || value >= GetCount()) value = -1;
    if (value == itemIndex_) return;
    if (!multiSelect_) {
        std::fill(selected_.begin(), selected_.end(), false);
        if (value >= 0) selected_[static_cast<std::size_t>(value)] = true;
    }
    itemIndex_ = value;
    if (QListView* list = native_->list) {
        ++updating_;
        QItemSelectionModel* selection = list->selectionModel();
        if (value < 0) {
            selection->clearSelection();
            selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        } else {
            selection->setCurrentIndex(native_->Index(value), multiSelect_
                                                                  ? QItemSelectionModel::NoUpdate
                                                                  : QItemSelectionModel::ClearAndSelect);
            list->scrollTo(native_->Index(value));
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
    if (index < 0 || index >= GetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return selected_[static_cast<std::size_t>(index)];
}

void TCustomListBox::SetSelected(int index, bool value) {
    if (index < 0 || index >= GetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (!multiSelect_) {
        SetItemIndex(value ? index : (itemIndex_ == index ? -1 : itemIndex_));
        return;
    }
    selected_[static_cast<std::size_t>(index)] = value;
    if (QListView* list = native_->list) {
        ++updating_;
        list->selectionModel()->select(native_->Index(index),
                                       value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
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
    const bool otherRows = (value == lbVirtual) != (style_ == lbVirtual);
    style_ = value;
    if (otherRows) ItemsChanged();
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
    if (QListView* list = native_->list) {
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
    if (QListView* list = native_->list) {
        const int row = list->indexAt(QPoint(2, 2)).row();
        return row < 0 ? 0 : row;
    }
    return topIndex_;
}

void TCustomListBox::SetTopIndex(int value) {
    topIndex_ = std::clamp(value, 0, std::max(GetCount() - 1, 0));
    if (QListView* list = native_->list; list && topIndex_ < GetCount())
        list->scrollTo(native_->Index(topIndex_), QAbstractItemView::PositionAtTop);
}

TRect TCustomListBox::ItemRect(int index) const {
    if (QListView* list = native_->list) {
        if (index >= 0 && index < GetCount()) {
            const QRect rect = list->visualRect(native_->Index(index));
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
    const int count = GetCount();
    if (QListView* list = native_->list) {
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
    if (style_ == lbVirtual)
        SetCount(0);
    else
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
    if (style_ != lbStandard && style_ != lbVirtual && OnDrawItem)
        OnDrawItem(this, index, rect, state);
    else
        DrawDefaultItem(canvas_.get(), rect, GetItemText(index), state);
}

void TCustomListBox::MeasureItem(int index, int& height) {
    if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomListBox::FontChanged() {
    if (native_->list) native_->list->setFont(QtSupport::ToQFont(*GetFont()));
    if (style_ == lbStandard || style_ == lbVirtual) itemHeight_ = FontLineHeight(GetFont());
    TWinControl::FontChanged();
}
