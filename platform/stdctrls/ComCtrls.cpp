// The common controls, drawn with the graphics layer's edges and text so they look the same on
// every machine. Tab sheets fill the page control below its tab row and only the active one is
// visible; tool buttons are windowless children laid out by their tool bar.
#include "platform/stdctrls/ComCtrls.h"

#include "platform/forms/Forms.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"
#include "platform/stdctrls/Menus.h"

#include <algorithm>

// Handles tabbed pages, status bars, tool bars and progress bars. Setters mostly follow one
// pattern: return if nothing changed, store the value, then repaint, with a new layout where sizes
// depend on it. A page control keeps its sheets in an ordered list with one active sheet; clicks
// and keys reach SetActivePage through ChangeActivePage, which a handler can veto, while code may
// call SetActivePage directly. Tool buttons find their bar through their parent and take images,
// look and layout from it. Sheets and their page control point at each other, so InsertPage,
// RemovePage and both destructors must keep the two sides in step.
const TEnumInfo& EnumInfoOf(TStatusPanelStyle) {
    static const TEnumInfo info("TStatusPanelStyle", {"psText", "psOwnerDraw"});
    return info;
}
const TEnumInfo& EnumInfoOf(TStatusPanelBevel) {
    // Built on the first call, so it is ready even when asked for while namespace-scope objects
    // are still being initialised.
    static const TEnumInfo info("TStatusPanelBevel", {"pbNone", "pbLowered", "pbRaised"});
    return info;
}
const TEnumInfo& EnumInfoOf(TToolButtonStyle) {
    static const TEnumInfo info("TToolButtonStyle",
                                {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"});
    return info;
}

namespace {

// Each entry pairs a property name with the getter and setter used for it, so a write by name goes
// through the setter's own checks and repaint. The same holds for the tables below.
const TPublished<TTabSheet> tabSheetProperties{
    {"PageIndex", &TTabSheet::GetPageIndex, &TTabSheet::SetPageIndex},
    {"TabVisible", &TTabSheet::GetTabVisible, &TTabSheet::SetTabVisible},
    {"ImageIndex", &TTabSheet::GetImageIndex, &TTabSheet::SetImageIndex},
};
const TPublished<TPageControl> pageControlProperties{
    {"ActivePage", &TPageControl::GetActivePage, &TPageControl::SetActivePage},
    {"TabHeight", &TPageControl::GetTabHeight, &TPageControl::SetTabHeight},
    {"Images", &TPageControl::GetImages, &TPageControl::SetImages},
};
const TPublished<TStatusPanel> statusPanelProperties{
    {"Text", &TStatusPanel::GetText, &TStatusPanel::SetText},
    {"Width", &TStatusPanel::GetWidth, &TStatusPanel::SetWidth},
    {"Alignment", &TStatusPanel::GetAlignment, &TStatusPanel::SetAlignment},
    {"Bevel", &TStatusPanel::GetBevel, &TStatusPanel::SetBevel},
    {"Style", &TStatusPanel::GetStyle, &TStatusPanel::SetStyle},
};
const TPublished<TStatusBar> statusBarProperties{
    {"SimplePanel", &TStatusBar::GetSimplePanel, &TStatusBar::SetSimplePanel},
    {"SimpleText", &TStatusBar::GetSimpleText, &TStatusBar::SetSimpleText},
    {"SizeGrip", &TStatusBar::GetSizeGrip, &TStatusBar::SetSizeGrip},
};
const TPublished<TToolButton> toolButtonProperties{
    {"Style", &TToolButton::GetStyle, &TToolButton::SetStyle},
    {"ImageIndex", &TToolButton::GetImageIndex, &TToolButton::SetImageIndex},
    {"Down", &TToolButton::GetDown, &TToolButton::SetDown},
    {"Grouped", &TToolButton::GetGrouped, &TToolButton::SetGrouped},
    {"AllowAllUp", &TToolButton::GetAllowAllUp, &TToolButton::SetAllowAllUp},
};
const TPublished<TToolBar> toolBarProperties{
    {"Images", &TToolBar::GetImages, &TToolBar::SetImages},
    {"Flat", &TToolBar::GetFlat, &TToolBar::SetFlat},
    {"ShowCaptions", &TToolBar::GetShowCaptions, &TToolBar::SetShowCaptions},
    {"ButtonWidth", &TToolBar::GetButtonWidth, &TToolBar::SetButtonWidth},
    {"ButtonHeight", &TToolBar::GetButtonHeight, &TToolBar::SetButtonHeight},
};
const TPublished<TProgressBar> progressBarProperties{
    {"Min", &TProgressBar::GetMin, &TProgressBar::SetMin},
    {"Max", &TProgressBar::GetMax, &TProgressBar::SetMax},
    {"Position", &TProgressBar::GetPosition, &TProgressBar::SetPosition},
    {"Step", &TProgressBar::GetStep, &TProgressBar::SetStep},
    {"Smooth", &TProgressBar::GetSmooth, &TProgressBar::SetSmooth},
};

// "Wg" has a tall letter and one with a descender, so the height does not depend on the caption
// being drawn. The caller must set the canvas font first, as TabRect does.
int TextLineHeight(TCanvas* canvas) {
    return canvas->TextHeight("Wg");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tab sheets and page controls

TTabSheet::TTabSheet(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(GetControlStyle() + csAcceptsControls);
    SetAlign(alClient);
    // A sheet starts hidden, and SetActivePage shows it when its turn comes. Without this, a sheet
    // added behind the active one would be visible too.
    SetVisible(false);
    SetParentColor(true);
}

// Takes the sheet out of the list before it dies, so the page control is not left with a dangling
// pointer. If the page control went first, its destructor has already cleared pageControl_ and
// nothing is called.
TTabSheet::~TTabSheet() {
    if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* value) {
    if (value == pageControl_) return;
    if (pageControl_) pageControl_->RemovePage(this);
    // The parent is set before InsertPage because the first sheet becomes active at once, and
    // SetActivePage then shows it and realigns the page control. A null value only detaches the
    // sheet.
    SetParent(value);
    if (value) value->InsertPage(this);
}

// Returns the position among all sheets, hidden tabs included, or -1 without a page control. The
// search finds the sheet because InsertPage and RemovePage change the list and pageControl_
// together.
int TTabSheet::GetPageIndex() const {
    if (!pageControl_) return -1;
    const auto& pages = pageControl_->pages_;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int value) {
    if (!pageControl_) return;
    auto& pages = pageControl_->pages_;
    // The list holds at least this sheet, so the upper bound is never below 0. The value is the
    // final position, counted after the sheet is taken out: moving A to 2 in A, B, C leaves B, C
    // and then gives B, C, A.
    value = std::clamp(value, 0, static_cast<int>(pages.size()) - 1);
    std::erase(pages, this);
    pages.insert(pages.begin() + value, this);
    pageControl_->Invalidate();
}

// Counts visible tabs only, so it can differ from the page index: with A, a hidden B and C, sheet
// C has page index 2 but tab index 1. This is the index that TabRect takes and IndexOfTabAt
// returns.
int TTabSheet::GetTabIndex() const {
    if (!pageControl_ || !tabVisible_) return -1;
    const auto tabs = pageControl_->VisibleTabs();
    return static_cast<int>(std::find(tabs.begin(), tabs.end(), this) - tabs.begin());
}

// Affects the tab alone. The active sheet stays active when its tab is hidden.
void TTabSheet::SetTabVisible(bool value) {
    if (value == tabVisible_) return;
    tabVisible_ = value;
    if (pageControl_) pageControl_->Invalidate();
}

void TTabSheet::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    if (pageControl_) pageControl_->Invalidate();
}

void TTabSheet::TextChanged() {
    if (pageControl_) pageControl_->Invalidate();
}

TPageControl::TPageControl(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(GetControlStyle() + csAcceptsControls);
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
    SetColor(clBtnFace);
}

TPageControl::~TPageControl() {
    // The sheets may outlive this object or be destroyed after it. Clearing their back pointers
    // keeps ~TTabSheet from calling RemovePage on a page control that is gone.
    for (TTabSheet* page : pages_)
        page->pageControl_ = nullptr;
}

TTabSheet* TPageControl::GetPages(int index) const {
    if (index < 0 || index >= GetPageCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return pages_[static_cast<std::size_t>(index)];
}

// Appends the sheet and sets its back pointer before activating it, since SetActivePage ignores a
// sheet whose pageControl_ is not this one. The first sheet added becomes active by itself.
// Duplicates are not checked here; SetPageControl returns early for a sheet that is already in
// place.
void TPageControl::InsertPage(TTabSheet* page) {
    pages_.push_back(page);
    page->pageControl_ = this;
    FreeNotification(page);
    if (!activePage_) SetActivePage(page);
    Invalidate();
}

void TPageControl::RemovePage(TTabSheet* page) {
    const bool wasActive = page == activePage_;
    // The successor has to be looked up while the sheet is still in the list, because the search
    // starts from its position. With A, B, C and B active, C takes over; with C active, the search
    // wraps to A.
    TTabSheet* next = wasActive ? FindNextPage(page, true, true) : nullptr;
    std::erase(pages_, page);
    page->pageControl_ = nullptr;
    if (wasActive) {
        // Cleared first so that SetActivePage sees no old sheet and neither hides the removed one
        // nor fires its OnHide, which matters when the call comes from the sheet's destructor.
        activePage_ = nullptr;
        // FindNextPage comes back to the sheet it started from when no other tab is visible. That
        // sheet is leaving, so then no sheet is active.
        if (next != page) SetActivePage(next);
    }
    if (!GetComponentState().Contains(csDestroying)) Invalidate();
}

void TPageControl::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    // The image list is not owned. SetImages asks for this notice so the pointer is dropped when
    // the list is destroyed.
    if (operation == opRemove && component == images_) images_ = nullptr;
}

std::vector<TTabSheet*> TPageControl::VisibleTabs() const {
    std::vector<TTabSheet*> tabs;
    for (TTabSheet* page : pages_)
        if (page->tabVisible_) tabs.push_back(page);
    return tabs;
}

// Switches sheets without asking CanChange or firing OnChange; ChangeActivePage adds both for user
// input. Null is allowed and leaves no sheet active, while a sheet of another page control is
// ignored.
void TPageControl::SetActivePage(TTabSheet* page) {
    if (page && page->pageControl_ != this) return;
    if (page == activePage_) return;
    TTabSheet* old = activePage_;
    // Stored before any event runs, so OnShow and OnHide handlers already read the new sheet, and
    // a nested call for the same sheet returns at once.
    activePage_ = page;
    if (page) {
        page->SetBounds(page->GetLeft(), page->GetTop(), page->GetWidth(), page->GetHeight());
        page->BringToFront();
        page->SetVisible(true);
        Realign();
        if (page->OnShow) page->OnShow(page);
    }
    // The old sheet is hidden only after the new one is shown and laid out, so OnShow of the new
    // sheet comes before OnHide of the old one.
    if (old) {
        old->SetVisible(false);
        if (old->OnHide) old->OnHide(old);
    }
    Invalidate();
}

int TPageControl::GetActivePageIndex() const {
    return activePage_ ? activePage_->GetPageIndex() : -1;
}

// An index out of range leaves no sheet active, unlike GetPages, which throws for one.
void TPageControl::SetActivePageIndex(int value) {
    SetActivePage(value >= 0 && value < GetPageCount() ? pages_[static_cast<std::size_t>(value)] : nullptr);
}

void TPageControl::SetTabHeight(int value) {
    if (value == tabHeight_) return;
    tabHeight_ = value;
    // The sheets start below the tab row, so a new tab height moves their client area as well as
    // the tabs.
    Realign();
    Invalidate();
}

void TPageControl::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    images_ = value;
    if (value) value->FreeNotification(this);
    Invalidate();
}

// Adds up the widths of the tabs before this one, as they depend on caption, font and image. A tab
// is its text plus 12, plus image width and 4 if it has an image. Captions 30 and 40 wide without
// images give 2 to 44 and 44 to 96. A tab height of 0 or less means text height plus 6. An index
// out of range gives an empty rectangle.
TRect TPageControl::TabRect(int tabIndex) const {
    const auto tabs = VisibleTabs();
    if (tabIndex < 0 || tabIndex >= static_cast<int>(tabs.size())) return TRect{};
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    const int height = tabHeight_ > 0 ? tabHeight_ : TextLineHeight(canvas) + 6;
    int left = 2;
    for (int i = 0; i <= tabIndex; ++i) {
        int width = canvas->TextWidth(tabs[static_cast<std::size_t>(i)]->GetCaption()) + 12;
        if (images_ && tabs[static_cast<std::size_t>(i)]->imageIndex_ >= 0) width += images_->GetWidth() + 4;
        if (i == tabIndex) return Rect(left, 2, left + width, 2 + height);
        left += width;
    }
    return TRect{};
}

// Returns an index among the visible tabs, not a page index, so the result must be looked up in
// VisibleTabs. Returns -1 when the point is on no tab.
int TPageControl::IndexOfTabAt(int x, int y) const {
    const int count = static_cast<int>(VisibleTabs().size());
    for (int i = 0; i < count; ++i)
        if (PtInRect(TabRect(i), Point(x, y))) return i;
    return -1;
}

// Walks the list in a circle and returns the first sheet that qualifies. The start is tested last,
// after a full round, so the result can be the current sheet itself and callers must compare.
TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const {
    if (pages_.empty()) return nullptr;
    const int count = GetPageCount();
    int start = current ? current->GetPageIndex() : -1;
    // Without a current sheet the start is chosen so that the first step lands on an end: going
    // forward from count - 1 gives 0, going back from 0 gives count - 1.
    if (start < 0) start = goForward ? count - 1 : 0;
    int index = start;
    for (int step = 0; step < count; ++step) {
        // Adding count - 1 steps back by one without a negative operand for the remainder: with 4
        // sheets, index 0 becomes 3.
        index = (index + (goForward ? 1 : count - 1)) % count;
        TTabSheet* page = pages_[static_cast<std::size_t>(index)];
        if (!checkTabVisible || page->tabVisible_) return page;
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool goForward) {
    if (TTabSheet* page = FindNextPage(activePage_, goForward, true); page && page != activePage_)
        ChangeActivePage(page);
}

bool TPageControl::CanChange() {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

void TPageControl::Change() {
    if (OnChange) OnChange(this);
}

// The path for user input: OnChanging may refuse, then the sheet changes, then OnChange fires. The
// test for the current sheet comes first, so clicking the active tab fires no event.
void TPageControl::ChangeActivePage(TTabSheet* page) {
    if (page == activePage_ || !CanChange()) return;
    SetActivePage(page);
    Change();
}

// Leaves the area inside the body's edge that Paint draws. With a tab height of 20 the first tab
// ends at 22, so the top moves down by 24 and the other sides move in by 2. Without visible tabs
// the top moves down by 4.
void TPageControl::AdjustClientRect(TRect& rect) {
    const TRect tab = TabRect(0);
    rect.Top += (tab.Height() > 0 ? tab.Bottom : 2) + 2;
    InflateRect(rect, -2, -2);
    rect.Top -= 2;
}

void TPageControl::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect client = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(client);
    const auto tabs = VisibleTabs();
    const int tabBottom = tabs.empty() ? 2 : TabRect(0).Bottom;
    // The body is drawn before the tabs so that the active tab can cover part of its top edge.
    TRect body = Rect(client.Left, tabBottom, client.Right, client.Bottom);
    DrawEdge(canvas->GetHandle(), body, EDGE_RAISED, BF_RECT);
    canvas->SetFont(GetFont());
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
        TRect tab = TabRect(i);
        const bool active = tabs[static_cast<std::size_t>(i)] == activePage_;
        // The active tab grows by 2 and reaches one pixel into the body, so it looks raised and
        // joined to its sheet. The others end at the body's edge.
        if (active) InflateRect(tab, 2, 2);
        tab.Bottom = tabBottom + (active ? 1 : 0);
        canvas->GetBrush()->SetColor(GetColor());
        canvas->FillRect(tab);
        DrawEdge(canvas->GetHandle(), tab, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        int x = tab.Left + 6;
        if (images_ && tabs[static_cast<std::size_t>(i)]->imageIndex_ >= 0) {
            images_->Draw(canvas, x, tab.Top + (tab.Height() - images_->GetHeight()) / 2,
                          tabs[static_cast<std::size_t>(i)]->imageIndex_);
            x += images_->GetWidth() + 4;
        }
        canvas->GetBrush()->SetStyle(bsClear);
        TRect text = Rect(x, tab.Top, tab.Right, tab.Bottom);
        DrawText(canvas->GetHandle(), tabs[static_cast<std::size_t>(i)]->GetCaption(), text,
                 DT_SINGLELINE | DT_VCENTER);
        if (active && Focused()) {
            TRect focus = Rect(tab.Left + 3, tab.Top + 3, tab.Right - 3, tab.Bottom - 2);
            canvas->DrawFocusRect(focus);
        }
        // Back to solid, because the next round fills its tab with this brush.
        canvas->GetBrush()->SetStyle(bsSolid);
    }
}

void TPageControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        const int tab = IndexOfTabAt(x, y);
        if (tab >= 0) {
            // Focus is taken before the sheet changes, and only if the control can have it. The
            // change itself does not depend on it.
            if (CanFocus()) SetFocus();
            ChangeActivePage(VisibleTabs()[static_cast<std::size_t>(tab)]);
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TPageControl::Dispatch(TMessage& message) {
    // Asks for the arrow keys, which dialog keyboard handling would otherwise use to move the
    // focus. KeyDown needs them to switch sheets.
    if (message.Msg == WM_GETDLGCODE) {
        message.Result = DLGC_WANTARROWS;
        return;
    }
    TCustomControl::Dispatch(message);
}

void TPageControl::KeyDown(WORD& key, TShiftState shift) {
    // The base class runs first, and the tests below use whatever key value it leaves. Setting key
    // to 0 marks the key as used.
    TCustomControl::KeyDown(key, shift);
    if (key == VK_TAB && shift.Contains(ssCtrl)) {
        // Ctrl+Tab goes forward and Ctrl+Shift+Tab goes back, both skipping hidden tabs and
        // wrapping at the ends.
        SelectNextPage(!shift.Contains(ssShift));
        key = 0;
    } else if (key == VK_RIGHT || key == VK_LEFT) {
        SelectNextPage(key == VK_RIGHT);
        key = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Status bars

TStatusPanel::TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

void TStatusPanel::SetText(const std::string& value) {
    if (value == text_) return;
    text_ = value;
    Changed(false);
}

void TStatusPanel::SetWidth(int value) {
    if (value == width_) return;
    width_ = value;
    // A width moves the panels after this one, so the change is reported for the whole collection;
    // the other setters report this item only.
    Changed(true);
}

void TStatusPanel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel value) {
    if (value == bevel_) return;
    bevel_ = value;
    Changed(false);
}

void TStatusPanel::SetStyle(TStatusPanelStyle value) {
    if (value == style_) return;
    style_ = value;
    Changed(false);
}

void TStatusPanel::Assign(TPersistent* source) {
    if (auto* panel = dynamic_cast<TStatusPanel*>(source)) {
        // Copies the fields directly rather than through the setters, so one change is reported
        // instead of up to five. A source of another type is left to the base class.
        text_ = panel->text_;
        width_ = panel->width_;
        alignment_ = panel->alignment_;
        bevel_ = panel->bevel_;
        style_ = panel->style_;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(source);
}

TStatusPanels::TStatusPanels(TStatusBar* statusBar)
    : TCollection(TCollectionItemClass::Of<TStatusPanel>()), statusBar_(statusBar) {}

TPersistent* TStatusPanels::GetOwner() const {
    return statusBar_;
}

// Ignores which item changed and repaints the whole bar. The bar owns this collection, so
// statusBar_ stays valid as long as the collection lives.
void TStatusPanels::Update(TCollectionItem*) {
    statusBar_->Invalidate();
}

TStatusBar::TStatusBar(TComponent* owner)
    : TCustomControl(owner), panels_(std::make_unique<TStatusPanels>(this)) {
    SetColor(clBtnFace);
    SetBounds(0, 0, 200, 19);
    SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool value) {
    if (value == simplePanel_) return;
    simplePanel_ = value;
    Invalidate();
}

void TStatusBar::SetSimpleText(const std::string& value) {
    if (value == simpleText_) return;
    simpleText_ = value;
    // Without panels the bar shows the simple text too.
    if (simplePanel_ || panels_->GetCount() == 0) Invalidate();
}

void TStatusBar::SetSizeGrip(bool value) {
    if (value == sizeGrip_) return;
    sizeGrip_ = value;
    Invalidate();
}

// Panels lie side by side from the left, and the last one runs to the right end whatever its own
// width. In a bar 200 wide, widths 50, 70 and 30 give 0 to 50, 50 to 120 and 120 to 200. An
// unknown index gives an empty rectangle.
TRect TStatusBar::PanelRect(int index) const {
    const TRect client = GetClientRect();
    int left = 0;
    for (int i = 0; i < panels_->GetCount(); ++i) {
        const bool last = i == panels_->GetCount() - 1;
        const int right = last ? client.Right : left + panels_->GetItems(i)->GetWidth();
        if (i == index) return Rect(left, client.Top + 2, right, client.Bottom);
        left = right;
    }
    return TRect{};
}

void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect) {
    if (OnDrawPanel) OnDrawPanel(this, panel, rect);
}

void TStatusBar::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect client = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(client);
    canvas->SetFont(GetFont());
    canvas->GetBrush()->SetStyle(bsClear);
    if (simplePanel_ || panels_->GetCount() == 0) {
        TRect text = Rect(client.Left + 4, client.Top + 2, client.Right - 4, client.Bottom);
        DrawText(canvas->GetHandle(), simpleText_, text,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        return;
    }
    for (int i = 0; i < panels_->GetCount(); ++i) {
        TStatusPanel* panel = panels_->GetItems(i);
        TRect rect = PanelRect(i);
        // Leaves a gap of 2 pixels between neighbouring panels. BF_ADJUST then shrinks the
        // rectangle to the inside of the bevel, so text and owner drawing stay clear of the edge.
        rect.Right -= 2;
        if (panel->GetBevel() != pbNone)
            DrawEdge(canvas->GetHandle(), rect,
                     panel->GetBevel() == pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        if (panel->GetStyle() == psOwnerDraw) {
            // The handler gets a solid brush, so its fills work as usual. The clear style is set
            // again for the text of the panels that follow.
            canvas->GetBrush()->SetStyle(bsSolid);
            DrawPanel(panel, rect);
            canvas->GetBrush()->SetStyle(bsClear);
            continue;
        }
        InflateRect(rect, -2, 0);
        UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        if (panel->GetAlignment() == taCenter) flags |= DT_CENTER;
        if (panel->GetAlignment() == taRightJustify) flags |= DT_RIGHT;
        DrawText(canvas->GetHandle(), panel->GetText(), rect, flags);
    }
}

// ---------------------------------------------------------------------------------------------
// Tool bars

TToolButton::TToolButton(TComponent* owner)
    : TGraphicControl(owner), action_(this, [this](TControlActionLink& link) {
          // Changes of the linked action arrive through these setters, so they repaint the button,
          // and a checked action also brings up the button's group neighbours.
          link.CheckedSink = [this](bool checked) { SetDown(checked); };
          link.ImageIndexSink = [this](int index) { SetImageIndex(index); };
      }) {
    SetBounds(0, 0, 23, 22);
    SetParentColor(true);
}

TToolButton::~TToolButton() = default;

// Null when the button sits on another kind of parent, so callers test the result before using it.
TToolBar* TToolButton::ToolBar() const {
    return dynamic_cast<TToolBar*>(GetParent());
}

void TToolButton::SetStyle(TToolButtonStyle value) {
    if (value == style_) return;
    style_ = value;
    // Separators and drop-down buttons get other widths than plain ones, so the whole row is laid
    // out again.
    if (TToolBar* bar = ToolBar()) bar->Relayout();
    Invalidate();
}

void TToolButton::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    Invalidate();
}

void TToolButton::SetDown(bool value) {
    if (value == down_) return;
    down_ = value;
    if (value && grouped_ && GetParent()) {
        // The grouped check buttons next to this one (up to a button of another kind).
        TWinControl* parent = GetParent();
        // Only tool buttons are collected, so another control between two of them does not split a
        // group.
        std::vector<TToolButton*> buttons;
        for (int i = 0; i < parent->GetControlCount(); ++i)
            if (auto* button = dynamic_cast<TToolButton*>(parent->GetControls(i))) buttons.push_back(button);
        const auto self = std::find(buttons.begin(), buttons.end(), this);
        // Walks outwards from this button in both directions, in child order. With grouped check
        // buttons A, B and C, then a separator, then D, pressing B brings up A and C but leaves D
        // alone, as the separator ends the run.
        for (auto it = self; it != buttons.begin();) {
            --it;
            if (!(*it)->grouped_ || (*it)->style_ != tbsCheck) break;
            (*it)->down_ = false;
            (*it)->Invalidate();
        }
        for (auto it = self + 1; it != buttons.end(); ++it) {
            if (!(*it)->grouped_ || (*it)->style_ != tbsCheck) break;
            (*it)->down_ = false;
            (*it)->Invalidate();
        }
    }
    Invalidate();
}

void TToolButton::SetDropdownMenu(TPopupMenu* value) {
    if (value == dropdownMenu_) return;
    dropdownMenu_ = value;
    if (value) value->FreeNotification(this);
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == dropdownMenu_) dropdownMenu_ = nullptr;
    // The linked action may be the component that is going away, so the action client is told as
    // well.
    action_.Removed(component);
}

void TToolButton::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    if (TToolBar* bar = ToolBar()) bar->Relayout();
}

// Text without its hotkey mark plus 12, but at least the image width plus 8. Text 20 wide gives
// 32, and an image 32 wide raises that to 40. The arrow of a drop-down button is not included;
// AlignControls adds it.
int TToolButton::CaptionWidth() {
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    int width = canvas->TextWidth(StripHotkey(GetCaption())) + 12;
    TToolBar* bar = ToolBar();
    TCustomImageList* images = bar ? bar->GetImages() : nullptr;
    if (images && imageIndex_ >= 0 && imageIndex_ < images->GetCount())
        width = std::max(width, images->GetWidth() + 8);
    return width;
}

void TToolButton::TextChanged() {
    // The caption affects the layout only while the bar shows captions.
    if (TToolBar* bar = ToolBar(); bar && bar->GetShowCaptions()) bar->Relayout();
    Invalidate();
}

// Opens the menu at the button's lower left corner, in screen coordinates. Returns false without a
// menu, so a caller can tell that nothing opened.
bool TToolButton::CheckMenuDropdown() {
    if (!dropdownMenu_) return false;
    const TPoint below = ClientToScreen(Point(0, GetHeight()));
    dropdownMenu_->SetPopupComponent(this);
    dropdownMenu_->Popup(below.X, below.Y);
    return true;
}

void TToolButton::Click() {
    if (style_ == tbsSeparator || style_ == tbsDivider) return;
    // A grouped button without AllowAllUp stays down when clicked again, so its group keeps one
    // button down; otherwise the click toggles it. The state changes before the action or click
    // handler runs, so both see the new value.
    if (style_ == tbsCheck) SetDown(allowAllUp_ || !grouped_ ? !down_ : true);
    // If the action handled the click, the inherited Click is skipped.
    if (action_.Execute()) return;
    TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && GetEnabled() && style_ != tbsSeparator && style_ != tbsDivider) {
        // The arrow part of a drop-down button (or a button without a click handler) opens its menu.
        const bool onArrow = style_ == tbsDropDown && x >= GetWidth() - DropDownWidth;
        if (onArrow) {
            // Drops the click state before the menu opens, so this press does not count as a click
            // on the button. The early return also skips the pressed look and the inherited mouse
            // handling.
            SetControlState(GetControlState() - csClicked);
            CheckMenuDropdown();
            return;
        }
        pressed_ = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TToolButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Tests the pressed state rather than the mouse button, so any release ends the pressed look.
    if (pressed_) {
        pressed_ = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TToolButton::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect rect = GetClientRect();
    TToolBar* bar = ToolBar();
    if (style_ == tbsSeparator || style_ == tbsDivider) {
        if (style_ == tbsDivider) {
            TRect line = Rect(rect.Width() / 2 - 1, rect.Top + 1, rect.Width() / 2 + 1, rect.Bottom - 1);
            DrawEdge(canvas->GetHandle(), line, EDGE_ETCHED, BF_LEFT);
        }
        return;
    }
    // On a flat bar a button that is up gets no edge at all. Otherwise BF_ADJUST moves rect inside
    // the edge before image and text are placed.
    const bool flat = bar && bar->GetFlat();
    if (down_ || pressed_)
        DrawEdge(canvas->GetHandle(), rect, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    else if (!flat)
        DrawEdge(canvas->GetHandle(), rect, EDGE_RAISED, BF_RECT | BF_ADJUST);
    TRect face = rect;
    if (style_ == tbsDropDown) {
        face.Right -= DropDownWidth;
        TRect arrow = Rect(face.Right, rect.Top, rect.Right, rect.Bottom);
        canvas->GetPen()->SetColor(GetEnabled() ? clBtnText : clGrayText);
        const int cx = arrow.Left + arrow.Width() / 2, cy = arrow.Top + arrow.Height() / 2;
        // LineTo leaves out its end point, so the three rows are 5, 3 and 1 pixels wide and form
        // an arrow pointing down.
        for (int i = 0; i < 3; ++i) {
            canvas->MoveTo(cx - 2 + i, cy - 1 + i);
            canvas->LineTo(cx + 3 - i, cy - 1 + i);
        }
    }
    // Moves the contents by one pixel while the button is down, so that it looks pushed in.
    const int offset = down_ || pressed_ ? 1 : 0;
    TCustomImageList* images = bar ? bar->GetImages() : nullptr;
    int textTop = face.Top;
    if (images && imageIndex_ >= 0 && imageIndex_ < images->GetCount()) {
        const int x = face.Left + (face.Width() - images->GetWidth()) / 2 + offset;
        // With captions the image sits at the top and the text takes the room below it; without
        // them the image is centred.
        const int y = bar->GetShowCaptions() ? face.Top + 2 + offset
                                             : face.Top + (face.Height() - images->GetHeight()) / 2 + offset;
        images->Draw(canvas, x, y, imageIndex_, GetEnabled());
        textTop = y + images->GetHeight();
    }
    if (bar && bar->GetShowCaptions()) {
        canvas->SetFont(GetFont());
        if (!GetEnabled()) canvas->GetFont()->SetColor(clGrayText);
        canvas->GetBrush()->SetStyle(bsClear);
        TRect text = Rect(face.Left + offset, textTop + offset, face.Right + offset, face.Bottom);
        DrawText(canvas->GetHandle(), GetCaption(), text, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
}

TToolBar::TToolBar(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(GetControlStyle() + csAcceptsControls);
    SetColor(clBtnFace);
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
}

void TToolBar::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    images_ = value;
    if (value) value->FreeNotification(this);
    Invalidate();
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == images_) images_ = nullptr;
}

void TToolBar::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    // The flat look changes edges only, not sizes, so a repaint is enough.
    Invalidate();
}

void TToolBar::SetShowCaptions(bool value) {
    if (value == showCaptions_) return;
    showCaptions_ = value;
    Relayout();
}

void TToolBar::SetButtonWidth(int value) {
    if (value == buttonWidth_) return;
    buttonWidth_ = value;
    Relayout();
}

void TToolBar::SetButtonHeight(int value) {
    if (value == buttonHeight_) return;
    buttonHeight_ = value;
    Relayout();
}

int TToolBar::GetButtonCount() const {
    int count = 0;
    for (int i = 0; i < GetControlCount(); ++i)
        if (dynamic_cast<TToolButton*>(GetControls(i))) ++count;
    return count;
}

// The index counts tool buttons only, in child order, so other controls on the bar are passed
// over. It drops by one for each button met, and the button found at 0 is returned. A negative or
// too large index throws.
TToolButton* TToolBar::GetButtons(int index) const {
    for (int i = 0; i < GetControlCount(); ++i)
        if (auto* button = dynamic_cast<TToolButton*>(GetControls(i)); button && index-- == 0) return button;
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TToolBar::Relayout() {
    Realign();
    Invalidate();
}

// Places the visible tool buttons in one row, in child order and without wrapping; hidden ones
// take no room. The base class then aligns with the same rectangle, which this loop does not
// reduce.
void TToolBar::AlignControls(TControl* control, TRect& rect) {
    int left = rect.Left;
    for (int i = 0; i < GetControlCount(); ++i) {
        auto* button = dynamic_cast<TToolButton*>(GetControls(i));
        if (!button || !button->GetVisible()) continue;
        int width = buttonWidth_;
        if (button->GetStyle() == tbsSeparator || button->GetStyle() == tbsDivider) {
            // A separator as wide as a standard button is taken as not sized yet and gets 8;
            // another width is kept, with 1 as the least. With a button width of 23, a button, a
            // new separator and a button lie at 0 to 23, 23 to 31 and 31 to 54. The next layout
            // finds 8 and keeps it.
            width = std::max(button->GetWidth() == buttonWidth_ ? 8 : button->GetWidth(), 1);
        } else {
            if (button->GetAutoSize() && showCaptions_) width = button->CaptionWidth();
            if (button->GetStyle() == tbsDropDown) width += TToolButton::DropDownWidth;
        }
        button->SetBounds(left, rect.Top, width, buttonHeight_);
        left += width;
    }
    TCustomControl::AlignControls(control, rect);
}

void TToolBar::Paint() {
    GetCanvas()->GetBrush()->SetColor(GetColor());
    GetCanvas()->FillRect(GetClientRect());
}

// ---------------------------------------------------------------------------------------------
// Progress bars

TProgressBar::TProgressBar(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 150, 16);
    SetColor(clBtnFace);
}

void TProgressBar::SetMin(int value) {
    if (value == min_) return;
    min_ = value;
    // A position below the new minimum is raised to it, just as SetMax lowers one above the new
    // maximum.
    position_ = std::max(position_, min_);
    Invalidate();
}

void TProgressBar::SetMax(int value) {
    if (value == max_) return;
    max_ = value;
    position_ = std::min(position_, max_);
    Invalidate();
}

void TProgressBar::SetPosition(int value) {
    // std::clamp needs a lower bound that is not above the upper one, so a maximum below the
    // minimum is replaced by the minimum.
    value = std::clamp(value, min_, std::max(min_, max_));
    if (value == position_) return;
    position_ = value;
    Invalidate();
}

void TProgressBar::StepIt() {
    int next = position_ + step_;
    // Wraps past the maximum and carries the excess over: from 95 with step 10 in 0 to 100, the
    // next position is 5. StepBy does not wrap and would stop at 100.
    if (next > max_) next = min_ + (next - max_);
    SetPosition(next);
}

void TProgressBar::StepBy(int delta) {
    SetPosition(position_ + delta);
}

void TProgressBar::SetOrientation(TProgressBarOrientation value) {
    if (value == orientation_) return;
    orientation_ = value;
    Invalidate();
}

void TProgressBar::SetSmooth(bool value) {
    if (value == smooth_) return;
    smooth_ = value;
    Invalidate();
}

void TProgressBar::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect rect = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(rect);
    DrawEdge(canvas->GetHandle(), rect, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    // At least 1, so equal limits do not lead to a division by zero.
    const int range = std::max(max_ - min_, 1);
    TRect bar = rect;
    // The bar grows from the left, or from the bottom when vertical. The product is formed in long
    // long so that a large range cannot overflow int. At the default width of 150 the edge leaves
    // 148, so position 25 of 0 to 100 fills 37 pixels.
    if (orientation_ == pbHorizontal)
        bar.Right =
            rect.Left + static_cast<int>(static_cast<long long>(rect.Width()) * (position_ - min_) / range);
    else
        bar.Top = rect.Bottom -
                  static_cast<int>(static_cast<long long>(rect.Height()) * (position_ - min_) / range);
    canvas->GetBrush()->SetColor(clHighlight);
    canvas->FillRect(bar);
}
