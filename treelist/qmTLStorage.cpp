// The column tree list's stored layout: view settings in section P, each band in
// P\Band\Band<n>, each column in P\Columns\<name>. Loading runs inside one sort update, so the
// layout and the sort are rebuilt once; a store missing values changes only what it holds.
#include "treelist/qmTLStorage.h"

#include "platform/forms/Forms.h"
#include "platform/registry/IniFiles.h"
#include "platform/registry/Registry.h"
#include "treelist/qmTLControl.h"

#include <algorithm>
#include <charconv>

namespace {

// Widths beyond any screen are bad data; they would overflow the width sums of the layout.
constexpr int MaxStoredWidth = 32767;

// Section paths are built by appending "\Band\..." or "\Columns\...", so a backslash left at the
// end would double up. "App\Grid\\" becomes "App\Grid"; a path of backslashes alone becomes empty.
std::string TrimTrailingBackslashes(std::string path) {
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

// Items with the "Index" each had when stored, ordered by that number; ties keep their order.
template <typename T> std::vector<T*> OrderByStoredIndex(std::vector<std::pair<T*, int>> items) {
    // The numbers only rank the items and need not be unique or gap-free: A=5, B=2, C=5 gives B,
    // A, C.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<T*> ordered;
    for (const auto& [item, index] : items)
        ordered.push_back(item);
    return ordered;
}

} // namespace

// The cast makes the enumerators' values part of the stored format, so renumbering them would
// change the meaning of layouts already stored.
int SortedToCode(TqmTreeListColumnSort sorted) {
    return static_cast<int>(sorted);
}

TqmTreeListColumnSort CodeToSorted(int code, TqmTreeListColumnSort fallback) {
    // The range test comes before the cast and relies on csNone and csUp being the lowest and
    // highest values. A stored 7 returns fallback.
    return code >= csNone && code <= csUp ? static_cast<TqmTreeListColumnSort>(code) : fallback;
}

// --- TqmRegIniWrapper ---------------------------------------------------------------------------

namespace {

// Only ASCII letters change; other bytes pass through. Names must go through here both when the
// map is filled and when it is searched, or lookups miss.
std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// Holds one section at a time: asking for another refills the map, so a returned reference shows
// the new section's values after that. The writing and erasing methods clear valuesRead_ to force
// a fresh read.
const std::map<std::string, std::string>& TqmRegIniWrapper::RegistryValues(const std::string& section) {
    if (valuesRead_ && section == valuesSection_) return values_;
    std::vector<std::string> lines;
    store_->ReadSectionValues(section, lines);
    values_.clear();
    for (const std::string& line : lines) {
        // Splits at the first '=' only, so "a=b=c" gives name "a" and value "b=c". Without an '=',
        // substr takes the whole line as the name and the value is empty.
        const std::size_t equals = line.find('=');
        values_[LowerCase(line.substr(0, equals))] =
            equals == std::string::npos ? "" : line.substr(equals + 1);
    }
    valuesSection_ = section;
    valuesRead_ = true;
    return values_;
}

int TqmRegIniWrapper::ReadInteger(const std::string& section, const std::string& ident, int defaultValue) {
    if (iniFile_) return store_->ReadInteger(section, ident, defaultValue);
    // As the registry reads an integer: a number value, or a text that is a whole number.
    const auto& values = RegistryValues(section);
    const auto found = values.find(LowerCase(ident));
    if (found == values.end()) return defaultValue;
    const std::string& text = found->second;
    int value = 0;
    // The whole text must be consumed: "-12" gives -12, while "12px" stops at 'p' and gives the
    // default. Empty text, a leading space and a number too large for int give the default too.
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size() ? value : defaultValue;
}

void TqmRegIniWrapper::WriteInteger(const std::string& section, const std::string& ident, int value) {
    // Cleared before the write, so even a write that throws cannot leave old cached values in use.
    valuesRead_ = false;
    store_->WriteInteger(section, ident, value);
}

bool TqmRegIniWrapper::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) {
    if (iniFile_) return store_->ReadBool(section, ident, defaultValue);
    // For the registry a flag is a number: any nonzero value is true, and a missing or non-numeric
    // value gives defaultValue, passed through as 1 or 0.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TqmRegIniWrapper::WriteBool(const std::string& section, const std::string& ident, bool value) {
    valuesRead_ = false;
    store_->WriteBool(section, ident, value);
}

void TqmRegIniWrapper::ReadSections(std::vector<std::string>& sections) {
    store_->ReadSections(sections);
}

void TqmRegIniWrapper::EraseSection(const std::string& section) {
    valuesRead_ = false;
    store_->EraseSection(section);
}

void TqmRegIniWrapper::ErasePrefix(const std::string& path) {
    if (!iniFile_) return;
    std::vector<std::string> sections;
    ReadSections(sections);
    // The added backslash limits the match to real children of path. The names were collected
    // beforehand, so erasing sections does not disturb the loop.
    const std::string below = path + "\\";
    for (const std::string& section : sections)
        if (section == path || section.compare(0, below.size(), below) == 0) EraseSection(section);
}

// --- Entry points -------------------------------------------------------------------------------

void TCustomqmTreeListControl::SaveToRegistry(const std::string& path) {
    TRegIniFile registry("");
    TqmRegIniWrapper store(&registry, false);
    SaveLayout(store, path);
}

void TCustomqmTreeListControl::LoadFromRegistry(const std::string& path) {
    TRegIniFile registry("");
    // If the key cannot be opened, the control keeps its present layout untouched.
    if (!registry.OpenKey(TrimTrailingBackslashes(path), false)) return;
    TqmRegIniWrapper store(&registry, false);
    LoadLayout(store, path);
}

std::string TCustomqmTreeListControl::IniSection(bool saving) const {
    // An explicit section name wins for both directions. Otherwise form and control names are
    // joined: control Tree on form Main uses "Main_Tree".
    if (!iniSectionName_.empty()) return iniSectionName_;
    // A control being destroyed has lost its parent: saving uses the form it last had.
    std::string formName = parentFormName_;
    if (!saving) {
        const TCustomForm* form = GetParentForm(this);
        formName = form ? form->GetName() : std::string();
    }
    return formName + "_" + GetName();
}

void TCustomqmTreeListControl::SaveToIniFile(const std::string& fileName) {
    TIniFile file(fileName);
    TqmRegIniWrapper store(&file, true);
    SaveLayout(store, IniSection(true));
}

void TCustomqmTreeListControl::LoadFromIniFile(const std::string& fileName) {
    TIniFile file(fileName);
    TqmRegIniWrapper store(&file, true);
    LoadLayout(store, IniSection(false));
}

void TCustomqmTreeListControl::RestoreLayout() {
    if (layoutRestored_ || GetComponentState().Contains(csDesigning)) return;
    // Set before loading, so the restore is tried once even if a load throws. The design-time
    // return above leaves the flag unset.
    layoutRestored_ = true;
    if (GetOptions().Contains(tloStoreToRegistry) && !registryPath_.empty()) LoadFromRegistry(registryPath_);
    // Runs after the registry load, so with both options on, values found in the INI file override
    // those from the registry.
    if (GetOptions().Contains(tloStoreToIniFile) && !iniFileName_.empty()) LoadFromIniFile(iniFileName_);
}

void TCustomqmTreeListControl::StoreLayout() {
    if (layoutStored_ || GetComponentState().Contains(csDesigning)) return;
    // Separate from layoutRestored_: storing happens once, whether or not a layout was restored.
    // With both options on, both stores are written.
    layoutStored_ = true;
    if (GetOptions().Contains(tloStoreToRegistry) && !registryPath_.empty()) SaveToRegistry(registryPath_);
    if (GetOptions().Contains(tloStoreToIniFile) && !iniFileName_.empty()) SaveToIniFile(iniFileName_);
}

// --- Saving -------------------------------------------------------------------------------------

void TCustomqmTreeListControl::SaveLayout(TqmRegIniWrapper& store, const std::string& path) {
    const std::string section = TrimTrailingBackslashes(path);
    // Must precede the writes. In an INI file it removes sections of columns and bands that no
    // longer exist, which would otherwise stay behind.
    store.ErasePrefix(section);
    SaveSettingsToRegIni(store, section);
    for (TqmTreeListColumn* column : std::vector<TqmTreeListColumn*>(columns_))
        SaveColumnToRegIni(store, section + "\\Columns\\" + column->GetName(), column);
}

void TCustomqmTreeListControl::SaveSettingsToRegIni(TqmRegIniWrapper& store, const std::string& path) {
    store.WriteBool(path, "ShowGrid", GetShowGrid());
    store.WriteBool(path, "ShowPreviewGrid", GetShowPreviewGrid());
    store.WriteInteger(path, "BandRowCount", bandRowCount_);
    store.WriteInteger(path, "DefaultRowHeight", GetDefaultRowHeight());
    // Under automatic height -1 is written in place of the row count; loading takes -1 as "leave
    // the header panel alone".
    store.WriteInteger(path, "HeaderPanelRowCount",
                       GetOptionsEx().Contains(tlxAutoHeaderPanelHeight) ? -1 : headerPanelRowCount_);
    for (int n = 0; n < bands_->GetCount(); ++n) {
        const TqmTreeListBand* band = bands_->GetItem(n);
        // The section number is just the band's position at saving time. The ID written below is
        // what loading uses to find the band.
        const std::string section = path + "\\Band\\Band" + std::to_string(n);
        store.WriteInteger(section, "ID", band->GetID());
        store.WriteBool(section, "Visible", band->GetVisible());
        store.WriteInteger(section, "Index", n);
        store.WriteInteger(section, "Width", band->GetWidth());
    }
}

void TCustomqmTreeListControl::SaveColumnToRegIni(TqmRegIniWrapper& store, const std::string& section,
                                                  TqmTreeListColumn* column) {
    store.WriteInteger(section, "BandIndex", column->GetBandIndex());
    store.WriteInteger(section, "RowIndex", column->GetRowIndex());
    store.WriteInteger(section, "ColIndex", column->GetColIndex());
    store.WriteBool(section, "Visible", column->GetVisible());
    store.WriteInteger(section, "Index", column->GetIndex());
    store.WriteInteger(section, "Width", column->GetWidth());
    store.WriteInteger(section, "Sorted", SortedToCode(column->GetSorted()));
    store.WriteInteger(section, "SortedOrder", column->GetSortedOrder());
    store.WriteInteger(section, "StoredRowIndex", column->GetStoredRowIndex());
}

// --- Loading ------------------------------------------------------------------------------------

void TCustomqmTreeListControl::LoadLayout(TqmRegIniWrapper& store, const std::string& path) {
    const std::string section = TrimTrailingBackslashes(path);
    // Needs exactly one matching EndSortUpdate on each way out: the catch block calls it before
    // rethrowing, and the normal path after the try.
    BeginSortUpdate();
    try {
        LoadSettingsFromRegIni(store, section);

        std::vector<std::pair<TqmTreeListBand*, int>> bands;
        for (int n = 0; n < bands_->GetCount(); ++n) {
            const std::string bandSection = section + "\\Band\\Band" + std::to_string(n);
            // A missing entry reads as -1 and is skipped, as is an ID that matches no present
            // band; such bands keep their settings.
            const int id = store.ReadInteger(bandSection, "ID", -1);
            auto* band = id == -1 ? nullptr : static_cast<TqmTreeListBand*>(bands_->FindItemID(id));
            // A band named twice keeps its first entry.
            if (!band ||
                std::any_of(bands.begin(), bands.end(), [&](auto& entry) { return entry.first == band; }))
                continue;
            band->SetVisible(store.ReadBool(bandSection, "Visible", band->GetVisible()));
            // The clamp turns a stored -5 into 0 and 40000 into 32767.
            band->SetWidth(
                std::clamp(store.ReadInteger(bandSection, "Width", band->GetWidth()), 0, MaxStoredWidth));
            // Positions are only collected here. Moving a band inside this loop could shift the
            // others' GetIndex, which serves as their default.
            bands.emplace_back(band, store.ReadInteger(bandSection, "Index", band->GetIndex()));
        }
        const auto bandOrder = OrderByStoredIndex(std::move(bands));
        // Stored positions are closed up: 0, 2, 5 become 0, 1, 2. Bands without a usable entry are
        // not in the list and get no SetIndex call.
        for (int i = 0; i < static_cast<int>(bandOrder.size()); ++i)
            bandOrder[i]->SetIndex(i);

        // A copy, so the loops below keep valid iterators while the setters and SetIndex work on
        // the live columns.
        const std::vector<TqmTreeListColumn*> columns(columns_);
        // Must build the same path as SaveLayout, since columns are matched by name.
        const auto columnSection = [&](const TqmTreeListColumn* column) {
            return section + "\\Columns\\" + column->GetName();
        };
        std::vector<std::pair<TqmTreeListColumn*, int>> indexes;
        // Every column takes part, with its current index if none is stored. For A=2, B=0 and C
        // unstored at position 2, the order becomes B, A, C.
        for (TqmTreeListColumn* column : columns) {
            LoadColumnFromRegIni(store, columnSection(column), column);
            indexes.emplace_back(column,
                                 store.ReadInteger(columnSection(column), "Index", column->GetIndex()));
        }
        const auto columnOrder = OrderByStoredIndex(std::move(indexes));
        for (int i = 0; i < static_cast<int>(columnOrder.size()); ++i)
            columnOrder[i]->SetIndex(i);

        {
            // Held only for the inner block, so the lock has ended when ColumnChanged makes its
            // single call for all columns.
            TRestore<int> lock(storageLoadLock_, storageLoadLock_ + 1);
            for (TqmTreeListColumn* column : columns) {
                const std::string name = columnSection(column);
                // Comes after the bands were reordered, so the stored band index is applied to the
                // restored band arrangement.
                column->SetBandIndex(store.ReadInteger(name, "BandIndex", column->GetBandIndex()));
                column->SetRowIndex(store.ReadInteger(name, "RowIndex", column->GetRowIndex()));
                column->SetStoredRowIndex(
                    std::max(store.ReadInteger(name, "StoredRowIndex", column->GetStoredRowIndex()), 0));
            }
        }
        ColumnChanged(nullptr);

        // The list is rebuilt from the sort states just loaded. Stored orders A=1, B=-1, C=0 give
        // B, C, A; equal orders follow the restored column order.
        if (IsMultiSort()) {
            sortedColumns_.clear();
            for (TqmTreeListColumn* column : columns_)
                if (column->GetSorted() != csNone) sortedColumns_.push_back(column);
            std::stable_sort(sortedColumns_.begin(), sortedColumns_.end(), [](auto* a, auto* b) {
                return a->GetStoredSortedOrder() < b->GetStoredSortedOrder();
            });
        }
    } catch (...) {
        EndSortUpdate();
        throw;
    }
    EndSortUpdate();
}

void TCustomqmTreeListControl::LoadSettingsFromRegIni(TqmRegIniWrapper& store, const std::string& path) {
    SetShowGrid(store.ReadBool(path, "ShowGrid", GetShowGrid()));
    SetShowPreviewGrid(store.ReadBool(path, "ShowPreviewGrid", GetShowPreviewGrid()));
    SetBandRowCount(store.ReadInteger(path, "BandRowCount", bandRowCount_));
    SetDefaultRowHeight(store.ReadInteger(path, "DefaultRowHeight", GetDefaultRowHeight()));
    const int headerRows = store.ReadInteger(path, "HeaderPanelRowCount", -1);
    // Both a missing value and a stored automatic height give -1, and the current mode then stays.
    // Otherwise automatic height is switched off before the fixed count is set.
    if (headerRows != -1) {
        ClearAutoHeaderPanelHeight();
        SetHeaderPanelRowCount(headerRows);
    }
}

// Covers only what does not depend on the other columns; LoadLayout reads position, band and rows
// itself once all columns have been through here.
void TCustomqmTreeListControl::LoadColumnFromRegIni(TqmRegIniWrapper& store, const std::string& section,
                                                    TqmTreeListColumn* column) {
    column->SetVisible(store.ReadBool(section, "Visible", column->GetVisible()));
    column->SetWidth(std::clamp(store.ReadInteger(section, "Width", column->GetWidth()), 0, MaxStoredWidth));
    column->SetSorted(CodeToSorted(store.ReadInteger(section, "Sorted", SortedToCode(column->GetSorted())),
                                   column->GetSorted()));
    // Unlike the values above, the default is -1 and not the current order, so a sorted column
    // without a stored order ranks ahead of those stored from 0 up.
    column->SetStoredSortedOrder(store.ReadInteger(section, "SortedOrder", -1));
}
