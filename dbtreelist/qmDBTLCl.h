// The data-aware column kinds of the tree-list family: each kind is a column class that keeps the
// kind's settings and paints its cells, and an in-place editor class whose every setting getter
// answers from the column the container is editing, asked afresh each time (nothing is cached).
// The module's start registers the classes and offers the tree-list family's default column
// classes a chooser that maps field types to the kinds.
#pragma once

#include "dbtreelist/qmDBCtrl.h"
#include "dbtreelist/qmDBEdtr.h"
#include "platform/stdctrls/StdCtrls.h"
#include "treelist/InplaceButtonEdit.h"
#include "treelist/InplaceCheckEdit.h"
#include "treelist/InplaceHyperLinkEdit.h"
#include "treelist/InplaceImageEdit.h"
#include "treelist/InplaceMemoEdit.h"
#include "treelist/InplacePickEdit.h"
#include "treelist/qmExEdtrCalc.h"
#include "treelist/qmExEdtrDate.h"
#include "treelist/qmExEdtrGraphic.h"
#include "treelist/qmExEdtrSpin.h"

#include <functional>
#include <memory>
#include <string>

// Named only, because this header holds these types through pointers and unique_ptr members. An
// inline body that calls into one of them would need its full definition included here first.
class TBitmap;
class TCustomImageList;
class TPicture;
class TStringList;

// Shared by the button column and the drop-down column; both start with sbDefault. The style alone
// does not decide a cell: ShowsEditButton is asked with the node, so the answer can differ from
// row to row.
enum TqmShowButtonStyle : unsigned char { sbDefault, sbAlways, sbNone };
// Members of the TDateButtons set, so a date column can offer both buttons, one of them or
// neither.
enum TDateButton { btnToday, btnClear };
using TDateButtons = TSet<TDateButton>;
// The values run 0, 1, 2. The check editor hands a state on as a plain int, so reordering these
// names changes the numbers its base class receives.
enum TqmCheckBoxState { cbsUnchecked, cbsChecked, cbsGrayed };

using TqmDateValidateInput = std::function<void(TObject* sender, const std::string& text, TDateTime& date,
                                                std::string& message, bool& error)>;
using TqmToggleEvent = std::function<void(TObject* sender, const std::string& text, TqmCheckBoxState state)>;
using TqmImageColumnCloseUp = std::function<void(TObject* sender, std::string& value, bool& accept)>;
using TqmPickColumnCloseUp = std::function<void(TObject* sender, Variant& value, bool& accept)>;
using TqmGraphicEditGetGraphicClassEvent =
    std::function<void(TObject* sender, TqmTreeListNode* node, TClass& graphicClass)>;
using TqmGraphicEditAssignPictureEvent = std::function<void(TObject* sender, TPicture*& picture)>;

// The kind a field gets by default, for both column families.
enum TqmColumnKind { ckMask, ckCheck, ckCurrency, ckDate, ckTime, ckBlob, ckMemo, ckGraphic, ckLookup };
// Takes the field kind as well as the data type, because a lookup field can be of many data types
// and the type alone could not lead to ckLookup.
TqmColumnKind ColumnKindOf(TFieldType type, TFieldKind kind);

// The column a data-aware editor works on: its container's focused column, which must be of
// the editor's kind (EInvalidCast otherwise); nil without a container or a focused column.
TqmTreeListColumn* FocusedEditColumn(TqmInplaceEdit* editor);
// Gives an editor its column as the concrete kind. TColumn may be a base of the real class, so a
// column derived from a kind still works with that kind's editor. A null result means only that
// there is no column to ask, while a focused column of another kind is an error. A date editor
// over a focused spin column throws, for example.
template <class TColumn> TColumn* EditColumnOf(TqmInplaceEdit* editor) {
    TqmTreeListColumn* column = FocusedEditColumn(editor);
    // Has to come before the cast: dynamic_cast of a null pointer is null too, and a missing
    // column would then be reported as one of the wrong kind.
    if (!column) return nullptr;
    auto* kind = dynamic_cast<TColumn*>(column);
    // The pointer form of dynamic_cast answers null instead of throwing, which lets the failure
    // surface as the VCL's EInvalidCast and not as std::bad_cast.
    if (!kind) throw EInvalidCast("Invalid class typecast");
    return kind;
}
// Ends editing and moves the container's focused column one to the left or right.
void MoveEditColumnFocus(TqmInplaceEdit* editor, bool backward);
// The base editor's read-only state, else the column's.
bool EditorColumnReadOnly(bool editorReadOnly, TqmTreeListColumn* column);
// Draws a cell's text in the part of the cell a kind left for it, as the control draws texts.
void DrawCellRemainder(TqmTreeListColumn* column, TCanvas* canvas, const TRect& rect, TColor color,
                       TAlignment alignment, const std::string& text);
// Fills a cell with color and answers the part inside its frame, where a kind paints its picture; the
// frame shows while the control inverts the selection. The brush keeps the colour.
TRect FillFramedCell(TqmTreeListColumn* column, TCanvas* canvas, const TRect& rect, TColor color);

// The answers every drop-down kind's editor takes from its column: the popup border, the button
// click and the read-only state.
#define QM_DROP_DOWN_EDITOR_ANSWERS(Editor, Base)                                                            \
    TqmPopupBorder Editor::GetPopupBorder() {                                                                \
        auto* column = GetEditColumn();                                                                      \
        return column ? column->GetPopupBorder() : Base::GetPopupBorder();                                   \
    }                                                                                                        \
    void Editor::DoEditButtonClick() {                                                                       \
        if (auto* column = GetEditColumn()) column->DoEditButtonClick();                                     \
    }                                                                                                        \
    bool Editor::GetReadOnly() {                                                                             \
        return EditorColumnReadOnly(Base::GetReadOnly(), GetEditColumn());                                   \
    }

// --- Button ---------------------------------------------------------------------------------------

class TqmDBTreeListButtonColumn : public TqmDBTreeListColumn {
    // A column whose cell can show a push button beside its text. The settings live here and the
    // editor reads them through GetEditColumn. The second argument of TL_CLASS repeats the direct
    // base from the class head, so the two change together.
    TL_CLASS(TqmDBTreeListButtonColumn, TqmDBTreeListColumn)
    explicit TqmDBTreeListButtonColumn(TComponent* owner);
    // Declared here and defined out of line so that glyph_ is destroyed where TBitmap is a
    // complete type; in this header it is only a name.
    ~TqmDBTreeListButtonColumn() override;
    // A setting added to a column has to be handled in three places: its initial value, Assign and
    // RestoreDefaults. Leave out Assign and a copied column keeps its old value; leave out
    // RestoreDefaults and a reset one does.
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    // Ties the column to its editor. The editor class named here must look for this column class,
    // or a base of it, in its GetEditColumn; otherwise the first setting it asks for throws
    // EInvalidCast.
    TComponentClass GetEditorClass() const override;
    // The text, colour, alignment and done flag are references, so the column can change what is
    // drawn after it as well as paint the cell itself. The canvas and font are passed as pointers
    // and are shared with the caller.
    void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, bool selected,
                          bool focused, bool newItemRow, std::string& text, TColor& color, TFont* font,
                          TAlignment& alignment, bool& done) override;
    // Goes with the DoCustomDrawCell override. The spin, currency, time and memo columns override
    // neither of the two.
    bool HasCustomDrawCell() const override { return true; }

    bool GetButtonOnly() const { return buttonOnly_; }
    void SetButtonOnly(bool value);
    TqmEditButtonStyle GetEditButtonStyle() const { return editButtonStyle_; }
    void SetEditButtonStyle(TqmEditButtonStyle value);
    TShortCut GetClickKey() const { return clickKey_; }
    // A bare store, with no repaint and no word to the editor. That is enough for a setting that
    // matters only while editing, since the editor asks the column again each time.
    void SetClickKey(TShortCut value) { clickKey_ = value; }
    // The column keeps ownership; callers must not free the bitmap or hold the pointer beyond the
    // column's life.
    TBitmap* GetGlyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* value);
    bool GetHideEditCursor() const { return hideEditCursor_; }
    void SetHideEditCursor(bool value) { hideEditCursor_ = value; }
    TqmShowButtonStyle GetShowButtonStyle() const { return showButtonStyle_; }
    void SetShowButtonStyle(TqmShowButtonStyle value);

    TNotifyEvent OnEditButtonClick;
    // Virtual, and asked per node, so a derived column can show the button in some rows only.
    virtual bool ShowsEditButton(TqmTreeListNode* node) const;
    virtual void DoEditButtonClick();

private:
    bool buttonOnly_ = false;
    TqmEditButtonStyle editButtonStyle_ = ebsEllipsis;
    // Has no initial value here, unlike the fields around it, so the constructor has to set it
    // before the key can be read.
    TShortCut clickKey_;
    // TObjectFree is the deleter because this is a VCL object that is released through its own
    // Free protocol rather than by a plain delete expression.
    std::unique_ptr<TBitmap, TObjectFree> glyph_;
    bool hideEditCursor_ = false;
    TqmShowButtonStyle showButtonStyle_ = sbDefault;
};

// Stores no column pointer and no copy of a setting. Nothing here can go stale when the focus
// moves to another column or a setting changes during an edit.
class TqmInplaceDBTreeListButtonEdit : public TqmInplaceButtonEdit {
    TL_CLASS(TqmInplaceDBTreeListButtonEdit, TqmInplaceButtonEdit)
    using TqmInplaceButtonEdit::TqmInplaceButtonEdit;
    // The result must be checked for null before use, as an editor without a container or without
    // a focused column is a normal state. Fetch it again after anything that may move the focus.
    TqmDBTreeListButtonColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListButtonColumn>(this); }
    TShortCut GetClickKey() override;
    TqmEditButtonStyle GetEditButtonStyle() override;
    TBitmap* GetGlyph() override;
    bool GetHideEditCursor() override;
    bool GetButtonOnly() override;
    void DoButtonClick() override;
    // The focused column is what GetEditColumn looks up, so a column pointer fetched before the
    // move no longer stands for the column being edited after it.
    void MoveColumnFocus(bool toLeft) override;
    bool GetReadOnly() override;
};

// --- Drop-down kinds ------------------------------------------------------------------------------

class TqmDBTreeListDropDownColumn : public TqmDBTreeListColumn {
    // The common base of the date, image, lookup, pick, calculator and blob columns. It holds what
    // their popups share and draws the drop-down button into the cell. Not each setting reaches
    // each kind: the editors of the kinds decide which ones they ask for.
    TL_CLASS(TqmDBTreeListDropDownColumn, TqmDBTreeListColumn)
    explicit TqmDBTreeListDropDownColumn(TComponent* owner);
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;
    // The kinds that paint more than text and a button, image and blob, override this again; date,
    // lookup, pick and calculator columns use it as it stands.
    void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, bool selected,
                          bool focused, bool newItemRow, std::string& text, TColor& color, TFont* font,
                          TAlignment& alignment, bool& done) override;
    bool HasCustomDrawCell() const override { return true; }

    // Asked for by the image, lookup and pick editors, which show lists. The date, calculator and
    // blob editors declare no getter for a row count.
    int GetDropDownRows() const { return dropDownRows_; }
    void SetDropDownRows(int value) { dropDownRows_ = value; }
    // Asked for by the lookup and pick editors. The blob column has a separate setting for this,
    // immediatePopup_, so setting one does not change the other.
    bool GetImmediateDropDown() const { return immediateDropDown_; }
    void SetImmediateDropDown(bool value) { immediateDropDown_ = value; }
    TqmPopupBorder GetPopupBorder() const { return popupBorder_; }
    // Only stores the value. The drop-down editors read the border from the column on each call
    // and fall back to their base class's border when there is no column.
    void SetPopupBorder(TqmPopupBorder value) { popupBorder_ = value; }
    TqmShowButtonStyle GetShowButtonStyle() const { return showButtonStyle_; }
    void SetShowButtonStyle(TqmShowButtonStyle value);

    TNotifyEvent OnEditButtonClick;
    virtual bool ShowsEditButton(TqmTreeListNode* node) const;
    // Reached from the drop-down editors' own DoEditButtonClick. A derived column can override it
    // to react to the click without needing another editor class.
    virtual void DoEditButtonClick();

protected:
    // The combo button of the kind, drawn into the cell; text is what is left of it.
    void DrawDropDownButton(TCanvas* canvas, TRect& rect, TqmTreeListNode* node, bool selected, TColor color);

private:
    int dropDownRows_ = 7;
    bool immediateDropDown_ = false;
    TqmPopupBorder popupBorder_ = pbDefault;
    TqmShowButtonStyle showButtonStyle_ = sbDefault;
};

// --- Date -----------------------------------------------------------------------------------------

class TqmDBTreeListDateColumn : public TqmDBTreeListDropDownColumn {
    // Adds date rules to the drop-down column. Two steps protect the time of day of a date-time
    // field: the editor merges it into a picked day, and SetFieldText keeps it when typed text
    // shows the same time. Changing one of them without the other brings back lost seconds on one
    // of the two ways in.
    TL_CLASS(TqmDBTreeListDateColumn, TqmDBTreeListDropDownColumn)
    explicit TqmDBTreeListDateColumn(TComponent* owner);
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;
    // A date-time text whose time of day reads as the field's own keeps the field's whole time of
    // day (the seconds the short time format does not show included).
    void SetFieldText(TField* field, const std::string& text) override;

    TDateButtons GetDateButtons() const { return dateButtons_; }
    void SetDateButtons(TDateButtons value) { dateButtons_ = value; }
    TDateOnError GetDateOnError() const { return dateOnError_; }
    void SetDateOnError(TDateOnError value) { dateOnError_ = value; }
    bool GetDateValidation() const { return dateValidation_; }
    void SetDateValidation(bool value) { dateValidation_ = value; }
    // Matters for fields that hold a date and a time. If the field holds day 10 at 14:30:20 and
    // the user picks day 12, the result with this setting on is day 12 at 14:30:20.
    bool GetSaveTime() const { return saveTime_; }
    void SetSaveTime(bool value) { saveTime_ = value; }
    bool GetUseEditMask() const { return useEditMask_; }
    void SetUseEditMask(bool value) { useEditMask_ = value; }

    // The date, message and error arguments are references: a handler can replace the parsed date,
    // supply its own message and set or clear the error.
    TqmDateValidateInput OnDateValidateInput;

private:
    // Both buttons are offered at first. The braces build a set, so an empty pair would mean no
    // buttons.
    TDateButtons dateButtons_{btnToday, btnClear};
    TDateOnError dateOnError_ = deToday;
    bool dateValidation_ = false;
    bool saveTime_ = true;
    bool useEditMask_ = false;
};

// The editor for date columns. Its answers come from the column, but a picked day also needs the
// field's present value, because the calendar supplies a day without the time to be kept.
class TqmInplaceDBTreeListDateEdit : public TqmInplaceDateEdit {
    TL_CLASS(TqmInplaceDBTreeListDateEdit, TqmInplaceDateEdit)
    using TqmInplaceDateEdit::TqmInplaceDateEdit;
    TqmDBTreeListDateColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListDateColumn>(this); }
    // The picked day with the field's time of day (SaveTime on a date-time field).
    void DoDateSelected(TObject* sender) override;
    // Takes error before message, whereas the column's OnDateValidateInput event takes message
    // before error. The arguments have to be swapped when one calls the other.
    void DoDateValidateInput(const std::string& text, TDateTime& date, bool& error,
                             std::string& message) override;
    TDateOnError GetDateOnError() override;
    bool GetDateValidation() override;
    // The column keeps this choice and the one for the clear button in a single set, while the
    // base editor asks about each on its own.
    bool GetShowTodayButton() override;
    bool GetShowClearButton() override;
    bool GetUseEditMask() override;
    // This answer and the click and read-only answers below are the three that
    // QM_DROP_DOWN_EDITOR_ANSWERS writes for a drop-down editor. Where the macro is used, a
    // handwritten body for one of them would be a second definition.
    TqmPopupBorder GetPopupBorder() override;
    // In the macro's form the column alone handles the click. The base editor's method is not
    // called, and without a column nothing happens.
    void DoEditButtonClick() override;
    bool GetReadOnly() override;
};

// --- Check ----------------------------------------------------------------------------------------

class TqmDBTreeListCheckColumn : public TqmDBTreeListColumn {
    // Translates between a field's text and a check state, in both directions. Painting, display
    // text and the editor all rest on the same pair of texts, valueChecked_ and valueUnchecked_,
    // so what a cell shows and what a toggle writes stay in step.
    TL_CLASS(TqmDBTreeListCheckColumn, TqmDBTreeListColumn)
    explicit TqmDBTreeListCheckColumn(TComponent* owner);
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;
    void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, bool selected,
                          bool focused, bool newItemRow, std::string& text, TColor& color, TFont* font,
                          TAlignment& alignment, bool& done) override;
    bool HasCustomDrawCell() const override { return true; }
    // Overriding one overload of GetDisplayText hides the others inherited under that name; the
    // using line below makes them callable on this class again.
    std::string GetDisplayText(const std::string& value) const override;
    using TqmDBTreeListColumn::GetDisplayText;

    // A reference into the column, valid only until the text is next changed or the column is
    // destroyed. Copy it to keep it.
    const std::string& GetValueChecked() const { return valueChecked_; }
    void SetValueChecked(const std::string& value);
    const std::string& GetValueUnchecked() const { return valueUnchecked_; }
    void SetValueUnchecked(const std::string& value);
    TqmShowNullFieldStyle GetShowNullFieldStyle() const { return showNullFieldStyle_; }
    void SetShowNullFieldStyle(TqmShowNullFieldStyle value);
    bool GetBorder3D() const { return border3D_; }
    void SetBorder3D(bool value);

    // Letter case ignored.
    TqmCheckBoxState GetStateByText(const std::string& text) const;
    // The reverse of GetStateByText. The column holds texts for checked and unchecked only, so the
    // grayed state has no stored text of its own.
    std::string GetTextByState(TqmCheckBoxState state) const;

    // Carries the text and the state together, which spares a handler from mapping one to the
    // other again.
    TqmToggleEvent OnToggleClick;

private:
    std::string valueChecked_, valueUnchecked_;
    // Settles how a null field is drawn, as a null matches neither of the two texts by itself.
    TqmShowNullFieldStyle showNullFieldStyle_ = nsUnchecked;
    bool border3D_ = false;
};

// The editor for check columns. It has no text to edit: a toggle moves from one state to the
// other, and the column's two texts say what that means for the field.
class TqmInplaceDBTreeListCheckEdit : public TqmInplaceCheckEdit {
    TL_CLASS(TqmInplaceDBTreeListCheckEdit, TqmInplaceCheckEdit)
    using TqmInplaceCheckEdit::TqmInplaceCheckEdit;
    TqmDBTreeListCheckColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListCheckColumn>(this); }
    TColor GetCheckColor() override;
    // Returns int where the column's method of the same name returns TqmCheckBoxState. The
    // enumerator converts by itself: unchecked is 0, checked 1, grayed 2.
    int GetStateByText(const std::string& text) override;
    bool GetBorder3D() override;
    TqmShowNullFieldStyle GetShowNullFieldStyle() override;
    void MoveColumnFocus(bool toLeft) override;
    // Checked becomes unchecked; unchecked and grayed become checked.
    void Toggle() override;
    bool GetReadOnly() override;
};

// --- Image ----------------------------------------------------------------------------------------

class TqmDBTreeListImageColumn : public TqmDBTreeListDropDownColumn {
    // Shows a value as a picture, a description or both. A value is first found in Values, and the
    // line it stands on leads to the image and the description, so painting, display text,
    // conversion and the editor depend on that one lookup.
    TL_CLASS(TqmDBTreeListImageColumn, TqmDBTreeListDropDownColumn)
    explicit TqmDBTreeListImageColumn(TComponent* owner);
    // Out of line for the three string lists, since TStringList is only named in this header and
    // the deleter has to run on a complete type.
    ~TqmDBTreeListImageColumn() override;
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;
    void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, bool selected,
                          bool focused, bool newItemRow, std::string& text, TColor& color, TFont* font,
                          TAlignment& alignment, bool& done) override;
    // A picture has a fixed height that does not follow the font, so this kind takes part in
    // setting the lowest row height.
    int GetMinRowHeight() const override;
    // The value is passed by reference and replaced in place, and the bool is the method's answer.
    // A caller that still needs the stored value has to keep a copy before the call.
    bool ConvertValue(Variant& value, TqmValueForm form) const override;
    // Overridden together with ConvertValue, as in the hyperlink column. Overriding just one of
    // the two would leave the column's answers at odds.
    bool CanConvertValue() const override { return true; }
    int GetTextWidth(TCanvas* canvas, const std::string& text) const override;
    std::string GetDisplayText(const std::string& value) const override;
    using TqmDBTreeListColumn::GetDisplayText;

    // A borrowed pointer that may be null. The list belongs to its own owner, not to this column.
    TCustomImageList* GetImages() const { return images_; }
    void SetImages(TCustomImageList* value);
    TCustomImageList* GetLargeImages() const { return largeImages_; }
    void SetLargeImages(TCustomImageList* value);
    bool GetIncremental() const { return incremental_; }
    void SetIncremental(bool value) { incremental_ = value; }
    int GetListWidth() const { return listWidth_; }
    void SetListWidth(int value) { listWidth_ = value; }
    // Out of line because turning a TStringList pointer into a TStrings pointer needs the full
    // class, and this header only names it. The column still owns the list that is returned.
    TStrings* GetImageIndexes() const;
    void SetImageIndexes(TStrings* value);
    TStrings* GetValues() const;
    void SetValues(TStrings* value);
    TStrings* GetDescriptions() const;
    void SetDescriptions(TStrings* value);
    bool GetMultiLineText() const { return multiLineText_; }
    void SetMultiLineText(bool value);
    bool GetShowDescription() const { return showDescription_; }
    void SetShowDescription(bool value);
    bool GetDefaultImages() const { return defaultImages_; }
    // Chooses between two ways to read an image number: the position of the value in Values, or
    // the entry at that position in ImageIndexes. Switching it can change the picture of each row
    // without any change to the data.
    void SetDefaultImages(bool value);

    // The value's line in Values (letter case ignored): the image index (the line itself with
    // DefaultImages, else the line of ImageIndexes) and the description index; -1 for none.
    void GetIndexesByValue(const std::string& value, int& imageIndex, int& descriptionIndex) const;
    int GetImageIndexByValue(const std::string& value) const;
    // The value's description, or the value.
    std::string DescriptionOf(const std::string& value) const;

    // Both value and accept are references, so a handler can put another value in place of the
    // chosen one or refuse the choice.
    TqmImageColumnCloseUp OnCloseUp;

protected:
    // The VCL calls this when a component is removed, which is the moment to drop images_ or
    // largeImages_ if it was that list. A list with a different owner is reported only if
    // FreeNotification was asked for when the pointer was set.
    void Notification(TComponent* component, TOperation operation) override;

private:
    TCustomImageList* images_ = nullptr;
    TCustomImageList* largeImages_ = nullptr;
    bool incremental_ = false;
    int listWidth_ = 0;
    std::unique_ptr<TStringList, TObjectFree> imageIndexes_, values_, descriptions_;
    bool multiLineText_ = false, showDescription_ = false, defaultImages_ = true;
};

// The editor for image columns. The base class runs the drop-down list and asks here for its
// contents, so the list, the edit box and the painted cell show the same picture for a value.
class TqmInplaceDBTreeListImageEdit : public TqmInplaceImageEdit {
    TL_CLASS(TqmInplaceDBTreeListImageEdit, TqmInplaceImageEdit)
    using TqmInplaceImageEdit::TqmInplaceImageEdit;
    TqmDBTreeListImageColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListImageColumn>(this); }
    bool GetDefaultImages() override;
    void DoCloseUp(std::string& value, bool& accept) override;
    bool GetShowDescription() override;
    TCustomImageList* GetImages() override;
    TCustomImageList* GetLargeImages() override;
    int GetListWidth() override;
    int GetImageIndexByValue(const std::string& value) override;
    // Gives two results through references because both come from the same search in Values.
    // Asking for them separately would search the list twice.
    void GetIndexesByValue(const std::string& value, int& imageIndex, int& descriptionIndex) override;
    // Hands out the column's own list, not a copy, so a change made through the pointer changes
    // the column.
    TStrings* GetImageIndexes() override;
    bool GetIncremental() override;
    TStrings* GetValues() override;
    TStrings* GetDescriptions() override;
    int GetDropDownRows() override;
    bool GetMultiLineText() override;
    TqmPopupBorder GetPopupBorder() override;
    void MoveColumnFocus(bool toLeft) override;
    void DoEditButtonClick() override;
    bool GetReadOnly() override;
};

// --- Spin and currency ----------------------------------------------------------------------------

// The bounds of a spin or currency column: own values while assigned, else the bound field's.
class TqmColumnBounds {
public:
    // The field is a parameter and is not remembered. A column bound to another field therefore
    // gets that field's bounds at the next call, as long as no value of its own is assigned.
    double Min(const TField* field) const;
    double Max(const TField* field) const;
    void SetMin(const TField* field, double value);
    void SetMax(const TField* field, double value);
    // Tells whether the column has a bound worth saving with its form. A bound that merely follows
    // the field must not be saved, or it would return later as a fixed value and stop following.
    bool IsMinStored(const TField* field) const;
    bool IsMaxStored(const TField* field) const;
    // Copies a fresh object over this one. Clearing both flags is what matters: the column then
    // follows the field's bounds again.
    void Reset() { *this = TqmColumnBounds(); }

private:
    double min_ = 0, max_ = 0;
    // Separate flags are needed because 0 is a usable bound. With min_ at 0 and minAssigned_
    // false, Min answers with the field's bound; with the flag true, it answers 0.
    bool minAssigned_ = false, maxAssigned_ = false;
};

// A numeric column with up and down steps. It paints no cell of its own and derives straight from
// the plain data-aware column, so the drop-down settings are not available here. The bounds are
// shared in form with the currency column through TqmColumnBounds.
class TqmDBTreeListSpinColumn : public TqmDBTreeListColumn {
    TL_CLASS(TqmDBTreeListSpinColumn, TqmDBTreeListColumn)
    using TqmDBTreeListColumn::TqmDBTreeListColumn;
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;

    bool GetEditorEnabled() const { return editorEnabled_; }
    void SetEditorEnabled(bool value) { editorEnabled_ = value; }
    double GetIncrement() const { return increment_; }
    void SetIncrement(double value) { increment_ = value; }
    // A value that is not stored comes back from the initializer of increment_, so the 1.0 here
    // and the one there must be the same. An increment of 0.5 is saved, one of 1.0 is not. The
    // exact comparison is sound because 1.0 has an exact binary form.
    bool IsIncrementStored() const { return increment_ != 1.0; }
    // Passes the field in afresh, so the answer can change when the column is bound to another
    // field even though nothing was set here.
    double GetMinValue() const { return bounds_.Min(GetField()); }
    void SetMinValue(double value) { bounds_.SetMin(GetField(), value); }
    double GetMaxValue() const { return bounds_.Max(GetField()); }
    void SetMaxValue(double value) { bounds_.SetMax(GetField(), value); }
    bool IsMinValueStored() const { return bounds_.IsMinStored(GetField()); }
    bool IsMaxValueStored() const { return bounds_.IsMaxStored(GetField()); }
    bool GetUseCtrlIncrement() const { return useCtrlIncrement_; }
    void SetUseCtrlIncrement(bool value) { useCtrlIncrement_ = value; }

private:
    bool editorEnabled_ = true;
    double increment_ = 1.0;
    TqmColumnBounds bounds_;
    bool useCtrlIncrement_ = false;
};

// The editor for spin columns. It needs the field's type as well as the column's settings, since
// whole numbers and fractions are stepped and typed differently.
class TqmInplaceDBTreeListSpinEdit : public TqmInplaceSpinEdit {
    TL_CLASS(TqmInplaceDBTreeListSpinEdit, TqmInplaceSpinEdit)
    using TqmInplaceSpinEdit::TqmInplaceSpinEdit;
    TqmDBTreeListSpinColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListSpinColumn>(this); }
    bool GetEditorEnabled() override;
    // 1 for a float or BCD field.
    int GetValueType() override;
    double GetIncrement() override;
    double GetMinValue() override;
    double GetMaxValue() override;
    bool GetUseCtrlIncrement() override;
    bool GetReadOnly() override;
};

// A numeric column with a fixed number of decimals. It has the same bounds as the spin column but
// no increment and no switch for typing.
class TqmDBTreeListCurrencyColumn : public TqmDBTreeListColumn {
    TL_CLASS(TqmDBTreeListCurrencyColumn, TqmDBTreeListColumn)
    using TqmDBTreeListColumn::TqmDBTreeListColumn;
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;

    int GetDecimalPlaces() const { return decimalPlaces_; }
    void SetDecimalPlaces(int value) { decimalPlaces_ = value; }
    double GetMinValue() const { return bounds_.Min(GetField()); }
    void SetMinValue(double value) { bounds_.SetMin(GetField(), value); }
    double GetMaxValue() const { return bounds_.Max(GetField()); }
    void SetMaxValue(double value) { bounds_.SetMax(GetField(), value); }
    bool IsMinValueStored() const { return bounds_.IsMinStored(GetField()); }
    bool IsMaxValueStored() const { return bounds_.IsMaxStored(GetField()); }

private:
    int decimalPlaces_ = 2;
    TqmColumnBounds bounds_;
};

// The editor for currency columns. Decimals and limits are read from the column at each question,
// so limits that come from the field follow the field that is bound at that time.
class TqmInplaceDBTreeListCurrencyEdit : public TqmInplaceCurrencyEdit {
    TL_CLASS(TqmInplaceDBTreeListCurrencyEdit, TqmInplaceCurrencyEdit)
    using TqmInplaceCurrencyEdit::TqmInplaceCurrencyEdit;
    TqmDBTreeListCurrencyColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListCurrencyColumn>(this); }
    int GetDecimalPlaces() override;
    double GetMinValue() override;
    double GetMaxValue() override;
    bool GetReadOnly() override;
};

// --- Time -----------------------------------------------------------------------------------------

class TqmDBTreeListTimeColumn : public TqmDBTreeListColumn {
    // Text passes through this column both ways: GetFieldText formats the time and SetFieldText
    // reads it back, so the two must agree on the format. On a date-time field only the time part
    // changes: day 3 at 08:15 with the text 09:40 becomes day 3 at 09:40.
    TL_CLASS(TqmDBTreeListTimeColumn, TqmDBTreeListColumn)
    using TqmDBTreeListColumn::TqmDBTreeListColumn;
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;
    // Time and date-time fields: the time editor's display format.
    std::string GetFieldText(TField* field) const override;
    // A date-time field keeps its date and takes the time of the text.
    void SetFieldText(TField* field, const std::string& text) override;

    bool GetUseCtrlIncrement() const { return useCtrlIncrement_; }
    void SetUseCtrlIncrement(bool value) { useCtrlIncrement_ = value; }

private:
    bool useCtrlIncrement_ = false;
};

// The editor for time columns. It handles the time alone; putting it together with the date of a
// date-time field is the column's part, in SetFieldText.
class TqmInplaceDBTreeListTimeEdit : public TqmInplaceTimeEdit {
    TL_CLASS(TqmInplaceDBTreeListTimeEdit, TqmInplaceTimeEdit)
    using TqmInplaceTimeEdit::TqmInplaceTimeEdit;
    TqmDBTreeListTimeColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListTimeColumn>(this); }
    bool GetUseCtrlIncrement() override;
    bool GetReadOnly() override;
};

// --- Lookup ---------------------------------------------------------------------------------------

class TqmDBTreeListLookupColumn : public TqmDBTreeListDropDownColumn {
    // Shows text looked up in another dataset while the value that is stored is the key. That
    // split explains the empty SetFieldText and why the right to modify is judged by the key
    // field: a lookup field is itself not writable in the VCL.
    TL_CLASS(TqmDBTreeListLookupColumn, TqmDBTreeListDropDownColumn)
    using TqmDBTreeListDropDownColumn::TqmDBTreeListDropDownColumn;
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;
    // The editor writes the key as the user chooses: the looked-up text itself is not written.
    void SetFieldText(TField* field, const std::string& text) override {}
    // The key field decides, not the lookup field.
    bool CanModifyField() const override;

    // The name and the index below both concern the list's fields and are stored independently;
    // setting one does not adjust the other here.
    const std::string& GetListFieldName() const { return listFieldName_; }
    void SetListFieldName(const std::string& value) { listFieldName_ = value; }
    int GetListFieldIndex() const { return listFieldIndex_; }
    void SetListFieldIndex(int value) { listFieldIndex_ = value; }
    int GetListWidth() const { return listWidth_; }
    void SetListWidth(int value) { listWidth_ = value; }
    TShortCut GetClearKey() const { return clearKey_; }
    void SetClearKey(TShortCut value) { clearKey_ = value; }

    // Passes the value as a Variant, unlike the image column's event, which passes a string. A key
    // may be a number, a string or null, and a Variant keeps its type.
    TqmPickColumnCloseUp OnCloseUp;

private:
    std::string listFieldName_;
    int listFieldIndex_ = 0;
    int listWidth_ = 0;
    // In the VCL a shortcut of 0 stands for no key, so at first no key clears the lookup.
    TShortCut clearKey_ = 0;
};

// The editor for lookup columns. It works on the key as the user chooses, so by the time the
// column's SetFieldText is called there is nothing left for it to write.
class TqmInplaceDBTreeListLookupEdit : public TqmInplaceLookupEdit {
    TL_CLASS(TqmInplaceDBTreeListLookupEdit, TqmInplaceLookupEdit)
    using TqmInplaceLookupEdit::TqmInplaceLookupEdit;
    TqmDBTreeListLookupColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListLookupColumn>(this); }
    void DoCloseUp(Variant& value, bool& accept) override;
    TShortCut GetClearKey() override;
    // The base editor needs the field itself and not only its text, because the field knows its
    // lookup dataset and key fields.
    TField* GetLookupField() override;
    bool GetImmediateDropDown() override;
    int GetListWidth() override;
    int GetDropDownRows() override;
    std::string GetListFieldName() override;
    int GetListFieldIndex() override;
    TqmPopupBorder GetPopupBorder() override;
    void DoEditButtonClick() override;
    bool GetReadOnly() override;
};

// --- Pick -----------------------------------------------------------------------------------------

class TqmDBTreeListPickColumn : public TqmDBTreeListDropDownColumn {
    // Offers a list of fixed texts for a field. It adds just the items and the list style to the
    // drop-down column, and the cell is painted as any drop-down cell is.
    TL_CLASS(TqmDBTreeListPickColumn, TqmDBTreeListDropDownColumn)
    explicit TqmDBTreeListPickColumn(TComponent* owner);
    ~TqmDBTreeListPickColumn() override;
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;

    // The column's own list, which it also frees. Lines added through this pointer go straight
    // into the column.
    TStrings* GetItems() const;
    void SetItems(TStrings* value);
    bool GetDropDownListStyle() const { return dropDownListStyle_; }
    void SetDropDownListStyle(bool value) { dropDownListStyle_ = value; }

    TqmPickColumnCloseUp OnCloseUp;

private:
    // One list for the column's whole life, which is why the constructor and destructor are
    // declared here and not inherited.
    std::unique_ptr<TStringList, TObjectFree> items_;
    bool dropDownListStyle_ = false;
};

// The editor for pick columns. Three texts may differ here: the item picked, the text displayed
// for it and the value handed back, so each has its own method.
class TqmInplaceDBTreeListPickEdit : public TqmInplacePickEdit {
    TL_CLASS(TqmInplaceDBTreeListPickEdit, TqmInplacePickEdit)
    using TqmInplacePickEdit::TqmInplacePickEdit;
    TqmDBTreeListPickColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListPickColumn>(this); }
    // Works on a string, while the column's OnCloseUp event takes a Variant reference. A string
    // cannot bind to that, so the value goes into a Variant for the handler and has to be turned
    // back afterwards for a change to count.
    void DoCloseUp(std::string& value, bool& accept) override;
    void GetValueDisplayText(std::string& text) override;
    bool GetImmediateDropDown() override;
    TStrings* GetItems() override;
    int GetDropDownRows() override;
    void SetItemValue(const std::string& value) override;
    bool GetDropDownListStyle() override;
    TqmPopupBorder GetPopupBorder() override;
    void DoEditButtonClick() override;
    bool GetReadOnly() override;
};

// --- Calculator -----------------------------------------------------------------------------------

class TqmDBTreeListCalcColumn : public TqmDBTreeListDropDownColumn {
    // A drop-down column whose popup is a calculator. It takes the button, the border and the cell
    // painting from its base and adds only settings for the popup.
    TL_CLASS(TqmDBTreeListCalcColumn, TqmDBTreeListDropDownColumn)
    using TqmDBTreeListDropDownColumn::TqmDBTreeListDropDownColumn;
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;

    bool GetBeepOnError() const { return beepOnError_; }
    void SetBeepOnError(bool value) { beepOnError_ = value; }
    TqmButtonStyle GetButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TqmButtonStyle value) { buttonStyle_ = value; }
    int GetPrecision() const { return precision_; }
    void SetPrecision(int value) { precision_ = value; }
    bool GetShowButtonFrame() const { return showButtonFrame_; }
    void SetShowButtonFrame(bool value) { showButtonFrame_ = value; }
    bool GetQuickClose() const { return quickClose_; }
    void SetQuickClose(bool value) { quickClose_ = value; }

private:
    bool beepOnError_ = true;
    TqmButtonStyle buttonStyle_ = bsStandard;
    int precision_ = 13;
    bool showButtonFrame_ = false;
    bool quickClose_ = false;
};

// The editor for calculator columns. It reads the popup's looks and behaviour from the column and
// takes border, click and read-only state in the way of the other drop-down editors.
class TqmInplaceDBTreeListCalcEdit : public TqmInplaceCalcEdit {
    TL_CLASS(TqmInplaceDBTreeListCalcEdit, TqmInplaceCalcEdit)
    using TqmInplaceCalcEdit::TqmInplaceCalcEdit;
    TqmDBTreeListCalcColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListCalcColumn>(this); }
    TqmButtonStyle GetButtonStyle() override;
    bool GetShowButtonFrame() override;
    int GetPrecision() override;
    bool GetQuickClose() override;
    TqmPopupBorder GetPopupBorder() override;
    void DoEditButtonClick() override;
    bool GetReadOnly() override;
};

// --- Blob -----------------------------------------------------------------------------------------

class TqmDBTreeListBlobColumn : public TqmDBTreeListDropDownColumn {
    // Shows a memo or picture field as a small icon or as text, and edits it in a popup. The data
    // does not pass through the column as text when it is written: SetFieldText is empty, and the
    // editor works on the field directly.
    TL_CLASS(TqmDBTreeListBlobColumn, TqmDBTreeListDropDownColumn)
    explicit TqmDBTreeListBlobColumn(TComponent* owner);
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;
    void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, bool selected,
                          bool focused, bool newItemRow, std::string& text, TColor& color, TFont* font,
                          TAlignment& alignment, bool& done) override;
    // bpsText: the field's text, cut to MaxDisplayLength characters (a negative length: all).
    std::string GetDisplayText() const override;
    using TqmDBTreeListColumn::GetDisplayText;
    std::string GetFieldText(TField* field) const override;
    // Also answered with true by the memo and graphic columns, the two other kinds here for large
    // fields.
    bool IsBlobColumn() const override { return true; }
    // The popup writes the field itself.
    void SetFieldText(TField* field, const std::string& text) override {}

    // The popup settings below serve different kinds: those with Memo in their name concern text
    // and those with Picture concern images. All are kept whatever the kind, so switching it loses
    // none.
    TqmBlobKind GetBlobKind() const { return blobKind_; }
    void SetBlobKind(TqmBlobKind value);
    TqmBlobPaintStyle GetBlobPaintStyle() const { return blobPaintStyle_; }
    void SetBlobPaintStyle(TqmBlobPaintStyle value);
    bool GetAlwaysSaveText() const { return alwaysSaveText_; }
    void SetAlwaysSaveText(bool value) { alwaysSaveText_ = value; }
    bool GetImmediatePopup() const { return immediatePopup_; }
    void SetImmediatePopup(bool value) { immediatePopup_ = value; }
    int GetMemoMaxLength() const { return memoMaxLength_; }
    void SetMemoMaxLength(int value) { memoMaxLength_ = value; }
    TScrollStyle GetMemoScrollBars() const { return memoScrollBars_; }
    void SetMemoScrollBars(TScrollStyle value) { memoScrollBars_ = value; }
    bool GetMemoWantTabs() const { return memoWantTabs_; }
    void SetMemoWantTabs(bool value) { memoWantTabs_ = value; }
    bool GetMemoWordWrap() const { return memoWordWrap_; }
    void SetMemoWordWrap(bool value) { memoWordWrap_ = value; }
    bool GetPictureAutoSize() const { return pictureAutoSize_; }
    void SetPictureAutoSize(bool value) { pictureAutoSize_ = value; }
    int GetPopupWidth() const { return popupWidth_; }
    // Plain stores, as with the height below. A new size is seen the next time the editor asks for
    // it.
    void SetPopupWidth(int value) { popupWidth_ = value; }
    int GetPopupHeight() const { return popupHeight_; }
    void SetPopupHeight(int value) { popupHeight_ = value; }
    bool GetSizeablePopup() const { return sizeablePopup_; }
    void SetSizeablePopup(bool value) { sizeablePopup_ = value; }
    int GetMaxDisplayLength() const { return maxDisplayLength_; }
    void SetMaxDisplayLength(int value);
    bool GetShowExPopupItems() const { return showExPopupItems_; }
    void SetShowExPopupItems(bool value) { showExPopupItems_ = value; }
    bool GetShowPicturePopup() const { return showPicturePopup_; }
    void SetShowPicturePopup(bool value) { showPicturePopup_ = value; }

    // The state image of a cell: the kind's image, one less for an empty cell.
    int GetStateIndex(const std::string& text) const;
    // Asked per node, as rows of one field may hold different picture formats. The event behind it
    // gets the class by reference, so a handler can replace it.
    virtual TClass GetGraphicClass(TqmTreeListNode* node);

    TqmGraphicEditGetGraphicClassEvent OnGetGraphicClass;
    TqmGraphicEditAssignPictureEvent OnAssignPicture;

private:
    TqmBlobKind blobKind_ = bkAuto;
    TqmBlobPaintStyle blobPaintStyle_ = bpsIcon;
    bool alwaysSaveText_ = false, immediatePopup_ = false;
    int memoMaxLength_ = 0;
    TScrollStyle memoScrollBars_ = ssBoth;
    bool memoWantTabs_ = true, memoWordWrap_ = true, pictureAutoSize_ = true;
    int popupWidth_ = 200, popupHeight_ = 140;
    bool sizeablePopup_ = true;
    // Counts only while the cell paints text. With 255, a text of 300 characters is shown as its
    // first 255; with -1 it is shown whole. The field's own content is not shortened.
    int maxDisplayLength_ = 255;
    bool showExPopupItems_ = false, showPicturePopup_ = false;
};

// The editor for blob columns. It asks the column how the popup should look, but reads and writes
// through the field, because a picture or a long memo cannot travel as a cell's text.
class TqmInplaceDBTreeListBlobEdit : public TqmInplaceBlobEdit {
    TL_CLASS(TqmInplaceDBTreeListBlobEdit, TqmInplaceBlobEdit)
    using TqmInplaceBlobEdit::TqmInplaceBlobEdit;
    TqmDBTreeListBlobColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListBlobColumn>(this); }
    // The pointer itself is a reference, so the call can put another picture object in place of
    // the one passed instead of changing that one.
    void DoAssignPicture(TPicture*& picture) override;
    bool GetAlwaysSaveText() override;
    bool GetPictureAutoSize() override;
    int GetPopupKind() override;
    TField* GetBlobField() override;
    // Must follow the column's rule that an empty cell uses the image just before the filled one.
    // If a kind's image is 3, an empty cell gets 2, so the pictures have to stay in such pairs.
    int GetStateIndex() override;
    TqmBlobPaintStyle GetBlobPaintStyle() override;
    TClass GetGraphicClass() override;
    int GetMemoMaxLength() override;
    int GetPopupWidth() override;
    int GetPopupHeight() override;
    TScrollStyle GetMemoScrollBars() override;
    bool GetMemoWantTabs() override;
    bool GetMemoWordWrap() override;
    bool GetSizeablePopup() override;
    void MoveColumnFocus(bool toLeft) override;
    // Runs the other way from the getters: the size the user gave the popup goes back to the
    // column, so that it is there the next time the popup opens.
    void StorePopupSize(int width, int height) override;
    bool GetShowExPopupItems() override;
    bool GetShowPicturePopup() override;
    // Read from the blob column's own setting and not from the immediateDropDown_ that the column
    // inherits.
    bool GetImmediatePopup() override;
    TqmPopupBorder GetPopupBorder() override;
    void DoEditButtonClick() override;
    bool GetReadOnly() override;
};

// --- Hyperlink ------------------------------------------------------------------------------------

class TqmDBTreeListHyperLinkColumn : public TqmDBTreeListColumn {
    // Shows text as a link and starts it on a click or a key. The colours and the click mode are
    // kept here, so the cell and its editor can look alike.
    TL_CLASS(TqmDBTreeListHyperLinkColumn, TqmDBTreeListColumn)
    explicit TqmDBTreeListHyperLinkColumn(TComponent* owner);
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;
    void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, bool selected,
                          bool focused, bool newItemRow, std::string& text, TColor& color, TFont* font,
                          TAlignment& alignment, bool& done) override;
    bool HasCustomDrawCell() const override { return true; }
    // For a page a web or mail link (trimmed) becomes an anchor, escaped; other texts stay texts.
    bool ConvertValue(Variant& value, TqmValueForm form) const override;
    // The pair to ConvertValue. Escaping matters there because a link may hold characters such as
    // & that have a meaning of their own in a page's markup.
    bool CanConvertValue() const override { return true; }

    TColor GetEditBackgroundColor() const { return editBackgroundColor_; }
    void SetEditBackgroundColor(TColor value);
    TColor GetEditFontColor() const { return editFontColor_; }
    void SetEditFontColor(TColor value);
    bool GetSingleClick() const { return singleClick_; }
    void SetSingleClick(bool value);
    TShortCut GetStartKey() const { return startKey_; }
    void SetStartKey(TShortCut value) { startKey_ = value; }

    TNotifyEvent OnStartClick;
    // Virtual so that a derived column can start links in its own way; the editor only passes the
    // request on.
    virtual void DoStartClick();

private:
    TColor editBackgroundColor_ = clWhite;
    TColor editFontColor_ = clBlue;
    bool singleClick_ = false;
    // Left without an initial value here, so the constructor has to supply one.
    TShortCut startKey_;
};

// The editor for hyperlink columns. It takes colours, key and click mode from the column, and a
// start goes through DoStart.
class TqmInplaceDBTreeListHyperLinkEdit : public TqmInplaceHyperLinkEdit {
    TL_CLASS(TqmInplaceDBTreeListHyperLinkEdit, TqmInplaceHyperLinkEdit)
    using TqmInplaceHyperLinkEdit::TqmInplaceHyperLinkEdit;
    TqmDBTreeListHyperLinkColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListHyperLinkColumn>(this); }
    void DoStart() override;
    TColor GetEditFontColor() override;
    TColor GetEditBackgroundColor() override;
    bool GetSingleClick() override;
    TShortCut GetStartKey() override;
    bool GetReadOnly() override;
};

// --- Memo -----------------------------------------------------------------------------------------

class TqmDBTreeListMemoColumn : public TqmDBTreeListColumn {
    // Edits long text inside the cell itself, without a popup. It is therefore not a drop-down
    // column, and unlike the blob and graphic columns it does write its text back through
    // SetFieldText.
    TL_CLASS(TqmDBTreeListMemoColumn, TqmDBTreeListColumn)
    explicit TqmDBTreeListMemoColumn(TComponent* owner);
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;
    bool IsMultiLine() const override { return true; }
    // Kept apart from GetFieldText because the text for display may be cut to MaxDisplayLength.
    // Text meant for writing back must not be taken from here, or the end of a long memo would be
    // lost.
    std::string GetDisplayText() const override;
    using TqmDBTreeListColumn::GetDisplayText;
    std::string GetFieldText(TField* field) const override;
    bool IsBlobColumn() const override { return true; }
    void SetFieldText(TField* field, const std::string& text) override;

    int GetMaxDisplayLength() const { return maxDisplayLength_; }
    void SetMaxDisplayLength(int value);
    TScrollStyle GetScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value) { scrollBars_ = value; }
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value) { wordWrap_ = value; }

private:
    int maxDisplayLength_ = 255;
    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
};

// The editor for memo columns. With word wrap and scroll bars it needs no more from the column
// than how the text is laid out.
class TqmInplaceDBTreeListMemoEdit : public TqmInplaceMemoEdit {
    TL_CLASS(TqmInplaceDBTreeListMemoEdit, TqmInplaceMemoEdit)
    using TqmInplaceMemoEdit::TqmInplaceMemoEdit;
    TqmDBTreeListMemoColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListMemoColumn>(this); }
    // Returns int where the column keeps a TScrollStyle; the enumerator converts by itself. The
    // blob editor's matching getter returns the enum type.
    int GetScrollBars() override;
    bool GetWordWrap() override;
    bool GetReadOnly() override;
};

// --- Graphic --------------------------------------------------------------------------------------

class TqmDBTreeListGraphicColumn : public TqmDBTreeListColumn {
    // Paints the picture held in a field straight into the cell. The value is binary, so the text
    // methods have little to do here, and the editor reads, replaces and clears the value itself.
    TL_CLASS(TqmDBTreeListGraphicColumn, TqmDBTreeListColumn)
    explicit TqmDBTreeListGraphicColumn(TComponent* owner);
    ~TqmDBTreeListGraphicColumn() override;
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;
    void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, bool selected,
                          bool focused, bool newItemRow, std::string& text, TColor& color, TFont* font,
                          TAlignment& alignment, bool& done) override;
    bool HasCustomDrawCell() const override { return true; }
    bool IsBlobColumn() const override { return true; }
    // The picture is painted from the field's value, so the text kept for a cell is not enough for
    // this kind.
    bool NeedsFieldValue() const override { return true; }
    void SetFieldText(TField* field, const std::string& text) override {}

    bool GetCustomGraphic() const { return customGraphic_; }
    void SetCustomGraphic(bool value) { customGraphic_ = value; }
    bool GetStretch() const { return stretch_; }
    void SetStretch(bool value);
    bool GetQuickDraw() const { return quickDraw_; }
    void SetQuickDraw(bool value);
    bool GetShadowSelection() const { return shadowSelection_; }
    void SetShadowSelection(bool value);
    TqmPopupToolBarWindow* GetPopupToolBar() const { return popupToolBar_.get(); }
    // Copies the settings into the column's own toolbar object. The caller keeps its object,
    // pointers from GetPopupToolBar stay good, and the constructor must have created popupToolBar_
    // before this can be called.
    void SetPopupToolBar(TqmPopupToolBarWindow* value) { popupToolBar_->Assign(value); }
    bool GetPopupToolbarPosStored() const { return popupToolbarPosStored_; }
    void SetPopupToolbarPosStored(bool value);
    TPoint GetToolBarPos() const { return toolBarPos_; }
    // Only records the position. Whether it is used again is a separate choice, held in
    // popupToolbarPosStored_.
    void SetToolBarPos(TPoint value) { toolBarPos_ = value; }

    virtual TClass GetGraphicClass(TqmTreeListNode* node);
    virtual void DoCustomClick();

    TNotifyEvent OnCustomClick;
    TqmGraphicEditGetGraphicClassEvent OnGetGraphicClass;
    // Receives the picture pointer by reference. A handler may fill the picture it is given or
    // point to another one.
    TqmGraphicEditAssignPictureEvent OnAssignPicture;

private:
    bool customGraphic_ = false, stretch_ = true, quickDraw_ = false, shadowSelection_ = true;
    std::unique_ptr<TqmPopupToolBarWindow, TObjectFree> popupToolBar_;
    bool popupToolbarPosStored_ = true;
    TPoint toolBarPos_;
    // Owned by the column. A handler that swaps the pointer in OnAssignPicture cannot change this
    // member, because get() returns a copy of the pointer and a reference has to bind to a
    // separate variable.
    std::unique_ptr<TPicture, TObjectFree> picture_;
};

// The editor for graphic columns. Since the column's SetFieldText does nothing, SetPicture and
// ClearValue are the ways a change gets to the field, and GetValue and IsValueNull tell what is
// there now.
class TqmInplaceDBTreeListGraphicEdit : public TqmInplaceGraphicEdit {
    TL_CLASS(TqmInplaceDBTreeListGraphicEdit, TqmInplaceGraphicEdit)
    using TqmInplaceGraphicEdit::TqmInplaceGraphicEdit;
    TqmDBTreeListGraphicColumn* GetEditColumn() { return EditColumnOf<TqmDBTreeListGraphicColumn>(this); }
    TClass GetGraphicClass() override;
    bool GetStretch() override;
    void GetValue(Variant& value) override;
    void MoveColumnFocus(bool toLeft) override;
    void SetPicture(TPicture* picture) override;
    void ClearValue() override;
    bool IsValueNull() override;
    void DoCustomClick() override;
    TqmPopupToolBarWindow* GetPopupToolBar() override;
    void GetPopupToolBarPos(TPoint& point) override;
    // Sends the position to the column, where GetPopupToolBarPos can find it later; an editor
    // keeps no position of its own.
    void SetPopupToolBarPos(int x, int y) override;
    bool GetPopupToolBarPosStored() override;
    bool GetReadOnly() override;
};

// The tree-list family's chooser: the kind per field type, priority 1.
void ChooseTreeListColumnClass(TFieldType type, TFieldKind kind, TqmColumnClassEntry& entry);
