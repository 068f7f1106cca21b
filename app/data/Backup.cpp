// Backup and restore. Folders and files are compared by what they are, not by how they are spelt: a
// trailing '/', "./" or a link names the same place, while another letter case is another file here.
#include "app/data/Backup.h"

#include "app/data/D_Main.h"
#include "app/data/Schema.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The same file or folder: the same device and inode when both exist, else the same canonical path.
bool SamePlace(const std::string& first, const std::string& second) {
    std::error_code error;
    const fs::path a = first.empty() ? fs::path(".") : fs::path(first);
    const fs::path b = second.empty() ? fs::path(".") : fs::path(second);
    if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
    return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

void Disconnect(THdbc* connection) {
    // Called on the way out of a failure, whose error is the one to report.
    try {
        connection->Disconnect();
    } catch (const Exception&) {}
}

} // namespace

void BackupDatabase(TDMain& dataModule, const std::string& folder, const TStatusText& status) {
    status("Backing up ..");
    THdbc* administrator = dataModule.HdbcDBA;
    try {
        administrator->Disconnect();
        administrator->SetAttributes(dataModule.Hdbc->GetAttributes());
        administrator->Connect();
        dataModule.qryDBA->Close();
        dataModule.qryDBA->GetSQL()->SetText("BACKUP DATABASE DIRECTORY " + StringLiteral(folder));
        dataModule.qryDBA->ExecSQL();
        administrator->Disconnect();
        status("Ready");
    } catch (...) {
        status("Error");
        Disconnect(administrator);
        throw;
    }
}

void RestoreDatabase(TDMain& dataModule, const std::string& source, const std::string& destination,
                     const TStatusText& status) {
    std::string sourceFile = source;
    sourceFile.erase(std::remove(sourceFile.begin(), sourceFile.end(), '"'), sourceFile.end());
    const std::string sourceFolder = ExtractFilePath(sourceFile);
    const std::string targetFolder = destination + PathDelim;
    if (SamePlace(sourceFolder, targetFolder)) throw Exception("Source and destination need to be different");
    if (!FileExists(sourceFile)) throw Exception("The source file you specified does not exist.");
    status("Restoring ..");
    try {
        const std::string target = targetFolder + ChangeFileExt(ExtractFileName(sourceFile), ".db");
        if (dataModule.GetActive() && SamePlace(target, dataModule.GetDatabaseName()))
            throw Exception("Cannot restore to the currently active database. Close the database first.");
        for (const char* extension : {".db", ".log"}) {
            const std::string name = ChangeFileExt(ExtractFileName(sourceFile), extension);
            ForceDirectories(targetFolder);
            if (!FileExists(sourceFolder + name)) continue;
            if (!CopyFile(sourceFolder + name, targetFolder + name, false))
                throw Exception(
                    Format("Could not copy '%s' to '%s'.", {sourceFolder + name, targetFolder + name}));
            if (std::string(extension) == ".db") DeleteJournals(targetFolder + name);
        }
        status("Ready");
    } catch (...) {
        status("Error");
        throw;
    }
}
