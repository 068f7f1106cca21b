// The components the application puts in its data modules: the query (TOdQuery) with its SQL lines,
// the update statements of a query (TOdUpdateSQL) and the catalog of a connection (TOdCatalog).
#pragma once

#include "odbc/ODBCDataSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStrings;
class TStringList;

enum TOdParamBindMode { pbByName, pbByNumber };
const TEnumInfo& EnumInfoOf(TOdParamBindMode);

// A dataset with SQL lines; the lines' change hands their whole text to the dataset.
class TCustomOdQuery : public TCustomOdDataSet {
    TL_CLASS(TCustomOdQuery, TCustomOdDataSet)
    explicit TCustomOdQuery(TComponent* owner);
    ~TCustomOdQuery() override;

    TStrings* GetSQL() const;
    void SetSQL(TStrings* value);
    // Reads hStmt.ConcurrencyType <> 1; writing also sets Editable.
    bool GetRequestLive() const;
    void SetRequestLive(bool value);
    // A forward-only cursor.
    bool GetUniDirectional() const;
    void SetUniDirectional(bool value);
    // The negation of hStmt.BlobDeferral.
    bool GetCacheBlobs() const;
    void SetCacheBlobs(bool value);
    TOdParamBindMode GetParamBindMode() const;
    void SetParamBindMode(TOdParamBindMode value);

protected:
    // Reads the parameter list of older stored layouts (present ones keep no parameters).
    void DefineProperties(TFiler* filer) override;

private:
    void SQLChanged();
    std::unique_ptr<TStringList, TObjectFree> sqlLines_;
};

// The query component of the data modules.
class TOdQuery : public TCustomOdQuery {
    TL_CLASS(TOdQuery, TCustomOdQuery)
    using TCustomOdQuery::TCustomOdQuery;
};

// Three statements, one per update kind, whose parameters are the dataset's field names
// ("OLD_" before a name takes the field's old value).
class TOdUpdateSQL : public TOdUpdateObject {
    TL_CLASS(TOdUpdateSQL, TOdUpdateObject)
    explicit TOdUpdateSQL(TComponent* owner);
    ~TOdUpdateSQL() override;

    TStrings* GetModifySQL() const { return GetSQL(ukModify); }
    void SetModifySQL(TStrings* value) { SetSQL(ukModify, value); }
    TStrings* GetInsertSQL() const { return GetSQL(ukInsert); }
    void SetInsertSQL(TStrings* value) { SetSQL(ukInsert, value); }
    TStrings* GetDeleteSQL() const { return GetSQL(ukDelete); }
    void SetDeleteSQL(TStrings* value) { SetSQL(ukDelete, value); }
    TStrings* GetSQL(TUpdateKind updateKind) const;
    void SetSQL(TUpdateKind updateKind, TStrings* value);
    // The kind's query, made on first use and kept on the dataset's connection.
    TCustomOdQuery* GetQuery(TUpdateKind updateKind);
    void ExecSQL(TUpdateKind updateKind);
    // Fills the kind's parameters from the dataset's fields.
    void SetParams(TUpdateKind updateKind);
    // The field the kind's parameter at index took its value from in the last SetParams, and whether
    // that was the field's old value; nullptr when no such parameter was filled.
    TField* SourceField(TUpdateKind updateKind, int index, bool& old) const;

    TCustomOdDataSet* GetDataSet() const override { return dataSet_; }
    void SetDataSet(TCustomOdDataSet* dataSet) override;
    bool HasSQL(TUpdateKind updateKind) const override;
    void Apply(TUpdateKind updateKind) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    // Where a parameter takes its value from, found by name once and checked for every row.
    struct TSource {
        const TParam* Param = nullptr;
        std::string ParamName;
        TField* Field = nullptr;
        std::string FieldName;
        int FieldIndex = -1;
        // The dataset's change stamp when the field was last found in place: a field made anew, moved or
        // renamed changes it, so while it holds the field needs no checking.
        std::uint64_t Stamp = 0;
        bool Old = false;
        // Bytes of the field's native value with a terminator, when the parameter takes those bytes
        // as they are (0: the value goes through the field's variant).
        int NativeSize = 0;
    };
    void SQLChanged(TUpdateKind updateKind);
    const TSource& Source(TUpdateKind updateKind, int index, TParam* param);

    TCustomOdDataSet* dataSet_ = nullptr;
    TCustomOdQuery* queries_[3] = {};
    std::unique_ptr<TStringList, TObjectFree> lines_[3];
    std::vector<TSource> sources_[3];
    std::vector<char> native_;
};

enum TTableType { ttTable, ttView, ttSystem };
const TEnumInfo& EnumInfoOf(TTableType);
using TTableTypeSet = TSet<TTableType, 8>;

class TOdCatalog;
class TCatalogProcedure;

struct TCatalogTable {
    std::string Owner;
    std::string Name;
    TTableType TableType = ttTable;
    std::string Remarks;
};

struct TCatalogColumn {
    std::string ColumnName;
    short ColumnType = 0;
    short DataType = 0;
    std::string TypeName;
    int Precision = 0;
    short Scale = 0;
    short Radix = 0;
    short Nullable = 0;
    std::string Remarks;
    std::string DefaultValue;
};

// A list of owned records.
template <typename TRecord> class TCatalogList {
public:
    TRecord* Add() {
        items_.push_back(std::make_unique<TRecord>());
        return items_.back().get();
    }
    TRecord* GetItems(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
    int GetCount() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TRecord>> items_;
};

using TCatalogTables = TCatalogList<TCatalogTable>;
using TCatalogColumns = TCatalogList<TCatalogColumn>;

class TCatalogProcedure {
public:
    explicit TCatalogProcedure(TOdCatalog* catalog);
    ~TCatalogProcedure();

    std::string Owner;
    std::string Name;
    short ProcedureType = 0;
    std::string Remarks;
    // Read from the catalog on first use.
    TCatalogColumns* GetColumns();
    TStringList* GetColumnNames();

private:
    void ReadColumns();
    TOdCatalog* catalog_;
    TCatalogColumns columns_;
    std::unique_ptr<TStringList, TObjectFree> columnNames_;
    bool columnsStale_ = true;
};

class TCatalogProcedures {
public:
    explicit TCatalogProcedures(TOdCatalog* catalog) : catalog_(catalog) {}
    TCatalogProcedure* Add() {
        items_.push_back(std::make_unique<TCatalogProcedure>(catalog_));
        return items_.back().get();
    }
    TCatalogProcedure* GetItems(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
    int GetCount() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }

private:
    TOdCatalog* catalog_;
    std::vector<std::unique_ptr<TCatalogProcedure>> items_;
};

// The tables and stored procedures of a connection, each list read when first asked for after a change.
class TOdCatalog : public TComponent {
    TL_CLASS(TOdCatalog, TComponent)
    explicit TOdCatalog(TComponent* owner);
    ~TOdCatalog() override;

    THdbc* GethDbc() const { return hdbc_; }
    void SethDbc(THdbc* value);
    const std::string& GetTableOwner() const { return tableOwner_; }
    void SetTableOwner(const std::string& value);
    const std::string& GetTableName() const { return tableName_; }
    void SetTableName(const std::string& value);
    TTableTypeSet GetTableType() const { return tableType_; }
    void SetTableType(TTableTypeSet value);
    const std::string& GetProcedureOwner() const { return procedureOwner_; }
    void SetProcedureOwner(const std::string& value);
    const std::string& GetProcedureName() const { return procedureName_; }
    void SetProcedureName(const std::string& value);

    void Refresh();
    TCatalogTables* GetTables();
    TCatalogProcedures* GetProcedures();
    TStringList* GetTableNames();
    // Owner and name trimmed and compared without case; an empty owner matches any.
    TCatalogTable* FindTable(const std::string& owner, const std::string& name);
    TCatalogProcedure* FindProcedure(const std::string& owner, const std::string& name);
    THstmt* GetStatement() const { return statement_.get(); }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void CheckConnection();
    void ReadTables();
    void ReadProcedures();

    THdbc* hdbc_ = nullptr;
    std::string tableOwner_;
    std::string tableName_ = "%";
    TTableTypeSet tableType_{ttTable, ttView};
    std::string procedureOwner_;
    std::string procedureName_ = "%";
    std::unique_ptr<THstmt, TObjectFree> statement_;
    TCatalogTables tables_;
    TCatalogProcedures procedures_;
    std::unique_ptr<TStringList, TObjectFree> tableNames_;
    bool tablesStale_ = true;
    bool proceduresStale_ = true;
};

// The type of a catalog's TABLE_TYPE text ("TABLE", "VIEW", "SYSTEM TABLE"; anything else a table).
TTableType TableTypeOf(const std::string& text);
// A procedure name as the catalog reports it, cut before its first ";" ("SP1;1" is "SP1").
std::string CutProcedureSuffix(const std::string& name);
