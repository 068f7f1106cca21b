// The shared ODBC environment and the connection component: the connection string, the orders of
// connect and disconnect with their events, transactions and driver information.
// Values that hold ';', '{' or '}' go into the connection string in braces, so a path or password
// can neither break the string nor add attributes to it.

#include "odbc/ODBCCore.h"

#include "odbc/OCLError.h"
#include "odbc/ODBCStatementPrivate.h"
#include "platform/classes/Filer.h"
#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Strings.h"

#include <cstring>
#include <sql.h>
#include <sqlext.h>

// Allocates, opens and frees ODBC environment and connection handles on demand: work that needs a
// handle goes through Init, work that needs an open connection through Connect, so callers need
// not prepare either. One environment, reached through GlobalHenv, holds the error policy that
// Check consults and the list of connections; a connection holds the list of its statements.
// Ending runs the other way: statements, connection, connection handle, environment. The assertion
// stops the build when the header's own length types differ in size from ODBC's.
static_assert(sizeof(SqlLen) == sizeof(SQLLEN) && sizeof(SqlULen) == sizeof(SQLULEN));

namespace {

// Set by the first THenv's constructor and cleared at the end of its destructor, so it stays valid
// while dependants leave.
THenv* globalHenv = nullptr;
// Set once the program is ending: no new environment is made, and no event is sent.
bool henvFinalised = false;

// Frees the shared environment with the connections and statements still open when the program ends,
// quietly and without their events: this runs among the libraries' finalisers, when the datasets and
// controls those events would reach, and Qt under them, may be gone already.
struct TEnvironmentFinalisation {
    ~TEnvironmentFinalisation() {
        // Set before Free, because ending the connections runs code that would otherwise send
        // their events or, once the pointer is cleared, make a new environment.
        henvFinalised = true;
        if (THenv* environment = globalHenv) {
            environment->SetQuiet(true);
            environment->Free();
        }
    }
} environmentFinalisation;

// A connection string value, in braces when it holds a character of the string's syntax.
std::string ConnectionValue(std::string_view value) {
    if (value.find_first_of(";{}") == std::string_view::npos) return std::string(value);
    // A closing brace inside the value is doubled so that it does not end the quoting: a;b becomes
    // {a;b} and p}w becomes {p}}w}.
    return "{" + StringReplace(value, "}", "}}", {rfReplaceAll}) + "}";
}

// An attribute line "NAME=value" with its value braced when needed.
std::string ConnectionItem(std::string_view line) {
    // Only the first '=' splits the line, so the value may hold more of them. Braces in the value
    // count as data and are escaped, so attribute values are given without quoting; a line without
    // '=' passes unchanged.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::string(line);
    return std::string(line.substr(0, equals + 1)) + ConnectionValue(line.substr(equals + 1));
}

const TPublished<THdbc> hdbcProperties{
    {"Connected", &THdbc::GetConnected, &THdbc::SetConnected},
    {"Driver", &THdbc::GetDriver, &THdbc::SetDriver},
    {"DataSource", &THdbc::GetDataSource, &THdbc::SetDataSource},
    {"UserName", &THdbc::GetUserName, &THdbc::SetUserName},
    {"Password", &THdbc::GetPassword, &THdbc::SetPassword},
    {"Attributes", &THdbc::GetAttributes, &THdbc::SetAttributes},
    {"IsolationLevel", &THdbc::GetIsolationLevel, &THdbc::SetIsolationLevel},
    {"InfoPrompt", &THdbc::GetInfoPrompt, &THdbc::SetInfoPrompt},
    {"CursorLib", &THdbc::GetCursorLib, &THdbc::SetCursorLib},
    {"ConnectionPooling", &THdbc::GetConnectionPooling, &THdbc::SetConnectionPooling},
    {"Version", &THdbc::GetVersion, &THdbc::SetVersion},
};

} // namespace

const TEnumInfo& EnumInfoOf(TConnectionPooling) {
    static const TEnumInfo info("TConnectionPooling",
                                {"cpDefault", "cpOff", "cpOnePerDriver", "cpOnePerEnv"});
    return info;
}

// ---- THbase, TChildren ----

THbase::THbase(TComponent* owner) : TComponent(owner) {}

// The overrides call this last, when the handle exists, so an OnInit handler can already use it.
bool THbase::Init() {
    if (OnInit) OnInit(this);
    return true;
}

// The overrides call this first, so an OnTerminate handler still finds the handle and its
// dependants in place. It is sent even when no handle was ever allocated.
bool THbase::Terminate() {
    if (OnTerminate && !henvFinalised) OnTerminate(this);
    return true;
}

bool THbase::Succeeded(short code) const {
    THenv* environment = GlobalHenv();
    // With no environment left there is no policy to ask, so ODBC's own rule decides.
    return environment ? environment->GetErrorPolicy()->Success(code) : SQL_SUCCEEDED(code);
}

void THbase::Check(short code) {
    THenv* environment = GlobalHenv();
    if (!environment) return;
    TODBCError* policy = environment->GetErrorPolicy();
    // The policy may return without raising, as it does while quiet, so the code after a Check
    // must also hold for a failed call.
    if (!policy->Success(code)) policy->RaiseError(this, code);
}

void TChildren::Add(THbase* component) {
    items_.push_back(component);
}

void TChildren::Remove(THbase* component) {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (*it == component) {
            // A reverse iterator's base lies one element past the one it names, hence the step: in
            // [A, B, C], with it at C, next(it).base() points at C itself. Only the newest match
            // goes; an absent component changes nothing.
            items_.erase(std::next(it).base());
            return;
        }
}

void TChildren::TerminateAll() {
    while (!items_.empty()) {
        // The back is read afresh on each turn, since Terminate removes the component from this
        // same vector and would invalidate an iterator.
        THbase* newest = items_.back();
        const std::size_t before = items_.size();
        newest->Terminate();
        // A dependant that could not leave by itself must not hold the loop forever.
        if (items_.size() == before && !items_.empty() && items_.back() == newest) items_.pop_back();
    }
}

// ---- THenv ----

THenv* GlobalHenv() {
    // The result of new is not needed: the constructor stores itself in globalHenv. Once the
    // program is ending this can return null, so code that runs during destruction must test for
    // it.
    if (!globalHenv && !henvFinalised) new THenv(nullptr);
    return globalHenv;
}

TQuietScope::TQuietScope() {
    THenv* environment = GlobalHenv();
    // Remembering the old state lets scopes nest: an inner scope restores true, and only the
    // outermost restores false.
    previous_ = environment && environment->GetQuiet();
    if (environment) environment->SetQuiet(true);
}

TQuietScope::~TQuietScope() {
    if (THenv* environment = GlobalHenv()) environment->SetQuiet(previous_);
}

THenv::THenv(TComponent* owner) : THbase(owner), error_(new TODBCError) {
    // The first environment is the shared one; it must be known before Init can report an error.
    if (!globalHenv) globalHenv = this;
    Init();
}

THenv::~THenv() {
    try {
        FreeHandle();
    } catch (...) {
        // A failure while the environment is destroyed has nobody left to tell.
    }
    children_.Clear();
    // Cleared last: connections ended by FreeHandle call GlobalHenv to deregister, and with a null
    // pointer that call would create a second environment.
    if (globalHenv == this) globalHenv = nullptr;
}

bool THenv::Init() {
    if (allocated_) return true;
    // Pooling belongs to the process, not to one handle, so it is set on the null environment
    // before the handle is allocated. cpDefault leaves the process setting untouched.
    if (connectionPooling_ != cpDefault) {
        // Indexed by TConnectionPooling; the first entry only fills the place of cpDefault, which
        // never gets here.
        static const SQLUINTEGER pooling[] = {SQL_CP_OFF, SQL_CP_OFF, SQL_CP_ONE_PER_DRIVER,
                                              SQL_CP_ONE_PER_HENV};
        const SQLUINTEGER wanted = pooling[connectionPooling_];
        SQLULEN current = 0;
        if (SQL_SUCCEEDED(SQLGetEnvAttr(SQL_NULL_HENV, SQL_ATTR_CONNECTION_POOLING, &current, 0, nullptr)) &&
            current != wanted) {
            lastReturnCode_ =
                SQLSetEnvAttr(SQL_NULL_HENV, SQL_ATTR_CONNECTION_POOLING,
                              reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(wanted)), 0);
            Check(lastReturnCode_);
        }
    }
    lastReturnCode_ = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle_);
    Check(lastReturnCode_);
    // The driver manager refuses connection handles on an environment whose ODBC version is
    // undeclared, so this comes before the environment counts as allocated.
    lastReturnCode_ =
        SQLSetEnvAttr(handle_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    Check(lastReturnCode_);
    allocated_ = true;
    THbase::Init();
    return true;
}

// Ends the connections but keeps the environment's own handle, which FreeHandle releases after
// calling this. Called directly on an allocated environment it therefore returns false.
bool THenv::Terminate() {
    THbase::Terminate();
    children_.TerminateAll();
    return !allocated_;
}

void THenv::FreeHandle() {
    if (!allocated_) return;
    Terminate();
    lastReturnCode_ = SQLFreeHandle(SQL_HANDLE_ENV, handle_);
    // If this raises, handle_ and allocated_ keep their values and the environment still counts as
    // allocated.
    Check(lastReturnCode_);
    handle_ = nullptr;
    allocated_ = false;
}

void THenv::SetConnectionPooling(TConnectionPooling value) {
    if (value == connectionPooling_) return;
    // Pooling only takes effect on a new environment, so every registered connection is ended
    // here. None is reopened: each allocates a handle again at its next use. An unchanged value
    // returns above and disturbs nobody.
    FreeHandle();
    connectionPooling_ = value;
    Init();
}

void* THenv::ParentWindow() const {
    if (!Application) return nullptr;
    if (TCustomForm* mainForm = Application->GetMainForm()) return mainForm->GetHandle();
    return Application->GetHandle();
}

// ---- THdbc ----

THdbc::THdbc(TComponent* owner) : THbase(owner), attributes_(new TStringList) {
    // Allocates no handle; Init does that at the first use.
    InitDriverSpecifics();
}

THdbc::~THdbc() {
    try {
        Terminate();
    } catch (...) {
        // Destruction cannot report a failing driver; the handle is given up.
    }
}

bool THdbc::Init() {
    if (allocated_) return true;
    // Applied before this connection's handle exists, because changing the pooling frees and
    // rebuilds the environment the handle is to be allocated on.
    if (poolingPending_) {
        poolingPending_ = false;
        GlobalHenv()->SetConnectionPooling(pendingPooling_);
    }
    THenv* environment = GlobalHenv();
    lastReturnCode_ = SQLAllocHandle(SQL_HANDLE_DBC, environment->GetHandle(), &handle_);
    Check(lastReturnCode_);
    allocated_ = true;
    environment->GetChildren().Add(this);
    SetCursorLib(cursorLib_);
    THbase::Init();
    return true;
}

bool THdbc::Terminate() {
    THbase::Terminate();
    if (allocated_) {
        // ODBC wants statements ended and the connection closed before its handle is freed.
        // Disconnect raises when the driver refuses, and then the component stays registered with
        // its handle intact.
        children_.TerminateAll();
        if (connected_) Disconnect();
        if (THenv* environment = GlobalHenv()) environment->GetChildren().Remove(this);
        lastReturnCode_ = SQLFreeHandle(SQL_HANDLE_DBC, handle_);
        // Marked free first: a raised failure must not leave a handle that is gone in name only.
        handle_ = nullptr;
        allocated_ = false;
        connected_ = false;
        Check(lastReturnCode_);
    }
    return !allocated_;
}

std::string THdbc::ConnectionString() const {
    std::string text;
    // Where a keyword repeats, ODBC takes the first, and of DSN and DRIVER it also obeys the
    // first, so the properties win over the attributes and the data source over the driver. Data
    // source Sales, user ann and password a;b give DSN=Sales;UID=ann;PWD={a;b};
    if (!dataSource_.empty()) text += "DSN=" + ConnectionValue(dataSource_) + ";";
    if (!userName_.empty()) text += "UID=" + ConnectionValue(userName_) + ";";
    if (!password_.empty()) text += "PWD=" + ConnectionValue(password_) + ";";
    if (!driver_.empty()) text += "DRIVER=" + ConnectionValue(driver_) + ";";
    for (int i = 0; i < attributes_->GetCount(); ++i)
        text += ConnectionItem(attributes_->GetStrings(i)) + ";";
    return text;
}

void THdbc::Connect() {
    Init();
    if (connected_) return;
    // Sent before any property is read, so a handler may still fill in the user name or password.
    DoBeforeConnect();
    SetCursorLib(cursorLib_);
    // SQLConnect takes exactly a data source, a user and a password, as separate arguments that
    // need no quoting. A driver, an attribute or a prompt can only be passed through
    // SQLDriverConnect.
    if (infoPrompt_ == 0 && driver_.empty() && attributes_->GetCount() == 0) {
        lastReturnCode_ =
            SQLConnect(handle_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(dataSource_.c_str())), SQL_NTS,
                       reinterpret_cast<SQLCHAR*>(const_cast<char*>(userName_.c_str())), SQL_NTS,
                       reinterpret_cast<SQLCHAR*>(const_cast<char*>(password_.c_str())), SQL_NTS);
    } else {
        std::string text = ConnectionString();
        SQLCHAR completed[256];
        SQLSMALLINT completedLength = 0;
        lastReturnCode_ = SQLDriverConnect(handle_, static_cast<SQLHWND>(GlobalHenv()->ParentWindow()),
                                           reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, completed,
                                           sizeof completed, &completedLength, infoPrompt_);
    }
    Check(lastReturnCode_);
    // Must precede SupportsFunction, which calls Connect itself: with the flag still false it
    // would connect again from within.
    connected_ = true;
    SetIsolationLevel(isolationLevel_);
    lacksDescribeParam_ = !SupportsFunction(SQL_API_SQLDESCRIBEPARAM);
    DoAfterConnect();
}

void THdbc::Disconnect() {
    if (!connected_) return;
    if (!henvFinalised) DoBeforeDisconnect();
    // Statements leave while the connection is still open, since their handles do not outlive
    // SQLDisconnect.
    children_.TerminateAll();
    lastReturnCode_ = SQLDisconnect(handle_);
    // ODBC refuses to disconnect while a manual transaction is open; the raise then leaves
    // connected_ true. Commit or roll back first.
    Check(lastReturnCode_);
    connected_ = false;
    if (!henvFinalised) DoAfterDisconnect();
}

// ODBC has no explicit start: with auto-commit off, the next statement opens a transaction. Commit
// and Rollback leave auto-commit off, so GetInTransaction still answers true after them.
void THdbc::StartTransact() {
    Connect();
    lastReturnCode_ = SQLSetConnectAttr(
        handle_, SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_AUTOCOMMIT_OFF)), SQL_IS_UINTEGER);
    Check(lastReturnCode_);
}

void THdbc::Commit() {
    Connect();
    lastReturnCode_ = SQLEndTran(SQL_HANDLE_DBC, handle_, SQL_COMMIT);
    Check(lastReturnCode_);
}

void THdbc::Rollback() {
    Connect();
    lastReturnCode_ = SQLEndTran(SQL_HANDLE_DBC, handle_, SQL_ROLLBACK);
    Check(lastReturnCode_);
}

bool THdbc::GetInTransaction() const {
    // Starts as "on", so a driver that reports success without writing a value reads as no
    // transaction.
    SQLULEN value = SQL_AUTOCOMMIT_ON; // room for what a driver manager may write
    if (!allocated_) return false;
    return SQL_SUCCEEDED(SQLGetConnectAttr(handle_, SQL_ATTR_AUTOCOMMIT, &value, SQL_IS_UINTEGER, nullptr)) &&
           value == 0;
}

void THdbc::SetConnected(bool value) {
    // A stored layout sets properties one at a time, so connecting waits for Loaded, when all of
    // them are known.
    if (GetComponentState().Contains(csLoading) || GetComponentState().Contains(csReading)) {
        connectAfterLoading_ = value;
        return;
    }
    if (value)
        Connect();
    else
        Disconnect();
}

// In the designer a changed connection property closes the connection; at run time it stays open
// and the new value counts from the next Connect.
void THdbc::DisconnectAtDesignTime() {
    if (GetComponentState().Contains(csDesigning) && connected_) Disconnect();
}

void THdbc::SetDriver(const std::string& value) {
    DisconnectAtDesignTime();
    driver_ = value;
}

void THdbc::SetDataSource(const std::string& value) {
    DisconnectAtDesignTime();
    dataSource_ = value;
}

void THdbc::SetUserName(const std::string& value) {
    DisconnectAtDesignTime();
    userName_ = value;
}

void THdbc::SetPassword(const std::string& value) {
    DisconnectAtDesignTime();
    password_ = value;
}

// Hands out the component's own list, which SetAttributes refills rather than replaces, so the
// pointer stays good for the component's life. Edits made through it do not close a design-time
// connection.
TStrings* THdbc::GetAttributes() const {
    return attributes_.get();
}

void THdbc::SetAttributes(TStrings* value) {
    DisconnectAtDesignTime();
    attributes_->Assign(value);
}

void THdbc::ApplyUnsignedAttribute(int attribute, unsigned value) {
    // Room for a SQLULEN: the driver manager writes some 32-bit attributes (the cursor library) as one.
    SQLULEN current = 0;
    // The attribute is written only when it can be read and differs, so a driver that does not
    // know it is passed over without an error.
    if (SQL_SUCCEEDED(SQLGetConnectAttr(handle_, attribute, &current, SQL_IS_UINTEGER, nullptr)) &&
        current != value) {
        lastReturnCode_ = SQLSetConnectAttr(handle_, attribute,
                                            reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(value)),
                                            SQL_IS_UINTEGER);
        Check(lastReturnCode_);
    }
}

void THdbc::SetIsolationLevel(unsigned value) {
    isolationLevel_ = value;
    // Without a handle the value is only stored; Connect applies it once the connection is open.
    if (allocated_) ApplyUnsignedAttribute(SQL_ATTR_TXN_ISOLATION, value);
}

void THdbc::SetCursorLib(unsigned value) {
    // The cursor library is chosen before connecting; an open connection is closed first.
    if (connected_ && value != cursorLib_) Disconnect();
    // Stored after the disconnect, so a refused disconnect keeps the old value. The connection is
    // not reopened.
    cursorLib_ = value;
    if (allocated_ && !connected_) ApplyUnsignedAttribute(SQL_ATTR_ODBC_CURSORS, value);
}

TConnectionPooling THdbc::GetConnectionPooling() const {
    // A value read from a layout answers here until Init hands it to the environment.
    if (poolingPending_) return pendingPooling_;
    THenv* environment = GlobalHenv();
    return environment ? environment->GetConnectionPooling() : cpDefault;
}

void THdbc::SetConnectionPooling(TConnectionPooling value) {
    // Applying it at once would end the connections already open on the shared environment, so it
    // waits for Init.
    if (GetComponentState().Contains(csLoading) || GetComponentState().Contains(csReading)) {
        pendingPooling_ = value;
        poolingPending_ = true;
        return;
    }
    GlobalHenv()->SetConnectionPooling(value);
}

bool THdbc::SupportsFunction(unsigned short functionId) {
    // These two ids ask for all functions at once, and the driver manager would answer with an
    // array, far more than the single value below can hold.
    if (functionId == 0 || functionId == 999)
        throw EODBCUsage("Cannot return information for more than one function at a time.");
    Connect();
    SQLUSMALLINT supported = SQL_FALSE;
    return SQL_SUCCEEDED(SQLGetFunctions(handle_, functionId, &supported)) && supported == SQL_TRUE;
}

std::string THdbc::GetInfoString(unsigned short infoId) {
    Connect();
    char buffer[257] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(handle_, infoId, buffer, 256, &length))) return {};
    // The buffer is one byte longer than the driver is told and zeroed, so it is always
    // terminated. The reported length is not used because it may exceed the buffer when an answer
    // is cut. Failure gives an empty string.
    return std::string(buffer, strnlen(buffer, 256));
}

unsigned THdbc::GetInfoInteger(unsigned short infoId) {
    Connect();
    SQLULEN value = 0; // zeroed and wide: 16- and 32-bit answers read right
    // A failed query gives 0, which a caller cannot tell from a true answer of 0.
    if (!SQL_SUCCEEDED(SQLGetInfo(handle_, infoId, &value, sizeof value, nullptr))) return 0;
    return value;
}

// Builds the form used by the keys of the limits table, for example "Microsoft SQL
// Server;sqlsrv32.dll".
std::string THdbc::GetDriverKey() {
    return GetInfoString(SQL_DBMS_NAME) + ";" + GetInfoString(SQL_DRIVER_NAME);
}

bool THdbc::IsDriver(const std::vector<std::string>& keys) {
    // Read once before the loop, since each call queries the driver twice.
    const std::string key = GetDriverKey();
    for (const auto& candidate : keys)
        if (SameText(candidate, key)) return true;
    return false;
}

// Returns null for an unknown key and does not fall back to the "Default" record; that choice is
// the caller's.
TDriverSpecific* THdbc::FindDriverSpecific(const std::string& key) {
    for (auto& record : driverSpecifics_)
        if (SameText(record.Key, key)) return &record;
    return nullptr;
}

// The pointer aims into the vector: adding beyond its capacity or clearing it makes earlier
// pointers invalid. Duplicate keys are not checked, and FindDriverSpecific returns the first.
TDriverSpecific* THdbc::AddDriverSpecific(const std::string& key) {
    driverSpecifics_.push_back(TDriverSpecific{});
    driverSpecifics_.back().Key = key;
    return &driverSpecifics_.back();
}

void THdbc::InitDriverSpecifics() {
    // Starting over drops records added from outside as well.
    ClearDriverSpecifics();
    // Matches the thirteen records below; keep it in step when adding one.
    driverSpecifics_.reserve(13);
    AddDriverSpecific("Default");
    auto* record = AddDriverSpecific("Microsoft SQL Server;sqlsrv32.dll");
    // A timestamp to the second takes 19 characters; a fraction adds a point and its digits, so
    // scale 3 gives 19 + 1 + 3 = 23, and scale 6 further down gives 26. Fields not set keep the
    // defaults of TDriverSpecific.
    record->TimestampSize = 23;
    record->TimestampScale = 3;
    AddDriverSpecific("Oracle;msorcl32.dll")->MaxVarchar = 2000;
    AddDriverSpecific("Oracle8;sqoci32.dll")->MaxVarchar = 2000;
    record = AddDriverSpecific("SQL Server;sysybnt.dll");
    record->MaxVarchar = 30;
    record->MaxVarbinary = 8;
    record->TimestampSize = 23;
    record->TimestampScale = 3;
    record = AddDriverSpecific("Adaptive Server Anywhere;dbodbc6w.dll");
    record->MaxChar = record->MaxVarchar = record->MaxBinary = record->MaxVarbinary = 32767;
    record->TimestampSize = 26;
    record->TimestampScale = 6;
    record = AddDriverSpecific("Informix;iclit09a.dll");
    record->MaxChar = 32767;
    record->TimestampSize = 25;
    record->TimestampScale = 5;
    record = AddDriverSpecific("InterBase;iscdrv32.dll");
    record->MaxChar = 32767;
    record->MaxVarchar = 32765;
    AddDriverSpecific("Access;odbcjt32.dll")->MaxLongVarbinary = 1073741823;
    record = AddDriverSpecific("dBase;odbcjt32.dll");
    record->MaxChar = record->MaxVarchar = record->MaxBinary = record->MaxVarbinary = 254;
    record->MaxLongVarchar = record->MaxLongVarbinary = 1073741823;
    record = AddDriverSpecific("Paradox;odbcjt32.dll");
    record->MaxBinary = record->MaxVarbinary = 254;
    record->MaxLongVarchar = record->MaxLongVarbinary = 1073741823;
    record = AddDriverSpecific("Visual FoxPro;vfpodbc.dll");
    record->MaxChar = record->MaxVarchar = record->MaxBinary = record->MaxVarbinary = 254;
    record = AddDriverSpecific("FoxPro;odbcjt32.dll");
    record->MaxChar = record->MaxVarchar = record->MaxBinary = record->MaxVarbinary = 254;
}

bool THdbc::LacksDescribeParam() {
    // The answer is only found out while connecting, so a closed connection is opened first.
    Connect();
    return lacksDescribeParam_;
}

SqlHandle THdbc::GetHandle() {
    // Allocates but does not connect; RawHandle reads the handle without doing either.
    Init();
    return handle_;
}

// This and the three hooks after it are virtual; an override that does not call the base version
// suppresses the event.
void THdbc::DoBeforeConnect() {
    if (BeforeConnect) BeforeConnect(this);
}

void THdbc::DoAfterConnect() {
    if (AfterConnect) AfterConnect(this);
}

void THdbc::DoBeforeDisconnect() {
    if (BeforeDisconnect) BeforeDisconnect(this);
}

void THdbc::DoAfterDisconnect() {
    if (AfterDisconnect) AfterDisconnect(this);
}

void THdbc::ReadState(TReader* reader) {
    TRestore<TReaderError> scope(reader->OnError, [](TReader*, const std::string& message, bool& handled) {
        // Matches by text: an error whose message contains one of these names counts as handled,
        // and others keep the reader's own treatment.
        for (const char* skipped : {"ConnectionPooling", "OnConnect", "OnDisconnect"})
            if (message.find(skipped) != std::string::npos) handled = true;
    });
    THbase::ReadState(reader);
}

void THdbc::Loaded() {
    THbase::Loaded();
    if (!connectAfterLoading_) return;
    // Cleared before the attempt, so a failed connection is not tried again by a later Loaded.
    connectAfterLoading_ = false;
    // A database that cannot be reached must not stop the form that holds the connection from loading.
    try {
        Connect();
    } catch (EODBC& error) {
        ShowODBCError(&error, "Cannot connect " + GetName() + " to database.");
    }
}
