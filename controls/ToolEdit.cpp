// Combo edits with a button, and the file and folder edits. The button sits in a small window
// of its own inside the edit's right edge, and the edit's text stops before it; the file and
// folder edits fill the text from a dialog or from a file manager's drop.
#include "controls/ToolEdit.h"

#include "controls/BrowseFolder.h"
#include "platform/classes/Properties.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Resources.h"
#include "platform/forms/ShellApi.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gdi.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"

#include <algorithm>

// Keeps a button, its container and the room left for text in step as the size, font or picture of
// an edit changes. A click or the shortcut key ends in the virtual DoButtonAction. The file and
// folder edits extend it to ask OnBeforeDialog, run a dialog, take the focus back, call
// OnAfterDialog and then write the text. Dropped names reach the same text through
// TakeDroppedName. The text limit and the drop registration belong to the window handle, so
// CreateWnd sets them up again for a new window.
const TEnumInfo& EnumInfoOf(TGlyphKind) {
    static const TEnumInfo info("TGlyphKind", {"gkCustom", "gkDefault", "gkDropDown", "gkEllipsis"});
    return info;
}

const TEnumInfo& EnumInfoOf(TFileDialogKind) {
    static const TEnumInfo info("TFileDialogKind", {"dkOpen", "dkSave", "dkOpenPicture", "dkSavePicture"});
    return info;
}

const TEnumInfo& EnumInfoOf(TDirDialogKind) {
    static const TEnumInfo info("TDirDialogKind", {"dkVCL", "dkWin32"});
    return info;
}

namespace {

constexpr int DefaultButtonWidth = 21;

const TPublished<TCustomComboEdit> comboEditProperties{
    {"ReadOnly", &TCustomComboEdit::GetReadOnly, &TCustomComboEdit::SetReadOnly},
    {"DirectInput", &TCustomComboEdit::GetDirectInput, &TCustomComboEdit::SetDirectInput},
    {"ClickKey", &TCustomComboEdit::GetClickKey, &TCustomComboEdit::SetClickKey},
    {"ButtonWidth", &TCustomComboEdit::GetButtonWidth, &TCustomComboEdit::SetButtonWidth},
    {"ButtonHint", &TCustomComboEdit::GetButtonHint, &TCustomComboEdit::SetButtonHint},
    {"GlyphKind", &TCustomComboEdit::GetGlyphKind, &TCustomComboEdit::SetGlyphKind},
    {"Glyph", &TCustomComboEdit::GetGlyph, &TCustomComboEdit::SetGlyph},
    {"NumGlyphs", &TCustomComboEdit::GetNumGlyphs, &TCustomComboEdit::SetNumGlyphs},
};
const TPublished<TFileDirEdit> fileDirEditProperties{
    {"AcceptFiles", &TFileDirEdit::GetAcceptFiles, &TFileDirEdit::SetAcceptFiles},
};
const TPublished<TFilenameEdit> filenameEditProperties{
    {"DialogKind", &TFilenameEdit::GetDialogKind, &TFilenameEdit::SetDialogKind},
    {"DefaultExt", &TFilenameEdit::GetDefaultExt, &TFilenameEdit::SetDefaultExt},
    {"FileName", &TFilenameEdit::GetFileName, &TFilenameEdit::SetFileName},
    {"Filter", &TFilenameEdit::GetFilter, &TFilenameEdit::SetFilter},
    {"FilterIndex", &TFilenameEdit::GetFilterIndex, &TFilenameEdit::SetFilterIndex},
    {"InitialDir", &TFilenameEdit::GetInitialDir, &TFilenameEdit::SetInitialDir},
    {"DialogOptions", &TFilenameEdit::GetDialogOptions, &TFilenameEdit::SetDialogOptions},
    {"DialogTitle", &TFilenameEdit::GetDialogTitle, &TFilenameEdit::SetDialogTitle},
    {"FileEditStyle", &TFilenameEdit::GetFileEditStyle, &TFilenameEdit::SetFileEditStyle},
    {"HistoryList", &TFilenameEdit::GetHistoryList, &TFilenameEdit::SetHistoryList},
};
const TPublished<TDirectoryEdit> directoryEditProperties{
    {"DialogKind", &TDirectoryEdit::GetDialogKind, &TDirectoryEdit::SetDialogKind},
    {"DialogText", &TDirectoryEdit::GetDialogText, &TDirectoryEdit::SetDialogText},
    {"DialogOptions", &TDirectoryEdit::GetDialogOptions, &TDirectoryEdit::SetDialogOptions},
    {"InitialDir", &TDirectoryEdit::GetInitialDir, &TDirectoryEdit::SetInitialDir},
    {"MultipleDirs", &TDirectoryEdit::GetMultipleDirs, &TDirectoryEdit::SetMultipleDirs},
};

// The file and folder edits' button picture, loaded once and kept for the program's run.
TBitmap* FileEditBitmap() {
    static const std::unique_ptr<TBitmap, TObjectFree> bitmap = [] {
        std::unique_ptr<TBitmap, TObjectFree> loaded(new TBitmap);
        LoadBitmapResource(*loaded, "FEDITBMP");
        return loaded;
    }();
    return bitmap.get();
}

// The arrow of a combo box's button.
TBitmap* DropDownArrowBitmap() {
    static const std::unique_ptr<TBitmap, TObjectFree> bitmap = [] {
        std::unique_ptr<TBitmap, TObjectFree> arrow(new TBitmap);
        arrow->SetSize(7, 4);
        TCanvas* canvas = arrow->GetCanvas();
        canvas->GetBrush()->SetColor(clFuchsia);
        canvas->FillRect(Rect(0, 0, 7, 4));
        // Each row loses a pixel at both ends: row 0 spans x 0 to 6 and row 3 is the single pixel
        // at 3. The fuchsia left around them becomes transparent.
        for (int row = 0; row < 4; ++row)
            for (int x = row; x <= 6 - row; ++x)
                canvas->SetPixels(x, row, clBlack);
        arrow->SetTransparentColor(clFuchsia);
        return arrow;
    }();
    return bitmap.get();
}

// The first token of a command line, whole: a quoted name without its quotes, else up to a blank.
std::string FirstCommandToken(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    if (text[start] == '"') {
        // A quote that is never closed takes the rest of the text. In "/a b" /c the quotes stand
        // at 0 and 5, so the 4 characters from position 1 give /a b.
        const std::size_t end = text.find('"', start + 1);
        return text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
    const std::size_t end = text.find_first_of(" \t", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

// Makes text that FirstCommandToken can read back whole, since a bare /a b.txt would be cut to /a.
// A leading quote is left alone, so quoting a second time changes nothing.
std::string QuoteIfSpaced(const std::string& name) {
    if (name.find(' ') == std::string::npos || (!name.empty() && name.front() == '"')) return name;
    return "\"" + name + "\"";
}

// The whole text is tried first, so that an existing file with an unquoted blank in its name is
// not cut at the blank. A name that QuoteIfSpaced has quoted normally fails that test and loses
// its quotes in FirstCommandToken.
std::string NormalFileName(const std::string& text) {
    if (FileExists(text)) return text;
    return FirstCommandToken(text);
}

// The bitmap is 6 pixels narrower than the button but at least 1 wide: a button of 21 gives 15,
// and one of 5 still gives 1.
TBitmap* MakeEllipsisBitmap(int buttonWidth) {
    const int width = std::max(1, buttonWidth - 6);
    auto* bitmap = new TBitmap;
    bitmap->SetMonochrome(true);
    bitmap->SetSize(width, 4);
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, width, 4));
    const int gap = std::clamp((buttonWidth - 6) / 2, 1, 3);
    int x = (buttonWidth - 6 - 2 * gap) / 2;
    canvas->GetBrush()->SetColor(clBlack);
    for (int dot = 0; dot < 3; ++dot, x += 2 + gap)
        canvas->FillRect(Rect(x, 1, x + 2, 3));
    return bitmap;
}

// ---------------------------------------------------------------------------------------------
// The button

TEditButton::TEditButton(TComponent* owner, TCustomComboEdit* edit) : TqmSpeedButton(owner), edit_(edit) {
    SetControlStyle(GetControlStyle() + csReplicatable);
    SetParentShowHint(true);
}

void TEditButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // The focus moves before the base handles the press. The left mouse button is still down then,
    // so the edit's DoEnter leaves the selection alone instead of selecting all the text.
    if (button == mbLeft && edit_->GetTabStop() && edit_->CanFocus() && !edit_->Focused()) edit_->SetFocus();
    TqmSpeedButton::MouseDown(button, shift, x, y);
}

void TEditButton::Paint() {
    TqmSpeedButton::Paint();
    if (GetState() == bsDown || GetState() == bsExclusive) return;
    TCanvas* canvas = GetCanvas();
    canvas->GetPen()->SetColor(clBtnFace);
    canvas->MoveTo(0, 0);
    canvas->LineTo(0, GetHeight() - 1);
    canvas->GetPen()->SetColor(clBtnHighlight);
    canvas->MoveTo(1, 1);
    canvas->LineTo(1, GetHeight() - 2);
}

// ---------------------------------------------------------------------------------------------
// The combo edit

TCustomComboEdit::TCustomComboEdit(TComponent* owner) : TCustomMaskEdit(owner) {
    // The size is set before container_ exists. SetBounds allows for that: it tests container_
    // and, while constructing_ is true, does not force the minimum height.
    SetHeight(21);
    container_ = new TWinControl(this);
    container_->SetControlStyle(container_->GetControlStyle() + csReplicatable);
    container_->SetBounds(0, 0, DefaultButtonWidth, 17);
    container_->SetColor(clBtnFace);
    container_->SetParent(this);
    button_ = new TEditButton(this, this);
    button_->SetAlign(alClient);
    button_->SetParent(container_);
    button_->OnClick = [this](TObject*) { ButtonClicked(); };
    // From here on SetBounds enforces MinHeight and SetButtonWidth does its full work, which
    // derived constructors such as TFileDirEdit's already rely on.
    constructing_ = false;
}

TCustomComboEdit::~TCustomComboEdit() = default;

void TCustomComboEdit::ApplyInputFlags() {
    // The inner edit refuses typing for either reason, but GetReadOnly reports readOnly_ alone.
    // With DirectInput off the user can't type, yet the button still acts.
    TCustomEdit::SetReadOnly(readOnly_ || !directInput_);
}

void TCustomComboEdit::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    ApplyInputFlags();
}

void TCustomComboEdit::SetDirectInput(bool value) {
    if (value == directInput_) return;
    directInput_ = value;
    ApplyInputFlags();
}

int TCustomComboEdit::GetButtonWidth() const {
    return button_->GetWidth();
}

void TCustomComboEdit::SetButtonWidth(int value) {
    if (value == button_->GetWidth() && value == container_->GetWidth()) return;
    container_->SetVisible(value > 1);
    if (constructing_) {
        container_->SetWidth(value);
        button_->SetWidth(value);
        return;
    }
    if (value >= GetClientWidth()) return;
    container_->SetWidth(value);
    button_->SetWidth(value);
    button_->SetControlStyle(button_->GetControlStyle() - csFixedWidth);
    if (HandleAllocated()) RecreateWnd();
    // The ellipsis picture is drawn for a given button width, so it has to be made again after the
    // width has changed.
    ApplyGlyphKind();
    PlaceButton();
}

const std::string& TCustomComboEdit::GetButtonHint() const {
    return button_->GetHint();
}

void TCustomComboEdit::SetButtonHint(const std::string& value) {
    button_->SetHint(value);
}

TBitmap* TCustomComboEdit::GetGlyph() const {
    return button_->GetGlyph();
}

void TCustomComboEdit::SetGlyph(TBitmap* value) {
    button_->SetGlyph(value);
    glyphKind_ = gkCustom;
}

int TCustomComboEdit::GetNumGlyphs() const {
    return button_->GetNumGlyphs();
}

void TCustomComboEdit::SetNumGlyphs(int value) {
    // The built-in pictures are used as one image each, so a count other than 1 is accepted for
    // custom glyphs alone.
    button_->SetNumGlyphs(glyphKind_ == gkCustom ? value : 1);
}

void TCustomComboEdit::SetGlyphKind(TGlyphKind value) {
    if (value == glyphKind_) return;
    glyphKind_ = value;
    // While a stored form is being read, a custom kind starts from an empty button. This clears
    // the default picture that a derived constructor has put there.
    if (value == gkCustom && GetComponentState().Contains(csReading)) button_->SetGlyph(nullptr);
    ApplyGlyphKind();
    if (value == gkDefault && !button_->GetGlyph()->GetEmpty()) {
        // One image plus 6 pixels, but a wider button keeps its width: a 16-pixel image asks for
        // 22, which widens a 21-pixel button and leaves a 30-pixel one.
        const int width = button_->GetGlyph()->GetWidth() / button_->GetNumGlyphs() + 6;
        SetButtonWidth(std::max(width, GetButtonWidth()));
    } else if (value == gkDropDown) {
        // This has to come before csFixedWidth is added, because SetButtonWidth takes that mark
        // off again when it sets a new width.
        SetButtonWidth(GetSystemMetrics(SM_CXVSCROLL));
        button_->SetControlStyle(button_->GetControlStyle() + csFixedWidth);
    }
}

void TCustomComboEdit::ApplyGlyphKind() {
    switch (glyphKind_) {
    case gkDropDown:
        button_->SetGlyph(DropDownArrowBitmap());
        button_->SetNumGlyphs(1);
        break;
    case gkEllipsis: {
        std::unique_ptr<TBitmap, TObjectFree> dots(MakeEllipsisBitmap(GetButtonWidth()));
        button_->SetGlyph(dots.get());
        button_->SetNumGlyphs(1);
        break;
    }
    case gkDefault: {
        bool mustFree = false;
        TBitmap* bitmap = GetDefaultBitmap(mustFree);
        if (!bitmap) break;
        button_->SetGlyph(bitmap);
        button_->SetNumGlyphs(1);
        if (mustFree) bitmap->Free();
        break;
    }
    case gkCustom:
        break;
    }
}

// The mouse click and ClickKey both come through here, so a read-only edit ignores them. A direct
// call of DoButtonAction skips the test.
void TCustomComboEdit::ButtonClicked() {
    if (!GetReadOnly()) DoButtonAction();
}

void TCustomComboEdit::DoButtonAction() {
    if (OnButtonClick) OnButtonClick(this);
}

int TCustomComboEdit::TextHeight() {
    TBitmap surface;
    surface.SetSize(1, 1);
    TCanvas* canvas = surface.GetCanvas();
    const int systemHeight = canvas->TextHeight("M");
    canvas->SetFont(GetFont());
    return std::min(systemHeight, canvas->TextHeight("M"));
}

int TCustomComboEdit::MinHeight() {
    // With a text height of 13 and 1-pixel borders this is 13 + 4 + 1 = 18.
    return TextHeight() + 4 * GetSystemMetrics(SM_CYBORDER) + 1;
}

void TCustomComboEdit::SetBounds(int left, int top, int width, int height) {
    // While a form loads, the stored height is taken as it is; later a smaller one is raised to
    // the minimum.
    if (!constructing_ && !GetComponentState().Contains(csLoading)) height = std::max(height, MinHeight());
    TCustomMaskEdit::SetBounds(left, top, width, height);
    if (container_) PlaceButton();
}

// The edit's own frame is inside its client area here, so the button keeps 2 pixels off the
// edges that a sunken border would cover.
void TCustomComboEdit::PlaceButton() {
    // The button's own width decides and the container follows. In a client area of 100 by 21 a
    // 21-pixel button puts the framed container at x 77, y 2, with a size of 21 by 17.
    const int width = button_->GetWidth();
    if (GetBorderStyle() == bsSingle)
        container_->SetBounds(GetClientWidth() - width - 2, 2, width, std::max(GetClientHeight() - 4, 0));
    else
        container_->SetBounds(GetClientWidth() - width, 0, width, GetClientHeight());
    button_->SetHeight(container_->GetHeight());
    LimitTextArea();
}

void TCustomComboEdit::LimitTextArea() {
    // The limit is kept in the window, so without a handle there is nothing to set yet; CreateWnd
    // calls this again.
    if (!HandleAllocated()) return;
    const int buttonRoom = container_->GetVisible() ? container_->GetWidth() : 0;
    // With a client width of 100 and a 21-pixel button the text ends at 77, where the framed
    // container starts. A hidden container takes no room, and the text then runs to 98.
    TRect area = Rect(0, 0, GetClientWidth() - buttonRoom - 2, GetClientHeight() + 1);
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&area));
}

void TCustomComboEdit::CreateWnd() {
    TCustomMaskEdit::CreateWnd();
    container_->BringToFront();
    LimitTextArea();
}

void TCustomComboEdit::DoEnter() {
    // Entered by a click (on the button too) the selection stays as the click leaves it.
    const bool autoSelect = GetAutoSelect();
    if (autoSelect && directInput_ && GetKeyState(VK_LBUTTON) >= 0) SelectAll();
    // Auto-select is off during the base call so that the base does not select the text after a
    // click. The old value is put back whether the call returns or throws.
    SetAutoSelect(false);
    try {
        TCustomMaskEdit::DoEnter();
    } catch (...) {
        SetAutoSelect(autoSelect);
        throw;
    }
    SetAutoSelect(autoSelect);
}

void TCustomComboEdit::EnabledChanged() {
    TCustomMaskEdit::EnabledChanged();
    button_->SetEnabled(GetEnabled());
}

void TCustomComboEdit::FontChanged() {
    TCustomMaskEdit::FontChanged();
    LimitTextArea();
}

void TCustomComboEdit::Dispatch(TMessage& message) {
    // The base runs first, since the edit makes its own caret while handling the message. Focus
    // handlers may also move the focus on, so GetFocus is asked before the caret is replaced.
    TCustomMaskEdit::Dispatch(message);
    // The caret the edit made for itself gives way to one sized to the font.
    if (message.Msg == WM_SETFOCUS && HandleAllocated() && GetFocus() == GetHandle()) {
        CreateCaret(GetHandle(), nullptr, GetFont()->GetStyle().Contains(fsBold) ? 2 : 1, TextHeight());
        ShowCaret(GetHandle());
    }
}

void TCustomComboEdit::KeyDown(WORD& key, TShiftState shift) {
    // Handlers called by the base see the key before the button does, and one that sets it to 0
    // stops the shortcut, which is Alt+Down by default.
    TCustomMaskEdit::KeyDown(key, shift);
    if (key != 0 && clickKey_ != scNone && ShortCut(key, shift) == clickKey_ && GetButtonWidth() > 0) {
        ButtonClicked();
        key = 0;
    }
}

void TCustomComboEdit::KeyPress(char& key) {
    if (key == '\r' || key == 27) {
        // The form's default and cancel buttons act on these.
        if (TCustomForm* form = GetParentForm(this))
            form->Perform(CM_DIALOGKEY, static_cast<WPARAM>(key == '\r' ? VK_RETURN : VK_ESCAPE), 0);
    }
    TCustomMaskEdit::KeyPress(key);
    // Enter is cleared after the base call, so handlers still see it but the edit does not receive
    // it. Esc is passed on.
    if (key == '\r') key = 0;
}

// ---------------------------------------------------------------------------------------------
// File and folder edits

TFileDirEdit::TFileDirEdit(TComponent* owner) : TCustomComboEdit(owner) {
    // A virtual call made during this constructor stops at this class, so the picture comes from
    // TFileDirEdit's own GetDefaultBitmap, not from a later override.
    SetGlyphKind(gkDefault);
}

TBitmap* TFileDirEdit::GetDefaultBitmap(bool& mustFree) {
    mustFree = false;
    return FileEditBitmap();
}

void TFileDirEdit::SetAcceptFiles(bool value) {
    if (value == acceptFiles_) return;
    acceptFiles_ = value;
    if (HandleAllocated() && !GetComponentState().Contains(csDesigning)) DragAcceptFiles(GetHandle(), value);
}

void TFileDirEdit::CreateWnd() {
    TCustomComboEdit::CreateWnd();
    // Registration is lost with the old window, so it is repeated for a new one, for example after
    // SetButtonWidth recreates it.
    if (acceptFiles_ && !GetComponentState().Contains(csDesigning)) DragAcceptFiles(GetHandle(), true);
}

void TFileDirEdit::DestroyWnd() {
    if (acceptFiles_ && HandleAllocated()) DragAcceptFiles(GetHandle(), false);
    TCustomComboEdit::DestroyWnd();
}

void TFileDirEdit::DoBeforeDialog(std::string& name, bool& action) {
    if (OnBeforeDialog) OnBeforeDialog(this, name, action);
}

void TFileDirEdit::DoAfterDialog(std::string& name, bool& action) {
    if (OnAfterDialog) OnAfterDialog(this, name, action);
}

void TFileDirEdit::DoDropFiles() {
    if (OnDropFiles) OnDropFiles(this);
}

void TFileDirEdit::FocusAfterDialog() {
    if (CanFocus()) SetFocus();
}

void TFileDirEdit::DropFiles(TMessage& message) {
    message.Result = 0;
    auto drop = reinterpret_cast<HDROP>(message.WParam);
    // Frees the drop handle on each way out, including the early return and the exception
    // SetFileName raises for an invalid name.
    struct Release {
        HDROP drop;
        ~Release() { DragFinish(drop); }
    } release{drop};
    const UINT count = DragQueryFile(drop, DragQueryCount, nullptr);
    if (count == 0) return;
    ClearDroppedNames();
    const UINT taken = TakesManyNames() ? count : 1;
    for (UINT i = 0; i < taken; ++i) {
        std::string name;
        DragQueryFile(drop, i, &name);
        TakeDroppedName(name);
    }
    DoDropFiles();
}

void TFileDirEdit::Dispatch(TMessage& message) {
    if (message.Msg == WM_DROPFILES) {
        DropFiles(message);
        return;
    }
    TCustomComboEdit::Dispatch(message);
}

// ---------------------------------------------------------------------------------------------
// The file name edit

TFilenameEdit::TFilenameEdit(TComponent* owner) : TFileDirEdit(owner) {
    MakeDialog(dkOpen);
}

// The new dialog copies its settings from the old one before that is freed, so a change of kind
// keeps the filter, options and title. The first call comes from the constructor, finds no dialog
// and sets the starting values.
void TFilenameEdit::MakeDialog(TFileDialogKind kind) {
    TOpenDialog* made = nullptr;
    switch (kind) {
    case dkSave:
        made = new TSaveDialog(this);
        break;
    case dkOpenPicture:
        made = new TOpenPictureDialog(this);
        break;
    case dkSavePicture:
        made = new TSavePictureDialog(this);
        break;
    default:
        made = new TOpenDialog(this);
        break;
    }
    if (dialog_) {
        made->SetDefaultExt(dialog_->GetDefaultExt());
        made->SetFileName(dialog_->GetFileName());
        made->SetFilter(dialog_->GetFilter());
        made->SetFilterIndex(dialog_->GetFilterIndex());
        made->SetInitialDir(dialog_->GetInitialDir());
        made->SetOptions(dialog_->GetOptions());
        made->SetTitle(dialog_->GetTitle());
        made->SetFileEditStyle(dialog_->GetFileEditStyle());
        made->SetHistoryList(dialog_->GetHistoryList());
        dialog_->Free();
    } else {
        made->SetTitle("Browse");
        made->SetFilter("All files (*.*)|*.*");
        made->SetOptions(TOpenOptions{ofHideReadOnly});
    }
    dialog_ = made;
    dialogKind_ = kind;
}

void TFilenameEdit::SetDialogKind(TFileDialogKind value) {
    // The constructor calls MakeDialog directly, because dialogKind_ starts as dkOpen and this
    // test would leave dialog_ null.
    if (value == dialogKind_) return;
    MakeDialog(value);
}

void TFilenameEdit::SetDialogOptions(TOpenOptions value) {
    if (value == dialog_->GetOptions()) return;
    dialog_->SetOptions(value);
    multipleNames_ = value.Contains(ofAllowMultiSelect);
    if (!multipleNames_) selectedFiles_.clear();
}

std::string TFilenameEdit::GetFileName() const {
    return NormalFileName(GetText());
}

void TFilenameEdit::SetFileName(const std::string& value) {
    // The name is checked before the text is touched. An empty value skips the check and clears
    // the text.
    if (!value.empty() && !FileNameIsValid(NormalFileName(value)))
        throw EComboEditError(Format("Invalid file name - %s", {value}));
    SetText(QuoteIfSpaced(value));
    ClearDroppedNames();
}

std::string TFilenameEdit::LongPathText() {
    const std::string name = GetFileName();
    const std::string last = LongNameOfPath(name);
    return last.empty() ? name : ExtractFilePath(name) + last;
}

std::string TFilenameEdit::ShortPathText() {
    const std::string name = GetFileName();
    const std::string last = ShortNameOfPath(name);
    return last.empty() ? name : ExtractFilePath(name) + last;
}

void TFilenameEdit::TakeDroppedName(const std::string& name) {
    if (multipleNames_) {
        // SetFileName empties selectedFiles_, so the name is added after it. Dropping /a and then
        // /b leaves /a as the text and both names in the list.
        if (selectedFiles_.empty()) SetFileName(name);
        selectedFiles_.push_back(name);
    } else {
        SetFileName(name);
    }
}

void TFilenameEdit::ClearDroppedNames() {
    selectedFiles_.clear();
}

void TFilenameEdit::DoButtonAction() {
    TFileDirEdit::DoButtonAction();
    std::string name = NormalFileName(GetText());
    bool action = true;
    DoBeforeDialog(name, action);
    if (!action) return;
    try {
        if (FileNameIsValid(name)) {
            const std::string folder = ExcludeTrailingPathDelimiter(ExtractFilePath(name));
            if (FolderExists(folder)) SetInitialDir(folder);
            const std::string file = ExtractFileName(name);
            // Text such as /data/ has no file part: it still picks the folder, but the dialog
            // opens without a file name.
            if (file.empty() || !FileNameIsValid(file)) name.clear();
            dialog_->SetFileName(name);
        }
    } catch (const Exception&) {
        // The dialog opens with what could be set.
    }
    dialog_->SetHelpContext(GetHelpContext());
    action = dialog_->Execute();
    if (action) {
        name = dialog_->GetFileName();
        if (multipleNames_) selectedFiles_ = dialog_->GetFiles();
    }
    FocusAfterDialog();
    // This is called after a cancelled dialog too, with action false and the starting name. The
    // handler may change both, and the text is written if action is true afterwards.
    DoAfterDialog(name, action);
    if (!action) return;
    SetText(QuoteIfSpaced(name));
    SetInitialDir(ExcludeTrailingPathDelimiter(ExtractFilePath(dialog_->GetFileName())));
}

// ---------------------------------------------------------------------------------------------
// The folder edit

TDirectoryEdit::TDirectoryEdit(TComponent* owner) : TFileDirEdit(owner) {}

void TDirectoryEdit::PutName(const std::string& name) {
    const std::string text = GetText();
    // With several folders allowed the new one goes in front: adding /c to /a;/b gives /c;/a;/b.
    // Otherwise the name replaces the text.
    SetText(multipleDirs_ && !text.empty() ? name + ";" + text : name);
}

void TDirectoryEdit::TakeDroppedName(const std::string& name) {
    // A dropped file stands for its folder, so /data/a.txt gives /data. As PutName adds in front,
    // the last of several dropped folders ends up first.
    PutName(FileExists(name) ? ExcludeTrailingPathDelimiter(ExtractFilePath(name)) : name);
}

std::string TDirectoryEdit::PathText(std::string (*convert)(const std::string&)) {
    const std::string text = GetText();
    if (!multipleDirs_) return convert(text);
    std::string result;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string converted = convert(text.substr(start, end - start));
        // A piece that converts to nothing is left out with its separator: if /b does so in
        // /a;/b;/c, the result joins /a and /c.
        if (!converted.empty()) result += (result.empty() ? "" : ";") + converted;
        start = end + 1;
    }
    return result;
}

std::string TDirectoryEdit::LongPathText() {
    return PathText(&PathToLongNames);
}

std::string TDirectoryEdit::ShortPathText() {
    return PathText(&PathToShortNames);
}

void TDirectoryEdit::DoButtonAction() {
    TFileDirEdit::DoButtonAction();
    std::string name = GetText();
    bool action = true;
    DoBeforeDialog(name, action);
    if (!action) return;
    if (name.empty()) name = initialDir_.empty() ? "/" : initialDir_;
    if (!FolderExists(name)) name = "/";
    if (dialogKind_ == dkWin32)
        action = ChooseFolder(name, dialogText_, GetHelpContext());
    else
        action = SelectDirectory(name, dialogOptions_, GetHelpContext());
    FocusAfterDialog();
    DoAfterDialog(name, action);
    if (!action) return;
    // Removes the selected part so that the new name takes its place. With several folders
    // allowed, the unselected text stays behind the new name.
    SetSelText("");
    PutName(name);
    // OnAfterDialog may have changed the name, so it becomes the next starting folder only if it
    // is an existing folder.
    if (!name.empty() && FolderExists(name)) initialDir_ = name;
}
