/*
 * Tests a list of untyped pointers: the notices it gives, its bounds errors and its reordering
 * operations. The list does not own what it points to, so the tests keep their integers in local
 * variables declared before the list. A recording subclass turns the notices into value and action
 * pairs.
 */
#include "platform/classes/Lists.h"

#include <gtest/gtest.h>

namespace {

// Records what the list tells of its items.
class TWatchedList : public TList {
    TL_CLASS(TWatchedList, TList)
    std::vector<std::pair<int, TListNotification>> events;
    // Clears here because Notify still reaches this class; in the base destructor the call would
    // go to TList. The items must still be alive, as Notify reads through the pointers.
    ~TWatchedList() override { Clear(); }

protected:
    void Notify(void* item, TListNotification action) override {
        events.emplace_back(*static_cast<int*>(item), action);
    }
};

} // namespace

TEST(List, NotifiesAdditionsExtractionsAndDeletions) {
    int one = 1, two = 2, three = 3;
    TWatchedList list;
    list.Add(&one);
    list.Add(&two);
    // The order is now three, one, two, so one sits at index 1. Remove returns the index the item
    // had, or -1 without a notice when it is absent.
    list.Insert(0, &three);
    EXPECT_EQ(list.IndexOf(&one), 1);
    EXPECT_EQ(list.Extract(&two), &two);
    EXPECT_EQ(list.Remove(&three), 0);
    EXPECT_EQ(list.Remove(&three), -1);
    const std::vector<std::pair<int, TListNotification>> expected{
        {1, lnAdded}, {2, lnAdded}, {3, lnAdded}, {2, lnExtracted}, {3, lnDeleted}};
    EXPECT_EQ(list.events, expected);
}

TEST(List, IndexErrorsCarryTheIndex) {
    int item = 0;
    TList list;
    list.Add(&item);
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* message;
    };
    // The list holds one item, so each value is out of range; a capacity of 0 would not hold that
    // item. The count afterwards shows that nothing changed.
    const Case cases[] = {
        {"get", [&] { list.GetItems(1); }, "List index out of bounds (1)"},
        {"insert", [&] { list.Insert(2, &item); }, "List index out of bounds (2)"},
        {"move", [&] { list.Move(0, 3); }, "List index out of bounds (3)"},
        {"count", [&] { list.SetCount(-1); }, "List count out of bounds (-1)"},
        {"capacity", [&] { list.SetCapacity(0); }, "List capacity out of bounds (0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.action();
            ADD_FAILURE() << "no exception";
        } catch (const EListError& error) {
            EXPECT_EQ(error.GetMessage(), c.message);
        }
        EXPECT_EQ(list.GetCount(), 1);
    }
    TList empty;
    EXPECT_THROW(empty.First(), EListError);
}

TEST(List, CountPackMoveAndSort) {
    int values[] = {3, 1, 2};
    TList list;
    // Taken by reference, so the stored addresses are those in the array and not that of a loop
    // copy.
    for (int& value : values)
        list.Add(&value);
    // Growing fills the new places with null. Pack must remove them before the sort, whose
    // comparison reads through both pointers.
    list.SetCount(5);
    EXPECT_EQ(list.GetItems(4), nullptr);
    list.Pack();
    EXPECT_EQ(list.GetCount(), 3);
    list.Sort([](void* left, void* right) { return *static_cast<int*>(left) - *static_cast<int*>(right); });
    EXPECT_EQ(*static_cast<int*>(list.First()), 1);
    EXPECT_EQ(*static_cast<int*>(list.Last()), 3);
    // Sorted, the list is 1, 2, 3. The move gives 2, 3, 1, and exchanging the ends gives 1, 3, 2.
    list.Move(0, 2);
    EXPECT_EQ(*static_cast<int*>(list.Last()), 1);
    list.Exchange(0, 2);
    EXPECT_EQ(*static_cast<int*>(list.First()), 1);
}
