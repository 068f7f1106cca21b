// Push buttons, check boxes and radio buttons over Qt's buttons.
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

// Puts Qt's push buttons, check boxes and radio buttons behind the control classes. The common
// base answers accelerators, runs a linked action and passes caption and font on; each kind builds
// its widget and turns the widget's clicked signal into Click, Toggle or SetChecked through
// InputRouting::RunHandler. The control's own fields hold the state, so it can be set before a
// window exists, and ShowState then brings the widget in line with signals blocked. Changing a
// state from code also counts as a click, unless ClicksDisabled() says otherwise.
const TPublished<TButton> buttonProperties{
    {"Default", &TButton::GetDefault, &TButton::SetDefault},
    {"Cancel", &TButton::GetCancel, &TButton::SetCancel},
    {"ModalResult", &TButton::GetModalResult, &TButton::SetModalResult},
};
const TPublished<TCustomCheckBox> checkBoxProperties{
    {"State", &TCustomCheckBox::GetState, &TCustomCheckBox::SetState},
    {"Checked", &TCustomCheckBox::GetChecked, &TCustomCheckBox::SetChecked},
    {"AllowGrayed", &TCustomCheckBox::GetAllowGrayed, &TCustomCheckBox::SetAllowGrayed},
};
const TPublished<TRadioButton> radioButtonProperties{
    {"Checked", &TRadioButton::GetChecked, &TRadioButton::SetChecked},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Buttons

TButtonControl::TButtonControl(TComponent* owner)
    : TWinControl(owner), action_(this, [this](TControlActionLink& link) {
          link.CheckedSink = [this](bool checked) {
              ClickGuard guard(this);
              ActionChecked(checked);
          };
      }) {
    // The native button reports clicks (mouse or keyboard) itself.
    SetControlStyle(GetControlStyle() - csClickEvents - csDoubleClicks);
    SetTabStop(true);
    // The native button paints only its box, mark and text: around them shows the window's own
    // colour, which is the parent's.
    SetParentColor(true);
}

TButtonControl::~TButtonControl() = default;

void TButtonControl::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove) action_.Removed(component);
}

void TButtonControl::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        message.Result = DLGC_BUTTON; // takes no characters: a letter may be another's accelerator
        return;
    }
    if (message.Msg == CM_DIALOGCHAR) {
        // GetHotkey answers upper case, so the typed character is raised too: 's' matches "&Save".
        // The cast to unsigned char is needed because toupper is undefined for negative values. A
        // caption without an accelerator gives 0, which must not match.
        const char hotkey = GetHotkey(GetCaption());
        const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(message.WParam)));
        if (hotkey && hotkey == key && CanFocus()) {
            // A check box or radio button takes the focus and is clicked as by the mouse (it
            // toggles, or checks); a push button clicks.
            auto* native = qobject_cast<QAbstractButton*>(GetNativeWidget());
            if (dynamic_cast<TButton*>(this) || !native)
                Click();
            else {
                SetFocus();
                // Clicks just when the focus really arrived. The native click emits clicked, so
                // the toggle or check takes the same path as a mouse click.
                if (Focused()) native->click();
            }
            message.Result = 1;
            return;
        }
    }
    TWinControl::Dispatch(message);
}

void TButtonControl::Click() {
    // When the action reports that it ran, the inherited Click is skipped, so one press does not
    // do both.
    if (action_.Execute()) return;
    TWinControl::Click();
}

std::string TButtonControl::GetTextValue() const {
    return TWinControl::GetTextValue();
}

void TButtonControl::SetTextValue(const std::string& value) {
    TWinControl::SetTextValue(value);
    // Without a window the inherited call is enough: CreateNativeWidget reads the text back
    // through GetTextValue.
    if (auto* button = qobject_cast<QAbstractButton*>(GetNativeWidget())) button->setText(ToQ(value));
}

void TButtonControl::FontChanged() {
    if (QWidget* native = GetNativeWidget()) native->setFont(QtSupport::ToQFont(*GetFont()));
    TWinControl::FontChanged();
}

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 75, 25);
}

QWidget* TButton::CreateNativeWidget(QWidget* host) {
    auto* button = new QPushButton(ToQ(GetTextValue()), host);
    button->setFont(QtSupport::ToQFont(*GetFont()));
    button->setDefault(default_);
    // Qt would otherwise let a focused button in a dialog become the default by itself; here
    // DialogKey decides who gets Enter.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this] {
        InputRouting::RunHandler([this] {
            if (!ClicksDisabled()) Click();
        });
    });
    return button;
}

void TButton::SetDefault(bool value) {
    if (value == default_) return;
    default_ = value;
    if (auto* button = qobject_cast<QPushButton*>(GetNativeWidget())) button->setDefault(value);
}

void TButton::Click() {
    // The result is set before the inherited Click runs the action or handler, so a handler can
    // still replace it.
    if (modalResult_ != mrNone)
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
    TButtonControl::Click();
}

void TButton::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        message.Result = DLGC_BUTTON | (default_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return;
    }
    TButtonControl::Dispatch(message);
}

// Answers true when the key was used up. A hidden or disabled button takes neither Enter nor Esc,
// even when it is the default or cancel button.
bool TButton::DialogKey(WORD key, TShiftState shift) {
    if (!IsShowing() || !GetEnabled()) return false;
    if (key == VK_RETURN) {
        // A focused button takes Enter for itself; otherwise the default button.
        TWinControl* focused = FindControl(GetFocus());
        // With the focus in an edit, the default button takes Enter. With the focus on another
        // TButton, the default one declines, and that other button clicks through its own
        // Focused() test. With no control focused the cast gives null, so the default button is
        // free to answer.
        const bool otherButtonFocused = dynamic_cast<TButton*>(focused) && focused != this;
        if (Focused() || (default_ && !otherButtonFocused)) {
            Click();
            return true;
        }
    }
    if (key == VK_ESCAPE && cancel_) {
        Click();
        return true;
    }
    return false;
}

namespace {
Qt::CheckState QtCheckState(TCheckBoxState state) {
    return state == cbChecked ? Qt::Checked : state == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked;
}
} // namespace

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 97, 17);
}

QWidget* TCustomCheckBox::CreateNativeWidget(QWidget* host) {
    auto* box = new QCheckBox(ToQ(GetTextValue()), host);
    box->setFont(QtSupport::ToQFont(*GetFont()));
    // Lets the box show the grayed state even when AllowGrayed is off, since code may set it.
    // Which state a click leads to is decided by Toggle, not by Qt.
    box->setTristate(true);
    box->setLayoutDirection(alignment_ == taLeftSide ? Qt::RightToLeft : Qt::LeftToRight);
    QObject::connect(box, &QCheckBox::clicked, box,
                     [this](bool) { InputRouting::RunHandler([this] { Toggle(); }); });
    // Undoes Qt's own step on a click. From unchecked, a tristate box moves to partially checked;
    // ShowState puts it back to state_, and the clicked signal that follows lets Toggle go to
    // cbChecked.
    QObject::connect(box, &QCheckBox::stateChanged, box, [this](int) { ShowState(); });
    // The control is not yet the widget's owner here: the state set before the window is shown now.
    box->setCheckState(QtCheckState(state_));
    return box;
}

void TCustomCheckBox::ShowState() {
    auto* box = qobject_cast<QCheckBox*>(GetNativeWidget());
    if (!box) return;
    const Qt::CheckState wanted = QtCheckState(state_);
    if (box->checkState() == wanted) return;
    // Without the blocker, setCheckState would emit stateChanged and enter ShowState again.
    QSignalBlocker blocker(box);
    box->setCheckState(wanted);
}

// The cycle is unchecked, checked, grayed, unchecked with AllowGrayed, and just unchecked and
// checked without it. A grayed box goes to unchecked in both cases.
void TCustomCheckBox::Toggle() {
    switch (state_) {
    case cbUnchecked:
        SetState(cbChecked);
        break;
    case cbChecked:
        SetState(allowGrayed_ ? cbGrayed : cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbUnchecked);
        break;
    }
    ShowState();
}

// The new state is stored and shown before Click, so a handler reads the new value, and setting
// the same value again from there returns at once.
void TCustomCheckBox::SetState(TCheckBoxState value) {
    if (value == state_) return;
    state_ = value;
    ShowState();
    if (!ClicksDisabled()) Click();
}

void TCustomCheckBox::SetAllowGrayed(bool value) {
    allowGrayed_ = value;
    // A gray state that is no longer allowed goes through SetState, so the change is shown and
    // clicks like any other.
    if (!value && state_ == cbGrayed) SetState(cbUnchecked);
}

void TCustomCheckBox::SetAlignment(TLeftRight value) {
    if (value == alignment_) return;
    alignment_ = value;
    if (QWidget* native = GetNativeWidget())
        native->setLayoutDirection(value == taLeftSide ? Qt::RightToLeft : Qt::LeftToRight);
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
}

QWidget* TRadioButton::CreateNativeWidget(QWidget* host) {
    auto* radio = new QRadioButton(ToQ(GetTextValue()), host);
    radio->setFont(QtSupport::ToQFont(*GetFont()));
    // Each button has its own host widget: exclusivity is kept here, among the siblings.
    radio->setAutoExclusive(false);
    radio->setChecked(checked_);
    QObject::connect(radio, &QRadioButton::clicked, radio, [this](bool) {
        InputRouting::RunHandler([this] {
            SetChecked(true);
            // Needed when the button was already checked: Qt, not being exclusive here, unchecks
            // it on the click, and SetChecked(true) returns early because checked_ is still true.
            // This puts the mark back.
            ShowState();
        });
    });
    return radio;
}

void TRadioButton::ShowState() {
    if (auto* radio = qobject_cast<QRadioButton*>(GetNativeWidget());
        radio && radio->isChecked() != checked_) {
        QSignalBlocker blocker(radio);
        radio->setChecked(checked_);
    }
}

// Checking one button turns off its siblings under the same parent, then clicks. If A is checked
// and B gets true, B stores it, A gets SetChecked(false), and B clicks last, so its handler sees
// one checked button.
void TRadioButton::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    ShowState();
    // A button being turned off stops here: it neither clicks nor touches its siblings, which also
    // ends the recursion from the loop below.
    if (!value) return;
    if (TWinControl* parent = GetParent())
        for (int i = 0; i < parent->GetControlCount(); ++i)
            if (auto* sibling = dynamic_cast<TRadioButton*>(parent->GetControls(i));
                sibling && sibling != this)
                sibling->SetChecked(false);
    if (!ClicksDisabled()) Click();
}
