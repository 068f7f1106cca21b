// Sequential locate for datasets without an index to search: the walk runs with the controls
// disabled and returns to the starting record when nothing matches.
#include "controls/DBUtils.h"

#include "platform/rtl/Strings.h"

#include <memory>
#include <vector>

namespace {

// Finds a record by comparing its key fields with the wanted values. DataSetLocateSequential
// passes records to MatchRecordValues, which asks MatchFieldValue about each field and stops at
// the first that differs. A null or unset key value matches a null field.
bool MatchFieldValue(TField* field, const Variant& value, TLocateOptions options) {
    if (VarIsNull(value) || VarIsEmpty(value)) return field->IsNull();
    // Only plain string fields compare as text; fixed-char, wide-string and memo fields compare as values.
    if (field->GetDataType() == ftString) {
        std::string text = field->GetAsString();
        const std::string key = VarToStr(value);
        // With the key "Sm" the text "Smith" is cut to "Sm" and matches.
        if (options.Contains(loPartialKey)) text = Copy(text, 1, static_cast<int>(key.size()));
        return options.Contains(loCaseInsensitive) ? AnsiCompareText(text, key) == 0
                                                   : AnsiCompareStr(text, key) == 0;
    }
    return VarCompare(field->GetAsVariant(), value) == 0;
}

bool MatchRecordValues(const std::vector<TField*>& fields, const Variant& keyValues, TLocateOptions options) {
    // A single field takes keyValues as it stands, not as an array.
    if (fields.size() == 1) return MatchFieldValue(fields.front(), keyValues, options);
    // Counting from LowBound lets the array start at any index; it needs an element for each
    // field.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!MatchFieldValue(fields[i], keyValues[keyValues.LowBound() + static_cast<int>(i)], options))
            return false;
    return true;
}

} // namespace

void RaiseDatabaseError(const std::string& message) {
    throw EDatabaseError(message);
}

bool DataSetLocateSequential(TDataSet* dataSet, const std::string& keyFields, const Variant& keyValues,
                             TLocateOptions options) {
    dataSet->CheckBrowseMode();
    // Both ends at once means there are no records.
    if (dataSet->GetBof() && dataSet->GetEof()) return false;
    std::vector<TField*> fields;
    dataSet->GetFieldList(fields, keyFields);
    // A current record that matches is kept without moving the cursor, even if an earlier one
    // matches too.
    if (MatchRecordValues(fields, keyValues, options)) return true;

    dataSet->DisableControls();
    auto enable = [](TDataSet* d) { d->EnableControls(); };
    // The guards also run on an exception, in reverse order: the bookmark is freed, then the
    // controls are enabled with the cursor already in its final place.
    std::unique_ptr<TDataSet, decltype(enable)> controlsGuard(dataSet, enable);
    auto release = [dataSet](TBookmark bookmark) { dataSet->FreeBookmark(bookmark); };
    std::unique_ptr<const char, decltype(release)> start(dataSet->GetBookmark(), release);

    bool found = false;
    dataSet->First();
    while (!dataSet->GetEof()) {
        if (MatchRecordValues(fields, keyValues, options)) {
            found = true;
            break;
        }
        dataSet->Next();
    }
    if (!found && start && dataSet->BookmarkValid(start.get())) dataSet->GotoBookmark(start.get());
    return found;
}
