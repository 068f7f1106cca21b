// Menu items as a tree of components, shortcut texts, and the menus' places in the key dispatch:
// a main menu answers its form's shortcuts, popup menus those of their controls (the handler is
// installed with the first menu). A popup without a responder is shown as a QMenu; the chosen
// item is clicked after the menu closed, so its handler runs outside Qt's menu loop. A form's
// main menu is drawn on the form's bar, and its top items open their sub-menus the same way.
#include "platform/stdctrls/Menus.h"

#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImgList.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Strings.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <algorithm>
#include <cctype>
#include <memory>

namespace {

struct KeyName {
    WORD key;
    const char* name;
};

// The table serves both directions, as TextToShortCut finds keys by comparing against what KeyText
// returns. Names must therefore stay distinct.
const KeyName keyNames[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},     {VK_ESCAPE, "Esc"}, {VK_RETURN, "Enter"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},   {VK_END, "End"},    {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},  {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
};

// The order here is the order in which ShortCutToText writes the modifiers; reading accepts them
// in any order.
const struct {
    TShortCut flag;
    const char* name;
} modifierNames[] = {{scShift, "Shift+"}, {scCtrl, "Ctrl+"}, {scAlt, "Alt+"}};

// Letter and digit key codes equal their ASCII characters, so they convert directly. An empty
// result means the key has no name and cannot be part of a shortcut text.
std::string KeyText(WORD key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    if (key >= VK_F1 && key <= VK_F12) return "F" + std::to_string(key - VK_F1 + 1);
    for (const KeyName& entry : keyNames)
        if (entry.key == key) return entry.name;
    return "";
}

// The walk stops at the item without a parent, so the flags of a menu's invisible root are not
// consulted. One disabled or hidden ancestor is enough to block the item.
bool EnabledUpTo(const TMenuItem* item) {
    for (; item && item->GetParent(); item = item->GetParent())
        if (!item->GetEnabled() || !item->GetVisible()) return false;
    return true;
}

// The item's picture from its menu's image list, drawn greyed when the item is disabled.
QIcon ItemIcon(TMenuItem* item) {
    TMenu* menu = item->GetParentMenu();
    TCustomImageList* images = menu ? menu->GetImages() : nullptr;
    const int index = item->GetImageIndex();
    // An item without a usable picture gets a null icon, which Qt shows as no icon.
    if (!images || index < 0 || index >= images->GetCount()) return QIcon();
    // Drawn on a colour no picture uses, which then becomes transparent.
    const TColor background = static_cast<TColor>(0x00FE01FE);
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    picture->SetSize(images->GetWidth(), images->GetHeight());
    picture->GetCanvas()->GetBrush()->SetColor(background);
    picture->GetCanvas()->FillRect(Rect(0, 0, images->GetWidth(), images->GetHeight()));
    images->Draw(picture->GetCanvas(), 0, 0, index, item->GetEnabled());
    // Pending drawing has to reach the bitmap before its pixels are read below.
    QtSupport::FlushCanvas(*picture->GetCanvas());
    // The format needs an alpha channel, or a pixel set to 0 would be black instead of
    // transparent.
    QImage image = QtSupport::BitmapImage(*picture).convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = QtSupport::ToQColor(background).rgb();
    // Alpha is masked out of the comparison, so only the colour decides whether a pixel is
    // background.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (transparent & 0xFFFFFF)) image.setPixel(x, y, 0);
    return QIcon(QPixmap::fromImage(image));
}

// The part of a hint after "|", which the application shows in its status line.
std::string LongHint(const std::string& hint) {
    // "Open|Opens a file" gives "Opens a file"; a hint without a bar is used whole.
    const auto bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

// Fills a QMenu from the visible sub-items of item; chosen receives the item picked. The item under
// the pointer (or the keys) puts its hint into the application's, as hovered controls do.
void BuildQtMenu(QMenu& menu, TMenuItem* item, TMenuItem*& chosen) {
    // Created at the first radio item of this menu level and owned by the menu, so it goes when
    // the menu does.
    QActionGroup* group = nullptr;
    for (int i = 0; i < item->GetCount(); ++i) {
        TMenuItem* sub = item->GetItems(i);
        if (!sub->GetVisible()) continue;
        if (sub->IsLine()) {
            menu.addSeparator();
            continue;
        }
        // Qt writes the accelerator with '&' as well.
        const QString text = QString::fromStdString(sub->GetCaption());
        // An item with sub-items only opens them: it is never reported as chosen. The same chosen
        // reference goes down the recursion, so a pick at any depth reaches the caller.
        if (sub->GetCount() > 0) {
            QMenu* subMenu = menu.addMenu(text);
            subMenu->setEnabled(sub->GetEnabled());
            BuildQtMenu(*subMenu, sub, chosen);
            continue;
        }
        QAction* action = menu.addAction(text);
        action->setEnabled(sub->GetEnabled());
        action->setIcon(ItemIcon(sub));
        // The lambdas keep plain pointers to the items, so the items must live as long as the
        // QMenu.
        QObject::connect(action, &QAction::hovered, &menu, [sub] {
            if (Application) Application->SetHint(LongHint(sub->GetHint()));
        });
        if (sub->GetChecked() || sub->GetRadioItem()) {
            action->setCheckable(true);
            action->setChecked(sub->GetChecked());
        }
        if (sub->GetRadioItem()) {
            if (!group) group = new QActionGroup(&menu);
            group->addAction(action);
        }
        // Qt shows what follows a tab in the shortcut column. No shortcut is registered with Qt;
        // the keys come through TMenu::IsShortCut.
        if (sub->GetShortCut())
            action->setText(text + "\t" + QString::fromStdString(ShortCutToText(sub->GetShortCut())));
        if (sub->GetDefault()) {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
        // The pick is only recorded here. ShowMenu clicks it once exec has returned.
        QObject::connect(action, &QAction::triggered, &menu, [&chosen, sub] { chosen = sub; });
    }
}

// ---------------------------------------------------------------------------------------------
// The menu bar

const int barItemPadding = 7; // on each side of a caption
const int barTextMargin = 3;  // above and below the text

struct TBarItem {
    TMenuItem* item;
    TRect rect; // in the bar's coordinates
};

// A canvas on a scratch image, to measure captions with the bar's font.
class TMeasureCanvas {
public:
    // One pixel is enough, as text is measured here and not drawn.
    TMeasureCanvas() : image_(1, 1, QImage::Format_RGB32) { QtSupport::AttachCanvas(canvas_, image_); }
    ~TMeasureCanvas() { QtSupport::DetachCanvas(canvas_); }
    // The canvas is attached to the image in the same object, so a copy would have a canvas tied
    // to another object's image.
    TMeasureCanvas(const TMeasureCanvas&) = delete;
    TMeasureCanvas& operator=(const TMeasureCanvas&) = delete;
    TCanvas& Canvas() { return canvas_; }

private:
    // Declared before the canvas so that it is built first and destroyed last.
    QImage image_;
    TCanvas canvas_;
};

bool HasBarItems(TMainMenu* menu) {
    TMenuItem* root = menu->GetItems();
    for (int i = 0; i < root->GetCount(); ++i)
        if (root->GetItems(i)->GetVisible() && !root->GetItems(i)->IsLine()) return true;
    return false;
}

int BarHeight(TMainMenu* menu) {
    // A menu with nothing to show takes no room on the form.
    if (!HasBarItems(menu)) return 0;
    TMeasureCanvas measure;
    // "Wg" covers a tall capital and a descender. A text height of 13 gives a bar of 13 + 2 * 3 =
    // 19.
    return measure.Canvas().TextHeight("Wg") + 2 * barTextMargin;
}

// The visible items from left to right (separators are not shown on a bar).
std::vector<TBarItem> BarLayout(TMainMenu* menu, TCanvas& canvas, int height) {
    // Painting, mouse presses and accelerators all use this layout, so a press hits the item drawn
    // there as long as both canvases measure with the same font. Captions of 40 and 30 pixels take
    // 0 to 54 and 54 to 98.
    std::vector<TBarItem> layout;
    TMenuItem* root = menu->GetItems();
    int left = 0;
    for (int i = 0; i < root->GetCount(); ++i) {
        TMenuItem* item = root->GetItems(i);
        if (!item->GetVisible() || item->IsLine()) continue;
        // The caption is measured without its "&" markers, which take up no width when drawn.
        const int width = canvas.TextWidth(StripHotkey(item->GetCaption())) + 2 * barItemPadding;
        layout.push_back({item, Rect(left, 0, left + width, height)});
        left += width;
    }
    return layout;
}

void PaintBar(TMainMenu* menu, TCanvas& canvas, const TRect& rect) {
    canvas.GetBrush()->SetColor(clBtnFace);
    canvas.FillRect(rect);
    SetBkMode(canvas.GetHandle(), TRANSPARENT);
    // The layout starts at 0, 0 and takes only its height from rect, so the canvas origin has to
    // be the bar's top left corner.
    for (const TBarItem& entry : BarLayout(menu, canvas, rect.Height())) {
        canvas.GetFont()->SetColor(entry.item->GetEnabled() ? clMenuText : clGrayText);
        TRect text = entry.rect;
        // The caption goes in with its "&", which DrawText turns into the underline of the
        // accelerator.
        DrawText(canvas.GetHandle(), entry.item->GetCaption(), text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
}

// Shows the sub-items of items as a menu at the request's position, through the responder when one
// is set (it answers the index of the chosen item); the chosen item is clicked after the menu closed.
void ShowMenu(TMenuItem* items, const TModalRequest& request, TPopupAlignment alignment) {
    // Actions get the chance to update caption, enabled and visible state before the menu is built
    // from them or the responder is asked.
    for (int i = 0; i < items->GetCount(); ++i)
        items->GetItems(i)->InitiateAction();
    if (HasModalResponder()) {
        TModalRequest asked = request;
        const int index = AskModalResponder(asked);
        // The index counts all items, hidden ones and separators included. Those are then refused,
        // and a negative index means nothing was chosen.
        if (index >= 0 && index < items->GetCount()) {
            TMenuItem* chosen = items->GetItems(index);
            if (chosen->GetVisible() && !chosen->IsLine()) chosen->Click();
        }
        return;
    }
    // Qt needs its application object before the first widget, so this has to precede the QMenu.
    QtSupport::EnsureApplication();
    QMenu qtMenu;
    TMenuItem* chosen = nullptr;
    BuildQtMenu(qtMenu, items, chosen);
    QPoint at(request.Position.X, request.Position.Y);
    // The width is known only once the menu is filled. For x = 300 and a width of 120, paRight
    // opens at 180 and paCenter at 240.
    if (alignment == paRight) at.rx() -= qtMenu.sizeHint().width();
    if (alignment == paCenter) at.rx() -= qtMenu.sizeHint().width() / 2;
    qtMenu.exec(at);
    // Hovering has left the last item's hint in the application, so it is cleared before the
    // chosen item's handler runs.
    if (Application) Application->SetHint("");
    // chosen is still null when the menu was dismissed without a pick.
    if (chosen) chosen->Click();
}

// Opens a top item: its own Click (a program prepares the sub-items there), then its sub-menu
// under it.
void OpenBarItem(TCustomForm* form, TMenuItem* item, const TRect& rect) {
    if (!item->GetEnabled()) return;
    item->Click();
    // The count is taken after Click, because the handler may have added or removed sub-items.
    if (item->GetCount() == 0) return;
    TModalRequest request;
    request.Kind = mkPopupMenu;
    request.Subject = item;
    request.PopupComponent = form;
    // The bar lies above the client area, so its height is taken off to get client coordinates.
    // With a bar of 19 the item's bottom becomes 0, the top edge of the client area.
    request.Position = form->ClientToScreen(Point(rect.Left, rect.Bottom - form->GetNonClientTop()));
    ShowMenu(item, request, paLeft);
}

// The layout is measured afresh at each press, so it follows the current captions and visibility.
// A press beside the items does nothing.
void PressBar(TMainMenu* menu, TCustomForm* form, const TPoint& point) {
    TMeasureCanvas measure;
    for (const TBarItem& entry : BarLayout(menu, measure.Canvas(), form->GetNonClientTop()))
        if (PtInRect(entry.rect, point)) {
            OpenBarItem(form, entry.item, entry.rect);
            return;
        }
}

bool BarAccelerator(TMainMenu* menu, TCustomForm* form, char key) {
    // GetHotkey returns upper case, so the typed key is brought to the same form.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    TMeasureCanvas measure;
    for (const TBarItem& entry : BarLayout(menu, measure.Canvas(), form->GetNonClientTop())) {
        if (GetHotkey(entry.item->GetCaption()) != upper) continue;
        // The first item with this letter decides: when it is disabled, later items with the same
        // letter are not tried and the key counts as unhandled.
        if (!entry.item->GetEnabled()) return false;
        OpenBarItem(form, entry.item, entry.rect);
        return true;
    }
    return false;
}

void InstallMenuHandlers() {
    // Every TMenu constructor calls this, but only the first call registers the handlers.
    static bool installed = false;
    if (installed) return;
    installed = true;
    SetMenuBarHandler({BarHeight, PaintBar, PressBar, BarAccelerator});
    SetPopupMenuShortCutHandler(
        [](TPopupMenu* menu, TShortCut shortCut) { return menu->IsShortCut(shortCut); });
    // The automatic popup of a right click; a program's own Popup call ignores AutoPopup.
    SetPopupMenuHandler([](TPopupMenu* menu, TControl* component, const TPoint& at) {
        if (!menu->GetAutoPopup()) return;
        // Set before Popup, which copies the component into the request.
        menu->SetPopupComponent(component);
        menu->Popup(at.X, at.Y);
    });
}

} // namespace

std::string ShortCutToText(TShortCut shortCut) {
    // The low byte holds the key and the bits above it the modifiers. A key without a name gives
    // an empty text, even when modifiers are set.
    const std::string key = KeyText(static_cast<WORD>(shortCut & 0xFF));
    if (key.empty()) return "";
    std::string text;
    for (const auto& modifier : modifierNames)
        if (shortCut & modifier.flag) text += modifier.name;
    return text + key;
}

TShortCut TextToShortCut(const std::string& text) {
    std::string rest = text;
    TShortCut modifiers = 0;
    // Passes repeat until one removes nothing, so the modifiers may come in any order.
    // "Alt+Ctrl+X" loses "Alt+" in the first pass and "Ctrl+" in the second.
    for (bool found = true; found;) {
        found = false;
        for (const auto& modifier : modifierNames) {
            const std::string name = modifier.name;
            // Something must remain after the prefix, since a modifier alone names no key.
            if (rest.size() > name.size() && SameText(rest.substr(0, name.size()), name)) {
                modifiers |= modifier.flag;
                rest.erase(0, name.size());
                found = true;
            }
        }
    }
    // Searching through KeyText keeps the two conversions inverse to each other. A text that names
    // no key gives 0, which FindItem treats as no shortcut.
    for (int key = 1; key < 256; ++key) {
        const std::string name = KeyText(static_cast<WORD>(key));
        if (!name.empty() && SameText(name, rest)) return static_cast<TShortCut>(key | modifiers);
    }
    return 0;
}

std::string StripHotkey(const std::string& caption) {
    std::string result;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // The "&" is skipped and the next character taken as it is: "&File" gives "File" and "A &&
        // B" gives "A & B". A single "&" at the very end is dropped.
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        else if (caption[i] == '&')
            continue;
        result += caption[i];
    }
    return result;
}

char GetHotkey(const std::string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] != '&')
            return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
        // Skips the second half of "&&", so that it is not taken for a marker itself: "Save &&
        // &Exit" gives "E".
        ++i;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Menu items

namespace {

const TPublished<TMenuItem> menuItemProperties{
    {"Caption", &TMenuItem::GetCaption, &TMenuItem::SetCaption},
    {"Checked", &TMenuItem::GetChecked, &TMenuItem::SetChecked},
    {"RadioItem", &TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem},
    {"GroupIndex", &TMenuItem::GetGroupIndex, &TMenuItem::SetGroupIndex},
    {"Enabled", &TMenuItem::GetEnabled, &TMenuItem::SetEnabled},
    {"Visible", &TMenuItem::GetVisible, &TMenuItem::SetVisible},
    {"Default", &TMenuItem::GetDefault, &TMenuItem::SetDefault},
    {"AutoCheck", &TMenuItem::GetAutoCheck, &TMenuItem::SetAutoCheck},
    {"Hint", &TMenuItem::GetHint, &TMenuItem::SetHint},
    {"ShortCut", &TMenuItem::GetShortCut, &TMenuItem::SetShortCut},
    {"ImageIndex", &TMenuItem::GetImageIndex, &TMenuItem::SetImageIndex},
    {"HelpContext", &TMenuItem::GetHelpContext, &TMenuItem::SetHelpContext},
};

// A form's menu bar is published here, where the menu class is known.
const TPublished<TCustomForm> formMenuProperties{
    {"Menu", &TCustomForm::GetMenu, &TCustomForm::SetMenu},
};

// Passes what an action publishes on to its menu item. Going through the item's setters keeps the
// radio groups and the menu bar up to date.
class TMenuActionLink : public TActionLink {
    TL_CLASS(TMenuActionLink, TActionLink)
    explicit TMenuActionLink(TMenuItem* client) : client_(client) {}
    void SetCaption(const std::string& value) override { client_->SetCaption(value); }
    void SetChecked(bool value) override { client_->SetChecked(value); }
    void SetEnabled(bool value) override { client_->SetEnabled(value); }
    void SetHint(const std::string& value) override { client_->SetHint(value); }
    void SetImageIndex(int value) override { client_->SetImageIndex(value); }
    void SetShortCut(TShortCut value) override { client_->SetShortCut(value); }
    void SetVisible(bool value) override { client_->SetVisible(value); }

private:
    // Not owned: the item holds this link and drops it first in its destructor.
    TMenuItem* client_;
};

} // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
    // The link goes first, so the action can no longer set properties on an item being destroyed.
    actionLink_.reset();
    if (parent_) parent_->Remove(this);
    // Each freed child takes itself out of items_ through Remove in its own destructor, and that
    // is what ends the loop.
    while (!items_.empty())
        items_.back()->Free();
}

void TMenuItem::Changed() {
    // Only the bar shows items while no menu is open: what changes there is a top item.
    if (parent_ && parent_->menu_)
        if (auto* mainMenu = dynamic_cast<TMainMenu*>(parent_->menu_)) mainMenu->BarChanged();
}

void TMenuItem::SetCaption(const std::string& value) {
    if (value == caption_) return;
    caption_ = value;
    Changed();
}

void TMenuItem::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    // Keeps at most one radio item checked per group and parent. SetRadioItem, SetGroupIndex and
    // Insert do the same, since each of them can bring a second checked item into a group.
    if (value && radioItem_) TurnSiblingsOff();
}

void TMenuItem::SetRadioItem(bool value) {
    if (value == radioItem_) return;
    radioItem_ = value;
    if (value && checked_) TurnSiblingsOff();
}

void TMenuItem::SetGroupIndex(int value) {
    if (value == groupIndex_) return;
    groupIndex_ = value;
    if (radioItem_ && checked_) TurnSiblingsOff();
}

void TMenuItem::TurnSiblingsOff() {
    if (!parent_) return;
    // Only radio items of the same group lose their check; ordinary checked items with that
    // GroupIndex keep theirs.
    for (TMenuItem* sibling : parent_->items_)
        if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_)
            sibling->checked_ = false;
}

void TMenuItem::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    Changed();
}

void TMenuItem::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    Changed();
}

void TMenuItem::SetShortCut(TShortCut value) {
    // No call to Changed: the bar does not show shortcuts, and FindItem reads them when a key
    // arrives.
    shortCut_ = value;
}

TBasicAction* TMenuItem::GetAction() const {
    return actionLink_ ? actionLink_->GetAction() : nullptr;
}

void TMenuItem::SetAction(TBasicAction* value) {
    if (!value) {
        actionLink_.reset();
        return;
    }
    // An existing link is reused when one action replaces another. A null action removes it
    // instead.
    if (!actionLink_) actionLink_ = std::make_unique<TMenuActionLink>(this);
    actionLink_->SetAction(value);
    // Makes the action report its destruction to Notification, which then drops the link to it.
    value->FreeNotification(this);
}

void TMenuItem::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && actionLink_ && component == actionLink_->GetAction()) actionLink_.reset();
}

TMenuItem* TMenuItem::GetItems(int index) const {
    if (index < 0 || index >= GetCount()) throw EMenuError("Menu index out of range");
    return items_[static_cast<std::size_t>(index)];
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    const auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TMenuItem::GetMenuIndex() const {
    return parent_ ? parent_->IndexOf(this) : -1;
}

void TMenuItem::SetMenuIndex(int value) {
    if (!parent_) return;
    // Kept in a local, as Remove clears parent_ and Insert is still to come.
    TMenuItem* parent = parent_;
    const int count = parent->GetCount();
    // The position is clamped to the range left after the item is taken out: with three items, 5
    // becomes 2, and inserting at 2 among the remaining two appends.
    value = std::clamp(value, 0, count - 1);
    parent->Remove(this);
    parent->Insert(value, this);
}

TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* item = this;
    // Only the root knows its menu, so an item in a tree that belongs to no menu gets null.
    while (item->parent_)
        item = item->parent_;
    return item->menu_;
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(GetCount(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (item->parent_) throw EMenuError("Menu inserted twice");
    if (index < 0 || index > GetCount()) throw EMenuError("Menu index out of range");
    // Refuses the item itself and its ancestors. A root has no parent and passes the first test,
    // yet putting it below itself would close a loop that GetParentMenu could never leave.
    for (const TMenuItem* up = this; up; up = up->parent_)
        if (up == item) throw EMenuError("Menu inserted twice");
    items_.insert(items_.begin() + index, item);
    // Must be set before the next two calls, which reach the siblings and the menu through it. A
    // checked radio item that comes in wins over the one already checked.
    item->parent_ = this;
    if (item->radioItem_ && item->checked_) item->TurnSiblingsOff();
    item->Changed();
}

// Takes the item out without freeing it; it can then be inserted elsewhere. An item that is not a
// direct child raises EMenuError.
void TMenuItem::Remove(TMenuItem* item) {
    const int index = IndexOf(item);
    if (index < 0) throw EMenuError("Sub-menu is not in menu");
    items_.erase(items_.begin() + index);
    if (menu_)
        if (auto* mainMenu = dynamic_cast<TMainMenu*>(menu_)) mainMenu->BarChanged();
    item->parent_ = nullptr;
}

void TMenuItem::Delete(int index) {
    // The item's destructor removes it from items_, so nothing is erased here. GetItems raises for
    // a bad index.
    GetItems(index)->Free();
}

void TMenuItem::Clear() {
    while (!items_.empty())
        items_.back()->Free();
}

// Looks at direct sub-items only and returns the first match. Accelerator markers do not count, so
// "Open" finds "&Open".
TMenuItem* TMenuItem::Find(const std::string& caption) const {
    const std::string wanted = StripHotkey(caption);
    for (TMenuItem* item : items_)
        if (SameText(StripHotkey(item->caption_), wanted)) return item;
    return nullptr;
}

void TMenuItem::InitiateAction() {
    if (actionLink_) actionLink_->Update();
}

void TMenuItem::Click() {
    if (!enabled_) return;
    // The check is switched before OnClick, so the handler sees the new state. An item with an
    // action leaves its check to the action.
    if (autoCheck_ && !(actionLink_ && actionLink_->GetAction())) SetChecked(!checked_);
    if (actionLink_ && actionLink_->GetAction()) {
        // The action replaces the item's own handler: OnClick is not called here.
        actionLink_->Execute();
        return;
    }
    if (OnClick) OnClick(this);
}

// ---------------------------------------------------------------------------------------------
// Menus

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(nullptr)) {
    // The root has no owner, so the menu frees it itself. This pointer is what marks it as the
    // root for Changed, Remove and GetParentMenu.
    items_->menu_ = this;
    InstallMenuHandlers();
}

// By now a main menu's own part is destroyed, so the cast in Remove finds no TMainMenu and no bar
// is notified while the items go.
TMenu::~TMenu() {
    // Items owned by the form may go before or after; each leaves the tree as it goes.
    items_->Free();
}

void TMenu::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    // The notification from the old list ends before the pointer is replaced; the new list then
    // reports its destruction to Notification, which clears images_.
    if (images_) images_->RemoveFreeNotification(this);
    images_ = value;
    if (images_) images_->FreeNotification(this);
}

void TMenu::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == images_) images_ = nullptr;
}

TMenuItem* TMenu::FindItem(TShortCut shortCut) const {
    // 0 means no shortcut and would otherwise match the first item that has none.
    if (shortCut == 0) return nullptr;
    // Searches depth first, an item before its sub-items, and returns the first match, disabled or
    // hidden ones too. IsShortCut tests for those afterwards.
    std::function<TMenuItem*(TMenuItem*)> search = [&](TMenuItem* parent) -> TMenuItem* {
        for (int i = 0; i < parent->GetCount(); ++i) {
            TMenuItem* item = parent->GetItems(i);
            if (item->GetShortCut() == shortCut) return item;
            if (TMenuItem* found = search(item)) return found;
        }
        return nullptr;
    };
    return search(items_);
}

bool TMenu::IsShortCut(TShortCut shortCut) {
    TMenuItem* item = FindItem(shortCut);
    if (!item) return false;
    // The action is updated before the test, as the update may enable or disable the item. False
    // lets the key go on to others.
    item->InitiateAction();
    if (!EnabledUpTo(item)) return false;
    item->Click();
    return true;
}

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {
    if (auto* form = dynamic_cast<TCustomForm*>(owner)) {
        form_ = form;
        // The owner is also kept as a plain component, so that the destructor can ask for its
        // state without using the form part.
        formComponent_ = owner;
        // The handler captures this menu, so it has to be removed before the menu goes; the
        // returned value identifies it then.
        shortCutHandler_ =
            form->AddShortCutHandler([this](TShortCut shortCut) { return IsShortCut(shortCut); });
    }
}

TMainMenu::~TMainMenu() {
    // While the form itself goes, its handler list is already gone.
    if (form_ && !formComponent_->GetComponentState().Contains(csDestroying))
        form_->RemoveShortCutHandler(shortCutHandler_);
    // Any form may show this menu, not only its owner, so each one that does is cleared of the
    // pointer.
    if (Screen)
        for (int i = 0; i < Screen->GetFormCount(); ++i)
            if (Screen->GetForms(i)->GetMenu() == this) Screen->GetForms(i)->SetMenu(nullptr);
}

void TMainMenu::BarChanged() {
    // Menus can change while there is no Screen, and then there is no form to tell. Forms being
    // destroyed get no message.
    if (!Screen) return;
    for (int i = 0; i < Screen->GetFormCount(); ++i) {
        TCustomForm* form = Screen->GetForms(i);
        if (form->GetMenu() == this && !form->GetComponentState().Contains(csDestroying))
            form->Perform(CM_MENUCHANGED);
    }
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

void TPopupMenu::DoPopup() {
    if (OnPopup) OnPopup(this);
}

void TPopupMenu::Popup(int x, int y) {
    // OnPopup runs first, so a handler can still change the items before ShowMenu updates their
    // actions and builds the menu.
    DoPopup();
    TModalRequest request;
    request.Kind = mkPopupMenu;
    request.Menu = this;
    request.PopupComponent = popupComponent_;
    request.Position = Point(x, y);
    ShowMenu(GetItems(), request, alignment_);
}
