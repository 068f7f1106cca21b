// The bands of the column tree list. A column's BandIndex follows its band when bands move or
// are freed; fixed bands keep to the ends. Visible-index answers come from the control's band
// maps while they are filled, else from counting.
#include "platform/classes/Properties.h"
#include "treelist/qmTLColumns.h"
#include "treelist/qmTLControl.h"

#include <algorithm>

// The unnamed parameter only selects the overload by type. The table is a function-local static,
// built on the first call and returned by reference from then on.
const TEnumInfo& EnumInfoOf(TqmGridBandFixed) {
    static const TEnumInfo info("TqmGridBandFixed", {"bfNone", "bfLeft", "bfRight"});
    return info;
}

const TEnumInfo& EnumInfoOf(TqmTreeListColumnSort) {
    static const TEnumInfo info("TqmTreeListColumnSort", {"csNone", "csDown", "csUp"});
    return info;
}

namespace {
// Each entry pairs a property name with its getter and setter, so a value set by name goes through
// the same clamping and change notification as one set from code.
const TPublished<TqmTreeListBand> bandProperties{
    {"Alignment", &TqmTreeListBand::GetAlignment, &TqmTreeListBand::SetAlignment},
    {"Caption", &TqmTreeListBand::GetCaption, &TqmTreeListBand::SetCaption},
    {"DisableCustomizing", &TqmTreeListBand::GetDisableCustomizing, &TqmTreeListBand::SetDisableCustomizing},
    {"DisableDragging", &TqmTreeListBand::GetDisableDragging, &TqmTreeListBand::SetDisableDragging},
    {"Fixed", &TqmTreeListBand::GetFixed, &TqmTreeListBand::SetFixed},
    {"MinWidth", &TqmTreeListBand::GetMinWidth, &TqmTreeListBand::SetMinWidth},
    {"OnlyOwnColumns", &TqmTreeListBand::GetOnlyOwnColumns, &TqmTreeListBand::SetOnlyOwnColumns},
    {"Sizing", &TqmTreeListBand::GetSizing, &TqmTreeListBand::SetSizing},
    {"Visible", &TqmTreeListBand::GetVisible, &TqmTreeListBand::SetVisible},
    {"Width", &TqmTreeListBand::GetWidth, &TqmTreeListBand::SetWidth},
};
} // namespace

TqmTreeListBand::TqmTreeListBand(TCollection* collection) : TCollectionItem(collection) {}

TqmTreeListBand::~TqmTreeListBand() {
    // Inside an update (a bands Assign) the columns keep their indexes; the collection's
    // Update sends the ones left naming no band to -1 afterwards.
    TCustomqmTreeListControl* control = GetControl();
    // A non-null control also proves that the collection exists, since GetControl reaches it
    // through the collection; that is why GetUpdateCount can be called last without its own check.
    if (!control || control->IsDestroying() || control->IsLocked() || GetCollection()->GetUpdateCount() > 0)
        return;
    // The index is read while the band still has its place in the collection. Freeing band 1 sends
    // its own columns to -1 and moves a column of band 3 to 2; columns of band 0 are untouched.
    const int index = GetIndex();
    for (int i = 0; i < control->GetColumnCount(); ++i) {
        TqmTreeListColumn* column = control->GetColumn(i);
        if (column->bandIndex_ == index)
            column->bandIndex_ = -1;
        else if (column->bandIndex_ > index)
            --column->bandIndex_;
    }
}

// Gives null when the band is in no collection, or in one that is not a TqmTreeListBands, so
// callers must check the result.
TCustomqmTreeListControl* TqmTreeListBand::GetControl() const {
    auto* bands = dynamic_cast<TqmTreeListBands*>(GetCollection());
    return bands ? bands->GetControl() : nullptr;
}

void TqmTreeListBand::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TqmTreeListBand*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // Keeps the update open over all the setters below, so the collection is not told of each one
    // separately.
    TCollectionUpdate update(GetCollection());
    RestoreDefaults();
    SetAlignment(other->alignment_);
    SetCaption(other->caption_);
    SetFixed(other->fixed_);
    // The minimum has to go in before the width, because SetWidth clamps against it. Copying
    // minimum 10 and width 20 in the other order would raise the width to the default minimum of
    // 30.
    SetMinWidth(other->minWidth_);
    SetOnlyOwnColumns(other->onlyOwnColumns_);
    SetSizing(other->sizing_);
    SetVisible(other->visible_);
    SetWidth(other->width_);
}

// Writes the fields directly, bypassing the setters, and notifies once. Caption and visibility are
// left as they are.
void TqmTreeListBand::RestoreDefaults() {
    alignment_ = taCenter;
    fixed_ = bfNone;
    minWidth_ = 30;
    onlyOwnColumns_ = false;
    sizing_ = true;
    width_ = 250;
    Changed(false);
}

void TqmTreeListBand::SetIndex(int index) {
    TCollection* collection = GetCollection();
    if (!collection) return;
    index = std::clamp(index, 0, collection->GetCount() - 1);
    const int current = GetIndex();
    // A fixed band refuses to move, so SetFixed has to clear fixed_ before it calls this.
    if (fixed_ != bfNone || index == current) return;
    // Columns are renumbered before the band itself moves. Moving band 3 to 1 turns column indexes
    // 3, 1, 2 into 1, 2, 3; moving band 1 to 3 turns 1, 2, 3 into 3, 1, 2. Indexes outside that
    // span, and -1, stay put.
    if (TCustomqmTreeListControl* control = GetControl()) {
        for (int i = 0; i < control->GetColumnCount(); ++i) {
            int& band = control->GetColumn(i)->bandIndex_;
            if (band == current)
                band = index;
            else if (index < current && band >= index && band < current)
                ++band;
            else if (index > current && band > current && band <= index)
                --band;
        }
    }
    TCollectionItem::SetIndex(index);
}

void TqmTreeListBand::SetFixed(TqmGridBandFixed value) {
    if (fixed_ == value) return;
    // Cleared first because SetIndex does nothing for a fixed band, which would block a switch
    // from one side to the other.
    fixed_ = bfNone;
    if (value != bfNone) {
        TCollection* collection = GetCollection();
        if (collection) {
            // Each side holds at most one fixed band, so the previous holder is released. That
            // nested call passes bfNone and therefore goes no deeper.
            for (int i = 0; i < collection->GetCount(); ++i) {
                auto* band = static_cast<TqmTreeListBand*>(collection->GetItems(i));
                if (band != this && band->fixed_ == value) band->SetFixed(bfNone);
            }
            SetIndex(value == bfLeft ? 0 : collection->GetCount() - 1);
        }
        // A hidden band is still moved to the end but stays bfNone.
        if (visible_) fixed_ = value;
    }
    Changed(false);
}

void TqmTreeListBand::SetMinWidth(int value) {
    minWidth_ = std::max(value, 0);
    // Reapplies the width so that it is never below the new minimum: raising the minimum to 300
    // widens a band of 250 to 300, while lowering it leaves the width alone.
    SetWidth(width_);
}

void TqmTreeListBand::SetVisible(bool value) {
    if (visible_ == value) return;
    visible_ = value;
    // Hiding a band gives up its fixed side, and showing it again does not bring that back.
    if (!visible_) fixed_ = bfNone;
    Changed(true);
}

void TqmTreeListBand::SetWidth(int value) {
    value = std::max(value, minWidth_);
    TCustomqmTreeListControl* control = GetControl();
    // An unchanged width is normally ignored, but while the control reports IsBandHeaderWidth it
    // is still stored and announced.
    if (value == width_ && !(control && control->IsBandHeaderWidth())) return;
    width_ = value;
    Changed(true);
}

TqmTreeListBands::TqmTreeListBands(TCustomqmTreeListControl* control)
    : TCollection(TCollectionItemClass::Of<TqmTreeListBand>()), control_(control) {}

TPersistent* TqmTreeListBands::GetOwner() const {
    return control_;
}

// The maps count only outside an update and when they have one entry per band; otherwise indexes
// could refer to an earlier set of bands. With no visible band the map is empty too, and callers
// fall back to counting.
bool TqmTreeListBands::UseMaps() const {
    return control_ && !control_->bandMapsBuilding_ && !control_->visibleBands_.empty() &&
           GetUpdateCount() == 0 && static_cast<int>(control_->bandVisibleIndexes_.size()) == GetCount();
}

int TqmTreeListBands::GetVisibleCount() const {
    if (UseMaps()) return static_cast<int>(control_->visibleBands_.size());
    int count = 0;
    for (int i = 0; i < GetCount(); ++i)
        if (GetItem(i)->GetVisible()) ++count;
    return count;
}

int TqmTreeListBands::VisibleIndexToIndex(int visibleIndex) const {
    if (visibleIndex < 0) return -1;
    if (UseMaps()) {
        const auto& map = control_->visibleBands_;
        return visibleIndex < static_cast<int>(map.size()) ? map[visibleIndex] : -1;
    }
    // Counts visibleIndex down over visible bands only, as the test on GetVisible short-circuits.
    // With band 0 hidden and bands 1 and 2 visible, visible index 1 drops to 0 at band 1 and
    // matches at band 2.
    for (int i = 0; i < GetCount(); ++i)
        if (GetItem(i)->GetVisible() && visibleIndex-- == 0) return i;
    return -1;
}

TqmTreeListBand* TqmTreeListBands::GetVisibleItem(int visibleIndex) const {
    const int index = VisibleIndexToIndex(visibleIndex);
    return index < 0 ? nullptr : GetItem(index);
}

// Gives -1 for a hidden band as well as for an index out of range; otherwise the result is the
// number of visible bands before it.
int TqmTreeListBands::IndexToVisibleIndex(int index) const {
    if (index < 0 || index >= GetCount()) return -1;
    if (UseMaps()) return control_->bandVisibleIndexes_[index];
    if (!GetItem(index)->GetVisible()) return -1;
    int visible = 0;
    for (int i = 0; i < index; ++i)
        if (GetItem(i)->GetVisible()) ++visible;
    return visible;
}

void TqmTreeListBands::Update(TCollectionItem* item) {
    if (!control_) return;
    if (GetCount() != 1) control_->defaultLayout_ = false;
    control_->ClearHeaderCaches();
    // During loading, neither the column indexes nor the fixed bands are corrected, and
    // BandsChanged is not called.
    if (control_->IsLoading()) return;
    // Bands freed inside an update left their columns' indexes alone: keep the invariant now.
    for (int i = 0; i < control_->GetColumnCount(); ++i) {
        TqmTreeListColumn* column = control_->GetColumn(i);
        if (column->GetBandIndex() >= GetCount()) column->bandIndex_ = -1;
    }
    NormalizeFixedBands();
    control_->BandsChanged();
}

void TqmTreeListBands::NormalizeFixedBands() {
    TqmTreeListBand* left = nullptr;
    TqmTreeListBand* right = nullptr;
    bool misplaced = false;
    const int lastVisible = GetVisibleCount() - 1;
    for (int i = 0; i < GetCount(); ++i) {
        TqmTreeListBand* band = GetItem(i);
        if (band->fixed_ == bfLeft) {
            // A band is misplaced when it is a second one on its side or not the first visible
            // band. The first one found keeps the side.
            misplaced = misplaced || left || IndexToVisibleIndex(i) != 0;
            if (!left) left = band;
        } else if (band->fixed_ == bfRight) {
            misplaced = misplaced || right || IndexToVisibleIndex(i) != lastVisible;
            if (!right) right = band;
        }
    }
    if (!misplaced) return;
    // All flags are cleared before being set again, since SetFixed returns early on an equal value
    // and SetIndex will not move a fixed band.
    for (int i = 0; i < GetCount(); ++i)
        GetItem(i)->fixed_ = bfNone;
    TCollectionUpdate update(this);
    if (left) left->SetFixed(bfLeft);
    if (right) right->SetFixed(bfRight);
}
