// The list boxes of the tree list's customizing form: the hidden bands or headers of their tree
// list, sorted by caption and drawn as header buttons in the tree list's look.
#pragma once

#include "platform/stdctrls/StdCtrls.h"
#include "treelist/qmTL.h"

#include <vector>

class TqmCustomizeListBox : public TCustomListBox {
    TL_CLASS(TqmCustomizeListBox, TCustomListBox)
    TqmCustomizeListBox(TComponent* owner, TCustomqmTreeList* treeList);

    TCustomqmTreeList* GetTreeList() const { return treeList_; }
    TqmLookAndFeel GetLookAndFeel() const { return lookAndFeel_; }
    void SetLookAndFeel(TqmLookAndFeel value);
    // Lists the tree list's hidden items again.
    void RefreshItems();
    // The band or header index of the item at index.
    int ItemIndexOf(int index) const { return indexes_.at(static_cast<std::size_t>(index)); }

protected:
    virtual int GetCount() const = 0;
    virtual bool IsHidden(int index) const = 0;
    virtual std::string GetCaption(int index) const = 0;
    void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;

private:
    TCustomqmTreeList* treeList_;
    TqmLookAndFeel lookAndFeel_ = lfStandard;
    std::vector<int> indexes_;
};

class TqmBandsListBox : public TqmCustomizeListBox {
    TL_CLASS(TqmBandsListBox, TqmCustomizeListBox)
    using TqmCustomizeListBox::TqmCustomizeListBox;

protected:
    int GetCount() const override { return GetTreeList()->GetBandCount(); }
    bool IsHidden(int index) const override { return GetTreeList()->IsBandHidden(index); }
    std::string GetCaption(int index) const override { return GetTreeList()->GetBandCaption(index); }
};

class TqmHeadersListBox : public TqmCustomizeListBox {
    TL_CLASS(TqmHeadersListBox, TqmCustomizeListBox)
    using TqmCustomizeListBox::TqmCustomizeListBox;

protected:
    int GetCount() const override { return GetTreeList()->GetHeaderCount(); }
    bool IsHidden(int index) const override { return GetTreeList()->IsHeaderHidden(index); }
    std::string GetCaption(int index) const override { return GetTreeList()->GetHeaderFullCaption(index); }
};
