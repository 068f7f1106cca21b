// The reference data module: the seven lookup tables as one tree (a node per table, its rows below),
// read by one query built from templates, and rows written through statements expanded per table.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/forms/Forms.h"

#include <string>

class TDataSource;
class TOdQuery;

struct TReferenceTable {
    const char* TableName;
    const char* Caption;
};
// Indexed 1 to 7; entry 0 is unused.
extern const TReferenceTable ReferenceTables[8];
inline constexpr int ReferenceTableCount = 7;

class TDReference : public TDataModule {
    TL_CLASS(TDReference, TDataModule)
    explicit TDReference(TComponent* owner);
    ~TDReference() override;

    // "$" becomes the table name of the entry, "@" its caption, "#" its index.
    static std::string ExpandTemplate(const std::string& text, int tableIndex);

    TOdQuery* qrySelect = nullptr;
    TOdQuery* qryUpdate = nullptr;
    TDataSource* dasSelect = nullptr;

private:
    void BuildTreeSql();
    void qrySelectUpdateRecord(TDataSet* dataSet, TUpdateKind updateKind, bool& apply);
    void qrySelectBeforeInsert(TDataSet* dataSet);
    void qrySelectNewRecord(TDataSet* dataSet);
    void qrySelectBeforeDelete(TDataSet* dataSet);

    std::string insertParentTreeId_;
    int insertTableIndex_ = 0;
};
