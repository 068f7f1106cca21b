// Database creation (File > New): a small progress window while the engine creates the file through the
// utility database, the application login is added and given the right to create tables, and the whole
// schema is created as that login. The file is built under a temporary name beside the target and put in
// its place only when every step has succeeded, so a failure keeps the old file.
#pragma once

#include "platform/forms/Forms.h"

#include <string>

class TLabel;
class TProgressBar;
class THdbc;
class TOdQuery;

class TMCreateDatabase : public TForm {
    TL_CLASS(TMCreateDatabase, TForm)
    explicit TMCreateDatabase(TComponent* owner);

    // The full path of the file to create.
    const std::string& GetFileName() const { return fileName_; }
    void SetFileName(const std::string& value) { fileName_ = value; }
    // Runs the steps; the new file replaces any old one (and its log) only after the last step.
    void Execute();

    TLabel* lbl = nullptr;
    TProgressBar* pbr = nullptr;
    THdbc* Hdbc = nullptr;
    TOdQuery* qryCreateUser = nullptr;
    TOdQuery* qryGrant = nullptr;
    TOdQuery* qryCreateSchema = nullptr;

protected:
    // Brings the window to the front and shows a step's text and position at once.
    virtual void Progress(int position, const std::string& text);

private:
    void ConnectAs(const std::string& file, const char* userName, const char* password);
    void Build(const std::string& building);

    std::string fileName_;
};

// Creates the database file fileName with the current schema, showing the progress window meanwhile.
void CreateNewDatabase(const std::string& fileName);
