// The list boxes of the tree list's customizing form: the hidden bands or headers of their tree
// list, sorted by caption and drawn as header buttons in the tree list's look. Dragging an entry
// out onto the tree list shows it there: a press on the selected entry and a move of more than
// 3 pixels start the tree list's own header (or band) drag, which the list box then drives.
#pragma once

#include "platform/stdctrls/StdCtrls.h"
#include "treelist/qmTL.h"

#include <string>
#include <utility>
#include <vector>

class TqmCustomizingListBox : public TCustomListBox {
    TL_CLASS(TqmCustomizingListBox, TCustomListBox)
    TqmCustomizingListBox(TComponent* owner, TCustomqmTreeList* treeList);

    TCustomqmTreeList* GetTreeList() const { return treeList_; }
    // A new tree list: the item height becomes its header row height and the list is refilled.
    void SetTreeList(TCustomqmTreeList* treeList);
    TqmLookAndFeel GetLookAndFeel() const { return lookAndFeel_; }
    void SetLookAndFeel(TqmLookAndFeel value);
    // A thin flat border instead of the sunken one.
    bool GetFlat() const { return flat_; }
    void SetFlat(bool value);
    // Lists the tree list's hidden items again, keeping the top row and the selection (the last
    // item when the selected one is gone).
    virtual void RefreshItems();
    // The band or header index of the item at index.
    int ItemIndexOf(int index) const { return indexes_.at(static_cast<std::size_t>(index)); }

protected:
    virtual void StartDragging(int item) {}
    virtual void CancelDragging();
    virtual void DoDragMove() {}
    virtual void EndDragging(bool drop) {}
    // The hidden items as (caption, band or header index).
    virtual void FillItems(std::vector<std::pair<std::string, int>>& items) {}

    void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void WndProc(TMessage& message) override;
    // The tree list is in its header or band drag.
    bool TreeListDragging() const;

private:
    bool pendingDrag_ = false;
    int dragItem_ = -1;
    bool flat_ = false;
    TPoint pressPoint_;
    TCustomqmTreeList* treeList_;
    TqmLookAndFeel lookAndFeel_ = lfStandard;
    std::vector<int> indexes_;
};

class TqmBandsListBox : public TqmCustomizingListBox {
    TL_CLASS(TqmBandsListBox, TqmCustomizingListBox)
    using TqmCustomizingListBox::TqmCustomizingListBox;

protected:
    void StartDragging(int item) override;
    void DoDragMove() override { GetTreeList()->DragMove(true); }
    void EndDragging(bool drop) override;
    void FillItems(std::vector<std::pair<std::string, int>>& items) override;
};

class TqmHeadersListBox : public TqmCustomizingListBox {
    TL_CLASS(TqmHeadersListBox, TqmCustomizingListBox)
    using TqmCustomizingListBox::TqmCustomizingListBox;

protected:
    void StartDragging(int item) override;
    void DoDragMove() override { GetTreeList()->DragMove(false); }
    void EndDragging(bool drop) override;
    void FillItems(std::vector<std::pair<std::string, int>>& items) override;
};
