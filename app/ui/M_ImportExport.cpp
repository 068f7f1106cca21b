// The import and export window. The grid edits the transfer's table list in place: the check and the file
// name; the table and its status only show. Before a run the window refuses what would fail every table
// alike (no delimiter, no escape character, a folder that cannot be made) with one message.
#include "app/ui/M_ImportExport.h"

#include "app/data/D_Main.h"
#include "app/ui/HelpTopics.h"
#include "app/ui/M_Main.h"
#include "controls/MemoryData.h"
#include "controls/Placement.h"
#include "controls/ToolEdit.h"
#include "dbtreelist/qmGrClms.h"
#include "platform/classes/StringList.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/StdCtrls.h"

#include <memory>

namespace {

// Lays out a grid over the transfer's in-memory table list with the options under it, and leaves
// the run itself to TTableTransfer. At a run RunTransfer closes the grid's editor, copies the
// controls into transfer->Options, has them checked and then starts. Export and Import stay
// disabled until SetConnection has given the transfer a connection. After the modal loop
// ShowImportExport returns imported_, which tells its caller whether to rebuild what it shows. The
// form storage keeps the options, but not the choice of tables.
constexpr int visibleRows = 12;

// The owner is also the parent, so it has to be a windowed control; the cast does not check it.
// The focus control is where the caption's ampersand key leads.
TLabel* Caption(TComponent* owner, const char* name, const char* caption, int left, int top,
                TWinControl* focus) {
    auto* label = PlaceControl<TLabel>(owner, static_cast<TWinControl*>(owner), name, left, top, 110, 16);
    label->SetCaption(caption);
    label->SetFocusControl(focus);
    return label;
}

} // namespace

TMImportExport::TMImportExport(TComponent* owner) : TForm(owner) {
    SetName("MImportExport");
    SetCaption("Import/Export");
    SetPosition(poMainFormCenter);
    SetClientWidth(560);
    transfer = new TTableTransfer(this);
    transfer->SetName("transfer");

    das = new TDataSource(this);
    das->SetName("das");
    das->SetDataSet(transfer->mmd);
    // The height is 0 until the columns exist and SetHeight below can ask the grid for its header.
    dbg = PlaceControl<TqmDBGrid>(this, this, "dbg", 8, 8, 544, 0);
    dbg->SetLookAndFeel(lfFlat);
    dbg->SetOptions(
        {egoColumnSizing, egoEditing, egoTabThrough, egoCanNavigation, egoImmediateEditor, egoDblClick});
    auto column = [this](const char* fieldName, TComponentClass columnClass, int width) {
        // The field name gives both the binding and the component name: Selected becomes
        // dbgSelected.
        TqmDBTreeListColumn* made = dbg->CreateColumnEx(columnClass, this);
        made->SetName(std::string("dbg") + fieldName);
        made->SetFieldName(fieldName);
        made->SetWidth(width);
        return made;
    };
    dbgSelected = static_cast<TqmDBGridCheckColumn*>(
        column("Selected", TComponentClass::Of<TqmDBGridCheckColumn>(), 60));
    dbgTableName = column("TableName", TComponentClass::Of<TqmDBGridMaskColumn>(), 170);
    dbgFileName = column("FileName", TComponentClass::Of<TqmDBGridMaskColumn>(), 200);
    dbgStatus = column("Status", TComponentClass::Of<TqmDBGridMaskColumn>(), 90);
    // The table and its status come from the run; only the check and the file are the user's.
    for (TqmDBTreeListColumn* shown : {dbgTableName, dbgStatus}) {
        shown->SetReadOnly(true);
        shown->SetDisableEditor(true);
    }
    dbg->SetDataSource(das);
    // Room for the header and twelve rows: with rows of 17 pixels that is the header plus 204 plus
    // 4.
    dbg->SetHeight(dbg->GetHeaderPanelHeight() + dbg->GetDefaultRowHeight() * visibleRows + 4);
    dbg->OnDblClick = [this](TObject*) {
        TqmTreeListHitInfo hit;
        dbg->CalcHitInfo(dbg->ScreenToClient(Mouse->GetCursorPos()), hit);
        // A double-click that hits no row, or another column, is ignored.
        if (hit.Node && hit.Header == dbgStatus->GetIndex()) ShowRowError();
    };

    // The controls under the grid are placed from here, so a change of row count or row height
    // moves them all along.
    const int optionsTop = dbg->GetTop() + dbg->GetHeight() + 14;
    cmbDelimiter = PlaceControl<TComboBox>(this, this, "cmbDelimiter", 120, optionsTop, 100, 21);
    // Tab is the word, not the character, and RunTransfer passes it on as the word.
    cmbDelimiter->GetItems()->SetText("Tab\r\n;\r\n,");
    cmbDelimiter->SetText("Tab");
    Caption(this, "lblDelimiter", "&Delimiter :", 8, optionsTop + 3, cmbDelimiter);
    edtEscape = PlaceControl<TEdit>(this, this, "edtEscape", 360, optionsTop, 30, 21);
    edtEscape->SetMaxLength(1);
    edtEscape->SetText("\\");
    Caption(this, "lblEscape", "Escape C&haracter :", 240, optionsTop + 3, edtEscape);
    dre = PlaceControl<TDirectoryEdit>(this, this, "dre", 120, optionsTop + 28, 432, 21);
    dre->SetDialogKind(dkWin32);
    dre->SetDialogOptions({sdAllowCreate, sdPerformCreate, sdPrompt});
    Caption(this, "lblDirectory", "&Directory :", 8, optionsTop + 31, dre);
    chkQuotes = PlaceControl<TCheckBox>(this, this, "chkQuotes", 8, optionsTop + 58, 130, 17);
    chkQuotes->SetCaption("Use &Quotes");
    chkEscapes = PlaceControl<TCheckBox>(this, this, "chkEscapes", 140, optionsTop + 58, 130, 17);
    chkEscapes->SetCaption("Use &Escapes");
    chkOrder = PlaceControl<TCheckBox>(this, this, "chkOrder", 272, optionsTop + 58, 140, 17);
    chkOrder->SetCaption("&Sort By Primary Key");
    chkAutoDeselect = PlaceControl<TCheckBox>(this, this, "chkAutoDeselect", 414, optionsTop + 58, 140, 17);
    chkAutoDeselect->SetCaption("Deselect &After Success");
    // These defaults, like the texts above, come before RestoreFormState, so stored values replace
    // them.
    for (TCheckBox* box : {chkQuotes, chkEscapes, chkOrder, chkAutoDeselect})
        box->SetChecked(true);
    SetClientHeight(optionsTop + 118);

    acl = new TActionList(this);
    acl->SetName("acl");
    // The field parameter is a reference to the member pointer, so the call fills the member; run
    // is moved into the handler, which outlives this call.
    auto action = [this](TAction*& field, const char* name, const char* caption, std::function<void()> run) {
        field = new TAction(this);
        field->SetName(name);
        field->SetActionList(acl);
        field->SetCaption(caption);
        field->OnExecute = [run = std::move(run)](TObject*) { run(); };
    };
    action(actReset, "actReset", "&Reset", [this] { FillTableList(); });
    action(actExport, "actExport", "E&xport", [this] { RunTransfer(tdExport); });
    action(actImport, "actImport", "&Import", [this] { RunTransfer(tdImport); });
    action(actClose, "actClose", "&Close", [this] { Close(); });
    // Reset and Close are left unhandled here; the other two follow the connection, so they are
    // disabled without one.
    acl->OnUpdate = [this](TBasicAction* basic, bool& handled) {
        if (basic == actExport || basic == actImport) {
            static_cast<TAction*>(basic)->SetEnabled(GetConnection() != nullptr);
            handled = true;
        }
    };
    // Four buttons of 75 with gaps of 8 start at 228, 311, 394 and 477; the last ends at 552,
    // level with the grid's right edge.
    int left = 560 - 4 * 83;
    for (TAction* button : {actReset, actExport, actImport, actClose}) {
        auto* control =
            PlaceControl<TButton>(this, this, (std::string("btn") + (button->GetName().c_str() + 3)).c_str(),
                                  left, GetClientHeight() - 33, 75, 25);
        control->SetAction(button);
        control->SetDefault(button == actExport);
        control->SetCancel(button == actClose);
        left += 83;
    }

    fms = new TFormStorage(this);
    fms->SetName("fms");
    // Inactive while the key, the section and the property list are set, so the restore below runs
    // with all of them in place.
    fms->SetActive(false);
    fms->SetUseRegistry(true);
    fms->SetIniFileName(MMain ? MMain->GetRegistryKey() : std::string());
    fms->SetIniSection("MImportExport");
    for (const char* stored : {"dre.Text", "chkEscapes.Checked", "chkOrder.Checked", "chkQuotes.Checked",
                               "edtEscape.Text", "cmbDelimiter.Text", "chkAutoDeselect.Checked"})
        fms->GetStoredProps()->Add(stored);
    fms->RestoreFormState();
    fms->SetActive(true);
    GetConstraints()->SetMinWidth(GetWidth());
    // The program's folder is no place for data: the files go beside the database unless chosen.
    const std::string databaseFolder = DMain ? ExtractFileDir(DMain->GetDatabaseName()) : std::string();
    dre->SetInitialDir(databaseFolder);
    // A restored folder is kept; only an empty box takes the database's folder.
    if (dre->GetText().empty()) dre->SetText(databaseFolder);
    SetHelpKey(this, [] { ShowHelpTopic("HowDatabaseImportExport.html"); });
}

// The transfer keeps the connection; GetConnection reads it back from there, which is what enables
// Export and Import.
void TMImportExport::SetConnection(THdbc* value) {
    transfer->SetConnection(value);
}

void TMImportExport::FillTableList() {
    transfer->FillTableList();
}

void TMImportExport::RunTransfer(TTransferDirection direction) {
    // A file name still in the grid's editor belongs to this run.
    dbg->HideEditor();
    TqmMemoryData* list = transfer->mmd;
    // Only a row under edit is posted; the check or file name just changed is then in the list the
    // transfer reads.
    if (list->GetState() == dsEdit || list->GetState() == dsInsert) list->Post();
    TTransferOptions& options = transfer->Options;
    options.Delimiter = cmbDelimiter->GetText();
    options.EscapeCharacter = edtEscape->GetText();
    options.Folder = dre->GetText();
    options.Quotes = chkQuotes->GetChecked();
    options.Escapes = chkEscapes->GetChecked();
    options.Order = chkOrder->GetChecked();
    options.AutoDeselect = chkAutoDeselect->GetChecked();
    // Works on the options copied above, so it has to follow them, and it comes before a folder is
    // made.
    transfer->CheckOptions();
    if (!ForceDirectories(options.Folder))
        throw Exception(Format("The folder '%s' could not be created.", {options.Folder}));
    // Started after the checks, so that their messages do not appear under the hourglass; it ends
    // with the scope, also when the run raises.
    const TScreenCursor hourglass;
    // Set before the run: an import that raises half way may already have changed tables.
    if (direction == tdImport) imported_ = true;
    transfer->RunTransfer(direction);
}

void TMImportExport::ShowRowError() {
    TqmMemoryData* list = transfer->mmd;
    if (!list->GetActive() || list->IsEmpty()) return;
    const std::string status = list->FieldByName("Status")->GetAsString();
    const std::string errorText = list->FieldByName("ErrorText")->GetAsString();
    // A row without an error text shows its status instead; the icon follows the status alone.
    MessageDlg(errorText.empty() ? status : errorText, status == "Error" ? mtError : mtInformation,
               TMsgDlgButtons{mbOK}, 0);
}

bool ShowImportExport(THdbc* connection) {
    std::unique_ptr<TMImportExport, TObjectFree> window(new TMImportExport(MMain));
    window->SetConnection(connection);
    window->ShowModal();
    return window->GetImported();
}
