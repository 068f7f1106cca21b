// File drops: Qt's drops of local files on a registered window become a posted WM_DROPFILES
// with a drop handle. The handles live here until DragFinish, so a message lost with its window
// leaks nothing.
#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/ShellApi.h"
#include "platform/forms/WindowSystem.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <map>
#include <memory>
#include <vector>

// Turns a drop of local files into a record of names and a point, and answers queries about it.
// TakeFileDrop puts the record in the table behind Drops and posts its address as the handle; the
// receiver reads it through DragQueryFile and DragQueryPoint, then calls DragFinish, which frees
// it. The handle is a plain pointer, so it must not be used after that.
struct TDropFiles {
    std::vector<std::string> names;
    TPoint point;
};

namespace {

std::map<HDROP, std::unique_ptr<TDropFiles>>& Drops() {
    static std::map<HDROP, std::unique_ptr<TDropFiles>> drops;
    return drops;
}

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> names;
    if (!data || !data->hasUrls()) return names;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdString());
    return names;
}

} // namespace

void DragAcceptFiles(HWND window, bool accept) {
    WindowSystem::WindowRecord* record = WindowSystem::Find(window);
    if (!record) return;
    if (accept)
        record->exStyle |= WS_EX_ACCEPTFILES;
    else
        record->exStyle &= ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES);
    // The style flag is what TakeFileDrop checks; the widget needs its own setting too, as Qt
    // sends drag events only to widgets that accept drops.
    if (record->control)
        if (auto* host = TWinControlAccess::HostOf(record->control); host && host->widget)
            host->widget->setAcceptDrops(accept);
}

// DragQueryCount as the index returns the number of files. A valid index returns the length of
// that name in bytes and copies the text when name is given; an index past the end returns 0.
UINT DragQueryFile(HDROP drop, UINT index, std::string* name) {
    if (!drop) return 0;
    if (index == DragQueryCount) return static_cast<UINT>(drop->names.size());
    if (index >= drop->names.size()) return 0;
    if (name) *name = drop->names[index];
    return static_cast<UINT>(drop->names[index].size());
}

bool DragQueryPoint(HDROP drop, TPoint& point) {
    if (!drop) return false;
    point = drop->point;
    return true;
}

void DragFinish(HDROP drop) {
    // A handle that is not in the table, null included, erases nothing.
    Drops().erase(drop);
}

bool InputRouting::TakeFileDrop(TWinControl* control, QEvent* event, QWidget* receiver) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    WindowSystem::WindowRecord* record = WindowSystem::Find(control->GetHandle());
    if (!record || !(record->exStyle & WS_EX_ACCEPTFILES)) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    std::vector<std::string> names = LocalFiles(drop->mimeData());
    if (names.empty()) {
        // Nothing local: no file drop, and the native widget does not take it either.
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    // Enter and move need only the acceptance; a record is made for the drop alone.
    if (type != QEvent::Drop) return true;
    auto* host = TWinControlAccess::HostOf(control);
    QPoint at = drop->position().toPoint();
    // Qt gives the point relative to the receiver, while WindowToClient starts from the host
    // widget's coordinates.
    if (receiver && host && host->widget) at = receiver->mapTo(host->widget.data(), at);
    auto files = std::make_unique<TDropFiles>();
    files->names = std::move(names);
    files->point = TWinControlAccess::WindowToClient(control, Point(at.x(), at.y()));
    // Read before the move on the next line, which leaves files empty.
    HDROP handle = files.get();
    Drops().emplace(handle, std::move(files));
    PostMessage(control->GetHandle(), WM_DROPFILES, reinterpret_cast<WPARAM>(handle), 0);
    return true;
}
