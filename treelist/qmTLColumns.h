// Columns and bands of the column tree list: a column is a component of its own (owned by the
// form, attached to at most one control), a band an item of the control's band collection.
// Every change is reported to the control, which recalculates its layout.
#pragma once

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Collection.h"
#include "platform/graphics/Colors.h"
#include "treelist/InplaceMaskEdit.h"
#include "treelist/qmTL.h"

#include <functional>
#include <memory>
#include <string>

class TBitmap;
class TFont;
class TCustomqmTreeListControl;
class TqmTreeListColumn;

enum TqmGridBandFixed { bfNone, bfLeft, bfRight };
// What a value is converted for: a cell's text, or a cell of an HTML page.
enum TqmValueForm { vfText, vfHTML };
const TEnumInfo& EnumInfoOf(TqmGridBandFixed);
const TEnumInfo& EnumInfoOf(TqmTreeListColumnSort);

// Which own-value properties were set explicitly; the bit order is the storage's.
enum TqmTreeListColumnAssigned { caAlignment, caCaption, caReadOnly, caWidth, caColor, caFont };
using TqmTreeListColumnAssignedSet = TSet<TqmTreeListColumnAssigned>;

using TqmTLCustomDrawCell =
    std::function<void(TObject* sender, TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                       TqmTreeListColumn* column, bool selected, bool focused, bool newItemRow,
                       std::string& text, TColor& color, TFont* font, TAlignment& alignment, bool& done)>;
using TqmTLCustomDrawHeader =
    std::function<void(TObject* sender, TCanvas* canvas, const TRect& rect, TqmTreeListColumn* column,
                       std::string& text, TColor& color, TFont* font, TAlignment& alignment, bool& done)>;

class TqmTreeListColumn : public TComponent {
    TL_CLASS(TqmTreeListColumn, TComponent)
    explicit TqmTreeListColumn(TComponent* owner);
    ~TqmTreeListColumn() override;

    void Assign(TPersistent* source) override;
    void SetName(const std::string& name) override;

    TCustomqmTreeListControl* GetTreeList() const { return treeList_; }
    // Detaches from the current control and appends the column to control's list.
    void SetTreeList(TCustomqmTreeListControl* control);
    // Streamed inside its control: the reader's parent control takes the column.
    TComponent* GetParentComponent() const override;
    bool HasParent() const override { return true; }
    void SetParentComponent(TComponent* parent) override;
    void ReadState(TReader* reader) override;

    // Own-value properties: meaningful while assigned, else the Default answers.
    TAlignment GetAlignment() const;
    void SetAlignment(TAlignment value);
    std::string GetCaption() const;
    void SetCaption(const std::string& value);
    TColor GetColor() const;
    void SetColor(TColor value);
    // The own or default value; a column that allows changes follows its control's read-only state.
    bool GetReadOnly() const;
    void SetReadOnly(bool value);
    // The own or default value alone: what the published ReadOnly reads and a layout stores.
    bool GetOwnReadOnly() const;
    // Layouts store ReadOnly only as an own value that differs from the default, never the control's state.
    bool IsReadOnlyStored() const;
    int GetWidth() const;
    void SetWidth(int value);
    // Any change of the font, in place or from a stored layout ("Font.Color"), makes it the
    // column's own; until then it follows the control's font.
    TFont* GetFont();
    void SetFont(TFont* value);
    TqmTreeListColumnAssignedSet GetAssigned() const { return assigned_; }

    bool GetDisableCaption() const { return disableCaption_; }
    void SetDisableCaption(bool value) { SetLayoutFlag(disableCaption_, value); }
    bool GetDisableCustomizing() const { return disableCustomizing_; }
    void SetDisableCustomizing(bool value) { SetLayoutFlag(disableCustomizing_, value); }
    bool GetDisableDragging() const { return disableDragging_; }
    void SetDisableDragging(bool value) { disableDragging_ = value; }
    bool GetDisableEditor() const { return disableEditor_; }
    void SetDisableEditor(bool value) { disableEditor_ = value; }
    bool GetTabStop() const { return tabStop_; }
    void SetTabStop(bool value) { tabStop_ = value; }
    TAlignment GetHeaderAlignment() const { return headerAlignment_; }
    void SetHeaderAlignment(TAlignment value);
    bool HasHeaderGlyph() const { return headerGlyph_ != nullptr; }
    TBitmap* GetHeaderGlyph();
    void SetHeaderGlyph(TBitmap* value);
    int GetMinWidth() const { return minWidth_; }
    void SetMinWidth(int value);
    bool GetSizing() const { return sizing_; }
    void SetSizing(bool value);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value);
    int GetHeaderMaxLineCount() const { return headerMaxLineCount_; }
    void SetHeaderMaxLineCount(int value);
    TqmTreeListColumnSort GetSorted() const { return sorted_; }
    void SetSorted(TqmTreeListColumnSort value);
    // The sorted order last read from a stream or a stored layout (-1: none).
    int GetStoredSortedOrder() const { return storedSortedOrder_; }
    void SetStoredSortedOrder(int value) { storedSortedOrder_ = value; }
    // Position in the control's sorted-column list, -1 when absent.
    int GetSortedOrder() const;

    // Absolute band index, -1 for none.
    int GetBandIndex() const { return bandIndex_; }
    void SetBandIndex(int value);
    // The row as last set, limited to the control's header rows.
    int GetRowIndex() const;
    void SetRowIndex(int value);
    int GetStoredRowIndex() const { return storedRowIndex_; }
    void SetStoredRowIndex(int value) { storedRowIndex_ = value; }
    // Position among the visible headers of the column's band and row.
    int GetColIndex() const;
    void SetColIndex(int value);

    TqmTLCustomDrawCell OnCustomDrawCell;
    TqmTLCustomDrawHeader OnCustomDrawColumnHeader;
    // Fired after every rename.
    TNotifyEvent OnNameChanged;

    virtual bool HasCustomDrawCell() const { return static_cast<bool>(OnCustomDrawCell); }
    virtual void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, bool selected,
                                  bool focused, bool newItemRow, std::string& text, TColor& color,
                                  TFont* font, TAlignment& alignment, bool& done);
    // The in-place editor class for the column's cells.
    virtual TComponentClass GetEditorClass() const;
    virtual bool AllowEditing() const { return !disableEditor_; }
    // Position in the control's column list; -1 without a control.
    virtual int GetIndex() const;
    virtual int GetMinRowHeight() const { return 0; }
    virtual bool IsMultiLine() const { return false; }
    // Whether a press at control point (x, y) falls on an editor button drawn in the focused cell
    // without an open editor; defaultAnswer is the caller's when the column cannot tell.
    virtual bool IsEditButtonAt(int x, int y, bool defaultAnswer) const { return false; }
    // Moves the column in the control's list, its cell texts with it.
    virtual void SetIndex(int index);
    // Replaces value by the form the column shows it in and answers true; false when the column
    // shows values as they are. With vfHTML the result is markup for a page, its texts escaped.
    virtual bool ConvertValue(Variant& value, TqmValueForm form) const { return false; }
    // Whether ConvertValue converts at all: a column that overrides it answers true, and the
    // exports read a cell's value for the conversion only then.
    virtual bool CanConvertValue() const { return false; }
    virtual TAlignment GetDefaultAlignment() const { return taLeftJustify; }
    virtual std::string GetDefaultCaption() const { return ""; }
    virtual bool GetDefaultReadOnly() const { return false; }
    virtual int GetDefaultWidth() const { return 100; }
    virtual int GetTextWidth(TCanvas* canvas, const std::string& text) const;
    virtual std::string GetDisplayText(const std::string& value) const { return value; }
    virtual void RestoreDefaults();

    // Fills the rectangle's top and bottom lines (and left, right on request) and shrinks it.
    static void DrawCellBorders(HDC dc, TRect& rect, HBRUSH brush, bool left, bool right);

protected:
    void Changed(bool allColumns);
    // "SortedOrder" (with more than one column in a multi-column sort) and "StoredRowIndex".
    void DefineProperties(TFiler* filer) override;

private:
    friend class TCustomqmTreeListControl;
    friend class TqmTreeListBand;
    friend class TqmTreeListBands;
    void SetLayoutFlag(bool& field, bool value);
    void SetOwnFlag(bool& field, bool value);
    bool IsLoading() const;
    // Copies the control's font into the own one without making it the column's own.
    void TakeControlFont();
    void OwnFontChanged();

    TCustomqmTreeListControl* treeList_ = nullptr;
    TAlignment alignment_ = taLeftJustify;
    std::string caption_;
    TColor color_ = clWindow;
    bool disableCaption_ = false, disableCustomizing_ = false, disableEditor_ = false,
         disableDragging_ = false;
    std::unique_ptr<TFont> font_;
    TAlignment headerAlignment_ = taLeftJustify;
    std::unique_ptr<TBitmap> headerGlyph_;
    int minWidth_ = 20;
    bool readOnly_ = false;
    int storedSortedOrder_ = -1;
    bool sizing_ = true, tabStop_ = true, visible_ = true;
    TqmTreeListColumnSort sorted_ = csNone;
    int width_ = 100;
    TqmTreeListColumnAssignedSet assigned_;
    int bandIndex_ = 0;
    int ownRowIndex_ = 0;
    int headerMaxLineCount_ = 1;
    int storedRowIndex_ = 0;
};

// A column whose cells are edited through an edit mask.
class TqmTreeListMaskColumn : public TqmTreeListColumn {
    TL_CLASS(TqmTreeListMaskColumn, TqmTreeListColumn)
    using TqmTreeListColumn::TqmTreeListColumn;
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;
    const std::string& GetEditMask() const { return editMask_; }
    void SetEditMask(const std::string& value) { editMask_ = value; }

private:
    std::string editMask_;
};

// The mask column's editor: the focused mask column's EditMask, when it has one.
class TqmInplaceTreeListMaskEdit : public TqmInplaceMaskEdit {
    TL_CLASS(TqmInplaceTreeListMaskEdit, TqmInplaceMaskEdit)
    using TqmInplaceMaskEdit::TqmInplaceMaskEdit;
    std::string GetEditMask() override;
};

class TqmTreeListBand : public TCollectionItem {
    TL_CLASS(TqmTreeListBand, TCollectionItem)
    explicit TqmTreeListBand(TCollection* collection);
    ~TqmTreeListBand() override;

    void Assign(TPersistent* source) override;
    // Moves the band and its columns with it; a fixed band stays.
    void SetIndex(int index) override;
    virtual void RestoreDefaults();

    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment value) { SetField(alignment_, value); }
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& value) { SetField(caption_, value); }
    bool GetDisableCustomizing() const { return disableCustomizing_; }
    void SetDisableCustomizing(bool value) { SetField(disableCustomizing_, value); }
    bool GetDisableDragging() const { return disableDragging_; }
    void SetDisableDragging(bool value) { disableDragging_ = value; }
    TqmGridBandFixed GetFixed() const { return fixed_; }
    void SetFixed(TqmGridBandFixed value);
    int GetMinWidth() const { return minWidth_; }
    void SetMinWidth(int value);
    bool GetOnlyOwnColumns() const { return onlyOwnColumns_; }
    void SetOnlyOwnColumns(bool value) { onlyOwnColumns_ = value; }
    bool GetSizing() const { return sizing_; }
    void SetSizing(bool value) { SetField(sizing_, value); }
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value);
    int GetWidth() const { return width_; }
    void SetWidth(int value);

private:
    friend class TqmTreeListBands;
    template <typename T> void SetField(T& field, T value) {
        if (field == value) return;
        field = value;
        Changed(false);
    }
    TCustomqmTreeListControl* GetControl() const;

    TAlignment alignment_ = taCenter;
    std::string caption_;
    bool disableCustomizing_ = false, disableDragging_ = false;
    TqmGridBandFixed fixed_ = bfNone;
    int minWidth_ = 30;
    bool onlyOwnColumns_ = false, sizing_ = true, visible_ = true;
    int width_ = 250;
};

// A collection's update bracket (the bands'), closed on every path out; nothing for none.
using TCollectionUpdate = TBracket<TCollection, &TCollection::BeginUpdate, &TCollection::EndUpdate>;

class TqmTreeListBands : public TCollection {
    TL_CLASS(TqmTreeListBands, TCollection)
    explicit TqmTreeListBands(TCustomqmTreeListControl* control);

    TqmTreeListBand* Add() { return static_cast<TqmTreeListBand*>(TCollection::Add()); }
    TqmTreeListBand* GetItem(int index) const { return static_cast<TqmTreeListBand*>(GetItems(index)); }
    TPersistent* GetOwner() const override;
    TCustomqmTreeListControl* GetControl() const { return control_; }

    int GetVisibleCount() const;
    // nil when no visible band has that index.
    TqmTreeListBand* GetVisibleItem(int visibleIndex) const;
    // -1 out of range.
    int VisibleIndexToIndex(int visibleIndex) const;
    // -1 for a hidden or out-of-range band.
    int IndexToVisibleIndex(int index) const;

protected:
    void Update(TCollectionItem* item) override;

private:
    friend class TCustomqmTreeListControl;
    void NormalizeFixedBands();
    // The control's cached band maps, when filled and not being rebuilt.
    bool UseMaps() const;

    TCustomqmTreeListControl* control_;
};
