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
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPaintEvent>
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

// A list box that keeps the item index and selection itself and mirrors them in a Qt view while a
// window exists. Ordinary styles take rows from items_; the virtual style has only a count and
// gets text through OnData. Changes to the rows go through ItemsChanged, which resets the
// selection flags, and Rebuild, which resets the model and selects again. User choices come back
// through the selection model's signals, and updating_ keeps the control's own changes from being
// taken for them. Painting goes from the item delegate to DrawItem.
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
    // Calls QWidget's handler directly, passing over the item view's, which is the one that picks
    // a current item.
    void focusInEvent(QFocusEvent* event) override { QWidget::focusInEvent(event); }
};

// The rows of a virtual list box, all of one height, placed by arithmetic with one row a scroll
// step: nothing is laid out or kept per row, so 100,000 rows open as fast as ten.
class TUniformListView : public QAbstractItemView {
public:
    // The height is asked for through a function each time, so a new item height counts without
    // recreating the view.
    TUniformListView(QWidget* parent, std::function<int()> rowHeight)
        : QAbstractItemView(parent), rowHeight_(std::move(rowHeight)) {}

    QRect visualRect(const QModelIndex& index) const override {
        return index.isValid() ? RowRect(index.row()) : QRect();
    }
    void scrollTo(const QModelIndex& index, ScrollHint hint) override {
        if (!index.isValid()) return;
        const int row = index.row();
        const int top = verticalScrollBar()->value();
        const int page = PageRows();
        // With row 10 at the top and 5 rows in view, making row 12 visible scrolls nothing, row 3
        // goes to the top, and row 20 gives 16, which puts it last. Centring row 20 gives 18. The
        // scroll bar limits the result to its range.
        int first = top;
        if (hint == PositionAtTop || (hint == EnsureVisible && row < top))
            first = row;
        else if (hint == PositionAtBottom || (hint == EnsureVisible && row >= top + page))
            first = row - page + 1;
        else if (hint == PositionAtCenter)
            first = row - page / 2;
        verticalScrollBar()->setValue(first);
    }
    QModelIndex indexAt(const QPoint& point) const override {
        if (point.x() < 0 || point.x() >= viewport()->width() || point.y() < 0) return {};
        // Points below the last row give an invalid index, because Row checks the range. A partly
        // visible row at the bottom can still be hit.
        return Row(verticalScrollBar()->value() + point.y() / RowHeight());
    }

protected:
    // Gets the focus without choosing an item (the item view would make the first current).
    void focusInEvent(QFocusEvent* event) override { QWidget::focusInEvent(event); }
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers) override {
        const int rows = Rows();
        if (rows == 0) return {};
        // With no current row the start is -1, so moving down lands on row 0, and the clamp below
        // brings the other moves into range.
        const int current = currentIndex().isValid() ? currentIndex().row() : -1;
        // A page moves as the item view's list does: one row short of the rows in view.
        const int page = std::max(PageRows() - 1, 1);
        int row = current;
        switch (action) {
        case MoveUp:
        case MovePrevious:
            row = current - 1;
            break;
        case MoveDown:
        case MoveNext:
            row = current + 1;
            break;
        case MovePageUp:
            row = current - page;
            break;
        case MovePageDown:
            row = current + page;
            break;
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            row = rows - 1;
            break;
        // Left and right have no meaning in a single column and keep the current row.
        default:
            break;
        }
        return Row(std::clamp(row, 0, rows - 1));
    }
    int horizontalOffset() const override { return 0; }
    // The scroll bar counts rows, but Qt expects this offset in pixels.
    int verticalOffset() const override { return verticalScrollBar()->value() * RowHeight(); }
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override {
        // A drag upwards or to the left gives a rectangle with negative size, and normalizing puts
        // its top above its bottom.
        const QRect area = rect.normalized();
        const int top = verticalScrollBar()->value();
        const int first = std::max(top + RowOf(area.top()), 0);
        const int last = std::min(top + RowOf(area.bottom()), Rows() - 1);
        QItemSelection selection;
        if (first <= last) selection.select(Row(first), Row(last));
        // Applied even when no row is covered, so that a command that clears the old selection
        // still does.
        selectionModel()->select(selection, command);
    }
    QRegion visualRegionForSelection(const QItemSelection& selection) const override {
        const int top = verticalScrollBar()->value();
        // One row more than fits whole, to take in the partly visible one: with 10 at the top and
        // 5 whole rows, rows 10 to 15 count.
        const int bottom = top + PageRows();
        QRegion region;
        for (const QItemSelectionRange& range : selection) {
            const int first = std::max(range.top(), top);
            const int last = std::min(range.bottom(), bottom);
            // All rows are equally high and adjacent, so joining the first and last rectangles
            // covers those between.
            if (first <= last) region += RowRect(first).united(RowRect(last));
        }
        return region;
    }
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(viewport());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QStyle::State state = option.state;
        const int top = verticalScrollBar()->value();
        const QRect area = event->rect();
        // Only rows that touch the area to be repainted are visited, so a virtual list is asked
        // for the text of those rows and no others.
        const int first = top + RowOf(std::max(area.top(), 0));
        const int last = std::min(top + RowOf(area.bottom()), Rows() - 1);
        const QModelIndex current = currentIndex();
        const bool focused = hasFocus() || viewport()->hasFocus();
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = Row(row);
            option.rect = RowRect(row);
            // The state starts afresh for each row; otherwise one row's selected or focus flag
            // would carry over to the next.
            option.state = state;
            if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
            if (focused && index == current) option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
    void updateGeometries() override {
        // The range ends where the last page begins: 100 rows with 8 in view scroll to 92 at most,
        // showing 92 to 99. A page counts as at least one row even in a view lower than that, so
        // the position cannot pass the last row.
        const int page = std::max(PageRows(), 1);
        verticalScrollBar()->setRange(0, std::max(Rows() - page, 0));
        verticalScrollBar()->setPageStep(page);
        verticalScrollBar()->setSingleStep(1);
        horizontalScrollBar()->setRange(0, 0);
        QAbstractItemView::updateGeometries();
    }
    // The scroll bar counts rows, not pixels.
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    // At least 1, as the other methods divide by it.
    int RowHeight() const { return std::max(rowHeight_(), 1); }
    int Rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }
    // Whole rows that fit.
    int PageRows() const { return viewport()->height() / RowHeight(); }
    // The row, counted from the top one, at a viewport y (rounding down also above the top).
    int RowOf(int y) const { return y >= 0 ? y / RowHeight() : -((-y + RowHeight() - 1) / RowHeight()); }
    // Gives an invalid index for a row out of range, so callers need no check of their own.
    QModelIndex Row(int row) const {
        return row >= 0 && row < Rows() ? model()->index(row, 0, rootIndex()) : QModelIndex();
    }
    // Relative to the scroll position, so rows above the top one get a negative y.
    QRect RowRect(int row) const {
        return QRect(0, (row - verticalScrollBar()->value()) * RowHeight(), viewport()->width(), RowHeight());
    }

    std::function<int()> rowHeight_;
};

// The rows as the list box gives them: a row's text is asked for only when the view shows or
// searches it, so a list of 100,000 rows costs no more to show than one of ten.
class TListBoxModel : public QAbstractListModel {
public:
    TListBoxModel(const TCustomListBox* owner, QObject* parent) : QAbstractListModel(parent), owner_(owner) {}
    // Items have no children, so a valid parent has no rows; Qt requires this of a flat list.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    QVariant data(const QModelIndex& index, int role) const override {
        // Only the text role is answered. Fonts and colours are left to the view and the delegate.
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

// The Qt side of the control. list turns null by itself when Qt deletes the view, and the model
// goes with it as its child, so model and Index may be used only after list has been found
// non-null.
struct TCustomListBox::Native {
    QPointer<QAbstractItemView> list;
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
    // Each change to the items, made here or by a caller through GetItems, resets the selection
    // flags and the view.
    items_->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomListBox::~TCustomListBox() {
    // Unhooked first, so that items_ cannot call back into a list box that is being destroyed.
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
    // A negative count is taken as 0. The selection flags must be resized even though no text is
    // stored.
    count_ = std::max(value, 0);
    ItemsChanged();
}

std::string TCustomListBox::GetItemText(int index) const {
    if (style_ != lbVirtual) return items_->GetStrings(index);
    std::string data;
    // The handler fills data. Without a handler, the row's text is empty.
    if (OnData) OnData(const_cast<TCustomListBox*>(this), index, data);
    return data;
}

TTextMeasure TCustomListBox::ItemTextMeasure(TFont* font) {
    const QFont qfont = QtSupport::ToQFont(*font);
    // The font's key goes with the function as its identity. The metrics are held by the function
    // itself, so it does not refer back to font.
    return {qfont.key().toStdString(), [metrics = QFontMetrics(qfont)](std::string_view text) {
                return metrics.horizontalAdvance(
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            }};
}

// Keeps selected_ at one flag per row, which the methods that index it rely on after checking only
// against GetCount. Old flags are dropped, since rows may have moved; the item index stays by
// position if it still exists and otherwise becomes -1.
void TCustomListBox::ItemsChanged() {
    selected_.assign(static_cast<std::size_t>(GetCount()), false);
    if (itemIndex_ >= GetCount()) itemIndex_ = -1;
    if (itemIndex_ >= 0) selected_[static_cast<std::size_t>(itemIndex_)] = true;
    Rebuild();
}

void TCustomListBox::Rebuild() {
    QAbstractItemView* list = native_->list;
    if (!list) return;
    // While this is above zero, the signal handlers ignore what the view reports. It is a counter
    // rather than a flag, so nested updates do not end the protection early.
    ++updating_;
    // Resetting the model also drops the view's selection and current row, so both are put back
    // below from selected_ and itemIndex_.
    native_->model->Reset(GetCount());
    list->setSelectionMode(!multiSelect_     ? QAbstractItemView::SingleSelection
                           : extendedSelect_ ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::MultiSelection);
    // The selected rows in runs: one range per run, not one call per row. Only a multiple
    // selection has rows beside the chosen one to look for.
    QItemSelection selection;
    const int count = multiSelect_ ? GetCount() : 0;
    // Flags 0, 1, 1, 0, 1 give two ranges, rows 1 to 2 and row 4.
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
    if (!multiSelect_ && itemIndex_ >= 0)
        selection.select(native_->Index(itemIndex_), native_->Index(itemIndex_));
    if (!selection.isEmpty()) list->selectionModel()->select(selection, QItemSelectionModel::Select);
    // NoUpdate moves only the current row and leaves the selection just restored as it is.
    if (itemIndex_ >= 0)
        list->selectionModel()->setCurrentIndex(native_->Index(itemIndex_), QItemSelectionModel::NoUpdate);
    --updating_;
}

int TCustomListBox::RowHeight(int index) const {
    int height = itemHeight_;
    // The handler gets the fixed item height as its starting value, which stands if it changes
    // nothing.
    if (style_ == lbOwnerDrawVariable) const_cast<TCustomListBox*>(this)->MeasureItem(index, height);
    return height;
}

QWidget* TCustomListBox::CreateNativeWidget(QWidget* host) {
    QAbstractItemView* list = nullptr;
    // The view class depends on the style, which is why SetStyle recreates the window.
    if (style_ == lbVirtual) {
        list = new TUniformListView(host, [this] { return itemHeight_; });
    } else {
        auto* rows = new TQtListView(host);
        // Equal heights let Qt measure one row for all of them; with variable heights each row
        // must be asked.
        rows->setUniformItemSizes(style_ != lbOwnerDrawVariable);
        list = rows;
    }
    native_->list = list;
    native_->model = new TListBoxModel(this, list);
    list->setModel(native_->model);
    list->setFont(QtSupport::ToQFont(*GetFont()));
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The delegate paints in all styles, and DrawItem decides who draws. The rectangle passed on
    // starts at 0, 0 because PaintOwnerDrawn gives the canvas an image of just this item.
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
    // The selection model comes with setModel, so the connections can be made only after it.
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list,
                     [this](const QItemSelection& chosen, const QItemSelection& dropped) {
                         if (updating_) return;
                         const auto mark = [this](const QItemSelection& ranges, bool value) {
                             for (const QItemSelectionRange& range : ranges)
                                 for (int row = range.top(); row <= range.bottom(); ++row)
                                     selected_[static_cast<std::size_t>(row)] = value;
                         };
                         // The view reports only differences: rows that left the selection and
                         // rows that joined it. Together they keep selected_ in step.
                         mark(dropped, false);
                         mark(chosen, true);
                     });
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, list,
                     [this](const QModelIndex& current, const QModelIndex&) {
                         if (updating_) return;
                         // An invalid current index has row -1, which is also this control's value
                         // for no item.
                         itemIndex_ = current.row();
                         InputRouting::RunHandler([this] { Click(); });
                     });
    return list;
}

int TCustomListBox::GetItemIndex() const {
    return itemIndex_;
}

void TCustomListBox::SetItemIndex(int value) {
    // A value out of range means no item, not an error.
    if (value < -1 || value >= GetCount()) value = -1;
    if (value == itemIndex_) return;
    // In a single selection the flags follow the index. In a multiple selection the index is only
    // the current row and the flags are left alone.
    if (!multiSelect_) {
        std::fill(selected_.begin(), selected_.end(), false);
        if (value >= 0) selected_[static_cast<std::size_t>(value)] = true;
    }
    itemIndex_ = value;
    if (QAbstractItemView* list = native_->list) {
        // A change made by the program moves the view without running Click, which is kept for the
        // user's choices.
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
        // Selecting moves the index to this row. Deselecting counts only for the chosen row: with
        // row 5 chosen, deselecting 5 gives -1 and deselecting 3 leaves 5.
        SetItemIndex(value ? index : (itemIndex_ == index ? -1 : itemIndex_));
        return;
    }
    selected_[static_cast<std::size_t>(index)] = value;
    if (QAbstractItemView* list = native_->list) {
        ++updating_;
        list->selectionModel()->select(native_->Index(index),
                                       value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
        --updating_;
    }
}

int TCustomListBox::GetSelCount() const {
    // A count has meaning only for a multiple selection; -1 says that this is not one.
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
    // Only a change to or from the virtual style changes where the rows come from. The flags are
    // then resized before the new window's view reads them.
    const bool otherRows = (value == lbVirtual) != (style_ == lbVirtual);
    style_ = value;
    if (otherRows) ItemsChanged();
    if (HandleAllocated()) RecreateWnd();
}

void TCustomListBox::SetItemHeight(int value) {
    if (value == itemHeight_ || value <= 0) return;
    itemHeight_ = value;
    // Passing the current bounds again rounds the height to whole rows of the new size.
    if (integralHeight_) SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
    // The view has to lay out again, as the new height also changes how many rows fit and how far
    // it scrolls.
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
    // A height of 97 with rows of 16 and a frame of 4 in all holds 5 whole rows, so it becomes 84.
    // At least one row is kept. Variable rows have no common height to round to.
    if (integralHeight_ && style_ != lbOwnerDrawVariable && itemHeight_ > 0)
        height = std::max((height - frame) / itemHeight_, 1) * itemHeight_ + frame;
    TWinControl::SetBounds(left, top, width, height);
}

void TCustomListBox::SetBorderStyle(TFormBorderStyle value) {
    // Every style other than bsNone counts as the single border.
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
    if (QAbstractItemView* list = native_->list) {
        // The flat frame: one pixel, dark at the top and left, light at the bottom and right.
        if (borderStyle_ == bsNone)
            list->setFrameStyle(QFrame::NoFrame);
        else if (flatBorder_)
            list->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        else
            list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        list->setLineWidth(1);
    }
    // The frame's width is part of the whole-row calculation, so the height is rounded again.
    if (integralHeight_) SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

int TCustomListBox::GetTopIndex() const {
    if (QAbstractItemView* list = native_->list) {
        // The row found just inside the view's corner is the top one. An empty list has no row
        // there and gives 0.
        const int row = list->indexAt(QPoint(2, 2)).row();
        return row < 0 ? 0 : row;
    }
    return topIndex_;
}

void TCustomListBox::SetTopIndex(int value) {
    // An empty list gives 0, and the test below then skips the scrolling, as there is no row to
    // scroll to.
    topIndex_ = std::clamp(value, 0, std::max(GetCount() - 1, 0));
    if (QAbstractItemView* list = native_->list; list && topIndex_ < GetCount())
        list->scrollTo(native_->Index(topIndex_), QAbstractItemView::PositionAtTop);
}

TRect TCustomListBox::ItemRect(int index) const {
    if (QAbstractItemView* list = native_->list) {
        if (index >= 0 && index < GetCount()) {
            const QRect rect = list->visualRect(native_->Index(index));
            // The view gives rectangles relative to its viewport; mapping them to the list adds
            // the frame.
            const QPoint origin = list->viewport()->mapTo(list, rect.topLeft());
            return Bounds(origin.x(), origin.y(), rect.width(), rect.height());
        }
    }
    // Without a window (or past the end): rows of the item height from the top.
    const int frame = FrameWidth();
    int top = frame;
    // With a frame of 2, rows of 16 and row 0 at the top, row 3 starts at 50.
    for (int i = GetTopIndex(); i < index; ++i)
        top += RowHeight(i);
    return Bounds(frame, top, GetClientWidth() - 2 * frame, RowHeight(index));
}

int TCustomListBox::ItemAtPos(const TPoint& point, bool existing) const {
    const int count = GetCount();
    if (QAbstractItemView* list = native_->list) {
        // The point is relative to the control, frame included, so it is mapped into the viewport
        // before the view is asked.
        const QPoint local = list->viewport()->mapFrom(list, QPoint(point.X, point.Y));
        if (list->viewport()->rect().contains(local)) {
            const int row = list->indexAt(local).row();
            if (row >= 0) return row;
        }
        // Points on the frame, on a scroll bar or below the last row hit no item. The caller
        // chooses between -1 and the count, which serves as the position after the last item.
        return existing ? -1 : count;
    }
    for (int i = GetTopIndex(); i < count; ++i)
        if (PtInRect(ItemRect(i), point)) return i;
    return existing ? -1 : count;
}

void TCustomListBox::Clear() {
    // A virtual list has no stored items, so its count is what gets cleared.
    if (style_ == lbVirtual)
        SetCount(0);
    else
        items_->Clear();
}

void TCustomListBox::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        // Asks for arrows and characters but not for Tab or Enter, which stay with the form.
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    }
    TWinControl::Dispatch(message);
}

void TCustomListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    // The draw event belongs to the owner-drawn styles; without a handler they fall back to plain
    // text, as the standard and virtual lists do.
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
    // Rows of plain text follow the font's line height, replacing a height set earlier.
    // Owner-drawn styles keep theirs, as their content need not depend on the font.
    if (style_ == lbStandard || style_ == lbVirtual) itemHeight_ = FontLineHeight(GetFont());
    TWinControl::FontChanged();
}
