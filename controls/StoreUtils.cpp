// Settings store routines and the stored form placement. The form's window placement is the
// platform's mapping of the form's normal bounds and window state; the stored value names and
// their order are kept as the registry layout has them.
#include "controls/StoreUtils.h"

#include "controls/QmUtils.h"
#include "platform/forms/Forms.h"
#include "platform/forms/WinApi.h"
#include "platform/registry/CustomIniFile.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

#include <array>

// Reads and writes settings through a store passed as a plain object, and saves and restores a
// form's window placement on top of that. Each single-value routine passes its store through
// AsStore and then forwards to it or falls back. The sized pair adds a copy per screen size to the
// text routines, and the placement pair builds on both. The variables here affect only the default
// INI name and registry key.
bool UseTitleForRegistryKey = false;
std::string RegistryKeyPrefix;
std::function<std::string()> DefaultIniNameHandler;

namespace {

const TCharSet placementDelimiters{' ', ','};

// The four numbers of a stored position, each keeping its default when it does not convert.
std::array<int, 4> ReadFourNumbers(const std::string& text, std::array<int, 4> values) {
    for (int i = 0; i < 4; ++i) {
        // Words count from 1, array slots from 0. With defaults 1,2,3,4 the text "10,x,30,40"
        // gives 10,2,30,40.
        const std::string word = GetWordAt(i + 1, text, placementDelimiters);
        values[static_cast<std::size_t>(i)] = StrToIntDef(word, values[static_cast<std::size_t>(i)]);
    }
    return values;
}

std::string FourNumbers(int a, int b, int c, int d) {
    return Format("%d,%d,%d,%d", {a, b, c, d});
}

// Any object that is no settings store reads defaults and takes no writes.
TCustomIniFile* AsStore(TObject* store) {
    // The cast of a null pointer gives null, so a null store behaves like a foreign object.
    return dynamic_cast<TCustomIniFile*>(store);
}

} // namespace

std::string DefaultIniFileName() {
    // An empty std::function throws when called, hence the test. The handler's answer is returned
    // as it is, so it may carry a folder.
    if (DefaultIniNameHandler) return DefaultIniNameHandler();
    return ExtractFileName(ChangeFileExt(GetProgramFileName(), ".INI"));
}

std::string DefaultRegistryKey() {
    std::string name;
    if (UseTitleForRegistryKey && Application && !Application->GetTitle().empty())
        name = Application->GetTitle();
    else
        name = ChangeFileExt(ExtractFileName(GetProgramFileName()), "");
    // The backslash is added here, so the prefix is set without one: "Tools" and "Demo" give
    // "Software\Tools\Demo".
    if (!RegistryKeyPrefix.empty()) name = RegistryKeyPrefix + "\\" + name;
    return "Software\\" + name;
}

std::string DefaultStorageSection(TComponent* component) {
    if (!component) return {};
    // A form is itself a control, so this test has to come before the control branch.
    if (dynamic_cast<TCustomForm*>(component)) return component->ClassName();
    if (auto* control = dynamic_cast<TControl*>(component)) {
        // No separator is put in: Grid1 on a TMainForm gives "TMainFormGrid1", while a non-visual
        // Timer1 owned by that form gives "TMainForm.Timer1" further down. Changing either format
        // would orphan settings already stored.
        if (TCustomForm* form = GetParentForm(control); form && form != control)
            return form->ClassName() + control->GetName();
        if (control->GetParent()) return control->GetParent()->GetName() + control->GetName();
        return control->GetName();
    }
    if (dynamic_cast<TCustomForm*>(component->GetOwner()))
        return Format("%s.%s", {component->GetOwner()->ClassName(), component->GetName()});
    return component->GetName();
}

std::string StoreReadText(TObject* store, const std::string& section, const std::string& ident,
                          const std::string& defaultValue) {
    TCustomIniFile* ini = AsStore(store);
    return ini ? ini->ReadString(section, ident, defaultValue) : defaultValue;
}

void StoreWriteText(TObject* store, const std::string& section, const std::string& ident,
                    const std::string& value) {
    if (TCustomIniFile* ini = AsStore(store)) ini->WriteStringAsIs(section, ident, value);
}

int StoreReadNumber(TObject* store, const std::string& section, const std::string& ident, int defaultValue) {
    TCustomIniFile* ini = AsStore(store);
    return ini ? ini->ReadInteger(section, ident, defaultValue) : defaultValue;
}

void StoreWriteNumber(TObject* store, const std::string& section, const std::string& ident, int value) {
    if (TCustomIniFile* ini = AsStore(store)) ini->WriteInteger(section, ident, value);
}

void StoreEraseSection(TObject* store, const std::string& section) {
    if (TCustomIniFile* ini = AsStore(store)) ini->EraseSection(section);
}

void StoreDeleteValue(TObject* store, const std::string& section, const std::string& ident) {
    // Removes exactly the ident given. For a value written by StoreWriteSized, the copies with a
    // size suffix stay and StoreReadSized still finds them first.
    if (TCustomIniFile* ini = AsStore(store)) ini->DeleteKey(section, ident);
}

std::string ScreenSizeSuffix() {
    return Format("(%dx%d)", {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

std::string StoreReadSized(TObject* store, const std::string& section, const std::string& name) {
    std::string value = StoreReadText(store, section, name + ScreenSizeSuffix(), "");
    // An empty sized value counts as missing. On a screen size never saved before, this picks up
    // the layout last saved at any size.
    if (value.empty()) value = StoreReadText(store, section, name, "");
    return value;
}

void StoreWriteSized(TObject* store, const std::string& section, const std::string& name,
                     const std::string& value) {
    StoreWriteText(store, section, name + ScreenSizeSuffix(), value);
    // Every save overwrites the plain copy, whereas the sized one changes only on a screen of the
    // same size.
    StoreWriteText(store, section, name, value);
}

void WriteFormPlacementValues(TCustomForm* form, TObject* store, const std::string& section) {
    TWindowPlacement placement;
    // The byte size of the Win32 WINDOWPLACEMENT structure, which the API expects to be set before
    // the call.
    placement.length = 44;
    GetWindowPlacement(form->GetHandle(), placement);
    if (Application && form == Application->GetMainForm() && IsIconic(form->GetHandle()))
        placement.showCmd = SW_SHOWMINIMIZED;
    // Bit 1 is WPF_SETMINPOSITION in Win32: it makes a later SetWindowPlacement honour the
    // minimised position.
    if (form->GetFormStyle() == fsMDIChild && form->GetWindowState() == wsMinimized) placement.flags |= 1;
    StoreWriteNumber(store, section, "Flags", static_cast<int>(placement.flags));
    StoreWriteNumber(store, section, "ShowCmd", static_cast<int>(placement.showCmd));
    StoreWriteNumber(store, section, "PixelsPerInch", Screen->GetPixelsPerInch());
    StoreWriteSized(store, section, "MinMaxPos",
                    FourNumbers(placement.ptMinPosition.X, placement.ptMinPosition.Y,
                                placement.ptMaxPosition.X, placement.ptMaxPosition.Y));
    const TRect& normal = placement.rcNormalPosition;
    // Stores edges, not width and height; the reader hands them to Rect in this same order.
    StoreWriteSized(store, section, "NormPos",
                    FourNumbers(normal.Left, normal.Top, normal.Right, normal.Bottom));
}

void ReadFormPlacementValues(TCustomForm* form, TObject* store, const std::string& section, bool loadPosition,
                             bool loadState) {
    if (!loadPosition && !loadState) return;
    HWND window = form->GetHandle();
    TWindowPlacement placement;
    placement.length = 44;
    GetWindowPlacement(window, placement);
    // SetWindowPlacement also applies showCmd, so without this a form still hidden would appear
    // while its position is being restored.
    if (!IsWindowVisible(window)) placement.showCmd = SW_HIDE;
    TCustomForm* mainForm = Application ? Application->GetMainForm() : nullptr;
    if (loadPosition) {
        bool found = false;
        placement.flags =
            static_cast<UINT>(StoreReadNumber(store, section, "Flags", static_cast<int>(placement.flags)));
        const std::string minMax = StoreReadSized(store, section, "MinMaxPos");
        if (!minMax.empty()) {
            // A number here that does not convert becomes 0, unlike NormPos below, which falls
            // back to the form's current edges.
            const auto values = ReadFourNumbers(minMax, {});
            placement.ptMinPosition = Point(values[0], values[1]);
            placement.ptMaxPosition = Point(values[2], values[3]);
            found = true;
        }
        const std::string normal = StoreReadSized(store, section, "NormPos");
        if (!normal.empty()) {
            // For a form at 100,50 sized 400 by 300 the defaults are 100,50,500,350, so
            // "20,x,600,400" reads as 20,50,600,400.
            const auto values =
                ReadFourNumbers(normal, {form->GetLeft(), form->GetTop(), form->GetLeft() + form->GetWidth(),
                                         form->GetTop() + form->GetHeight()});
            placement.rcNormalPosition = Rect(values[0], values[1], values[2], values[3]);
            found = true;
        }
        // A missing value defaults to the current resolution and so counts as a match.
        const int pixelsPerInch =
            StoreReadNumber(store, section, "PixelsPerInch", Screen->GetPixelsPerInch());
        // Sizes stored at another resolution would be wrong here.
        if (found && pixelsPerInch == Screen->GetPixelsPerInch()) {
            // A form the user cannot resize takes only its left and top from the store and keeps
            // its present size.
            if (form->GetBorderStyle() != bsSizeable && form->GetBorderStyle() != bsSizeToolWin)
                placement.rcNormalPosition =
                    Bounds(placement.rcNormalPosition.Left, placement.rcNormalPosition.Top, form->GetWidth(),
                           form->GetHeight());
            // A rectangle without width, such as "0,0,0,0" on a sizeable form, leaves the window
            // where it is.
            if (placement.rcNormalPosition.Left < placement.rcNormalPosition.Right) {
                // A centring position would move the form again when it is shown and undo the
                // restored place. At design time the property is left alone.
                if ((form->GetPosition() == poScreenCenter || form->GetPosition() == poDesktopCenter) &&
                    !form->GetComponentState().Contains(csDesigning))
                    form->SetPosition(poDesigned);
                SetWindowPlacement(window, placement);
            }
        }
    }
    if (loadState) {
        TWindowState state = wsNormal;
        // While no main form is set yet, this form is treated as the main one, here and in the
        // minimise case below.
        if ((form == mainForm || !mainForm) &&
            (form->GetFormStyle() == fsMDIForm ||
             (form->GetFormStyle() == fsNormal && form->GetPosition() == poDefault)))
            state = wsMaximized;
        // A placement never stored keeps the form's own state: a form made maximised opens so.
        const int showCommand = StoreReadNumber(store, section, "ShowCmd", -1);
        // Show commands are never negative, so -1 marks a missing value. A stored command outside
        // the cases below, such as SW_HIDE (0), skips this line and keeps the state chosen above.
        if (showCommand < 0 && state == wsNormal) state = form->GetWindowState();
        switch (showCommand) {
        case SW_SHOWNORMAL:
        case SW_SHOW:
        case SW_RESTORE:
            state = wsNormal;
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case 7: // shown minimised without activation
            state = wsMinimized;
            break;
        case SW_SHOWMAXIMIZED:
            state = wsMaximized;
            break;
        default:
            break;
        }
        // A main form is minimised through the application window: the form itself is set to
        // normal, and the posted command runs only once the message queue is processed.
        if (state == wsMinimized && (form == mainForm || !mainForm)) {
            form->SetWindowState(wsNormal);
            if (Application) PostMessage(Application->GetHandle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return;
        }
        form->SetWindowState(state);
    }
    form->Update();
}
