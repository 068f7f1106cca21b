/*
 * Exercises a collection and its items through small recording subclasses and compares what they
 * recorded with the exact sequence expected. A grid component holds a columns collection that logs
 * the notifications and updates it receives, and a column reports a caption change back to it
 * through Changed. Since the log keeps order as well as content, a shift in when the collection
 * speaks fails the comparison. The published tables at namespace scope give the grid and its
 * columns property names, which the name path test relies on.
 */
#include "platform/classes/Collection.h"

#include "platform/classes/Properties.h"

#include <gtest/gtest.h>

namespace {

class TColumn : public TCollectionItem {
    TL_CLASS(TColumn, TCollectionItem)
    using TCollectionItem::TCollectionItem;
    const std::string& GetCaption() const { return caption_; }
    // The caption is stored before Changed(false) runs, so an Update that reads it sees the new
    // text: setting "first" logs "update first".
    void SetCaption(const std::string& caption) {
        caption_ = caption;
        Changed(false);
    }
    // Copies the caption alone, through the setter, so the receiving collection is told of the
    // change. A source of another class is left to the inherited Assign.
    void Assign(TPersistent* source) override {
        if (auto* column = dynamic_cast<TColumn*>(source)) {
            SetCaption(column->caption_);
            return;
        }
        TCollectionItem::Assign(source);
    }
    std::string GetDisplayName() const override {
        return caption_.empty() ? TCollectionItem::GetDisplayName() : caption_;
    }

private:
    std::string caption_;
};

// Records the collection's notifications and updates as text.
class TColumns : public TOwnedCollection {
    TL_CLASS(TColumns, TOwnedCollection)
    explicit TColumns(TPersistent* owner) : TOwnedCollection(owner, TCollectionItemClass::Of<TColumn>()) {}
    std::vector<std::string> log;
    TColumn* Column(int index) const { return static_cast<TColumn*>(GetItems(index)); }

protected:
    // A null item means the collection changed as a whole and is logged as "all"; otherwise the
    // one changed item is named by its caption.
    void Update(TCollectionItem* item) override {
        log.push_back("update " + (item ? static_cast<TColumn*>(item)->GetCaption() : std::string("all")));
    }
    void Notify(TCollectionItem* item, TCollectionNotification action) override {
        // Indexed by the notification's numeric value, so the names must stand in the order of the
        // enumerators.
        static const char* const names[] = {"added", "extracting", "deleting"};
        log.push_back(std::string(names[action]) + " " + std::to_string(item->GetID()));
    }
};

class TGrid : public TComponent {
    TL_CLASS(TGrid, TComponent)
    explicit TGrid(TComponent* owner) : TComponent(owner), columns_(this) {}
    TColumns* GetColumns() { return &columns_; }

private:
    TColumns columns_;
};

// Columns has a getter only: the collection is a member of the grid and is changed in place, not
// replaced.
const TPublished<TGrid> gridProperties{{"Columns", &TGrid::GetColumns}};
const TPublished<TColumn> columnProperties{{"Caption", &TColumn::GetCaption, &TColumn::SetCaption}};

using Log = std::vector<std::string>;

} // namespace

TEST(Collection, ItemsJoinAndLeaveWithNotificationsAndUpdates) {
    TGrid grid(nullptr);
    TColumns& columns = *grid.GetColumns();
    columns.Add();
    // Insert(0) first joins the item at the end ("added 1", "update all") and then moves it to the
    // front (a second "update all"). The caption adds "update first", the one update that names an
    // item.
    static_cast<TColumn*>(columns.Insert(0))->SetCaption("first");
    EXPECT_EQ(columns.log,
              (Log{"added 0", "update all", "added 1", "update all", "update all", "update first"}));
    EXPECT_EQ(columns.Column(0)->GetID(), 1);
    EXPECT_EQ(columns.Column(1)->GetIndex(), 1);

    columns.log.clear();
    // Delete announces the item as deleting and then as extracting. Freeing an item directly, as
    // further down, gives the extracting notice alone.
    columns.Delete(0);
    EXPECT_EQ(columns.log, (Log{"deleting 1", "extracting 1", "update all"}));
    EXPECT_EQ(columns.GetCount(), 1);

    columns.log.clear();
    columns.GetItems(0)->Free();
    EXPECT_EQ(columns.log, (Log{"extracting 0", "update all"}));
    EXPECT_EQ(columns.GetCount(), 0);
    // IDs are not reused.
    EXPECT_EQ(columns.Add()->GetID(), 2);
    EXPECT_EQ(columns.FindItemID(2), columns.GetItems(0));
    EXPECT_EQ(columns.FindItemID(0), nullptr);
}

TEST(Collection, UpdateBracketReportsOnce) {
    TGrid grid(nullptr);
    TColumns& columns = *grid.GetColumns();
    // The bracket holds back updates but not notifications: two additions, a move and a clear
    // still log their six notices, followed by one "update all" from EndUpdate.
    columns.BeginUpdate();
    columns.Add();
    columns.Add();
    columns.Column(1)->SetIndex(0);
    columns.Clear();
    columns.EndUpdate();
    // The move put the item with ID 1 first; Clear frees from the last.
    EXPECT_EQ(columns.log, (Log{"added 0", "added 1", "deleting 0", "extracting 0", "deleting 1",
                                "extracting 1", "update all"}));
}

TEST(Collection, IndexMovesClampAndErrorsNameTheIndex) {
    TGrid grid(nullptr);
    TColumns& columns = *grid.GetColumns();
    for (const char* caption : {"a", "b", "c"})
        static_cast<TColumn*>(columns.Add())->SetCaption(caption);
    struct Case {
        int from;
        int to;
        const char* order;
    };
    // The cases build on each other, each starting from the order the last one left: abc, bca,
    // abc, acb, abc. Index 99 is clamped to the last place, 2, so b moves behind c.
    const Case cases[] = {{0, 2, "bca"}, {2, 0, "abc"}, {1, 99, "acb"}, {2, 1, "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        columns.GetItems(c.from)->SetIndex(c.to);
        std::string order;
        for (int i = 0; i < columns.GetCount(); ++i)
            order += columns.Column(i)->GetCaption();
        EXPECT_EQ(order, c.order);
    }
    try {
        // Three items have the indexes 0 to 2, so 3 is the first one out of range.
        columns.GetItems(3);
        ADD_FAILURE() << "no exception";
    } catch (const EListError& error) {
        EXPECT_EQ(error.GetMessage(), "List index out of bounds (3)");
    }
}

TEST(Collection, AssignCopiesItemsAndNamePathsFollowTheOwner) {
    TComponent form(nullptr);
    form.SetName("MMain");
    auto* source = new TGrid(&form);
    source->SetName("dbg");
    for (const char* caption : {"Begin", "End"})
        static_cast<TColumn*>(source->GetColumns()->Add())->SetCaption(caption);
    TGrid copy(nullptr);
    // This item must be gone after Assign: the copy ends with the source's two columns, not three.
    copy.GetColumns()->Add();
    copy.GetColumns()->Assign(source->GetColumns());
    ASSERT_EQ(copy.GetColumns()->GetCount(), 2);
    EXPECT_EQ(copy.GetColumns()->Column(1)->GetCaption(), "End");
    EXPECT_EQ(copy.GetColumns()->Column(1)->GetDisplayName(), "End");

    EXPECT_EQ(source->GetColumns()->GetOwner(), source);
    // The path starts at the grid, without the form's name, and takes "Columns" from the name
    // under which the grid publishes the collection.
    EXPECT_EQ(source->GetColumns()->GetNamePath(), "dbg.Columns");
    EXPECT_EQ(source->GetColumns()->GetItems(1)->GetNamePath(), "dbg.Columns[1]");
    EXPECT_EQ(GetPropText(&form, "dbg.Columns[1].Caption"), "End");

    TComponent other(nullptr);
    // A component is no source for a collection. The refusal comes before the items are touched,
    // so both columns remain.
    EXPECT_THROW(copy.GetColumns()->Assign(&other), EConvertError);
    EXPECT_EQ(copy.GetColumns()->GetCount(), 2);
}

TEST(Collection, ItemMovesBetweenCollections) {
    TGrid left(nullptr);
    TGrid right(nullptr);
    TCollectionItem* item = left.GetColumns()->Add();
    item->SetCollection(right.GetColumns());
    EXPECT_EQ(left.GetColumns()->GetCount(), 0);
    EXPECT_EQ(right.GetColumns()->GetItems(0), item);
    EXPECT_EQ(item->GetCollection(), right.GetColumns());
    // Without a collection the item has index -1 and nobody to free it, so the test does so
    // itself.
    item->SetCollection(nullptr);
    EXPECT_EQ(item->GetIndex(), -1);
    item->Free();
}

namespace {

// An item whose own members are set by its constructor, and a collection that reads them when
// it is told of a new item: the notice must come once the item is whole.
class TNamedItem : public TCollectionItem {
    TL_CLASS(TNamedItem, TCollectionItem)
    explicit TNamedItem(TCollection* collection) : TCollectionItem(collection), name_("whole") {}
    const std::string& GetName() const { return name_; }

private:
    std::string name_;
};

class TNamedItems : public TCollection {
    TL_CLASS(TNamedItems, TCollection)
    TNamedItems() : TCollection(TCollectionItemClass::Of<TNamedItem>()) {}
    Log log;

protected:
    void Notify(TCollectionItem* item, TCollectionNotification action) override {
        // During the base constructor the object is not yet a TNamedItem, so the cast would give
        // null and log "unfinished".
        auto* named = dynamic_cast<TNamedItem*>(item);
        log.push_back(std::to_string(action) + (named ? " " + named->GetName() : " unfinished"));
    }
    // Reads the last item, so it needs at least one; the test only adds items.
    void Update(TCollectionItem*) override {
        log.push_back("update " + std::to_string(GetCount()) + " " +
                      static_cast<TNamedItem*>(GetItems(GetCount() - 1))->GetName());
    }
};

} // namespace

TEST(Collection, NewItemsAreAnnouncedOnceWhole) {
    TNamedItems items;
    items.Add();
    items.Insert(0);
    // Add gives one notice and one update. Insert gives the same and a second update for the move
    // to the front, by which time the count is 2.
    EXPECT_EQ(items.log, (Log{"0 whole", "update 1 whole", "0 whole", "update 2 whole", "update 2 whole"}));
}
