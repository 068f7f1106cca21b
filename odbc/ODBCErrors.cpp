// The error policy of the ODBC layer: what counts as success, the driver's diagnostic records, and
// raising EODBC. A lost connection ("08...") ends its handles once, where the error is raised: C++
// copies exception objects, so no destructor may do it.

#include "odbc/ODBCErrors.h"

#include "odbc/ODBCCore.h"
#include "platform/rtl/Strings.h"

#include <cstring>
#include <sql.h>
#include <sqlext.h>

// Returns the exception and leaves the throw to the caller. A room of 20 gives "(at most 20
// bytes)".
EODBCUsage ValueTooLong(const std::string& column, std::int64_t room) {
    return EODBCUsage("Value too long for column " + column + " (at most " + IntToStr(room) + " bytes).");
}

// The base class starts with an empty text, as the message comes from the list. An empty list gets
// a placeholder first, so front() has a record to read.
EODBC::EODBC(THbase* owner, std::vector<TErrorRec> errors, short returnCode)
    : EODBCUsage(std::string()), owner_(owner), errors_(std::move(errors)), returnCode_(returnCode) {
    if (errors_.empty()) errors_.push_back({"", 0, "Unable to Retrieve ODBC Error"});
    SetMessage(errors_.front().Message);
}

// With two records the index goes 0, 1, 2, answering true and then false; further calls leave it
// at 2. PrevError mirrors this and stops at -1.
bool EODBC::NextError() {
    if (errorIndex_ >= static_cast<int>(errors_.size())) return false;
    ++errorIndex_;
    return errorIndex_ < static_cast<int>(errors_.size());
}

bool EODBC::PrevError() {
    if (errorIndex_ < 0) return false;
    --errorIndex_;
    return errorIndex_ >= 0;
}

const TErrorRec& EODBC::Current() const {
    // The getters return references, so an index outside the list needs a lasting empty record to
    // refer to.
    static const TErrorRec outside;
    if (errorIndex_ < 0 || errorIndex_ >= static_cast<int>(errors_.size())) return outside;
    return errors_[static_cast<std::size_t>(errorIndex_)];
}

const std::string& EODBC::GetSqlState() const {
    return Current().State;
}

int EODBC::GetNativeError() const {
    return Current().Native;
}

const std::string& EODBC::GetErrorMessage() const {
    return Current().Message;
}

// Searches all records, since the connection state need not come first. "08S01" matches, while
// "HY000" or an empty state does not.
bool EODBC::IsConnectionFailure() const {
    for (const auto& error : errors_)
        if (error.State.compare(0, 2, "08") == 0) return true;
    return false;
}

// Reads handleType_ and handle_, which RaiseError must have set. Codes other than the two tested
// here get one record with a made-up text.
std::vector<TErrorRec> TODBCError::GetDiagnostics(short code) {
    std::vector<TErrorRec> records;
    if (code == SQL_ERROR || code == SQL_SUCCESS_WITH_INFO) {
        SQLRETURN last = SQL_SUCCESS;
        for (SQLSMALLINT record = 1;; ++record) {
            SQLCHAR state[6] = {};
            SQLCHAR message[257] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            last = SQLGetDiagRec(handleType_, handle_, record, state, &native, message, 256, &length);
            if (!Success(last)) break;
            records.push_back(
                {std::string(reinterpret_cast<char*>(state), strnlen(reinterpret_cast<char*>(state), 5)),
                 static_cast<int>(native),
                 std::string(reinterpret_cast<char*>(message),
                             strnlen(reinterpret_cast<char*>(message), 256))});
        }
        // SQL_NO_DATA is the normal end of the records. Any other ending adds the placeholder
        // after those already read.
        if (records.empty() || last != SQL_NO_DATA)
            records.push_back({"", 0, "Unable to Retrieve ODBC Error"});
        return records;
    }
    std::string message;
    if (code == SQL_INVALID_HANDLE)
        message = "Invalid ODBC Handle";
    else if (code == SQL_NO_DATA)
        message = "No Data Found";
    else
        message = "ODBC Return Code " + IntToStr(code);
    records.push_back({"", 0, message});
    return records;
}

// In quiet mode it returns without raising, so callers must be ready to go on after it.
void TODBCError::RaiseError(THbase* component, short code) {
    THenv* environment = GlobalHenv();
    if (!environment || environment->GetQuiet()) return;
    handleType_ = component ? component->HandleType() : 0;
    handle_ = component ? component->RawHandle() : nullptr;
    // The diagnostics are read before anything else is done with the handle, because a further
    // ODBC call on it would discard them.
    EODBC error(component, GetDiagnostics(code), code);
    if (auto* statement = dynamic_cast<THstmt*>(component); statement && statement->GetAsyncMode()) {
        // Quiet, so that a failure to leave asynchronous mode does not raise a second error from
        // in here.
        TQuietScope quiet;
        statement->SetAsyncMode(false);
    }
    const bool raise = DoError(component, error);
    // Comes after OnError, so the handler still sees the handles before they are ended, and before
    // the throw, so a declined error ends them too.
    if (error.IsConnectionFailure()) EndLostConnection(component);
    if (raise) throw error;
}

bool TODBCError::DoError(THbase* component, EODBC& error) {
    return OnError ? OnError(component, error) : true;
}

void TODBCError::DoConnectionLost(THbase* component) {
    if (OnConnectionLost) OnConnectionLost(component);
}

void TODBCError::EndLostConnection(THbase* owner) {
    if (terminateOnLost_) {
        TQuietScope quiet;
        // A missing or half-destroyed owner cannot be asked for its connection, so the whole
        // environment is ended. A statement ends its connection, and any other component ends
        // itself.
        if (!owner || owner->GetComponentState().Contains(csDestroying))
            GlobalHenv()->Terminate();
        else if (auto* statement = dynamic_cast<THstmt*>(owner)) {
            if (statement->GethDbc()) statement->GethDbc()->Terminate();
        } else
            owner->Terminate();
    }
    // Reported even when terminateOnLost_ is off and the handles were left alone.
    DoConnectionLost(owner);
}
