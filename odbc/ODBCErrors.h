// Database errors of the ODBC layer: EODBCUsage for misuse of the classes, EODBC for a failed
// ODBC call with the driver's diagnostic records, and TODBCError, the one error policy object that
// judges every return code and raises.
#pragma once

#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class THbase;

// Misuse of the ODBC classes (a missing connection, a bad parameter token, an unknown column).
class EODBCUsage : public EDatabaseError {
    TL_CLASS(EODBCUsage, EDatabaseError)
    using EDatabaseError::EDatabaseError;
};

// A text or binary value longer than the room of its column's buffer: refused, never cut.
EODBCUsage ValueTooLong(const std::string& column, std::int64_t room);

// One diagnostic record of a failed call.
struct TErrorRec {
    std::string State;
    int Native = 0;
    std::string Message;
};

// One failed ODBC call. The message is the first diagnostic's message; the list is never empty.
class EODBC : public EODBCUsage {
    TL_CLASS(EODBC, EODBCUsage)
    EODBC(THbase* owner, std::vector<TErrorRec> errors, short returnCode);

    // The handle component whose call failed.
    THbase* GetOwner() const { return owner_; }
    short GetReturnCode() const { return returnCode_; }
    int GetErrorIndex() const { return errorIndex_; }
    const std::vector<TErrorRec>& GetErrors() const { return errors_; }

    // Walking the diagnostics: the walks leave the index one step outside at either end.
    void FirstError() { errorIndex_ = 0; }
    bool NextError();
    bool PrevError();
    // Fields of the current diagnostic; read them only while the index lies inside the list.
    const std::string& GetSqlState() const;
    int GetNativeError() const;
    const std::string& GetErrorMessage() const;

    // True when a diagnostic's SQLSTATE is of the connection exception class ("08...").
    bool IsConnectionFailure() const;

private:
    const TErrorRec& Current() const;

    THbase* owner_ = nullptr;
    std::vector<TErrorRec> errors_;
    short returnCode_ = 0;
    int errorIndex_ = 0;
};

// Answers whether an EODBC is raised (true) or declined (false); a declined error is dropped.
using TODBCErrorEvent = std::function<bool(THbase* component, EODBC& error)>;
using TODBCComponentEvent = std::function<void(THbase* component)>;

// The error policy of the shared environment.
class TODBCError : public TObject {
    TL_CLASS(TODBCError, TObject)
    TODBCError() = default;

    // SQL_SUCCESS, and SQL_SUCCESS_WITH_INFO unless Strict.
    bool Success(short code) const { return code == 0 || (code == 1 && !strict_); }
    // The diagnostic records of the handle of the call being reported.
    std::vector<TErrorRec> GetDiagnostics(short code);
    // Raises an EODBC for a failed call of component (callers call it only when Success is false).
    // A connection failure ("08...") ends the failed handles here, once, whether raised or declined.
    void RaiseError(THbase* component, short code);

    bool GetStrict() const { return strict_; }
    void SetStrict(bool value) { strict_ = value; }
    bool GetTerminateOnLost() const { return terminateOnLost_; }
    void SetTerminateOnLost(bool value) { terminateOnLost_ = value; }

    TODBCErrorEvent OnError;
    TODBCComponentEvent OnConnectionLost;

protected:
    virtual bool DoError(THbase* component, EODBC& error);
    virtual void DoConnectionLost(THbase* component);

private:
    void EndLostConnection(THbase* owner);

    short handleType_ = 0;
    void* handle_ = nullptr;
    bool strict_ = false;
    bool terminateOnLost_ = true;
};
