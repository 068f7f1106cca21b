// The query's statement text and parameters, and the update statements.
// Parameter values travel through buffers of their own that are bound once and rebound whenever a
// buffer is made, replaced or grown, so a value never overruns what the statement was given.
#include "odbc/ODBCComponents.h"

#include "odbc/ODBCPrivate.h"
#include "platform/classes/Filer.h"
#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <sql.h>
#include <sqlext.h>

namespace {

// The "Params" entry goes through lambdas because GetParams returns the derived TOdParams pointer,
// while the property is typed as TParams. Reading it creates the parameters if they are still due.
const TPublished<TCustomOdQuery> queryProperties{
    {"SQL", &TCustomOdQuery::GetSQL, &TCustomOdQuery::SetSQL},
    {"TableName", &TCustomOdQuery::GetTableName, &TCustomOdQuery::SetTable},
    {"StoredProcName", &TCustomOdQuery::GetStoredProcName, &TCustomOdQuery::SetStoredProc},
    {"Params", [](TCustomOdQuery& query) { return static_cast<TParams*>(query.GetParams()); },
     [](TCustomOdQuery& query, TParams* value) { query.SetParams(value); }},
    {"RequestLive", &TCustomOdQuery::GetRequestLive, &TCustomOdQuery::SetRequestLive},
    {"UniDirectional", &TCustomOdQuery::GetUniDirectional, &TCustomOdQuery::SetUniDirectional},
    {"CacheBlobs", &TCustomOdQuery::GetCacheBlobs, &TCustomOdQuery::SetCacheBlobs},
    {"ParamBindMode", &TCustomOdQuery::GetParamBindMode, &TCustomOdQuery::SetParamBindMode},
};

const TPublished<TOdUpdateSQL> updateSqlProperties{
    {"ModifySQL", &TOdUpdateSQL::GetModifySQL, &TOdUpdateSQL::SetModifySQL},
    {"InsertSQL", &TOdUpdateSQL::GetInsertSQL, &TOdUpdateSQL::SetInsertSQL},
    {"DeleteSQL", &TOdUpdateSQL::GetDeleteSQL, &TOdUpdateSQL::SetDeleteSQL},
};

// Names that differ only in case or surrounding blanks give the same key, so " id " and "ID" name
// one parameter. Buffers store their key; descriptions have theirs made at each comparison.
std::string Key(const std::string& name) {
    return UpperCase(Trim(name));
}

} // namespace

const TEnumInfo& EnumInfoOf(TOdParamBindMode) {
    static const TEnumInfo info("TOdParamBindMode", {"pbByName", "pbByNumber"});
    return info;
}

// ---- TOdParams -----------------------------------------------------------------------------

TOdParams::TOdParams(TCustomOdDataSet* owner) : TParams(owner) {}

TOdParams::~TOdParams() = default;

// The hint is tried first, so with two parameters of one name a caller passing an index gets the
// buffer at that index. Without a hint the first match in list order wins. Null means that no
// buffer has the name.
TOdParams::TParamBuffer* TOdParams::FindBuffer(const std::string& name, int hint) const {
    // Names are compared as Key makes them, without making a key per call.
    std::string_view trimmed(name);
    // The cast matters where char is signed: a byte above 127 would otherwise be negative, compare
    // as less than a blank and be trimmed away.
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= ' ')
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= ' ')
        trimmed.remove_suffix(1);
    if (hint >= 0 && hint < static_cast<int>(buffers_.size())) {
        TParamBuffer* likely = buffers_[static_cast<std::size_t>(hint)].get();
        // The exact comparison settles the common case cheaply. SameText then accepts other
        // spellings, such as " id " against the stored key "ID".
        if (likely->Name == name || SameText(likely->Key, trimmed)) return likely;
    }
    for (const auto& buffer : buffers_)
        if (SameText(buffer->Key, trimmed)) return buffer.get();
    return nullptr;
}

// Gives the first size of a buffer's block, not a limit, because CopyToBuffers enlarges the block
// for a longer input value. For output values it is the room available, so a description with a
// real size matters there.
int TOdParams::BufferSize(const std::string& name, TFieldType dataType) const {
    const TParamDescription* description = FindDescription(name);
    switch (dataType) {
    case ftUnknown:
    case ftBlob:
    case ftMemo:
        // Blob and memo data travel in the buffer's stream, so their Value block is only a small
        // filler that is never empty.
        return static_cast<int>(sizeof(void*));
    case ftString:
        // The extra byte holds the terminator: a described size of 20 gives 21 bytes. A missing
        // description, one of another type or a size of 0 gives 256.
        return description && description->DataType == ftString && description->Size > 0
                   ? description->Size + 1
                   : 256;
    case ftBytes:
        // Bytes carry no terminator, so a described size of 20 gives exactly 20.
        return description && description->DataType == ftBytes && description->Size > 0 ? description->Size
                                                                                        : 256;
    default: {
        // Types with a fixed C representation take its size. A result of 0 or less means there is
        // none, and 256 is used.
        const int size = SqlCTypeSize(FieldTypeToSqlCType(dataType));
        return size > 0 ? size : 256;
    }
    }
}

// Position is not set here: it becomes meaningful only when BindParam looks the marker up.
// SyncBuffers sets Rebind on what it takes from here.
std::unique_ptr<TOdParams::TParamBuffer> TOdParams::NewBuffer(const std::string& name,
                                                              TFieldType dataType) const {
    auto buffer = std::make_unique<TParamBuffer>();
    buffer->Name = name;
    buffer->Key = Key(name);
    buffer->DataType = dataType;
    buffer->Value.assign(static_cast<std::size_t>(BufferSize(name, dataType)), 0);
    if (dataType == ftBlob || dataType == ftMemo) buffer->Stream.reset(new TMemoryStream);
    return buffer;
}

// A bound statement still holds the addresses of the freed blocks, so SyncBuffers and BindParam
// have to run before it executes again. With parameters present, SyncBuffers sees the differing
// count and marks the new buffers for binding.
void TOdParams::ClearBuffers() {
    buffers_.clear();
}

// Afterwards buffer i belongs to parameter i and has its type. CopyToBuffers and BindParams rely
// on that when they call BufferAt(i), so this has to run before them.
void TOdParams::SyncBuffers() {
    const int count = GetCount();
    // The usual case, every row written: each parameter's buffer at its own index.
    bool aligned = static_cast<int>(buffers_.size()) == count;
    for (int i = 0; aligned && i < count; ++i) {
        const std::string& name = GetItems(i)->GetName();
        const TParamBuffer* own = buffers_[static_cast<std::size_t>(i)].get();
        // If the spelling differs, FindBuffer with the index as hint decides by key, so a
        // parameter changed from "id" to "ID" keeps its buffer and causes no rebuild.
        aligned = own->Name == name || FindBuffer(name, i) == own;
    }
    if (!aligned) {
        // A buffer taken leaves buffers_, so a second parameter of the same name gets one of its own.
        std::vector<std::unique_ptr<TParamBuffer>> kept;
        // Buffers are reordered to follow the parameters. With buffers A, B, C and parameters C,
        // A, the new list takes C, then A, and B is freed when the old list is replaced.
        for (int i = 0; i < count; ++i) {
            const std::string& name = GetItems(i)->GetName();
            const TParamBuffer* buffer = FindBuffer(name);
            // When FindBuffer returned null nothing matches here, because the entries still in the
            // list all hold a buffer, and the search ends in the branch that makes a new one.
            auto owned = std::find_if(buffers_.begin(), buffers_.end(),
                                      [&](const auto& candidate) { return candidate.get() == buffer; });
            if (owned != buffers_.end()) {
                kept.push_back(std::move(*owned));
                // The emptied slot must go at once: the next FindBuffer reads every entry it
                // passes and would follow a null pointer.
                buffers_.erase(owned);
            } else {
                kept.push_back(NewBuffer(name, GetItems(i)->GetDataType()));
            }
            // Kept buffers are marked too, since a changed list may have moved their markers.
            kept.back()->Rebind = true;
        }
        buffers_ = std::move(kept);
    }
    for (int i = 0; i < count; ++i) {
        TParamBuffer* buffer = BufferAt(i);
        const TFieldType type = GetItems(i)->GetDataType();
        if (buffer->DataType == type) continue;
        // A parameter that changed its type (a handler may set a time as a date and time) keeps its
        // buffer, made the size of the new type.
        buffer->DataType = type;
        // Assigning may move the block, and the C type that was bound no longer fits in any case,
        // so the old binding cannot be used again. The description counts only if it has the new
        // type.
        buffer->Value.assign(static_cast<std::size_t>(BufferSize(buffer->Name, type)), 0);
        // An existing stream is reused, so a parameter that switches between blob and another type
        // does not get a second one.
        if ((type == ftBlob || type == ftMemo) && !buffer->Stream) buffer->Stream.reset(new TMemoryStream);
        buffer->Rebind = true;
    }
}

// Needs SyncBuffers to have run. It fills the blocks and records each Length, but tells the
// statement nothing: BindParam and SetLengths do that afterwards. For dates and other fixed-size
// values Length stays 0, as ODBC takes their size from the C type.
void TOdParams::CopyToBuffers() {
    for (int i = 0; i < GetCount(); ++i) {
        TParam* param = GetItems(i);
        TParamBuffer* buffer = BufferAt(i);
        buffer->Length = 0;
        if (param->IsNull()) {
            // The length alone marks the null, so the block keeps its earlier contents and its
            // binding.
            buffer->Length = SQL_NULL_DATA;
            continue;
        }
        const TFieldType type = param->GetDataType();
        // A value longer than its block gets a larger block, which has to be bound again.
        auto put = [buffer](const void* data, std::size_t size) {
            // The block only grows here. A text of 300 characters needs 301 bytes, so a block of
            // 256 is replaced and marked; a later text of 10 characters fits and leaves the
            // binding alone.
            if (size > buffer->Value.size()) {
                buffer->Value.assign(size, 0);
                buffer->Rebind = true;
            }
            if (size) std::memcpy(buffer->Value.data(), data, size);
        };
        switch (type) {
        case ftDate:
        case ftTime:
        case ftDateTime: {
            const TDateTime value = param->GetAsDateTime();
            if (type == ftDate) {
                // Only the parts the type sends are decoded.
                unsigned short year, month, day;
                DecodeDate(value, year, month, day);
                const TDateRec date{static_cast<short>(year), month, day};
                put(&date, sizeof date);
            } else if (type == ftTime) {
                // A time fills a whole timestamp record, which is what BindParam announces for it
                // and what CopyFromBuffers reads back.
                const TTimestampRec time = TimeOfDayTimestamp(DateTimeToTimestamp(value));
                put(&time, sizeof time);
            } else {
                const TTimestampRec stamp = DateTimeToTimestamp(value);
                put(&stamp, sizeof stamp);
            }
            break;
        }
        case ftBlob:
        case ftMemo: {
            const std::string data = param->GetAsString();
            // SetSize may reallocate the stream's memory. The old address is kept so that only a
            // real move causes a new binding, while a value that fits in place needs just a new
            // length.
            const void* before = buffer->Stream->GetMemory();
            buffer->Stream->SetSize(static_cast<std::int64_t>(data.size()));
            // An empty value skips the copy, since the stream may then have no memory to copy
            // into.
            if (!data.empty()) std::memcpy(buffer->Stream->GetMemory(), data.data(), data.size());
            if (buffer->Stream->GetMemory() != before) buffer->Rebind = true;
            buffer->Length = static_cast<SqlLen>(data.size());
            break;
        }
        default:
            if (FieldTypeToSqlCType(type) == SQL_C_CHAR) {
                // Text (and every type sent as text) with its terminator.
                const std::string text = param->GetAsString();
                put(text.c_str(), text.size() + 1);
                // The length stops at the first zero character, although the whole string is
                // copied. For "ab", a zero and "cd", six bytes are copied with the terminator, but
                // Length is 2.
                buffer->Length = static_cast<SqlLen>(strnlen(text.c_str(), text.size()));
            } else if (type == ftBytes) {
                const std::string bytes = param->GetAsString();
                put(bytes.data(), bytes.size());
                // Unlike text, bytes keep embedded zeros: the full size is the length.
                buffer->Length = static_cast<SqlLen>(bytes.size());
            } else {
                // The framework's 16-bit Boolean goes to a one-byte SQL_C_BIT.
                char value[64] = {};
                // A negative size is treated as 0, which copies nothing. Sizes up to 64 bytes use
                // the local array, larger ones a temporary vector.
                const int size = std::max(param->GetDataSize(), 0);
                if (size > static_cast<int>(sizeof value)) {
                    std::vector<char> large(static_cast<std::size_t>(size));
                    param->GetData(large.data());
                    put(large.data(), large.size());
                } else {
                    if (size) param->GetData(value);
                    put(value, type == ftBoolean ? 1 : static_cast<std::size_t>(size));
                }
            }
            break;
        }
    }
}

// Lengths change with each row even when no buffer was rebound, so this runs before every
// execution. It addresses markers by Position and therefore has to follow BindParam.
void TOdParams::SetLengths(THstmt* statement) const {
    for (const auto& buffer : buffers_)
        statement->SetParamSize(buffer->Position, buffer->Length);
}

// Call after Execute, while the buffers are still those that were bound: the statement wrote its
// results straight into them, and the length is looked up by the Position from BindParam.
void TOdParams::CopyFromBuffers(THstmt* statement) {
    for (int i = 0; i < GetCount(); ++i) {
        TParam* param = GetItems(i);
        const TParamType paramType = param->GetParamType();
        // Input parameters are skipped and keep the value the caller gave them.
        if (paramType != ptOutput && paramType != ptInputOutput && paramType != ptResult) continue;
        const TParamBuffer* buffer = BufferAt(i);
        const SqlLen length = statement->GetParamSize(buffer->Position);
        // Null has to be tested before the data is read, because the block may still hold the
        // value that was sent.
        if (length == SQL_NULL_DATA) {
            param->Clear();
            continue;
        }
        const TFieldType type = param->GetDataType();
        const char* data = buffer->Value.data();
        switch (type) {
        case ftDate:
            param->SetAsDate(TimestampToDateTime(DateToTimestamp(Load<TDateRec>(data))));
            break;
        case ftTime:
            param->SetAsTime(TimestampToDateTime(TimeOfDayTimestamp(Load<TTimestampRec>(data))));
            break;
        case ftDateTime:
            param->SetAsDateTime(TimestampToDateTime(Load<TTimestampRec>(data)));
            break;
        case ftBlob:
        case ftMemo:
            param->SetAsBlob(std::string(static_cast<const char*>(buffer->Stream->GetMemory()),
                                         static_cast<std::size_t>(buffer->Stream->GetSize())));
            break;
        case ftBoolean:
            param->SetAsBoolean(data[0] != 0);
            break;
        case ftBytes:
            // A driver can report the full length of a value that did not fit. With 400 reported
            // for a block of 256, only the 256 bytes present are read.
            param->SetBlobData(
                data, static_cast<int>(std::min<SqlLen>(length, static_cast<SqlLen>(buffer->Value.size()))));
            break;
        default:
            // The search for the terminator is limited to the block, so text that fills it without
            // a terminator ends at the block's last byte. Other types are handed over in their
            // native form.
            if (FieldTypeToSqlCType(type) == SQL_C_CHAR)
                param->SetAsString(std::string(data, strnlen(data, buffer->Value.size())));
            else
                param->SetData(data);
            break;
        }
    }
}

// The pointer leads into the vector of descriptions, so it must not be kept across AddDescription,
// RemoveDescription or ClearDescriptions.
TOdParams::TParamDescription* TOdParams::FindDescription(const std::string& name) const {
    const std::string key = Key(name);
    for (const auto& description : descriptions_)
        if (Key(description.Name) == key) return const_cast<TParamDescription*>(&description);
    return nullptr;
}

void TOdParams::AddDescription(const std::string& name, bool required, TFieldType dataType, short scale,
                               int size) {
    // Removing first keeps at most one description per name, so FindDescription cannot return an
    // outdated one.
    RemoveDescription(name);
    descriptions_.push_back({name, required, dataType, scale, size, static_cast<int>(descriptions_.size())});
}

void TOdParams::RemoveDescription(const std::string& name) {
    const std::string key = Key(name);
    descriptions_.erase(std::remove_if(descriptions_.begin(), descriptions_.end(),
                                       [&](const TParamDescription& d) { return Key(d.Name) == key; }),
                        descriptions_.end());
}

void TOdParams::ClearDescriptions() {
    descriptions_.clear();
}

// The descriptions stay. A caller that builds the list anew, such as CreateParamsFromSQL, clears
// them separately.
void TOdParams::ClearAll() {
    Clear();
    buffers_.clear();
}

// Reads items strictly in stream order: name, parameter type, data type, value, bound flag, null
// flag and a closing integer. A read left out or added would shift everything after it.
void TOdParams::ReadParams(TReader* reader) {
    reader->ReadListBegin();
    reader->ReadString(); // the marker
    reader->ReadListBegin();
    ClearAll();
    while (!reader->EndOfList()) {
        auto* param = static_cast<TParam*>(Add());
        param->SetName(reader->ReadString());
        param->SetParamType(static_cast<TParamType>(reader->ReadInteger()));
        const auto dataType = static_cast<TFieldType>(reader->ReadInteger());
        // The data type decides which kind of value follows. For a type not listed no value is
        // read, and the next item is taken as the bound flag.
        switch (dataType) {
        case ftString:
        case ftMemo:
            param->SetAsString(reader->ReadString());
            break;
        case ftSmallint:
        case ftInteger:
        case ftWord:
            param->SetAsInteger(reader->ReadInteger());
            break;
        case ftLargeint:
            param->SetValue(Variant(static_cast<long long>(reader->ReadInt64())));
            break;
        case ftBoolean:
            param->SetAsBoolean(reader->ReadBoolean());
            break;
        case ftFloat:
        case ftDate:
        case ftTime:
        case ftDateTime:
            param->SetAsFloat(reader->ReadFloat());
            break;
        case ftCurrency:
            param->SetAsCurrency(reader->ReadCurrency());
            break;
        default:
            break;
        }
        // Set after the value, so a date read through SetAsFloat still ends up with the type that
        // was stored.
        param->SetDataType(dataType);
        param->SetBound(reader->ReadBoolean());
        // The null flag comes after the value in the stream, so the value just read is cleared
        // again here.
        if (reader->ReadBoolean()) param->Clear();
        // The integer is read only to move past it; its value is not used.
        reader->ReadInteger();
    }
    reader->ReadListEnd();
    reader->ReadListEnd();
}

// ---- TCustomOdDataSet: statement text and parameters ---------------------------------------

void TCustomOdDataSet::ClearStatementMarks() {
    const bool loading = GetComponentState().Contains(csLoading);
    // While loading, the mark stays off, so parameters read from the stream by ReadParams are not
    // replaced by newly made ones afterwards.
    paramsNeedCreating_ = !loading && (paramCheck_ || GetComponentState().Contains(csDesigning));
    prepared_ = false;
    paramsBound_ = false;
    if (!loading) hStmtOptions_->GetTarget()->Clear();
}

// Text, table and procedure are alternatives, so the other two names are cleared. The text goes to
// the statement at once because CreateParamsFromSQL asks it for the parameter names, possibly
// without preparing.
void TCustomOdDataSet::SetSQL(const std::string& text) {
    statement_->Terminate();
    tableName_.clear();
    storedProcName_.clear();
    sql_ = text;
    statement_->SetSQL(text);
    ClearStatementMarks();
}

// The text in sql_ is left alone. Prepare looks at the table first, so the table name takes
// precedence over it.
void TCustomOdDataSet::SetTable(const std::string& value) {
    statement_->Terminate();
    tableName_ = value;
    storedProcName_.clear();
    ClearStatementMarks();
}

// The table name has to be cleared, since Prepare and CreateParams both test it before the
// procedure name.
void TCustomOdDataSet::SetStoredProc(const std::string& value) {
    statement_->Terminate();
    storedProcName_ = value;
    tableName_.clear();
    ClearStatementMarks();
}

// Creation is put off until someone asks, so this call can open the connection and prepare the
// statement when new SQL text was set.
TOdParams* TCustomOdDataSet::GetParams() {
    CreateParams();
    return params_.get();
}

// GetParams first makes the parameters the statement calls for, so AssignValues has something to
// fill.
void TCustomOdDataSet::SetParams(TParams* value) {
    GetParams()->AssignValues(value);
}

TParam* TCustomOdDataSet::ParamByName(const std::string& name) {
    return GetParams()->ParamByName(name);
}

int TCustomOdDataSet::GetParamCount() {
    return GetParams()->GetCount();
}

// Does nothing when already prepared, so callers may call it freely. The sources are tried in the
// order table, procedure, text, and having none of them is an error.
void TCustomOdDataSet::Prepare() {
    if (prepared_ || GetComponentState().Contains(csLoading)) return;
    std::string text;
    if (!tableName_.empty()) {
        text = "SELECT * FROM " + QuoteName(tableName_);
    } else if (!storedProcName_.empty()) {
        // The call text is built from the parameter list, so the list has to exist before
        // StoredProcStatement runs.
        CreateParams();
        text = StoredProcStatement();
    } else if (!sql_.empty()) {
        text = sql_;
    } else {
        throw EODBCUsage("SQL-, Table- or StoredProc-Property must be set.");
    }
    statement_->SetSQL(text);
    statement_->Prepare();
    prepared_ = true;
    // A new preparation needs every parameter bound again, which BindParams does when this mark is
    // off.
    paramsBound_ = false;
}

// For procedure P with result R and parameters A and B the text is "{:R = CALL P(:A, :B)}".
// Without parameters it is "{CALL P}".
std::string TCustomOdDataSet::StoredProcStatement() {
    std::string text = "{";
    // Only the first result parameter is written; the loop below leaves out all of that type.
    for (int i = 0; i < params_->GetCount(); ++i)
        if (params_->GetItems(i)->GetParamType() == ptResult) {
            text += ":" + params_->GetItems(i)->GetName() + " = ";
            break;
        }
    text += "CALL " + storedProcName_ + "(";
    for (int i = 0; i < params_->GetCount(); ++i)
        if (params_->GetItems(i)->GetParamType() != ptResult)
            text += ":" + params_->GetItems(i)->GetName() + ", ";
    // A trailing blank means at least one parameter was added, so its ", " becomes ")}". Otherwise
    // the text ends with the opening bracket, which is replaced so that no empty brackets remain.
    if (text.back() == ' ')
        text.replace(text.size() - 2, 2, ")}");
    else if (text.back() == '(')
        text.back() = '}';
    return text;
}

void TCustomOdDataSet::CreateParams() {
    if (!paramsNeedCreating_ || GetComponentState().Contains(csLoading)) return;
    if (!tableName_.empty()) {
        // A table's SELECT has no markers, so leftover parameters are dropped. The mark stays set,
        // and later calls clear the list again.
        params_->ClearAll();
        return;
    }
    if (!storedProcName_.empty())
        CreateParamsFromProc();
    else
        CreateParamsFromSQL();
    // Cleared only after the work is done, so an exception on the way leaves the parameters due
    // for another attempt.
    paramsNeedCreating_ = false;
    paramsBound_ = false;
}

// At run time the list is rebuilt from the statement's names. At design time existing parameters
// are kept, those whose names have gone are removed and missing ones are added.
void TCustomOdDataSet::CreateParamsFromSQL() {
    bool describes = false;
    if (THdbc* connection = statement_->GethDbc()) {
        try {
            connection->Connect();
            describes = !connection->LacksDescribeParam();
        } catch (const Exception&) {
            // Without a connection the parameters are made without descriptions.
        }
    }
    const std::vector<std::string> names = statement_->ParamNames();
    const bool designing = GetComponentState().Contains(csDesigning);
    auto describe = [&](int position, const std::string& name) {
        short sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SqlULen size = 0;
        if (describes) {
            try {
                // A statement has to be prepared before its parameters can be described. After the
                // first pass this returns at once.
                Prepare();
                statement_->DescribeParam(position, sqlType, size, digits, nullable);
            } catch (const Exception&) {
                // One failure stops describing for the remaining parameters, which are then
                // created from type 0. Those already described keep their descriptions.
                describes = false;
                sqlType = 0;
                size = 0;
                digits = 0;
                nullable = SQL_NULLABLE_UNKNOWN;
            }
        }
        const TFieldType type = SqlTypeToFieldType(sqlType, true);
        // A parameter counts as required only when the driver says it takes no nulls; unknown
        // counts as not required.
        params_->AddDescription(name, nullable == SQL_NO_NULLS, type, digits, static_cast<int>(size));
        params_->CreateParam(type, name, ptInput);
    };
    if (!designing) {
        params_->ClearAll();
        params_->ClearDescriptions();
        // ODBC numbers parameters from 1, so names[0] is described as position 1.
        for (std::size_t i = 0; i < names.size(); ++i)
            describe(static_cast<int>(i) + 1, names[i]);
        return;
    }
    // Runs backwards because freeing a parameter takes it out of the list and moves the later ones
    // down.
    for (int i = params_->GetCount() - 1; i >= 0; --i) {
        TParam* param = params_->GetItems(i);
        if (IndexOfText(param->GetName(), names) >= 0) continue;
        params_->RemoveDescription(param->GetName());
        param->Free();
    }
    // The position comes from the name's place in the statement, not from the number of parameters
    // already in the list.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!params_->FindParam(names[i])) describe(static_cast<int>(i) + 1, names[i]);
}

// Reads the parameters from the catalog instead of a prepared statement, so Prepare can call
// CreateParams for a procedure without coming back to itself. With no connection or no such
// procedure the list is left as it was.
void TCustomOdDataSet::CreateParamsFromProc() {
    THdbc* connection = statement_->GethDbc();
    if (!connection) return;
    try {
        connection->Connect();
    } catch (const Exception&) {
        return;
    }
    // The procedure and its columns are reached through this temporary catalog, so their pointers
    // are used only within this method.
    std::unique_ptr<TOdCatalog, TObjectFree> catalog(new TOdCatalog(nullptr));
    catalog->SethDbc(connection);
    catalog->Refresh();
    TCatalogProcedure* procedure = catalog->FindProcedure("", storedProcName_);
    if (!procedure) return;
    const bool designing = GetComponentState().Contains(csDesigning);
    TCatalogColumns* columns = procedure->GetColumns();
    if (!designing) {
        params_->ClearAll();
        params_->ClearDescriptions();
    }
    for (int i = 0; i < columns->GetCount(); ++i) {
        const TCatalogColumn* column = columns->GetItems(i);
        // The catalog also lists the columns of result sets the procedure returns; these are not
        // parameters.
        if (column->ColumnType == SQL_RESULT_COL) continue;
        if (designing && params_->FindParam(column->ColumnName)) continue;
        const TFieldType type = SqlTypeToFieldType(column->DataType, true);
        params_->AddDescription(column->ColumnName, column->Nullable == SQL_NO_NULLS, type, column->Scale,
                                column->Precision);
        // The column type gives the direction, which decides the place in StoredProcStatement and
        // whether CopyFromBuffers reads a value back.
        params_->CreateParam(type, column->ColumnName, SqlParamTypeToParamType(column->ColumnType));
    }
}

void TCustomOdDataSet::BindParam(TParam* param, TOdParams::TParamBuffer* buffer) {
    // SetLengths and CopyFromBuffers later address the marker by this position.
    buffer->Position = statement_->ParamByName(param->GetName());
    buffer->Rebind = false;
    // Set before binding, since the bind calls below are not given the direction.
    statement_->SetParamType(ParamTypeToSqlParamType(param->GetParamType()));
    if (param->GetDataType() == ftBlob || param->GetDataType() == ftMemo) {
        statement_->BindBlobParam(buffer->Position, buffer->Stream.get(), param->GetDataType() == ftBlob);
        return;
    }
    const short cType = FieldTypeToSqlCType(param->GetDataType());
    // A time goes in a timestamp record; the marker is still a TIME where the driver does not say.
    const short sqlType = param->GetDataType() == ftTime ? SQL_TYPE_TIME : SqlCToSqlType(cType);
    // The statement gets the address of the block itself. As long as the block stays put, new
    // values need only a copy and a new length.
    statement_->BindParam(buffer->Position, cType, sqlType, buffer->Value.data());
}

// The order matters. Buffers are matched to parameters, then filled, and only then bound, because
// filling may move a block. Lengths come last, as they need the positions found while binding.
void TCustomOdDataSet::BindParams() {
    if (GetComponentState().Contains(csLoading)) return;
    if (!paramsBound_) {
        Prepare();
        CreateParams();
    }
    params_->SyncBuffers();
    params_->CopyToBuffers();
    // Bound once per prepared statement; afterwards only a buffer that was made anew or moved.
    for (int i = 0; i < params_->GetCount(); ++i) {
        TOdParams::TParamBuffer* buffer = params_->BufferAt(i);
        // On the first pass after preparation everything is bound. For later rows of the same
        // statement this loop usually binds nothing.
        if (!paramsBound_ || buffer->Rebind) BindParam(params_->GetItems(i), buffer);
    }
    paramsBound_ = true;
    params_->SetLengths(statement_.get());
}

void TCustomOdDataSet::ExecSQL() {
    BindParams();
    statement_->Execute();
    params_->CopyFromBuffers(statement_.get());
}

// ---- TCustomOdQuery ------------------------------------------------------------------------

TCustomOdQuery::TCustomOdQuery(TComponent* owner) : TCustomOdDataSet(owner), sqlLines_(new TStringList) {
    // Edits made directly to the line list reach the statement too, not only assignments through
    // SetSQL.
    sqlLines_->OnChange = [this](TObject*) { SQLChanged(); };
}

TCustomOdQuery::~TCustomOdQuery() {
    // The handler captures this object, so it is taken off before the members are destroyed.
    sqlLines_->OnChange = nullptr;
}

TStrings* TCustomOdQuery::GetSQL() const {
    return sqlLines_.get();
}

void TCustomOdQuery::SetSQL(TStrings* value) {
    // The statement text is not set here: the list's change handler does it through SQLChanged.
    sqlLines_->Assign(value);
}

void TCustomOdQuery::SQLChanged() {
    // The qualified name is needed because this class has its own SetSQL, which takes a string
    // list and hides the base method.
    TCustomOdDataSet::SetSQL(sqlLines_->GetText());
}

void TCustomOdQuery::DefineProperties(TFiler* filer) {
    TCustomOdDataSet::DefineProperties(filer);
    // There is no writer and the last argument is false, so "Params" in this form is read from a
    // stream but not written.
    filer->DefineProperty(
        "Params", [this](TReader* reader) { GetParams()->ReadParams(reader); }, nullptr, false);
}

bool TCustomOdQuery::GetRequestLive() const {
    return GethStmt()->GetConcurrencyType() != SQL_CONCUR_READ_ONLY;
}

// Turning it on changes only a read-only concurrency; any other setting the caller chose is kept.
void TCustomOdQuery::SetRequestLive(bool value) {
    if (!value)
        GethStmt()->SetConcurrencyType(SQL_CONCUR_READ_ONLY);
    else if (GethStmt()->GetConcurrencyType() == SQL_CONCUR_READ_ONLY)
        GethStmt()->SetConcurrencyType(SQL_CONCUR_VALUES);
    SetEditable(value);
}

bool TCustomOdQuery::GetUniDirectional() const {
    return GethStmt()->GetCursorType() == SQL_CURSOR_FORWARD_ONLY;
}

// Turning it off changes only a forward-only cursor; one that already scrolls keeps its type.
void TCustomOdQuery::SetUniDirectional(bool value) {
    if (value) {
        GethStmt()->SetCursorType(SQL_CURSOR_FORWARD_ONLY);
    } else if (GethStmt()->GetCursorType() == SQL_CURSOR_FORWARD_ONLY) {
        THdbc* connection = GethDbc();
        // The ODBC cursor library offers static but not keyset-driven cursors, so static is used
        // whenever the connection may use that library. Without a connection the keyset-driven
        // type is chosen.
        GethStmt()->SetCursorType(connection && connection->GetCursorLib() != SQL_CUR_USE_DRIVER
                                      ? SQL_CURSOR_STATIC
                                      : SQL_CURSOR_KEYSET_DRIVEN);
    }
}

bool TCustomOdQuery::GetCacheBlobs() const {
    return !GethStmt()->GetBlobDeferral();
}

void TCustomOdQuery::SetCacheBlobs(bool value) {
    // Caching and deferral are opposites: cached blobs are those whose reading is not put off.
    GethStmt()->SetBlobDeferral(!value);
}

TOdParamBindMode TCustomOdQuery::GetParamBindMode() const {
    return GethStmt()->GetBindByName() ? pbByName : pbByNumber;
}

void TCustomOdQuery::SetParamBindMode(TOdParamBindMode value) {
    GethStmt()->SetBindByName(value == pbByName);
}

// ---- TOdUpdateSQL --------------------------------------------------------------------------

TOdUpdateSQL::TOdUpdateSQL(TComponent* owner) : TOdUpdateObject(owner) {
    // The update kinds index the arrays directly, so they must be consecutive from ukModify to
    // ukDelete. Each handler captures its own copy of the kind and so reports the right list.
    for (int kind = ukModify; kind <= ukDelete; ++kind) {
        lines_[kind].reset(new TStringList);
        lines_[kind]->OnChange = [this, kind](TObject*) { SQLChanged(static_cast<TUpdateKind>(kind)); };
    }
}

TOdUpdateSQL::~TOdUpdateSQL() {
    // The dataset is released only if it still points here, so another update object set in the
    // meantime is left in place.
    if (dataSet_ && dataSet_->GetUpdateObject() == this) dataSet_->SetUpdateObject(nullptr);
    for (auto& lines : lines_)
        lines->OnChange = nullptr;
}

TStrings* TOdUpdateSQL::GetSQL(TUpdateKind updateKind) const {
    return lines_[updateKind].get();
}

void TOdUpdateSQL::SetSQL(TUpdateKind updateKind, TStrings* value) {
    lines_[updateKind]->Assign(value);
}

bool TOdUpdateSQL::HasSQL(TUpdateKind updateKind) const {
    // Lines are counted, not characters, so a single empty line already counts as SQL.
    return lines_[updateKind]->GetCount() > 0;
}

void TOdUpdateSQL::SetDataSet(TCustomOdDataSet* dataSet) {
    if (dataSet_ == dataSet) return;
    // The notification follows the pointer: the old dataset no longer reports to this object, and
    // the new one will, which lets Notification clear dataSet_ when it is freed.
    if (dataSet_) dataSet_->RemoveFreeNotification(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->FreeNotification(this);
}

void TOdUpdateSQL::Notification(TComponent* component, TOperation operation) {
    TOdUpdateObject::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == dataSet_) dataSet_ = nullptr;
    // A query freed elsewhere leaves a null entry, and GetQuery makes a new one at the next use.
    for (auto& query : queries_)
        if (component == query) query = nullptr;
}

// The query is made at first use and owned by this component. Its connection is checked at every
// call, so it follows a dataset that was given another one.
TCustomOdQuery* TOdUpdateSQL::GetQuery(TUpdateKind updateKind) {
    TCustomOdQuery*& query = queries_[updateKind];
    if (!query) {
        query = new TCustomOdQuery(this);
        query->SetUniDirectional(true);
        query->SetSQL(lines_[updateKind].get());
    }
    if (dataSet_ && dataSet_->GethDbc() != query->GethDbc()) query->SethDbc(dataSet_->GethDbc());
    return query;
}

void TOdUpdateSQL::SQLChanged(TUpdateKind updateKind) {
    TCustomOdQuery* query = queries_[updateKind];
    // Without a query there is nothing to update, since GetQuery takes the current lines when it
    // makes one.
    if (!query) return;
    query->GetParams()->ClearAll();
    // The cached sources hold pointers to the parameters just cleared, so they go as well.
    sources_[updateKind].clear();
    query->SetSQL(lines_[updateKind].get());
}

namespace {

// The framework's own fields whose native bytes a parameter of their type reads as the value the
// field's variant would give; other fields (blobs, BCD, subclasses) go through the variant.
bool NativeValue(const TField* field) {
    const TClass type = field->ClassType();
    switch (field->GetDataType()) {
    case ftString:
        return type == TStringField::StaticClass();
    case ftSmallint:
        return type == TSmallintField::StaticClass();
    case ftInteger:
        return type == TIntegerField::StaticClass();
    case ftWord:
        return type == TWordField::StaticClass();
    case ftLargeint:
        return type == TLargeintField::StaticClass();
    case ftBoolean:
        return type == TBooleanField::StaticClass();
    case ftFloat:
        return type == TFloatField::StaticClass();
    case ftDate:
        return type == TDateField::StaticClass();
    case ftTime:
        return type == TTimeField::StaticClass();
    case ftDateTime:
        return type == TDateTimeField::StaticClass();
    default:
        return false;
    }
}

} // namespace

// Finds the dataset field for a parameter and remembers it by index, so the search by name is not
// repeated for each row. An unchanged stamp returns the entry directly; a changed one makes it
// prove itself first. The reference holds until the list is resized or cleared.
const TOdUpdateSQL::TSource& TOdUpdateSQL::Source(TUpdateKind updateKind, int index, TParam* param) {
    std::vector<TSource>& sources = sources_[updateKind];
    if (sources.size() <= static_cast<std::size_t>(index))
        sources.resize(static_cast<std::size_t>(index) + 1);
    TSource& source = sources[static_cast<std::size_t>(index)];
    const std::string& name = param->GetName();
    // Another parameter at this index, or a new name, makes the remembered field worthless and
    // forces a search.
    if (source.Param != param || source.ParamName != name) source.Field = nullptr;
    const std::uint64_t stamp = dataSet_->GetChangeStamp();
    if (source.Field && source.Stamp == stamp) return source;
    // The remembered field may have been freed. The check below therefore compares its address
    // with the field now at that index before reading its name.
    TFields* fields = dataSet_->GetFields();
    // Still the same parameter and the same field (fields are made again when the dataset reopens).
    if (source.Field && source.FieldIndex >= 0 && source.FieldIndex < fields->GetCount() &&
        fields->GetFields(source.FieldIndex) == source.Field &&
        source.Field->GetFieldName() == source.FieldName) {
        source.Stamp = stamp;
        return source;
    }
    // "OLD_PRICE" means the value of PRICE before the change, and "old_price" works the same. A
    // plain "PRICE" takes the new value.
    const bool old = name.size() >= 4 && SameText(std::string_view(name).substr(0, 4), "OLD_");
    TField* field = dataSet_->FindField(old ? name.substr(4) : name);
    // A field that was not found is stored as null, for SetParams to report. The last value is the
    // room for native bytes plus one spare byte, so a data size of 21 gives 22; 0 sends the value
    // through the variant.
    source = {param,
              name,
              field,
              field ? field->GetFieldName() : std::string(),
              field ? fields->IndexOf(field) : -1,
              stamp,
              old,
              field && NativeValue(field) ? field->GetDataSize() + 1 : 0};
    return source;
}

// Copies the values of the dataset's current row into the parameters, so it has to run for each
// row before ExecSQL. Without a dataset it leaves them alone.
void TOdUpdateSQL::SetParams(TUpdateKind updateKind) {
    if (!dataSet_) return;
    TOdParams* params = GetQuery(updateKind)->GetParams();
    for (int i = 0; i < params->GetCount(); ++i) {
        TParam* param = params->GetItems(i);
        const TSource& source = Source(updateKind, i, param);
        TField* field = source.Field;
        // A parameter must take this row's value: keeping the previous row's would write wrong data.
        if (!field)
            throw EODBCUsage("Cannot find source field '" + param->GetName().substr(source.Old ? 4 : 0) +
                             "' for parameter '" + param->GetName() + "'.");
        if (!source.NativeSize) {
            param->AssignFieldValue(field, source.Old ? field->GetOldValue() : field->GetNewValue());
            continue;
        }
        // The value read once from the row's bytes.
        const auto size = static_cast<std::size_t>(source.NativeSize);
        // One scratch block serves all parameters and only grows, so rows after the first seldom
        // allocate.
        if (native_.size() < size) native_.resize(size);
        // Cleared each time so that no bytes of a longer previous value remain, and the spare byte
        // ends a text that fills its field.
        std::memset(native_.data(), 0, size);
        const bool present = dataSet_->RowFieldData(field, source.Old, native_.data());
        // When the row has no value a null pointer is passed instead of the zeroed block, which
        // would look like a real 0 or empty text.
        param->AssignFieldData(field, present ? native_.data() : nullptr);
    }
}

// Reports what Source last cached and searches for nothing itself. Before SetParams has run, or
// for an index out of range, it returns null and leaves old unchanged.
TField* TOdUpdateSQL::SourceField(TUpdateKind updateKind, int index, bool& old) const {
    const std::vector<TSource>& sources = sources_[updateKind];
    if (index < 0 || static_cast<std::size_t>(index) >= sources.size()) return nullptr;
    const TSource& source = sources[static_cast<std::size_t>(index)];
    old = source.Old;
    return source.Field;
}

void TOdUpdateSQL::ExecSQL(TUpdateKind updateKind) {
    TCustomOdQuery* query = GetQuery(updateKind);
    query->Prepare();
    query->ExecSQL();
}

// The parameters must be set first, as ExecSQL sends whatever they hold at that moment.
void TOdUpdateSQL::Apply(TUpdateKind updateKind) {
    SetParams(updateKind);
    ExecSQL(updateKind);
}
