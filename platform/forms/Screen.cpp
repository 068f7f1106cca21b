// Screen: the forms and their order, the cursors, fonts and the screen's size.
#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/Forms.h"
#include "platform/forms/WindowSystem.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Strings.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

// Maps cursor ids to cursor objects, reports the screen's size and fonts, and tracks the active
// form. A cursor handle is a pointer to this struct: the TScreen constructor or CreateCursorHandle
// makes one, SetCursors takes it over, and QtCursorOf turns it into what Qt shows. A screen cursor
// other than crDefault overrides the cursors of the controls; TScreenCursor sets one for a scope
// and puts the earlier one back.
struct TCursorObject {
    Qt::CursorShape shape = Qt::ArrowCursor;
    QImage image; // a picture cursor when not null
    QPoint hotSpot;
};

namespace {

// The crDefault entry has to stay: GetCursors falls back to it for an unknown id and uses the
// result without another check.
const std::pair<TCursor, Qt::CursorShape> stockCursors[] = {
    {crDefault, Qt::ArrowCursor},
    {crNone, Qt::BlankCursor},
    {crArrow, Qt::ArrowCursor},
    {crCross, Qt::CrossCursor},
    {crIBeam, Qt::IBeamCursor},
    {crSizeNESW, Qt::SizeBDiagCursor},
    {crSizeNS, Qt::SizeVerCursor},
    {crSizeNWSE, Qt::SizeFDiagCursor},
    {crSizeWE, Qt::SizeHorCursor},
    {crUpArrow, Qt::UpArrowCursor},
    {crHourGlass, Qt::WaitCursor},
    {crDrag, Qt::DragCopyCursor},
    {crNoDrop, Qt::ForbiddenCursor},
    {crHSplit, Qt::SplitHCursor},
    {crVSplit, Qt::SplitVCursor},
    {crMultiDrag, Qt::DragMoveCursor},
    {crSQLWait, Qt::WaitCursor},
    {crNo, Qt::ForbiddenCursor},
    {crAppStart, Qt::BusyCursor},
    {crHelp, Qt::WhatsThisCursor},
    {crHandPoint, Qt::PointingHandCursor},
    {crSizeAll, Qt::SizeAllCursor},
};

QRect PrimaryScreen(bool available) {
    QtSupport::EnsureApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the size is taken as 1024 by 768, so callers still get a usable rectangle.
    if (!screen) return QRect(0, 0, 1024, 768);
    return available ? screen->availableGeometry() : screen->geometry();
}

} // namespace

QCursor QtCursorOf(HCURSOR cursor) {
    auto* object = static_cast<TCursorObject*>(cursor);
    if (!object) return QCursor(Qt::ArrowCursor);
    if (object->image.isNull()) return QCursor(object->shape);
    return QCursor(QPixmap::fromImage(object->image), object->hotSpot.x(), object->hotSpot.y());
}

HCURSOR CreateCursorHandle(const QImage& image, int hotX, int hotY) {
    return new TCursorObject{Qt::BitmapCursor, image, QPoint(hotX, hotY)};
}

// ---------------------------------------------------------------------------------------------
// TScreen

struct TScreen::Cursors {
    std::map<TCursor, TCursorObject*> byId;
    // The map owns its objects, stock cursors and adopted ones alike.
    ~Cursors() {
        for (auto& [id, cursor] : byId)
            delete cursor;
    }
};

TScreen::TScreen() : cursors_(std::make_unique<Cursors>()) {
    for (const auto& [id, shape] : stockCursors)
        cursors_->byId[id] = new TCursorObject{shape, QImage(), QPoint()};
}

TScreen::~TScreen() = default;

TWinControl* TScreen::GetActiveControl() const {
    return activeForm_ ? activeForm_->GetActiveControl() : nullptr;
}

void TScreen::SetCursor(TCursor value) {
    if (value == cursor_) return;
    cursor_ = value;
    if (value != crDefault) {
        ::SetCursor(GetCursors(value));
        return;
    }
    // Back at crDefault the controls decide again: starting at the capturing control, or else the
    // one under the pointer, the walk goes up the parents until one names a cursor of its own. If
    // none does, the crDefault entry is shown.
    TPoint point;
    GetCursorPos(point);
    TControl* over = GetCaptureControl() ? GetCaptureControl() : FindDragTarget(point, true);
    TCursor cursor = crDefault;
    for (TControl* control = over; control && cursor == crDefault; control = control->GetParent())
        cursor = control->GetCursor();
    ::SetCursor(GetCursors(cursor));
}

HCURSOR TScreen::GetCursors(TCursor id) const {
    auto it = cursors_->byId.find(id);
    if (it == cursors_->byId.end()) it = cursors_->byId.find(crDefault);
    return it->second;
}

void TScreen::SetCursors(TCursor id, HCURSOR cursor) {
    auto* object = static_cast<TCursorObject*>(cursor);
    auto& slot = cursors_->byId[id];
    // Setting the same object again must stop here, or the delete below would free the object that
    // stays in the slot.
    if (slot == object) return;
    delete slot;
    // A null handle gives the id a plain arrow, so the slot is not left empty.
    slot = object ? object : new TCursorObject{};
}

int TScreen::GetWidth() const {
    return PrimaryScreen(false).width();
}

int TScreen::GetHeight() const {
    return PrimaryScreen(false).height();
}

TRect TScreen::GetWorkAreaRect() const {
    const QRect area = PrimaryScreen(true);
    return Bounds(area.x(), area.y(), area.width(), area.height());
}

std::vector<std::string> TScreen::GetFonts() const {
    QtSupport::EnsureApplication();
    std::vector<std::string> fonts;
    for (const QString& family : QFontDatabase::families())
        fonts.push_back(family.toStdString());
    return fonts;
}

void TScreen::SetActiveForm(TCustomForm* form) {
    if (form == activeForm_) return;
    TCustomForm* old = activeForm_;
    // Changed before the old form is deactivated, so code run by Activate already sees the new
    // active form.
    activeForm_ = form;
    if (old && old->GetActive()) old->Activate(false);
    // The active form comes first, as the z-order goes.
    if (form) {
        std::erase(forms_, form);
        forms_.insert(forms_.begin(), form);
    }
    if (Application) Application->SetActive(form != nullptr);
    if (OnActiveFormChange) OnActiveFormChange(nullptr);
}

// The cursor is saved even when show is false; the destructor then sets the same value again,
// which SetCursor ignores unless it was changed in between.
TScreenCursor::TScreenCursor(bool show, TCursor cursor) : saved_(Screen->GetCursor()) {
    if (show) Screen->SetCursor(cursor);
}

// Nested scopes must end in reverse order, or an inner cursor comes back after the outer scope has
// ended.
TScreenCursor::~TScreenCursor() {
    Screen->SetCursor(saved_);
}
