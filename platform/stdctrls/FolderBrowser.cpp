// The folder browser: a form of the layer with a label, a tree over Qt's tree view and two
// buttons. The tree keeps its items itself and lists a folder only when it opens, at once
// (Qt's file system model lists in a thread, so what shows would depend on timing).
#include "platform/stdctrls/FolderBrowser.h"

#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/StdCtrlsPrivate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace StdCtrlsSupport;

// Shows a modal dialog in which the user picks a folder, or a computer, from a tree, and answers
// the chosen item. TFolderTree owns a tree of nodes that holds the items, the opened state and the
// selection; a Qt model reads those nodes for the view, so the tree can be filled and steered
// before any view exists. Folders are read from disk on demand by List, reached when the view
// fetches rows or when Locate follows a path. Selections made by the program and by the user both
// end in Selected, which fires OnChange; the dialog uses that to set its OK button and tell the
// caller's callback.
struct TFolderTree::Node {
    TBrowseItem item;
    // Null for the invisible root alone; every other node gets its parent in Add.
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    // Whether children holds the folder's subfolders (virtual items are made listed).
    bool listed = false;
    // The tree's own record of what is open. Select may set it before there is a view, and
    // ShowState carries it over later.
    bool expanded = false;
    // For a folder not yet listed: whether it has a subfolder to show.
    std::optional<bool> hasFolders;

    // The position at must lie between 0 and the number of children. The returned pointer stays
    // valid when later insertions shift or regrow the vector, because the vector holds owning
    // pointers and not the nodes themselves; Qt's indexes and selected_ rely on that.
    Node* Add(TBrowseItem child, std::size_t at) {
        auto node = std::make_unique<Node>();
        node->item = std::move(child);
        node->parent = this;
        return children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), std::move(node))->get();
    }
    // Found by a linear search among the siblings, so it stays right after an insertion in the
    // middle. It needs a parent and must not be called on the root.
    int Row() const {
        const auto& siblings = parent->children;
        return static_cast<int>(std::find_if(siblings.begin(), siblings.end(),
                                             [this](const auto& node) { return node.get() == this; }) -
                                siblings.begin());
    }
    // Climbs from the given node to the root. A node counts as containing itself, and null is
    // contained in nothing.
    bool Contains(const Node* node) const {
        for (; node; node = node->parent)
            if (node == this) return true;
        return false;
    }
};

namespace {

using Node = TFolderTree::Node;

// Names that differ only in case fall back to an exact comparison, so the order is total: "Docs"
// comes before "docs" regardless of the order in which the disk gave them. Locate inserts by the
// same rule that Subfolders sorts by.
bool NameBefore(const std::string& a, const std::string& b) {
    const std::string lowerA = LowerCase(a), lowerB = LowerCase(b);
    return lowerA != lowerB ? lowerA < lowerB : a < b;
}

// The root already ends in a slash: "/" and "usr" give "/usr", while "/usr" and "lib" give
// "/usr/lib".
std::string ChildPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// An absolute path as the tree's items hold it: no "." or "..", no doubled or trailing slash.
std::string TreePath(const std::string& path) {
    // Purely textual, so links are not resolved: "/usr//lib/../share/" becomes "/usr/share/", and
    // the loop below then drops the last slash. The size test keeps "/" itself from becoming
    // empty.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// The home folder the desktop shows: none without an absolute $HOME naming a folder, and none
// for the root, which the computer shows already.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return "";
    const std::string path = TreePath(home);
    return path != "/" && DirectoryExists(path) ? path : "";
}

// The folder's subfolders by name, hidden ones left out; only the first found with firstOnly.
// A folder that cannot be read has none.
std::vector<std::string> Subfolders(const std::string& path, bool firstOnly) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entry(
        path, std::filesystem::directory_options::skip_permission_denied, error);
    // Errors end the loop and do not throw: a failed open is caught by the first test, a failed
    // step by the test after increment. Names gathered before a failed step are kept.
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code typeError;
        // is_directory follows symbolic links, so a link to a folder is listed as a folder. An
        // entry whose type cannot be read is passed over.
        if (name.empty() || name.front() == '.' || !entry->is_directory(typeError)) continue;
        names.push_back(name);
        // One hit is enough to tell that the folder has something to show, which spares reading
        // the rest of a large folder.
        if (firstOnly) break;
    }
    std::sort(names.begin(), names.end(), NameBefore);
    return names;
}

std::string HostName() {
    char name[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte terminates the name even
    // if it was cut short.
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    return name;
}

QStyle::StandardPixmap PixmapOf(int image) {
    switch (image) {
    case biDesktop:
        return QStyle::SP_DesktopIcon;
    case biHome:
        return QStyle::SP_DirHomeIcon;
    case biComputer:
    case biHost:
        return QStyle::SP_ComputerIcon;
    case biFileSystem:
        return QStyle::SP_DriveHDIcon;
    case biNetwork:
        return QStyle::SP_DriveNetIcon;
    default:
        return QStyle::SP_DirIcon;
    }
}

// The tree gets the focus without making its first row current (the item view would).
class TQtTreeView : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void focusInEvent(QFocusEvent* event) override { QWidget::focusInEvent(event); }
};

} // namespace

// The tree's items as Qt's view reads them; a folder is listed when the view opens it.
class TFolderModel : public QAbstractItemModel {
public:
    // The model borrows root, which must outlive its use here. The list function is expected to
    // add the children itself, bracketed by BeginInsert and EndInsert.
    TFolderModel(Node* root, std::function<void(Node*)> list, QObject* parent)
        : QAbstractItemModel(parent), root_(root), list_(std::move(list)) {}

    // Qt denotes the invisible root by an invalid index; this and IndexOf translate between that
    // convention and root_.
    Node* NodeOf(const QModelIndex& index) const {
        return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_;
    }
    QModelIndex IndexOf(Node* node) const {
        return node == root_ || !node ? QModelIndex() : createIndex(node->Row(), 0, node);
    }
    // Brackets a change of the node's children.
    void BeginInsert(Node* node, int first, int last) { beginInsertRows(IndexOf(node), first, last); }
    void EndInsert() { endInsertRows(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        Node* node = NodeOf(parent);
        if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
        return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
    }
    QModelIndex parent(const QModelIndex& index) const override {
        return index.isValid() ? IndexOf(NodeOf(index)->parent) : QModelIndex();
    }
    // Reports no rows until the folder is listed, which is what makes the view ask canFetchMore
    // and then call fetchMore.
    int rowCount(const QModelIndex& parent) const override {
        const Node* node = NodeOf(parent);
        return node->listed ? static_cast<int>(node->children.size()) : 0;
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    bool hasChildren(const QModelIndex& parent) const override {
        Node* node = NodeOf(parent);
        // Virtual items are made listed, so they are answered here and their empty path never
        // reaches the disk.
        if (node->listed) return !node->children.empty();
        // Lets the view draw the opening mark without listing the folder. The answer is kept, so
        // repainting does not read the disk again; once the folder is listed, its real children
        // decide.
        if (!node->hasFolders) node->hasFolders = !Subfolders(node->item.Path, true).empty();
        return *node->hasFolders;
    }
    bool canFetchMore(const QModelIndex& parent) const override { return !NodeOf(parent)->listed; }
    void fetchMore(const QModelIndex& parent) override { list_(NodeOf(parent)); }
    QVariant data(const QModelIndex& index, int role) const override {
        const Node* node = NodeOf(index);
        if (role == Qt::DisplayRole) return ToQ(node->item.DisplayName);
        if (role == Qt::DecorationRole)
            return QApplication::style()->standardIcon(PixmapOf(node->item.Image));
        return {};
    }

private:
    Node* root_;
    std::function<void(Node*)> list_;
};

struct TFolderTree::Native {
    // Becomes null by itself when Qt deletes the widget, so ShowState and ItemRect can test
    // whether there is a view.
    QPointer<QTreeView> view;
    TFolderModel* model = nullptr;
    // Set while the program moves the view's selection, which then reports nothing.
    int updating = 0;
};

TFolderTree::TFolderTree(TComponent* owner)
    : TWinControl(owner), root_(std::make_unique<Node>()), native_(std::make_unique<Native>()) {
    // The root stands for no folder, so it must never be read from disk.
    root_->listed = true;
    SetTabStop(true);
    SetBounds(0, 0, 200, 240);
}

TFolderTree::~TFolderTree() = default;

// Frees all nodes, so the model is reset around the change: the view's indexes carry raw node
// pointers. The selection is cleared without firing OnChange.
void TFolderTree::SetRoot(TBrowseRoot root) {
    if (native_->model) native_->model->BeginReset();
    root_->children.clear();
    selected_ = nullptr;
    const auto virtualItem = [](Node* parent, const std::string& name, int image) {
        Node* node = parent->Add({name, "", image}, parent->children.size());
        // Marked as listed because a virtual item has no path to read; its children are just those
        // added here.
        node->listed = true;
        return node;
    };
    // This item is left unlisted, so the root folder is read only when it is opened or a path
    // leads through it.
    const auto fileSystem = [](Node* computer) { computer->Add({"File System", "/", biFileSystem}, 0); };
    Node* top = nullptr;
    switch (root) {
    case brDesktop: {
        top = virtualItem(root_.get(), "Desktop", biDesktop);
        if (const std::string home = HomeFolder(); !home.empty()) top->Add({"Home", home, biHome}, 0);
        fileSystem(virtualItem(top, "Computer", biComputer));
        break;
    }
    case brComputer:
        top = virtualItem(root_.get(), "Computer", biComputer);
        fileSystem(top);
        break;
    case brNetwork:
        top = virtualItem(root_.get(), "Network", biNetwork);
        virtualItem(top, HostName(), biHost);
        break;
    }
    top->expanded = true;
    if (native_->model) {
        native_->model->EndReset();
        // Only after EndReset does the view know the new rows, so the index must be made and
        // expanded here and not earlier.
        native_->view->expand(native_->model->IndexOf(top));
    }
}

void TFolderTree::SelectRoot() {
    if (!root_->children.empty()) SelectNode(root_->children.front().get());
}

const TBrowseItem* TFolderTree::GetSelected() const {
    return selected_ ? &selected_->item : nullptr;
}

// Does nothing for a folder already listed, so callers may call it freely, and a folder's contents
// are not refreshed later.
void TFolderTree::List(Node* node) {
    if (node->listed) return;
    const std::vector<std::string> names = Subfolders(node->item.Path, false);
    // Three names announce rows 0 to 2. With no names the last row would be -1, so nothing is
    // announced at all.
    if (native_->model && !names.empty())
        native_->model->BeginInsert(node, 0, static_cast<int>(names.size()) - 1);
    // Must come after BeginInsert and before EndInsert: rowCount has to give 0 when the insertion
    // is announced and the full count when it ends.
    node->listed = true;
    for (const std::string& name : names)
        node->Add({name, ChildPath(node->item.Path, name), biFolder}, node->children.size());
    if (native_->model && !names.empty()) native_->model->EndInsert();
}

// Searches only nodes already in the tree and reads nothing from disk. Items with a path match by
// that path alone, virtual items by their name.
TFolderTree::Node* TFolderTree::Find(const std::string& pathOrName) const {
    std::vector<Node*> pending{root_.get()};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (node != root_.get() &&
            (node->item.Path.empty() ? node->item.DisplayName : node->item.Path) == pathOrName)
            return node;
        // Pushed in reverse so that they are popped in display order. The first match from the top
        // wins: the home folder is found as "Home" before the same path below "File System".
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.push_back(child->get());
    }
    return nullptr;
}

TFolderTree::Node* TFolderTree::Locate(const std::string& pathOrName) {
    if (pathOrName.empty() || pathOrName.front() != '/') return Find(pathOrName);
    const std::string target = TreePath(pathOrName);
    // The folder the path starts from: the listed one with the longest path leading to it (the
    // home folder before the file system's root).
    Node* from = nullptr;
    std::vector<Node*> pending{root_.get()};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        const std::string& start = node->item.Path;
        // The added slash keeps a mere common prefix from matching: "/home/user" leads to
        // "/home/user/docs" but not to "/home/user2". The root is tested apart, since "/" plus a
        // slash would match nothing.
        const bool leads = !start.empty() && (target == start || start == "/" ||
                                              target.compare(0, start.size() + 1, start + "/") == 0);
        if (leads && (!from || start.size() > from->item.Path.size())) from = node;
        // Goes down through virtual items only, so the candidates are the topmost real folders,
        // such as "Home" and "File System".
        if (node->item.Path.empty())
            for (const auto& child : node->children)
                pending.push_back(child.get());
    }
    if (!from) return nullptr;
    Node* node = from;
    // The first character after the starting folder and its slash. From "/home/user" (10
    // characters) to "/home/user/docs/new", at is 11 and the first name is "docs"; at then becomes
    // 16 for "new", and 20, past the end of the 19 characters, after it.
    std::size_t at = from->item.Path == "/" ? 1 : from->item.Path.size() + 1;
    while (at <= target.size() && node->item.Path != target) {
        std::size_t end = target.find('/', at);
        if (end == std::string::npos) end = target.size();
        const std::string name = target.substr(at, end - at);
        at = end + 1;
        // Listing comes before the search and also before an insertion below: a child added to an
        // unlisted folder would be invisible to rowCount, and added again by a later List.
        List(node);
        const auto found = std::find_if(node->children.begin(), node->children.end(),
                                        [&](const auto& child) { return child->item.DisplayName == name; });
        if (found != node->children.end()) {
            node = found->get();
            continue;
        }
        // A folder not listed (hidden, or made since) shows once a path leads to it.
        const std::string childPath = ChildPath(node->item.Path, name);
        if (!DirectoryExists(childPath)) return nullptr;
        // The first child that sorts after the name marks the place, so the children stay sorted:
        // "b" between "a" and "c" gets row 1, and a name after all others is appended.
        const auto place = std::find_if(node->children.begin(), node->children.end(), [&](const auto& child) {
            return NameBefore(name, child->item.DisplayName);
        });
        const int row = static_cast<int>(place - node->children.begin());
        if (native_->model) native_->model->BeginInsert(node, row, row);
        node = node->Add({name, childPath, biFolder}, static_cast<std::size_t>(row));
        if (native_->model) native_->model->EndInsert();
    }
    return node;
}

// Opens the folders above the item but not the item itself. The flags are set on the nodes first,
// and SelectNode then brings the view into line, so this also works without a view.
bool TFolderTree::Select(const std::string& pathOrName) {
    Node* node = Locate(pathOrName);
    if (!node) return false;
    for (Node* up = node->parent; up && up != root_.get(); up = up->parent) {
        List(up);
        up->expanded = true;
    }
    SelectNode(node);
    return true;
}

// The view is moved first, with its own report suppressed, so that Selected runs once. Selecting
// the current item again only scrolls to it and does not fire OnChange.
void TFolderTree::SelectNode(Node* node) {
    ShowState(node);
    if (node != selected_) Selected(node);
}

// The view shows the opened items and the selection as the tree keeps them.
void TFolderTree::ShowState(Node* current) {
    QTreeView* view = native_->view;
    if (!view) return;
    // The view signals its current item changing while the calls below run; the count makes the
    // handler in CreateNativeWidget ignore that.
    ++native_->updating;
    std::vector<Node*> pending{root_.get()};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        // Parents are expanded before their children. The walk enters only open nodes, so an item
        // left open below a closed parent is not passed to the view.
        if (node != root_.get() && node->expanded) view->expand(native_->model->IndexOf(node));
        for (const auto& child : node->children)
            if (child->expanded) pending.push_back(child.get());
    }
    if (current) {
        const QModelIndex index = native_->model->IndexOf(current);
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        view->scrollTo(index);
    }
    --native_->updating;
}

void TFolderTree::Selected(Node* node) {
    // Set before the handler runs, so that GetSelected already gives the new item inside OnChange;
    // the dialog's SelectionChanged depends on it.
    selected_ = node;
    if (OnChange) OnChange(this);
}

TRect TFolderTree::ItemRect(const std::string& pathOrName) const {
    Node* node = Find(pathOrName);
    QTreeView* view = native_->view;
    if (!node || !view) return {};
    // Every item above must be open, or the row has no place on screen.
    for (Node* up = node->parent; up && up != root_.get(); up = up->parent)
        if (!up->expanded) return {};
    const QRect rect = view->visualRect(native_->model->IndexOf(node));
    // A row that is only partly in view counts as showing, and its whole rectangle is answered.
    if (!rect.isValid() || !view->viewport()->rect().intersects(rect)) return {};
    // visualRect counts from the viewport, which lies inside the view's frame; callers get
    // coordinates of the view itself.
    const QPoint origin = view->viewport()->mapTo(view, rect.topLeft());
    return Bounds(origin.x(), origin.y(), rect.width(), rect.height());
}

bool TFolderTree::GetExpanded(const std::string& pathOrName) const {
    const Node* node = Find(pathOrName);
    return node && node->expanded;
}

QWidget* TFolderTree::CreateNativeWidget(QWidget* host) {
    auto* view = new TQtTreeView(host);
    native_->view = view;
    // The view is the model's parent, so Qt deletes the model along with it.
    native_->model = new TFolderModel(
        root_.get(), [this](Node* node) { List(node); }, view);
    view->setModel(native_->model);
    view->setHeaderHidden(true);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    view->setFont(QtSupport::ToQFont(*GetFont()));
    // Connected only after setModel, because that call creates the selection model connected to
    // here.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [this](const QModelIndex& current, const QModelIndex&) {
                         if (native_->updating || !current.isValid()) return;
                         Node* node = native_->model->NodeOf(current);
                         InputRouting::RunHandler([this, node] { Selected(node); });
                     });
    // Keeps the nodes' record in step when the user opens an item.
    QObject::connect(view, &QTreeView::expanded, view,
                     [this](const QModelIndex& index) { native_->model->NodeOf(index)->expanded = true; });
    // Closing the selected item's parent (or a parent of it) selects the closed item.
    QObject::connect(view, &QTreeView::collapsed, view, [this](const QModelIndex& index) {
        Node* node = native_->model->NodeOf(index);
        node->expanded = false;
        // With "/usr/lib" selected, closing "/usr" selects "/usr". Closing the selected item
        // itself also gets here, but SelectNode then reports no change.
        if (!native_->updating && selected_ && node->Contains(selected_))
            InputRouting::RunHandler([this, node] { SelectNode(node); });
    });
    // Brings over whatever was opened or selected before the view existed, without firing
    // OnChange.
    ShowState(selected_);
    return view;
}

void TFolderTree::FontChanged() {
    if (QWidget* native = GetNativeWidget()) native->setFont(QtSupport::ToQFont(*GetFont()));
    TWinControl::FontChanged();
}

void TFolderTree::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        // Claims arrow keys and typed characters for the tree, which would otherwise serve the
        // dialog's own navigation.
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    }
    TWinControl::Dispatch(message);
}

// ---------------------------------------------------------------------------------------------
// The dialog

namespace {

class TFolderBrowserForm : public TForm {
public:
    // Keeps a reference to info, so the caller's structure must outlive the form. The tree is
    // filled here but nothing is selected until DoShow.
    explicit TFolderBrowserForm(TBrowseInfo& info) : TForm(Application), info_(info) {
        SetBorderStyle(bsDialog);
        SetCaption(info.Flags & BIF_BROWSEFORCOMPUTER ? "Browse for Computer" : "Browse for Folder");
        SetClientWidth(320);
        SetClientHeight(364);
        auto* text = new TLabel(this);
        text->SetName("Text");
        text->SetAutoSize(false);
        text->SetWordWrap(true);
        text->SetBounds(12, 10, 296, 30);
        text->SetCaption(info.Title);
        text->SetParent(this);
        tree_ = new TFolderTree(this);
        tree_->SetName("Folders");
        tree_->SetBounds(12, 44, 296, 270);
        tree_->SetParent(this);
        tree_->SetRoot(info.Root);
        tree_->OnChange = [this](TObject*) { SelectionChanged(); };
        ok_ = new TButton(this);
        ok_->SetName("OK");
        ok_->SetCaption("OK");
        ok_->SetModalResult(mrOk);
        ok_->SetDefault(true);
        ok_->SetBounds(152, 327, 75, 25);
        ok_->SetParent(this);
        auto* cancel = new TButton(this);
        cancel->SetName("Cancel");
        cancel->SetCaption("Cancel");
        cancel->SetModalResult(mrCancel);
        cancel->SetCancel(true);
        cancel->SetBounds(233, 327, 75, 25);
        cancel->SetParent(this);
    }

    // Points into the tree's own node, so it lasts only as long as the form; SHBrowseForFolder
    // copies the item for that reason.
    const TBrowseItem* Chosen() const { return tree_->GetSelected(); }

    // The messages by which the callback steers the dialog through its window handle. A selection
    // message without WParam or without a path is swallowed with no effect.
    void Dispatch(TMessage& message) override {
        switch (message.Msg) {
        case BFFM_ENABLEOK:
            ok_->SetEnabled(message.LParam != 0);
            return;
        case BFFM_SETSELECTION:
            if (message.WParam && message.LParam)
                tree_->Select(reinterpret_cast<const char*>(message.LParam));
            return;
        default:
            TForm::Dispatch(message);
        }
    }

protected:
    void DoShow() override {
        // Over the form it blocks; the callback may place it elsewhere.
        TCustomForm* over = Screen->GetActiveForm();
        if (over && over != this && over->IsShowing()) {
            const TRect area = over->GetBoundsRect();
            // Halves the difference in size: over a form at 100 that is 800 wide, a dialog 400
            // wide gets its left edge at 100 + (800 - 400) / 2 = 300.
            SetBounds(area.Left + (area.Width() - GetWidth()) / 2,
                      area.Top + (area.Height() - GetHeight()) / 2, GetWidth(), GetHeight());
        }
        TForm::DoShow();
        // Called after the placing above, which would otherwise undo a move made by the callback,
        // and before the default selection, which would otherwise fire a needless change first.
        if (info_.Callback) info_.Callback(GetHandle(), BFFM_INITIALIZED, nullptr);
        // Goes through OnChange like any other selection, so the OK button is set and the callback
        // hears of the first item too.
        if (!tree_->GetSelected()) tree_->SelectRoot();
    }

private:
    // OK by the flags, then the callback's word.
    void SelectionChanged() {
        const TBrowseItem& item = *tree_->GetSelected();
        bool enable = true;
        if (info_.Flags & BIF_RETURNONLYFSDIRS) enable = !item.Path.empty();
        // With both flags set this line replaces the result of the one above, so only a computer
        // on the network enables OK.
        if (info_.Flags & BIF_BROWSEFORCOMPUTER) enable = item.Image == biHost;
        ok_->SetEnabled(enable);
        // Comes after SetEnabled so that a BFFM_ENABLEOK sent from the callback has the last word.
        if (info_.Callback) info_.Callback(GetHandle(), BFFM_SELCHANGED, &item);
    }

    TBrowseInfo& info_;
    TFolderTree* tree_ = nullptr;
    TButton* ok_ = nullptr;
};

} // namespace

std::optional<TBrowseItem> SHBrowseForFolder(TBrowseInfo& info) {
    QtSupport::EnsureApplication();
    std::unique_ptr<TFolderBrowserForm, TObjectFree> dialog(new TFolderBrowserForm(info));
    if (dialog->ShowModal() != mrOk || !dialog->Chosen()) return std::nullopt;
    // A copy, because the item belongs to the dialog's tree and goes when the dialog is freed on
    // return. On Cancel, info keeps its name and image as they were.
    TBrowseItem chosen = *dialog->Chosen();
    info.DisplayName = chosen.DisplayName;
    info.Image = chosen.Image;
    return chosen;
}
