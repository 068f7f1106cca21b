// The main data module: the application's three connections, opening and closing the database file with
// the schema check and upgrade after every connect, the table id generator, the shared update path of the
// data modules, the settings table and the roster-type queries of roster generation.
#pragma once

#include "platform/forms/Forms.h"
#include "platform/rtl/DateTime.h"

#include <string>
#include <utility>
#include <vector>

class TCustomqmDBGrid;
class TDataSet;
class THdbc;
class TOdCatalog;
class TOdQuery;

class TDMain : public TDataModule {
    TL_CLASS(TDMain, TDataModule)
    explicit TDMain(TComponent* owner);
    ~TDMain() override;

    // Refuses a file it cannot open, naming the cause (CheckDatabaseFile), before connecting.
    bool OpenDatabase(const std::string& fileName);
    bool CloseDatabase();
    // Raises when fileName is a folder, missing, unreadable, or writable in a folder that is not.
    static void CheckDatabaseFile(const std::string& fileName);
    // True while DatabaseName is set and the application connection is connected.
    bool GetActive() const;
    void SetActive(bool value);
    const std::string& GetDatabaseName() const { return databaseName_; }
    // Refused while Active.
    void SetDatabaseName(const std::string& value);
    // Commits when the application connection is in manual-commit mode.
    void Commit();

    // The next id of a table's rows, safe against another program taking ids from the same file.
    int GetNextTableId(const std::string& tableName);
    // The first of count consecutive ids of a table's rows, taken in one step.
    int GetNextTableIds(const std::string& tableName, int count);
    // Fills every parameter of query from the field of the same name of source.
    void BindParameters(TDataSet* source, TOdQuery* query);
    // An integer or float parameter holding 0 becomes NULL; a name the query lacks is ignored.
    void NullZeroParam(TOdQuery* query, const std::string& paramName);

    std::string GetSchemaVersion();
    void UpgradeSchema();
    void AddQueryIndexes();

    std::string GetRegistryValue(const std::string& name, const std::string& defaultValue);
    void SetRegistryValue(const std::string& name, const std::string& value);
    void DeleteRegistryValues(const std::string& prefix);
    // Names and values of the rows whose names begin with prefix, ignoring case as the table's names do.
    std::vector<std::pair<std::string, std::string>> ReadRegistryValues(const std::string& prefix);

    // A grid's layout in the settings table, one row per setting and per column under prefix + "\".
    // Saving replaces the stored layout as one unit; loading skips what it cannot apply and never raises
    // on stored values. Both do nothing without a grid.
    void SaveGridLayout(TCustomqmDBGrid* grid, const std::string& prefix);
    void LoadGridLayout(TCustomqmDBGrid* grid, const std::string& prefix);

    // Display name of a resource row from the fields with the given suffix.
    void CalcResourceDisplay(TDataSet* dataSet, const std::string& suffix);
    TDateTime GetLastRosterEnd(int idRosterType);
    double GetMaxRosterDuration(int idRosterType);

    THdbc* Hdbc = nullptr;
    THdbc* HdbcDBA = nullptr;
    THdbc* HdbcUtil = nullptr;
    TOdCatalog* oec = nullptr;
    TOdQuery* qryGetNextTableId = nullptr;
    TOdQuery* qryInsertTableId = nullptr;
    TOdQuery* qryUpdateNextTableId = nullptr;
    TOdQuery* qryGetSchemaVersion = nullptr;
    TOdQuery* qryRegistry = nullptr;
    TOdQuery* qry = nullptr;
    TOdQuery* qryDBA = nullptr;
    TOdQuery* qryUtil = nullptr;

    // Fired after the schema check passed, and after every disconnect.
    TNotifyEvent AfterConnect;
    TNotifyEvent AfterDisconnect;

protected:
    virtual void DoAfterConnect();
    virtual void DoAfterDisconnect();

private:
    void HdbcAfterConnect(TObject* sender);
    void HdbcAfterDisconnect(TObject* sender);
    // Runs one upgrade batch in a transaction of its own.
    void RunStep(const std::string& batch);
    // Whether SysVar exists, and its first row's version ("" without rows).
    bool ReadSysVar(std::string& version);
    // The first of the application's tables the open file lacks; empty when it has them all.
    std::string MissingApplicationTable();
    void ExecRegistry(const std::string& sql, const std::string& name, const std::string* value);

    std::string databaseName_;
};

// The one main data module of the program, created by the program block before the main window.
extern TDMain* DMain;

// The driver and logins of the application's connections.
inline constexpr const char* EngineDriver = "Vemra ASA 6.0";
