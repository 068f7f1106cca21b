// The import and export window. The list box shows a copy of the transfer's table list, read again after
// every change; edits go to the list by table name. Before a run the window refuses what would fail every
// table alike (no delimiter, no escape character, a folder that cannot be made) with one message.
#include "app/ui/M_ImportExport.h"

#include "app/data/D_Main.h"
#include "app/ui/HelpTopics.h"
#include "app/ui/M_Main.h"
#include "controls/MemoryData.h"
#include "controls/Placement.h"
#include "controls/ToolEdit.h"
#include "platform/classes/StringList.h"
#include "platform/db/Fields.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gdi.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/StdCtrls.h"

#include <memory>

namespace {

constexpr int rowHeight = 18;
constexpr int visibleRows = 12;

template <typename T>
T* Place(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width, int height) {
    auto* control = new T(owner);
    control->SetName(name);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

TLabel* Caption(TComponent* owner, const char* name, const char* caption, int left, int top,
                TWinControl* focus) {
    auto* label = Place<TLabel>(owner, static_cast<TWinControl*>(owner), name, left, top, 110, 16);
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
    SetClientHeight(420);
    transfer = new TTableTransfer(this);
    transfer->SetName("transfer");

    for (const auto& [left, text] :
         {std::pair{8 + CheckWidth, "Table"}, {TableRight + 12, "File"}, {FileRight + 12, "Status"}})
        Place<TLabel>(this, this, (std::string("lblHeader") + text).c_str(), left, 6, 100, 16)
            ->SetCaption(text);
    lstTables = Place<TListBox>(this, this, "lstTables", 8, 24, 544, rowHeight * visibleRows + 4);
    lstTables->SetStyle(lbOwnerDrawFixed);
    lstTables->SetItemHeight(rowHeight);
    lstTables->OnDrawItem = [this](TWinControl*, int index, TRect rect, TOwnerDrawState state) {
        DrawRow(index, rect, state.Contains(odSelected));
    };
    lstTables->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        const int row = lstTables->ItemAtPos(Point(x, y), true);
        if (button == mbLeft && row >= 0 && x < CheckWidth) ToggleRow(row);
    };
    lstTables->OnDblClick = [this](TObject*) {
        const TPoint point = lstTables->ScreenToClient(Mouse->GetCursorPos());
        const int row = lstTables->ItemAtPos(point, true);
        if (row >= 0 && point.X >= FileRight) ShowRowError(row);
    };
    lstTables->OnKeyPress = [this](TObject*, char& key) {
        if (key != ' ' || lstTables->GetItemIndex() < 0) return;
        ToggleRow(lstTables->GetItemIndex());
        key = 0;
    };
    lstTables->OnClick = [this](TObject*) { RowChosen(); };

    const int optionsTop = 24 + rowHeight * visibleRows + 14;
    edtFileName = Place<TEdit>(this, this, "edtFileName", 120, optionsTop, 432, 21);
    Caption(this, "lblFileName", "&File :", 8, optionsTop + 3, edtFileName);
    edtFileName->OnChange = [this](TObject*) {
        const int row = lstTables->GetItemIndex();
        if (row < 0 || edtFileName->GetText() == rows_[static_cast<std::size_t>(row)].FileName) return;
        SetRowField(row, "FileName", Variant(edtFileName->GetText()));
    };
    cmbDelimiter = Place<TComboBox>(this, this, "cmbDelimiter", 120, optionsTop + 28, 100, 21);
    cmbDelimiter->GetItems()->SetText("Tab\r\n;\r\n,");
    cmbDelimiter->SetText("Tab");
    Caption(this, "lblDelimiter", "&Delimiter :", 8, optionsTop + 31, cmbDelimiter);
    edtEscape = Place<TEdit>(this, this, "edtEscape", 360, optionsTop + 28, 30, 21);
    edtEscape->SetMaxLength(1);
    edtEscape->SetText("\\");
    Caption(this, "lblEscape", "Escape C&haracter :", 240, optionsTop + 31, edtEscape);
    dre = Place<TDirectoryEdit>(this, this, "dre", 120, optionsTop + 56, 432, 21);
    dre->SetDialogOptions({sdAllowCreate, sdPerformCreate, sdPrompt});
    Caption(this, "lblDirectory", "&Directory :", 8, optionsTop + 59, dre);
    chkQuotes = Place<TCheckBox>(this, this, "chkQuotes", 8, optionsTop + 86, 130, 17);
    chkQuotes->SetCaption("Use &Quotes");
    chkEscapes = Place<TCheckBox>(this, this, "chkEscapes", 140, optionsTop + 86, 130, 17);
    chkEscapes->SetCaption("Use &Escapes");
    chkOrder = Place<TCheckBox>(this, this, "chkOrder", 272, optionsTop + 86, 140, 17);
    chkOrder->SetCaption("&Sort By Primary Key");
    chkAutoDeselect = Place<TCheckBox>(this, this, "chkAutoDeselect", 414, optionsTop + 86, 140, 17);
    chkAutoDeselect->SetCaption("Deselect &After Success");
    for (TCheckBox* box : {chkQuotes, chkEscapes, chkOrder, chkAutoDeselect})
        box->SetChecked(true);

    acl = new TActionList(this);
    acl->SetName("acl");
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
    acl->OnUpdate = [this](TBasicAction* basic, bool& handled) {
        if (basic == actExport || basic == actImport) {
            static_cast<TAction*>(basic)->SetEnabled(GetConnection() != nullptr);
            handled = true;
        }
    };
    int left = 560 - 4 * 83;
    for (TAction* button : {actReset, actExport, actImport, actClose}) {
        auto* control =
            Place<TButton>(this, this, (std::string("btn") + (button->GetName().c_str() + 3)).c_str(), left,
                           420 - 33, 75, 25);
        control->SetAction(button);
        control->SetDefault(button == actExport);
        control->SetCancel(button == actClose);
        left += 83;
    }

    fms = new TFormStorage(this);
    fms->SetName("fms");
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
    if (dre->GetText().empty()) dre->SetText(databaseFolder);
    SetHelpKey(this, [] { ShowHelpTopic("HowDatabaseImportExport.html"); });
}

void TMImportExport::SetConnection(THdbc* value) {
    if (GetConnection() == value) return;
    transfer->SetConnection(value);
    ReadRows();
}

void TMImportExport::FillTableList() {
    transfer->FillTableList();
    ReadRows();
}

void TMImportExport::RunTransfer(TTransferDirection direction) {
    TTransferOptions& options = transfer->Options;
    options.Delimiter = cmbDelimiter->GetText();
    options.EscapeCharacter = edtEscape->GetText();
    options.Folder = dre->GetText();
    options.Quotes = chkQuotes->GetChecked();
    options.Escapes = chkEscapes->GetChecked();
    options.Order = chkOrder->GetChecked();
    options.AutoDeselect = chkAutoDeselect->GetChecked();
    if (options.Delimiter.empty()) throw Exception("You must specify a Delimiter");
    if (options.EscapeCharacter.empty()) throw Exception("You must specify an Escape character");
    if (!ForceDirectories(options.Folder))
        throw Exception(Format("The folder '%s' could not be created.", {options.Folder}));
    const TScreenCursor hourglass;
    try {
        transfer->RunTransfer(direction);
    } catch (...) {
        ReadRows();
        throw;
    }
    ReadRows();
}

void TMImportExport::ShowRowError(int row) {
    const TRow& shown = rows_.at(static_cast<std::size_t>(row));
    MessageDlg(shown.ErrorText.empty() ? shown.Status : shown.ErrorText,
               shown.Status == "Error" ? mtError : mtInformation, TMsgDlgButtons{mbOK}, 0);
}

void TMImportExport::ToggleRow(int row) {
    SetRowField(row, "Selected", Variant(!rows_.at(static_cast<std::size_t>(row)).Selected));
}

void TMImportExport::SetRowField(int row, const char* field, const Variant& value) {
    TqmMemoryData* list = transfer->mmd;
    if (!list->Locate("TableName", Variant(rows_.at(static_cast<std::size_t>(row)).TableName), {})) return;
    list->Edit();
    list->FieldByName(field)->SetAsVariant(value);
    list->Post();
    ReadRows();
}

void TMImportExport::ReadRows() {
    TqmMemoryData* list = transfer->mmd;
    rows_.clear();
    if (list->GetActive())
        for (list->First(); !list->GetEof(); list->Next())
            rows_.push_back(
                {list->FieldByName("Selected")->GetAsBoolean(), list->FieldByName("TableName")->GetAsString(),
                 list->FieldByName("FileName")->GetAsString(), list->FieldByName("Status")->GetAsString(),
                 list->FieldByName("ErrorText")->GetAsString()});
    const int index = lstTables->GetItemIndex();
    TStrings* items = lstTables->GetItems();
    items->BeginUpdate();
    items->Clear();
    for (const TRow& row : rows_)
        items->Add(row.TableName);
    items->EndUpdate();
    // The list stands on a row, as a grid does, so the file edit always names one.
    lstTables->SetItemIndex(index >= 0 && index < static_cast<int>(rows_.size()) ? index
                            : rows_.empty()                                      ? -1
                                                                                 : 0);
    RowChosen();
    lstTables->Invalidate();
}

void TMImportExport::RowChosen() {
    const int row = lstTables->GetItemIndex();
    edtFileName->SetText(row >= 0 ? rows_[static_cast<std::size_t>(row)].FileName : std::string());
}

void TMImportExport::DrawRow(int index, TRect rect, bool selected) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    const TRow& row = rows_[static_cast<std::size_t>(index)];
    TCanvas* canvas = lstTables->GetCanvas();
    canvas->GetBrush()->SetColor(selected ? clHighlight : clWindow);
    canvas->FillRect(rect);
    TRect check = Rect(rect.Left + 4, rect.Top + 2, rect.Left + 4 + 14, rect.Top + 16);
    DrawFrameControl(canvas->GetHandle(), check, DFC_BUTTON,
                     DFCS_BUTTONCHECK | (row.Selected ? UINT(DFCS_CHECKED) : UINT(0)));
    canvas->GetFont()->SetColor(selected ? clHighlightText : clWindowText);
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->TextRect(Rect(rect.Left + CheckWidth, rect.Top, TableRight, rect.Bottom), rect.Left + CheckWidth,
                     rect.Top + 2, row.TableName);
    canvas->TextRect(Rect(TableRight + 4, rect.Top, FileRight, rect.Bottom), TableRight + 4, rect.Top + 2,
                     row.FileName);
    if (row.Status == "Error" && !selected) canvas->GetFont()->SetColor(clRed);
    const int statusWidth = canvas->TextWidth(row.Status);
    const int statusLeft = FileRight + (rect.Right - FileRight - statusWidth) / 2;
    canvas->TextRect(Rect(FileRight + 4, rect.Top, rect.Right, rect.Bottom), statusLeft, rect.Top + 2,
                     row.Status);
    canvas->GetBrush()->SetStyle(bsSolid);
}

void ShowImportExport(THdbc* connection) {
    std::unique_ptr<TMImportExport, TObjectFree> window(new TMImportExport(MMain));
    window->SetConnection(connection);
    window->ShowModal();
    // While the controls still show what the user chose.
    window->fms->SaveFormState();
}
