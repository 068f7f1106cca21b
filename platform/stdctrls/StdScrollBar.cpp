// Scroll bars as controls of their own, over Qt's scroll bar.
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

// Keeps a scroll bar's kind, range, position, page and steps in its own fields and mirrors them
// into a Qt scroll bar while one exists. Property changes go out through ShowParams with the bar's
// signals blocked. User input comes in through UserAction, which works out a new position, lets
// OnScroll alter it and then stores it. SetParams fires OnChange only when the clamped position
// differs from the old one. The table below makes the properties reachable by name.
const TPublished<TScrollBar> scrollBarProperties{
    {"Kind", &TScrollBar::GetKind, &TScrollBar::SetKind},
    {"Min", &TScrollBar::GetMin, &TScrollBar::SetMin},
    {"Max", &TScrollBar::GetMax, &TScrollBar::SetMax},
    {"Position", &TScrollBar::GetPosition, &TScrollBar::SetPosition},
    {"PageSize", &TScrollBar::GetPageSize, &TScrollBar::SetPageSize},
    {"SmallChange", &TScrollBar::GetSmallChange, &TScrollBar::SetSmallChange},
    {"LargeChange", &TScrollBar::GetLargeChange, &TScrollBar::SetLargeChange},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Scroll bars

struct TScrollBar::Native {
    // Becomes null by itself when Qt destroys the bar, so ShowParams and UserAction test it before
    // use.
    QPointer<QScrollBar> bar;
};

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner), native_(std::make_unique<Native>()) {
    SetBounds(0, 0, 121, 17);
    SetTabStop(true);
    SetControlStyle(GetControlStyle() - csClickEvents - csDoubleClicks);
}

// Defined here, where Native is a complete type, because the unique_ptr has to be able to delete
// it.
TScrollBar::~TScrollBar() = default;

QWidget* TScrollBar::CreateNativeWidget(QWidget* host) {
    auto* bar = new QScrollBar(kind_ == sbHorizontal ? Qt::Horizontal : Qt::Vertical, host);
    // Must be set before ShowParams, which finds the bar through this pointer and would otherwise
    // return without passing on the range and position.
    native_->bar = bar;
    ShowParams();
    QObject::connect(bar, &QScrollBar::actionTriggered, bar, [this](int action) {
        InputRouting::RunHandler([this, action] { UserAction(action); });
    });
    // The end of a drag is reported in two steps: scPosition, whose handler may still change the
    // position to be stored, then scEndScroll with a copy whose changes are dropped.
    QObject::connect(bar, &QScrollBar::sliderReleased, bar, [this] {
        InputRouting::RunHandler([this] {
            int position = position_;
            Scroll(scPosition, position);
            SetPosition(position);
            int end = position_;
            Scroll(scEndScroll, end);
        });
    });
    return bar;
}

void TScrollBar::ShowParams() {
    QScrollBar* bar = native_->bar;
    if (!bar) return;
    QSignalBlocker blocker(bar);
    // Qt's maximum is the last position of the thumb's leading edge, so the page is taken off: 0
    // to 100 with a page of 10 gives 0 to 91. The outer max keeps the range from turning over when
    // the page is larger than a range narrowed later.
    bar->setRange(min_, std::max(min_, max_ - std::max(pageSize_ - 1, 0)));
    bar->setPageStep(std::max(pageSize_, largeChange_));
    bar->setSingleStep(smallChange_);
    bar->setValue(position_);
}

// Qt emits actionTriggered before it takes over the new value, so the setSliderPosition call at
// the end decides where the bar lands. Steps count from position_; only a drag reads the slider.
void TScrollBar::UserAction(int action) {
    QScrollBar* bar = native_->bar;
    if (!bar) return;
    TScrollCode code = scEndScroll;
    int position = position_;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = scLineDown;
        position += smallChange_;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = scLineUp;
        position -= smallChange_;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = scPageDown;
        position += largeChange_;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = scPageUp;
        position -= largeChange_;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = scTop;
        position = min_;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = scBottom;
        position = max_;
        break;
    case QAbstractSlider::SliderMove:
        code = scTrack;
        position = bar->sliderPosition();
        break;
    default:
        return;
    }
    // Clamped before OnScroll sees it: at 98 with a step of 5 and a maximum of 100, the handler
    // gets 100. The clamp needs min_ <= max_, which SetParams enforces.
    position = std::clamp(position, min_, max_);
    Scroll(code, position);
    SetPosition(position);
    // Takes position_, not the local value, so that the thumb shows what was really stored.
    bar->setSliderPosition(position_);
}

void TScrollBar::SetKind(TScrollBarKind value) {
    if (value == kind_) return;
    kind_ = value;
    // Turning the bar swaps its width and height, 121 by 17 becoming 17 by 121. While loading, the
    // bounds are left as they are.
    if (!GetComponentState().Contains(csLoading)) SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    // The orientation is chosen when the native bar is created, so an existing one has to be made
    // anew.
    if (HandleAllocated()) RecreateWnd();
}

void TScrollBar::SetPageSize(int value) {
    if (value == pageSize_) return;
    // A page may cover at most every position of the range: 0 to 100 allows up to 101.
    if (value < 0 || value > max_ - min_ + 1) throw EInvalidOperation("Scroll bar property out of range");
    pageSize_ = value;
    ShowParams();
}

// Stores all three values before ShowParams and Change, so an OnChange handler sees a consistent
// state. Narrowing the range can move the position: 80 with a new maximum of 50 becomes 50 and
// fires OnChange.
void TScrollBar::SetParams(int position, int min, int max) {
    if (max < min) throw EInvalidOperation("Scroll bar property out of range");
    position = std::clamp(position, min, max);
    const bool changed = position != position_;
    min_ = min;
    max_ = max;
    position_ = position;
    ShowParams();
    if (changed) Change();
}

void TScrollBar::Change() {
    if (OnChange) OnChange(this);
}

void TScrollBar::Scroll(TScrollCode scrollCode, int& scrollPos) {
    if (OnScroll) OnScroll(this, scrollCode, scrollPos);
}
