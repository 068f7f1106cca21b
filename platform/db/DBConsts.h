// The dataset framework's standard message texts. Callers put them through Format (or
// DatabaseErrorFmt), so the %s and %d placeholders are part of the texts.
#pragma once

// Message patterns for the errors the dataset code raises. Each constant is a plain C string that
// code hands to DatabaseError as it stands, or to DatabaseErrorFmt when it holds placeholders. The
// arguments must come in the order of the placeholders, so reordering the words of a text means
// changing its callers too. Being inline constexpr, the constants can be included in many source
// files without clashing at link time.
inline constexpr const char* SFieldNotFound = "Field '%s' not found";
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* SFieldRequired = "Field '%s' must have a value";
inline constexpr const char* SRecordNotFound = "Record not found";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* SNoDataFound = "No data found";
inline constexpr const char* SUnknownFieldType = "Field '%s' is of an unknown type";
// BindFields passes the display name, then the field's own type as the expected one, then the type
// of the matching field definition as the actual one.
inline constexpr const char* SFieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char* SFieldAccessError = "Cannot access field '%s' as type %s";
// The rejected value comes first here and the field name second, followed by the lower and the
// upper limit.
inline constexpr const char* SFieldRangeError =
    "%s is not a valid value for field '%s'. The allowed range is %s to %s";
// The second argument is a number, the byte limit, unlike the text arguments elsewhere.
inline constexpr const char* SFieldValueTooLong = "Value too long for field '%s' (at most %d bytes).";
// The offending text goes first and the field name second, as in the two messages below.
inline constexpr const char* SInvalidIntegerValue = "'%s' is not a valid integer value for field '%s'";
inline constexpr const char* SInvalidFloatValue = "'%s' is not a valid floating point value for field '%s'";
inline constexpr const char* SInvalidBoolValue = "'%s' is not a valid boolean value for field '%s'";
inline constexpr const char* SFieldValueError = "Invalid value for field '%s'";
inline constexpr const char* SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* SFieldIndexError = "Field index out of range";
inline constexpr const char* SNotBrowsing = "Dataset not in browse mode";
inline constexpr const char* SParameterNotFound = "Parameter '%s' not found";
inline constexpr const char* SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char* SDataSourceChange = "DataSource cannot be changed";
inline constexpr const char* SLookupInfoError = "Lookup information for field '%s' is incomplete";
inline constexpr const char* SNotABlobField = "Field '%s' is not a blob field";
inline constexpr const char* SBookmarkNotAvailable = "Bookmark not available";
inline constexpr const char* SInvalidFieldSize = "Invalid field size";
inline constexpr const char* SDataSetMissing = "Field '%s' has no dataset";
inline constexpr const char* SFieldNameMissing = "Field name missing";
inline constexpr const char* SRecordTooBig = "Record size too big";
