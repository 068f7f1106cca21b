// Combo boxes over Qt's combo box, owner-drawn items included.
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
#include <QPalette>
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

// Runs a Qt combo box from an item list, a chosen index and an edit text that the control keeps
// itself, so they can be set without a window and outlive its recreation. Changes to the list go
// through ItemsChanged to Rebuild, which refills the widget. The user's picks and typing come back
// by Qt's signals, update the index and then raise the events, while changes from code are kept
// silent by signal blockers and the updating_ counter. In the owner-drawn styles both the list
// rows and the closed box are painted through DrawItem.
const TPublished<TCustomComboBox> comboBoxProperties{
    {"Items", &TCustomComboBox::GetItems, &TCustomComboBox::SetItems},
    {"ItemIndex", &TCustomComboBox::GetItemIndex, &TCustomComboBox::SetItemIndex},
    {"Text", &TCustomComboBox::GetText, &TCustomComboBox::SetText},
    {"Style", &TCustomComboBox::GetStyle, &TCustomComboBox::SetStyle},
    {"DropDownCount", &TCustomComboBox::GetDropDownCount, &TCustomComboBox::SetDropDownCount},
    {"Sorted", &TCustomComboBox::GetSorted, &TCustomComboBox::SetSorted},
    {"ItemHeight", &TCustomComboBox::GetItemHeight, &TCustomComboBox::SetItemHeight},
    {"MaxLength", &TCustomComboBox::GetMaxLength, &TCustomComboBox::SetMaxLength},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Combo boxes

namespace {
// Reports the drop-down opening and closing. With paintChosen (owner-drawn styles) the closed box
// shows its chosen item as the list draws it, instead of the item's text.
class TQtComboBox : public QComboBox {
public:
    using PaintChosen = std::function<void(QPainter* painter, const QRect& area, int row, bool focused)>;
    TQtComboBox(QWidget* parent, std::function<void()> dropDown, std::function<void()> closeUp,
                PaintChosen paintChosen)
        : QComboBox(parent), dropDown_(std::move(dropDown)), closeUp_(std::move(closeUp)),
          paintChosen_(std::move(paintChosen)) {}
    void showPopup() override {
        // Runs before the list opens, so a handler can still fill or change the items that will be
        // shown.
        dropDown_();
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        closeUp_();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!paintChosen_) {
            QComboBox::paintEvent(event);
            return;
        }
        QPainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // The style draws the frame and arrow first; the chosen row is then painted over the edit
        // field's area alone. With no choice (index -1) that area stays as the style left it.
        style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
        if (currentIndex() >= 0)
            paintChosen_(
                &painter,
                style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this),
                currentIndex(), hasFocus());
    }

private:
    std::function<void()> dropDown_, closeUp_;
    PaintChosen paintChosen_;
};
} // namespace

// The QPointer turns null when Qt deletes the widget, so testing combo is how the methods here
// tell whether there is a window.
struct TCustomComboBox::Native {
    QPointer<QComboBox> combo;
    std::string editText; // the edit part without a window
};

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner), native_(std::make_unique<Native>()), items_(std::make_unique<TStringList>()),
      canvas_(std::make_unique<TCanvas>()) {
    SetBounds(0, 0, 145, 25);
    SetTabStop(true);
    SetControlStyle(GetControlStyle() - csClickEvents);
    items_->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomComboBox::~TCustomComboBox() {
    // The list is destroyed after this body has run; without the hook removed, a late change
    // report would call ItemsChanged on a control already half gone.
    items_->OnChange = nullptr;
}

TStrings* TCustomComboBox::GetItems() const {
    return items_.get();
}

void TCustomComboBox::SetItems(TStrings* value) {
    // Assigns into the control's own list instead of taking over the pointer, so the OnChange hook
    // stays in place.
    items_->Assign(value);
}

void TCustomComboBox::ItemsChanged() {
    // The choice is kept by position: index 4 is dropped to -1 when the list shrinks to 4 items,
    // but stays with 5.
    if (itemIndex_ >= items_->GetCount()) itemIndex_ = -1;
    Rebuild();
}

// Refills the widget from the fields. It does nothing without a window, as CreateNativeWidget
// calls it once the widget exists.
void TCustomComboBox::Rebuild() {
    QComboBox* combo = native_->combo;
    if (!combo) return;
    QSignalBlocker blocker(combo);
    // Has to be read before clear(), which may empty the edit part. Text the user typed is put
    // back below when no item is chosen.
    const QString edit = combo->currentText();
    combo->clear();
    for (int i = 0; i < items_->GetCount(); ++i)
        combo->addItem(ToQ(items_->GetStrings(i)));
    combo->setEditable(style_ == csDropDown || style_ == csSimple);
    combo->setMaxVisibleItems(dropDownCount_);
    combo->setCurrentIndex(itemIndex_);
    if (combo->isEditable()) {
        // A MaxLength of zero or less means no limit of its own: the edit gets 32767, which is
        // also QLineEdit's default.
        combo->lineEdit()->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
        combo->setEditText(itemIndex_ >= 0 ? ToQ(items_->GetStrings(itemIndex_)) : edit);
    }
}

QWidget* TCustomComboBox::CreateNativeWidget(QWidget* host) {
    // Decided once for the widget's lifetime: the painters below are chosen from it, which is why
    // SetStyle recreates the window.
    const bool ownerDraw = style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable;
    // Shared by the list rows and the closed box. DrawItem gets a rectangle starting at 0,0 with
    // the size of the area, not the area's place in the widget.
    const auto paintItem = [this](QPainter* painter, const QRect& area, int row, TOwnerDrawState state) {
        PaintOwnerDrawn(painter, area, canvas_.get(), GetFont(),
                        [&] { DrawItem(row, Rect(0, 0, area.width(), area.height()), state); });
    };
    // The focused box shows its item selected, as the list does.
    const auto paintChosen = [paintItem](QPainter* painter, const QRect& area, int row, bool focused) {
        TOwnerDrawState state{odComboBoxEdit};
        if (focused) state += TOwnerDrawState{odSelected, odFocused};
        paintItem(painter, area, row, state);
    };
    auto* combo = new TQtComboBox(
        host, [this] { DropDown(); }, [this] { CloseUp(); },
        ownerDraw ? TQtComboBox::PaintChosen(paintChosen) : TQtComboBox::PaintChosen());
    // Must be set before Rebuild and ApplyColor, which reach the widget through this pointer and
    // return when it is null.
    native_->combo = combo;
    combo->setFont(QtSupport::ToQFont(*GetFont()));
    // By default Qt adds the typed text to its list on Enter; its rows would then no longer match
    // items_, whose indexes are used for both.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setItemDelegate(new TItemDelegate(
        combo,
        ownerDraw ? TItemDelegate::Paint(
                        [paintItem](QPainter* painter, const QStyleOptionViewItem& option, int row) {
                            paintItem(painter, option.rect, row, StateOf(option));
                        })
                  : TItemDelegate::Paint(),
        [this](int row) {
            // Read each time Qt asks for a row's size, so a changed ItemHeight needs no new
            // delegate. In the variable style it is the starting value that MeasureItem may
            // replace.
            int height = itemHeight_;
            if (style_ == csOwnerDrawVariable) MeasureItem(row, height);
            return height;
        }));
    Rebuild();
    ApplyColor();
    // Rebuild found an empty new edit, so the text saved without a window is restored here. The
    // signals are connected further down, so filling the box raises no Change.
    if (combo->isEditable() && itemIndex_ < 0) combo->setEditText(ToQ(native_->editText));
    // Qt sends activated for a pick by the user, even of the item already chosen, and not for
    // setCurrentIndex called from code. The index is stored first, so Click and Change handlers
    // read the new choice.
    QObject::connect(combo, &QComboBox::activated, combo, [this](int index) {
        itemIndex_ = index;
        if (native_->combo && native_->combo->isEditable())
            native_->combo->setEditText(ToQ(items_->GetStrings(index)));
        InputRouting::RunHandler([this] {
            Click();
            Change();
        });
    });
    QObject::connect(combo, &QComboBox::editTextChanged, combo, [this](const QString& text) {
        if (updating_) return;
        // Typing leaves the list's choice unless the text is an item.
        const int exact = items_->IndexOf(text.toStdString());
        // The text must equal the item exactly: with an item "Red", typing "Red" chooses it, while
        // "red" leaves the index at -1 whatever IndexOf answers.
        itemIndex_ = exact >= 0 && items_->GetStrings(exact) == text.toStdString() ? exact : -1;
        InputRouting::RunHandler([this] { Change(); });
    });
    return combo;
}

void TCustomComboBox::DestroyWnd() {
    // The typed text is saved before the inherited call takes the window down; CreateNativeWidget
    // puts it back if no item is chosen.
    if (QComboBox* combo = native_->combo; combo && combo->isEditable())
        native_->editText = combo->currentText().toStdString();
    TWinControl::DestroyWnd();
}

int TCustomComboBox::GetItemIndex() const {
    return itemIndex_;
}

// With three items, 0 to 2 are accepted and anything else becomes -1. Neither Click nor Change is
// raised. Setting -1 when nothing is chosen returns early and so leaves typed text alone.
void TCustomComboBox::SetItemIndex(int value) {
    if (value < -1 || value >= items_->GetCount()) value = -1;
    if (value == itemIndex_) return;
    itemIndex_ = value;
    // A counter, not a flag, so that nested updates do not end the silence too early;
    // editTextChanged is ignored while it is above zero.
    ++updating_;
    if (QComboBox* combo = native_->combo) {
        QSignalBlocker blocker(combo);
        combo->setCurrentIndex(value);
        if (combo->isEditable()) combo->setEditText(value >= 0 ? ToQ(items_->GetStrings(value)) : QString());
    } else {
        // Keeps the text for GetTextValue and for the widget when it is created later.
        native_->editText = value >= 0 ? items_->GetStrings(value) : "";
    }
    --updating_;
}

std::string TCustomComboBox::GetTextValue() const {
    // These styles have no edit part, so the text is that of the chosen item, or empty without
    // one. The other styles ask the widget, or the saved text when there is no window.
    if (style_ == csDropDownList || style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable)
        return itemIndex_ >= 0 ? items_->GetStrings(itemIndex_) : "";
    if (QComboBox* combo = native_->combo) return combo->currentText().toStdString();
    return native_->editText;
}

void TCustomComboBox::SetTextValue(const std::string& value) {
    const int index = items_->IndexOf(value);
    const bool listOnly =
        style_ == csDropDownList || style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable;
    // A list-only box can show nothing but its items, so a text that is not among them clears the
    // choice. The editable styles keep any text and choose an item just for an exact match.
    if (listOnly) {
        SetItemIndex(index);
        return;
    }
    itemIndex_ = index >= 0 && items_->GetStrings(index) == value ? index : -1;
    ++updating_;
    native_->editText = value;
    if (QComboBox* combo = native_->combo) {
        QSignalBlocker blocker(combo);
        combo->setCurrentIndex(itemIndex_);
        combo->setEditText(ToQ(value));
    }
    --updating_;
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
    if (value == style_) return;
    style_ = value;
    // Without a window nothing needs recreating: the style is read when the widget is made.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(int value) {
    dropDownCount_ = value;
    if (native_->combo) native_->combo->setMaxVisibleItems(value);
}

void TCustomComboBox::SetSorted(bool value) {
    if (value == sorted_) return;
    sorted_ = value;
    items_->SetSorted(value);
}

void TCustomComboBox::SetItemHeight(int value) {
    if (value == itemHeight_ || value <= 0) return;
    itemHeight_ = value;
}

void TCustomComboBox::SetMaxLength(int value) {
    maxLength_ = value;
    Rebuild();
}

bool TCustomComboBox::GetDroppedDown() const {
    return native_->combo && native_->combo->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool value) {
    // Opening the list needs a widget, so the window is created first if there is none yet.
    HandleNeeded();
    if (!native_->combo || value == GetDroppedDown()) return;
    if (value)
        native_->combo->showPopup();
    else
        native_->combo->hidePopup();
}

void TCustomComboBox::Clear() {
    items_->Clear();
    // Emptying the list is not enough, because Rebuild keeps typed text when no item is chosen.
    SetTextValue("");
}

void TCustomComboBox::SelectAll() {
    // Qt has a line edit just for an editable combo box, so in the list-only styles this does
    // nothing.
    if (native_->combo && native_->combo->lineEdit()) native_->combo->lineEdit()->selectAll();
}

std::string TCustomComboBox::GetSelText() const {
    if (!native_->combo || !native_->combo->lineEdit()) return "";
    return native_->combo->lineEdit()->selectedText().toStdString();
}

void TCustomComboBox::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // Enter and Esc close an open list instead of reaching the form.
        if (GetDroppedDown()) message.Result |= DLGC_WANTALLKEYS;
        return;
    }
    TWinControl::Dispatch(message);
    // The edit part selects its text whenever the box takes the focus, as a combo box's edit does: that
    // is its focus mark (a click then places the caret where it lands).
    if (message.Msg == WM_SETFOCUS) SelectAll();
}

void TCustomComboBox::ColorChanged() {
    ApplyColor();
    TWinControl::ColorChanged();
}

void TCustomComboBox::ApplyColor() {
    QComboBox* combo = native_->combo;
    if (!combo) return;
    if (GetColor() == clWindow) {
        // An empty palette drops the colours set earlier, so the box follows the application's
        // palette again.
        combo->setPalette(QPalette());
        return;
    }
    QPalette palette = combo->palette();
    const QColor color = QtSupport::ToQColor(GetColor());
    // Which role fills the box depends on the Qt style and on whether it is editable, so the three
    // get the same colour.
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        palette.setColor(role, color);
    combo->setPalette(palette);
}

void TCustomComboBox::Change() {
    if (OnChange) OnChange(this);
}

void TCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    // A handler replaces the default drawing completely; it is not called on top of it.
    if (OnDrawItem)
        OnDrawItem(this, index, rect, state);
    else
        DrawDefaultItem(canvas_.get(), rect, items_->GetStrings(index), state);
}

void TCustomComboBox::MeasureItem(int index, int& height) {
    // The height arrives holding ItemHeight and stays so when there is no handler or the handler
    // leaves it alone.
    if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomComboBox::FontChanged() {
    if (native_->combo) native_->combo->setFont(QtSupport::ToQFont(*GetFont()));
    TWinControl::FontChanged();
}
