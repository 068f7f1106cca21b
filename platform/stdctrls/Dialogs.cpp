// The modal dialogs. With a test responder set, each dialog describes itself in a TModalRequest
// and takes the responder's answer as the user's; otherwise it runs a Qt dialog modally. What the
// answer means (a file that must exist, an overwrite to confirm, a folder to create) is checked
// here in both cases, so tests see the same rules as the user.
#include "platform/stdctrls/Dialogs.h"

#include "platform/forms/Background.h"
#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/Forms.h"
#include "platform/forms/MessageLog.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/StdCtrls.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <filesystem>

// Puts questions to the user and hands back checked answers. Every message box goes through
// RunMessageDialog, which takes its captions and results from one button table. A file dialog's
// Execute gets names from Ask and passes them to the virtual Accept, where a save dialog adds its
// overwrite question; those questions are message boxes too. Both SelectDirectory functions get a
// folder from AskFolder and then apply their own rules on missing folders. InputQuery and
// RunShowingProgress build small forms from the platform's own controls instead. A caller's string
// or a dialog's file name changes only once the answer is accepted.
const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

namespace {

// Ties a button to its caption and to the modal result it yields; an & in the caption marks the
// access key.
struct ButtonInfo {
    TMsgDlgBtn button;
    const char* caption;
    int result;
};

// The order matters: RunMessageDialog adds buttons in table order and makes the first one the
// default, whatever order the caller listed them in. A set of No and Yes therefore still defaults
// to Yes. Help yields mrNone, as it does not answer the question.
const ButtonInfo buttonTable[] = {
    {mbYes, "&Yes", mrYes},
    {mbNo, "&No", mrNo},
    {mbOK, "OK", mrOk},
    {mbCancel, "Cancel", mrCancel},
    {mbAbort, "&Abort", mrAbort},
    {mbRetry, "&Retry", mrRetry},
    {mbIgnore, "&Ignore", mrIgnore},
    {mbAll, "&All", mrAll},
    {mbNoToAll, "N&o to All", mrNoToAll},
    {mbYesToAll, "Yes to &All", mrYesToAll},
    {mbHelp, "&Help", mrNone},
};

// The answer when the dialog is closed without a button: Cancel, else No, else OK.
int EscapeResult(const TMsgDlgButtons& buttons) {
    // For Yes and No this gives mrNo. For Abort, Retry and Ignore none of the three tests matches,
    // so the result is mrCancel although no such button was shown. RunMessageDialog tries the same
    // order when it picks the escape button; keep the two in step.
    if (buttons.Contains(mbCancel)) return mrCancel;
    if (buttons.Contains(mbNo)) return mrNo;
    if (buttons.Contains(mbOK)) return mrOk;
    return mrCancel;
}

// The window a dialog of Qt's own belongs to: the active form's. The window manager keeps the dialog
// above it and minimises the two together, so the dialog never hides alone behind the form it blocks.
QWidget* ActiveFormWindow() {
    TCustomForm* active = Screen ? Screen->GetActiveForm() : nullptr;
    // The result is null before Screen exists, with no active form, or while that form is hidden;
    // the Qt dialog then simply has no parent window.
    return active && active->IsShowing() ? TWinControlAccess::HostOf(active)->widget.data() : nullptr;
}

// Shared by all the message functions. A null at leaves the placement to Qt, or the request's
// Position at its default. The return value is the modal result of the chosen button, or
// EscapeResult when no button was clicked.
int RunMessageDialog(const std::string& caption, const std::string& msg, TMsgDlgType type,
                     TMsgDlgButtons buttons, int helpContext, const TPoint* at) {
    // An empty set would leave the user nothing to press, so it becomes a lone OK.
    if (buttons.Empty()) buttons = TMsgDlgButtons{mbOK};
    // Logged before the two paths part, so that a message answered by a responder leaves the same
    // record as one on screen.
    LogShownMessage(caption, msg);
    if (HasModalResponder()) {
        TModalRequest request;
        request.Kind = mkMessageDialog;
        request.Caption = caption;
        request.Text = msg;
        request.DialogType = type;
        request.Buttons = MsgDlgButtonsMask(buttons);
        request.HelpContext = helpContext;
        if (at) request.Position = *at;
        // The responder's answer is returned as it is; it is not compared with the buttons
        // offered.
        return AskModalResponder(request);
    }
    QtSupport::EnsureApplication();
    QMessageBox box(ActiveFormWindow());
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(msg));
    box.setIcon(type == mtWarning        ? QMessageBox::Warning
                : type == mtError        ? QMessageBox::Critical
                : type == mtInformation  ? QMessageBox::Information
                : type == mtConfirmation ? QMessageBox::Question
                                         : QMessageBox::NoIcon);
    // Pairs each Qt button with its modal result. The buttons are custom ones, so the value of
    // exec() does not say which result was meant; the clicked button is looked up here afterwards.
    std::vector<std::pair<QAbstractButton*, int>> results;
    for (const ButtonInfo& info : buttonTable) {
        // Help is left out because its result, mrNone, is no answer to return.
        if (!buttons.Contains(info.button) || info.button == mbHelp) continue;
        QPushButton* button = box.addButton(QString::fromStdString(info.caption), QMessageBox::ActionRole);
        results.emplace_back(button, info.result);
        if (results.size() == 1) box.setDefaultButton(button);
    }
    // Escape and the frame's close button answer Cancel, else No, else OK, where there is one.
    for (const int escape : {int(mrCancel), int(mrNo), int(mrOk)}) {
        const auto found = std::find_if(results.begin(), results.end(),
                                        [escape](const auto& entry) { return entry.second == escape; });
        if (found == results.end()) continue;
        // Without this Qt would have to guess, since every button has the same role. Yes, No and
        // Cancel gives Cancel; Yes and No gives No. If none of the three results is present, no
        // escape button is set here.
        box.setEscapeButton(found->first);
        break;
    }
    if (at) box.move(at->X, at->Y);
    box.exec();
    for (const auto& [button, result] : results)
        if (box.clickedButton() == button) return result;
    // Reached when the clicked button is none of those added above, for example when the box
    // closed without a click.
    return EscapeResult(buttons);
}

// The title set on Application wins. Otherwise the program's file name is used without folder and
// extension, so a program file tool.exe gives "tool". Application is tested both times because a
// message may be shown before it exists.
std::string ApplicationTitle() {
    if (Application && !Application->GetTitle().empty()) return Application->GetTitle();
    return ChangeFileExt(ExtractFileName(Application ? Application->GetExeName() : std::string()), "");
}

} // namespace

// Each button sets the bit numbered by its enum value, so a button whose value is 2 contributes 4.
// Only buttons listed in buttonTable can appear in the mask.
int MsgDlgButtonsMask(const TMsgDlgButtons& buttons) {
    int mask = 0;
    for (const ButtonInfo& info : buttonTable)
        if (buttons.Contains(info.button)) mask |= 1 << info.button;
    return mask;
}

// The fixed words serve the four standard types; mtCustom leaves the switch and gets the
// application's title, the same caption ShowMessage uses.
std::string MsgDlgCaption(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return "Warning";
    case mtError:
        return "Error";
    case mtInformation:
        return "Information";
    case mtConfirmation:
        return "Confirm";
    case mtCustom:
        break;
    }
    return ApplicationTitle();
}

// The caption comes back with its & still in it, as in "&Yes"; a button missing from the table
// gives an empty string.
std::string MsgDlgButtonCaption(TMsgDlgBtn button) {
    for (const ButtonInfo& info : buttonTable)
        if (info.button == button) return info.caption;
    return "";
}

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    return RunMessageDialog(MsgDlgCaption(type), msg, type, buttons, helpContext, nullptr);
}

int MessageDlgPos(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x,
                  int y) {
    // The point lives on this stack frame, which is enough because RunMessageDialog only reads it
    // before it returns.
    const TPoint at = Point(x, y);
    return RunMessageDialog(MsgDlgCaption(type), msg, type, buttons, helpContext, &at);
}

void ShowMessage(const std::string& msg) {
    RunMessageDialog(ApplicationTitle(), msg, mtCustom, TMsgDlgButtons{mbOK}, 0, nullptr);
}

// The window is built only if RunInBackground calls the lambda; short work may finish without one.
// The lambda captures window and text by reference, so it must not be called once this function
// has returned.
void RunShowingProgress(const std::string& text, const std::function<void()>& work, unsigned delay) {
    // Declared outside the lambda so that the window stays up after the lambda ends and goes when
    // this function returns or throws. If it was never built, the pointer is null and nothing is
    // freed.
    std::unique_ptr<TForm, TObjectFree> window;
    RunInBackground(work, delay, [&] {
        window.reset(new TForm(Application));
        window->SetName("ProgressWindow");
        window->SetBorderStyle(bsDialog);
        // No icons on the frame: nothing here connects the window to the work, so closing it would
        // not stop anything.
        window->SetBorderIcons({});
        window->SetCaption(ApplicationTitle());
        window->SetPosition(poScreenCenter);
        window->SetClientWidth(360);
        window->SetClientHeight(48);
        auto* label = new TLabel(window.get());
        label->SetName("Text");
        // Leaves a margin of 16 on both sides: 16 + 328 + 16 is the client width of 360.
        label->SetBounds(16, 16, 328, 17);
        label->SetCaption(text);
        label->SetParent(window.get());
        // Show and not ShowModal, because the lambda has to return to RunInBackground while the
        // work goes on.
        window->Show();
        LogShownMessage(window->GetCaption(), text);
    });
}

// Translates the flags of the Windows call into a message dialog. The window handle is ignored;
// the box belongs to the active form, as for the other message functions.
int MessageBox(HWND, const std::string& text, const std::string& caption, UINT type) {
    TMsgDlgButtons buttons;
    // The lowest four bits select the buttons and the next four the icon. MB_YESNO |
    // MB_ICONQUESTION is 0x24, which splits into 4 for Yes and No and 0x20 for a confirmation.
    // Bits above these two groups are not read.
    switch (type & 0xF) {
    case MB_OKCANCEL:
        buttons = mbOKCancel;
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = mbAbortRetryIgnore;
        break;
    case MB_YESNOCANCEL:
        buttons = mbYesNoCancel;
        break;
    case MB_YESNO:
        buttons = TMsgDlgButtons{mbYes, mbNo};
        break;
    case MB_RETRYCANCEL:
        buttons = TMsgDlgButtons{mbRetry, mbCancel};
        break;
    // MB_OK has the value 0 and has no case of its own; it lands here with any unknown button
    // code.
    default:
        buttons = TMsgDlgButtons{mbOK};
        break;
    }
    TMsgDlgType dialogType = mtCustom;
    switch (type & 0xF0) {
    case MB_ICONHAND:
        dialogType = mtError;
        break;
    case MB_ICONQUESTION:
        dialogType = mtConfirmation;
        break;
    case MB_ICONEXCLAMATION:
        dialogType = mtWarning;
        break;
    case MB_ICONASTERISK:
        dialogType = mtInformation;
        break;
    // Without an icon flag the type stays mtCustom, which shows no icon; the caption is the
    // caller's in any case.
    default:
        break;
    }
    // The modal results have the values of the ID_ codes.
    return RunMessageDialog(caption, text, dialogType, buttons, 0, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Input query

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    // The form owns the controls made below, so freeing it frees them as well, on either way out
    // of the function.
    std::unique_ptr<TForm, TObjectFree> form(new TForm(Application));
    form->SetBorderStyle(bsDialog);
    form->SetCaption(caption);
    form->SetPosition(poScreenCenter);
    form->SetBounds(0, 0, 280, 130);
    auto* label = new TLabel(form.get());
    label->SetName("Prompt");
    label->SetBounds(8, 8, 260, 17);
    label->SetCaption(prompt);
    label->SetParent(form.get());
    auto* edit = new TEdit(form.get());
    edit->SetName("Value");
    edit->SetBounds(8, 30, 260, 25);
    edit->SetText(value);
    edit->SetParent(form.get());
    // An access key in the prompt then moves the focus to the edit box.
    label->SetFocusControl(edit);
    auto* ok = new TButton(form.get());
    ok->SetName("OK");
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    // Enter in the edit box presses this button, and SetCancel below does the same for Escape, so
    // the query can be answered without the mouse.
    ok->SetDefault(true);
    // The buttons line up with the edit box's right edge: Cancel ends at 193 + 75 = 268, as the
    // edit does at 8 + 260, and OK ends 6 before Cancel begins.
    ok->SetBounds(112, 66, 75, 25);
    ok->SetParent(form.get());
    auto* cancel = new TButton(form.get());
    cancel->SetName("Cancel");
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(193, 66, 75, 25);
    cancel->SetParent(form.get());
    // Any result but mrOk, including a closed window, leaves the caller's value untouched.
    if (form->ShowModal() != mrOk) return false;
    // The text must be copied while the form is alive, since the edit box goes with it.
    value = edit->GetText();
    return true;
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue) {
    std::string value = defaultValue;
    // The result can be ignored because InputQuery changes value only on OK; after a cancel it
    // still holds the default. The caller cannot tell a cancel from an accepted default.
    InputQuery(caption, prompt, value);
    return value;
}

// ---------------------------------------------------------------------------------------------
// File dialogs

const TEnumInfo& EnumInfoOf(TSelectDirOpt) {
    // Built on the first call, so it is ready even for a static table that asks for it before main
    // starts; the reference stays valid for the rest of the run.
    static const TEnumInfo info("TSelectDirOpt", {"sdAllowCreate", "sdPerformCreate", "sdPrompt"});
    return info;
}

const TEnumInfo& EnumInfoOf(TOpenOption) {
    static const TEnumInfo info(
        "TOpenOption",
        {"ofReadOnly",         "ofOverwritePrompt",    "ofHideReadOnly",        "ofNoChangeDir",
         "ofShowHelp",         "ofNoValidate",         "ofAllowMultiSelect",    "ofExtensionDifferent",
         "ofPathMustExist",    "ofFileMustExist",      "ofCreatePrompt",        "ofShareAware",
         "ofNoReadOnlyReturn", "ofNoTestFileCreate",   "ofNoNetworkButton",     "ofNoLongNames",
         "ofOldStyleDialog",   "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing"});
    return info;
}

const TEnumInfo& EnumInfoOf(TFileEditStyle) {
    static const TEnumInfo info("TFileEditStyle", {"fsEdit", "fsComboBox"});
    return info;
}

namespace {
// Each entry ties a property name to its getter and setter, so setting a property by name follows
// the same path as setting it in code. HistoryList, for one, passes through SetHistoryList and so
// fills the dialog's own list.
const TPublished<TOpenDialog> openDialogProperties{
    {"Title", &TOpenDialog::GetTitle, &TOpenDialog::SetTitle},
    {"Filter", &TOpenDialog::GetFilter, &TOpenDialog::SetFilter},
    {"FilterIndex", &TOpenDialog::GetFilterIndex, &TOpenDialog::SetFilterIndex},
    {"DefaultExt", &TOpenDialog::GetDefaultExt, &TOpenDialog::SetDefaultExt},
    {"InitialDir", &TOpenDialog::GetInitialDir, &TOpenDialog::SetInitialDir},
    {"FileName", &TOpenDialog::GetFileName, &TOpenDialog::SetFileName},
    {"Options", &TOpenDialog::GetOptions, &TOpenDialog::SetOptions},
    {"FileEditStyle", &TOpenDialog::GetFileEditStyle, &TOpenDialog::SetFileEditStyle},
    {"HistoryList", &TOpenDialog::GetHistoryList, &TOpenDialog::SetHistoryList},
};
} // namespace

namespace {

// Tells a file's type and icon from its name alone. Qt's own provider reads the start of every
// file whose name says nothing (a database's .db, -wal and -shm files); closing that read drops
// every lock this process holds on the file, SQLite's too, and another process then takes itself
// for the database's last user and deletes the write-ahead log under the open connection.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    // Folders are still left to Qt's provider; this option keeps it from searching each one for a
    // custom icon.
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }
    using QFileIconProvider::icon;
    // Tries the theme's icon for the exact type, then the one for its general kind, then Qt's
    // plain file icon, so a theme with gaps still gives a picture. Whatever is not a file goes to
    // Qt's provider. The using line above keeps the base class's other icon overload visible,
    // which this override would hide.
    QIcon icon(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::icon(info);
        const QMimeType type = MimeType(info);
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
        return icon.isNull() ? QFileIconProvider::icon(File) : icon;
    }
    // Shows the readable description of the type, or its MIME name when the database has no
    // description.
    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QMimeType type = MimeType(info);
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    // MatchExtension is what keeps files closed. The default mode may open a file to examine its
    // content when the name does not settle the type, which would bring back the lost locks
    // described above.
    static QMimeType MimeType(const QFileInfo& info) {
        return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }
};

// Every file and folder dialog of the platform (made once the application is): Qt's own widgets
// (a native dialog would list the folder by its own rules), with the provider above, belonging to
// the active form. The provider
// outlives the dialog, whose folder model may still ask it from another thread while it goes.
struct FileDialog {
    // Must stay declared before dialog: members are destroyed in reverse order, so the dialog goes
    // first and its provider is still there.
    NameOnlyIconProvider icons;
    QFileDialog dialog{ActiveFormWindow()};

    FileDialog() {
        // Set first, because the icon provider and the detail view sized below belong to Qt's own
        // widgets.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setIconProvider(&icons);
        FitDetailColumns();
    }

private:
    // Qt sizes the detail view's columns for short sample texts, which cut the locale's dates and
    // the sizes of large files: each column gets room for its widest text (or keeps the width the
    // user gave it), the dialog grows by what its columns grew, and the name takes the rest.
    void FitDetailColumns() {
        auto* view = dialog.findChild<QTreeView*>("treeView");
        // The view is found by the object name Qt gives it; if there is none, the columns keep
        // Qt's sizes.
        if (!view) return;
        QHeaderView* header = view->header();
        const QFontMetrics metrics(view->font());
        const QLocale locale = QLocale::system();
        QStringList dates;
        // Tries all twelve months because their names or numbers may differ in width. Day 28
        // exists in each month and has two digits, and 23:59:59 gives the longest hour and minute.
        for (int month = 1; month <= 12; ++month)
            dates << locale.toString(QDateTime(QDate(2000, month, 28), QTime(23, 59, 59)),
                                     QLocale::ShortFormat);
        // One list for each column, by position: nothing for the name, a size, nothing for the
        // type, the dates. The size is 1024 GiB less 256 MiB, or 1023.75 GiB, which has about as
        // many digits as a size shows before the next unit takes over.
        const QStringList columns[] = {
            {}, {locale.formattedDataSize((qint64(1) << 40) - (qint64(1) << 28))}, {}, dates};
        // The style's text margin on either side of a cell, and a little air.
        const int margins =
            2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 8;
        int growth = 0;
        // Starts at 1 because column 0 is stretched later, and stops at 4 because columns has four
        // entries.
        for (int column = 1; column < header->count() && column < 4; ++column) {
            int width = header->sectionSizeHint(column);
            for (const QString& text : columns[column])
                width = std::max(width, metrics.horizontalAdvance(text) + margins);
            // Columns only ever widen. One of 80 that needs 130 adds 50 to growth; one already 150
            // wide stays so and adds nothing.
            if (width <= header->sectionSize(column)) continue;
            growth += width - header->sectionSize(column);
            header->resizeSection(column, width);
        }
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        // Widening the dialog by the same amount means that the wider columns do not take their
        // room from the name.
        dialog.resize(dialog.width() + growth, dialog.height());
    }
};

} // namespace

TCommonDialog::TCommonDialog(TComponent* owner) : TComponent(owner) {}

void TCommonDialog::DoShow() {
    if (OnShow) OnShow(this);
}

void TCommonDialog::DoClose() {
    if (OnClose) OnClose(this);
}

// The history list exists from the start, so SetHistoryList and OfferedHistory use it without a
// null check.
TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner), historyList_(new TStringList) {}

void TOpenDialog::SetHistoryList(TStrings* value) {
    // Takes over the strings and not the pointer; the list passed in stays the caller's.
    historyList_->Assign(value);
}

// Empty unless the style is fsComboBox, even when the list has names. Ask uses it for the
// responder and the Qt dialog alike, so both are offered the same history.
std::vector<std::string> TOpenDialog::OfferedHistory() const {
    std::vector<std::string> names;
    if (fileEditStyle_ == fsComboBox)
        for (int i = 0; i < historyList_->GetCount(); ++i)
            names.push_back(historyList_->GetStrings(i));
    return names;
}

// Splits the filter at each | and pairs the parts as description and patterns.
// "Text|*.txt|All|*.*" has four parts and gives two entries.
std::vector<std::pair<std::string, std::string>> TOpenDialog::FilterEntries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> parts;
    std::string part;
    for (char c : filter_) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no | after it, so it is added here; an empty filter thus has one empty
    // part.
    parts.push_back(part);
    // The test i + 1 < size drops a last part without a partner, so an empty filter gives no
    // entries and "Text|*.txt|" gives one.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        entries.emplace_back(parts[i], parts[i + 1]);
    return entries;
}

// A name that already has an extension is kept, whichever it is. With a default of "txt" or
// ".txt", "report" becomes "report.txt" and "report.doc" stays.
std::string TOpenDialog::WithDefaultExt(const std::string& name) const {
    if (defaultExt_.empty() || !ExtractFileExt(name).empty()) return name;
    const std::string ext = defaultExt_.front() == '.' ? defaultExt_.substr(1) : defaultExt_;
    return name + "." + ext;
}

// Checks the names in order and stops at the first bad one, after telling the user why. Names are
// completed in place; after a refusal some may already be changed, but Execute then drops the
// whole list.
bool TOpenDialog::Accept(std::vector<std::string>& names) {
    for (std::string& name : names) {
        // Must come before the checks, so that "notes" is looked for as "notes.txt", the name the
        // caller will get.
        name = WithDefaultExt(name);
        // ofFileMustExist implies the folder check, so a wrong folder is reported as a path error
        // and not as a missing file.
        if (options_.Contains(ofPathMustExist) || options_.Contains(ofFileMustExist)) {
            const std::string folder = ExtractFileDir(name);
            // A bare file name has no folder part and passes this check.
            if (!folder.empty() && !DirectoryExists(folder)) {
                MessageDlg(name + "\nPath does not exist.\nPlease verify the correct path was given.",
                           mtWarning, TMsgDlgButtons{mbOK}, 0);
                return false;
            }
        }
        if (options_.Contains(ofFileMustExist) && !FileExists(name)) {
            MessageDlg(name + "\nFile not found.\nPlease verify the correct file name was given.", mtWarning,
                       TMsgDlgButtons{mbOK}, 0);
            return false;
        }
    }
    return true;
}

// Fetches the raw choice and returns false on cancel; on true, names holds at least one entry,
// which Execute and both Accept methods rely on. Extensions and the existence of files are left to
// Accept.
bool TOpenDialog::Ask(std::vector<std::string>& names) {
    if (HasModalResponder()) {
        TModalRequest request;
        request.Kind = mkFileDialog;
        request.Subject = this;
        request.Caption = title_;
        request.FileName = fileName_;
        request.Filter = filter_;
        request.InitialDir = initialDir_;
        request.History = OfferedHistory();
        if (AskModalResponder(request) != mrOk || request.FileNames.empty()) return false;
        names = request.FileNames;
        // Holds the responder to what the dialog would allow: one name unless ofAllowMultiSelect
        // is set. The list is known not to be empty here.
        if (!options_.Contains(ofAllowMultiSelect)) names.resize(1);
        return true;
    }
    QtSupport::EnsureApplication();
    FileDialog chooser;
    QFileDialog& dialog = chooser.dialog;
    dialog.setWindowTitle(
        QString::fromStdString(title_.empty() ? (IsSaveDialog() ? "Save As" : "Open") : title_));
    dialog.setAcceptMode(IsSaveDialog() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The overwrite question is asked below, by the same rule as with a responder.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Saving has to take names that do not exist yet, hence AnyFile; it is tested first, so
    // ofAllowMultiSelect has no effect on a save dialog.
    dialog.setFileMode(IsSaveDialog()                          ? QFileDialog::AnyFile
                       : options_.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                               : QFileDialog::ExistingFile);
    QStringList filters;
    for (const auto& [description, patterns] : FilterEntries()) {
        QString qtPatterns = QString::fromStdString(patterns);
        // Qt separates patterns with spaces, so "Images|*.png;*.bmp" becomes "Images (*.png
        // *.bmp)".
        qtPatterns.replace(';', ' ');
        filters << QString::fromStdString(description) + " (" + qtPatterns + ")";
    }
    if (!filters.isEmpty()) {
        // The description is shown as written: it names its patterns itself where it wants them.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1 and the list from 0: 2 selects entry 1, and 0 or less is
        // treated as 1. An index past the end gives an empty string and not an access out of
        // range.
        dialog.selectNameFilter(filters.value(std::max(filterIndex_, 1) - 1));
    }
    if (!initialDir_.empty()) dialog.setDirectory(QString::fromStdString(initialDir_));
    // After setDirectory, so that a file name with a full path decides the folder over InitialDir.
    if (!fileName_.empty()) dialog.selectFile(QString::fromStdString(fileName_));
    QStringList history;
    for (const std::string& name : OfferedHistory())
        history << QString::fromStdString(name);
    if (!history.isEmpty()) dialog.setHistory(history);
    if (dialog.exec() != QDialog::Accepted) return false;
    names.clear();
    for (const QString& file : dialog.selectedFiles())
        names.push_back(file.toStdString());
    // Turns the position back into a count from 1: the second filter gives 2. Without filters
    // indexOf returns -1 and the index becomes 0.
    filterIndex_ = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return !names.empty();
}

// OnShow comes before the question and OnClose after Accept, so after any message Accept shows;
// both fire on a cancel too. A name that Accept refuses ends the call with false; the dialog does
// not open again.
bool TOpenDialog::Execute() {
    DoShow();
    std::vector<std::string> names;
    const bool chosen = Ask(names) && Accept(names);
    DoClose();
    if (!chosen) return false;
    // Reached only after success, so a cancel leaves the earlier file names in place; front() is
    // valid because Ask never succeeds with an empty list.
    files_ = names;
    fileName_ = names.front();
    return true;
}

TSaveDialog::TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

bool TSaveDialog::Accept(std::vector<std::string>& names) {
    // The base check runs first because it completes the name: with a default of "txt", typing
    // "report" must ask about "report.txt". It also means that nothing is asked about a name
    // already refused.
    if (!TOpenDialog::Accept(names)) return false;
    // Only an explicit Yes allows the overwrite. Escape answers No here, as the box has no Cancel.
    if (GetOptions().Contains(ofOverwritePrompt) && FileExists(names.front()))
        return MessageDlg(names.front() + " already exists.\nDo you want to replace it?", mtWarning,
                          TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes;
    return true;
}

namespace {
// FilterEntries splits this into four entries, so FilterIndex 1 shows all three kinds and 2 to 4
// show one each. The open and save picture dialogs share it; SetFilter can replace it after
// construction.
const char* pictureFilter =
    "All (*.png;*.bmp;*.ico)|*.png;*.bmp;*.ico|Portable Network Graphics (*.png)|*.png|"
    "Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico";
}

TOpenPictureDialog::TOpenPictureDialog(TComponent* owner) : TOpenDialog(owner) {
    SetFilter(pictureFilter);
}

TSavePictureDialog::TSavePictureDialog(TComponent* owner) : TSaveDialog(owner) {
    SetFilter(pictureFilter);
}

// ---------------------------------------------------------------------------------------------
// Folders

namespace {

// Asks for a folder on behalf of both SelectDirectory functions. It sets chosen only when it
// returns true and does not check that the folder exists, since the two callers treat a missing
// one differently.
bool AskFolder(const std::string& caption, const std::string& initialDir, std::string& chosen) {
    if (HasModalResponder()) {
        TModalRequest request;
        request.Kind = mkFileDialog;
        request.Caption = caption;
        request.InitialDir = initialDir;
        // The responder finds the starting folder in both InitialDir and FileName, so it can see
        // the current choice where file dialogs give it.
        request.FileName = initialDir;
        if (AskModalResponder(request) != mrOk || request.FileNames.empty()) return false;
        chosen = request.FileNames.front();
        return true;
    }
    QtSupport::EnsureApplication();
    FileDialog chooser;
    QFileDialog& dialog = chooser.dialog;
    dialog.setWindowTitle(QString::fromStdString(caption));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!initialDir.empty()) dialog.setDirectory(QString::fromStdString(initialDir));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    chosen = dialog.selectedFiles().front().toStdString();
    return true;
}

} // namespace

// The dialog starts in directory if that is set, otherwise in root; root does not limit what can
// be chosen. A folder that does not exist gives false without a message, and directory keeps its
// value.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory) {
    std::string chosen;
    if (!AskFolder(caption, directory.empty() ? root : directory, chosen)) return false;
    if (!DirectoryExists(chosen)) return false;
    directory = chosen;
    return true;
}

// Here the options decide about a missing folder. Without sdAllowCreate it is refused with an
// error; with sdPerformCreate it is created, after a question if sdPrompt is set too. With
// sdAllowCreate alone the path is returned and the folder is not created.
bool SelectDirectory(std::string& directory, TSelectDirOpts options, int helpContext) {
    std::string chosen;
    if (!AskFolder("Select Directory", directory, chosen)) return false;
    if (!DirectoryExists(chosen)) {
        if (!options.Contains(sdAllowCreate)) {
            MessageDlg("The " + chosen + " directory does not exist.", mtError, TMsgDlgButtons{mbOK},
                       helpContext);
            return false;
        }
        if (options.Contains(sdPerformCreate)) {
            if (options.Contains(sdPrompt) &&
                MessageDlg("The " + chosen + " directory does not exist. Create it?", mtConfirmation,
                           TMsgDlgButtons{mbYes, mbNo}, helpContext) != mrYes)
                return false;
            // The exception leaves before directory is assigned, so the caller's value survives a
            // failed creation.
            if (!ForceDirectories(chosen)) throw EInOutError("Unable to create directory");
        }
    }
    directory = chosen;
    return true;
}
