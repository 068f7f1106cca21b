// The table import and export behind File > Import/Export: the list of the open database's tables in an
// order in which every referenced table comes before the tables referring to it, the options of the
// transfer, and the engine's UNLOAD TABLE and LOAD TABLE run table by table. The window binds its grid to
// the list and its controls to the options.
#pragma once

#include "platform/classes/Component.h"

#include <string>

class THdbc;
class TOdCatalog;
class TOdQuery;
class TqmMemoryData;

enum TTransferDirection { tdImport, tdExport };

struct TTransferOptions {
    // "Tab" stands for the tab character.
    std::string Delimiter = "Tab";
    std::string EscapeCharacter = "\\";
    // The folder of the table files.
    std::string Folder;
    bool Quotes = true;
    bool Escapes = true;
    // Rows by primary key, export only.
    bool Order = true;
    // A table that succeeded is no longer selected.
    bool AutoDeselect = true;
};

class TTableTransfer : public TComponent {
    TL_CLASS(TTableTransfer, TComponent)
    explicit TTableTransfer(TComponent* owner);

    THdbc* GetConnection() const;
    // Another connection than the current one refills the list.
    void SetConnection(THdbc* value);

    // The list from the catalog, every table selected, numbered in the fixed order.
    void FillTableList();
    // Refuses options no table could be written with: an empty delimiter, one of more than one
    // character other than "Tab", an empty escape character.
    void CheckOptions() const;
    // Every selected table in list order, after CheckOptions; a table's error is kept in its row and
    // the run goes on.
    void RunTransfer(TTransferDirection direction);
    void TransferTable(TTransferDirection direction, const std::string& tableName,
                       const std::string& fileName);
    // The statement TransferTable runs, one clause a line.
    std::string TransferStatement(TTransferDirection direction, const std::string& tableName,
                                  const std::string& fileName) const;
    // A row's file: the folder joined with its FileName, unless that names a path of its own.
    std::string TableFile(const std::string& fileName) const;

    TTransferOptions Options;
    // Selected, TableName, FileName, FileExists, Status, ErrorText, Order.
    TqmMemoryData* mmd = nullptr;
    TOdCatalog* OdCatalog = nullptr;
    TOdQuery* qry = nullptr;
};
