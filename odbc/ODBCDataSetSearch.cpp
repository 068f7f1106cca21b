// Searching the dataset: Locate and Lookup over the cache or the cursor.
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCDataSet.h"
#include "odbc/ODBCDataSetPrivate.h"
#include "odbc/ODBCPrivate.h"
#include "platform/classes/Filer.h"
#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Fields.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sql.h>
#include <sqlext.h>

using namespace OdDataSetSupport;

// ---- searching -----------------------------------------------------------------------------

bool TCustomOdDataSet::KeyMatches(TField* field, const Variant& key, TLocateOptions options) const {
    if (VarIsNull(key) || VarIsEmpty(key)) return field->IsNull();
    // A key that cannot be converted to the field's kind matches nothing.
    try {
        switch (field->GetDataType()) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftMemo: {
            const TStringTrimming trimming = statement_->GetStringTrimming();
            std::string fieldText = TrimString(field->GetAsString(), trimming);
            std::string keyText = TrimString(key.AsString(), trimming);
            if (options.Contains(loCaseInsensitive)) {
                fieldText = UpperCase(fieldText);
                keyText = UpperCase(keyText);
            }
            if (!options.Contains(loPartialKey)) return fieldText == keyText;
            const std::size_t position = fieldText.find(keyText);
            return locateOption_ == loPrefix ? position == 0 : position != std::string::npos;
        }
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
            return !field->IsNull() && key.AsInteger() == field->GetAsInteger();
        case ftLargeint:
            return !field->IsNull() && key.AsInt64() == static_cast<TIntegerField*>(field)->GetAsLargeInt();
        case ftBoolean:
            return !field->IsNull() && key.AsBoolean() == field->GetAsBoolean();
        case ftFloat:
            return !field->IsNull() && key.AsDouble() == field->GetAsFloat();
        case ftCurrency:
            return !field->IsNull() && key.AsCurrency() == field->GetAsCurrency();
        case ftDate:
        case ftTime:
        case ftDateTime:
            return !field->IsNull() && key.AsDateTime() == field->GetAsDateTime();
        default:
            return key.AsString() == field->GetAsString();
        }
    } catch (const Exception&) {
        return false;
    }
}

bool TCustomOdDataSet::LocateRecord(const std::string& keyFields, const Variant& keyValues,
                                    TLocateOptions options) {
    CheckBrowseMode();
    CursorPosChanged();
    std::vector<TField*> fields;
    GetFieldList(fields, keyFields);
    // The search moves only the cursor and the locate buffer, which tell no data source; disabling
    // the controls would end in a data-set change that refreshes every detail dataset (dropping
    // its cached updates) although nothing the controls show has moved.
    TRestore<TRecordSource> source(recordSource_, rsLocate);
    InternalFirst();
    while (GetRecord(locateBuffer_.get(), gmNext, true) == grOK) {
        bool matches = true;
        for (std::size_t i = 0; i < fields.size() && matches; ++i) {
            const Variant& key =
                fields.size() == 1 ? keyValues : keyValues[keyValues.LowBound() + static_cast<int>(i)];
            matches = KeyMatches(fields[i], key, options);
        }
        if (matches) return true;
    }
    return false;
}

bool TCustomOdDataSet::Locate(const std::string& keyFields, const Variant& keyValues,
                              TLocateOptions options) {
    CheckBrowseMode();
    if (IsEmpty()) return false;
    if (!LocateRecord(keyFields, keyValues, options)) return false;
    std::vector<char> bookmark(BookmarkBytes(locateBuffer_.get()),
                               BookmarkBytes(locateBuffer_.get()) + rowBookmarkSize_);
    DoBeforeScroll();
    InternalGotoBookmark(bookmark.data());
    {
        TRestore<bool> moving(movingCursor_, true);
        Resync({rmExact, rmCenter});
    }
    DoAfterScroll();
    return true;
}

Variant TCustomOdDataSet::Lookup(const std::string& keyFields, const Variant& keyValues,
                                 const std::string& resultFields) {
    CheckBrowseMode();
    if (IsEmpty()) return Variant::Null();
    // The dataset stays where it was: only the cursor moves, and it is put back.
    UpdateCursorPos();
    const bool found = LocateRecord(keyFields, keyValues, {});
    Variant result = Variant::Null();
    if (found) {
        // The row and its calculated fields are in the locate buffer.
        TRestore<TRecordSource> source(recordSource_, rsLocate);
        result = GetFieldValues(resultFields);
    }
    CursorPosChanged();
    UpdateCursorPos();
    return result;
}
