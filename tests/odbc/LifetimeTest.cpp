// Components that hold a connection, freed by their shared owner after the connection: each must
// have let go of it by then (the build's AddressSanitizer reports any later use of the freed one).

#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "tests/odbc/OdbcFixture.h"

#include <functional>
#include <memory>

namespace odbc_test {
namespace {

// Freed by the owner between the connection and the holder: reads the connection the holder keeps.
class TConnectionProbe : public TComponent {
    TL_CLASS(TConnectionProbe, TComponent)
    TConnectionProbe(TComponent* owner, std::function<THdbc*()> held)
        : TComponent(owner), held_(std::move(held)) {}
    ~TConnectionProbe() override { *sawConnection = held_() != nullptr; }
    bool* sawConnection = nullptr;

private:
    std::function<THdbc*()> held_;
};

struct Holder {
    const char* name;
    std::function<TComponent*(TComponent* owner)> create;
    std::function<THdbc*(TComponent*)> connection;
    std::function<void(TComponent*, THdbc*)> setConnection;
    // Works through the connection, so the holder has handles on it.
    std::function<void(TComponent*)> use;
};

template <class T> Holder HolderOf(const char* name, std::function<void(T*)> use) {
    return {name, [](TComponent* owner) -> TComponent* { return new T(owner); },
            [](TComponent* holder) { return static_cast<T*>(holder)->GethDbc(); },
            [](TComponent* holder, THdbc* connection) { static_cast<T*>(holder)->SethDbc(connection); },
            [use](TComponent* holder) { use(static_cast<T*>(holder)); }};
}

class OdbcLifetimeTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        Run("CREATE TABLE T (ID integer PRIMARY KEY)");
        Run("INSERT INTO T VALUES (1)");
    }
};

TEST_F(OdbcLifetimeTest, OwnerFreeingTheConnectionFirstLeavesNoHolderWithIt) {
    const Holder holders[] = {
        HolderOf<TOdCatalog>("catalog",
                             [](TOdCatalog* catalog) { EXPECT_NE(catalog->FindTable("", "T"), nullptr); }),
        HolderOf<THstmt>("statement",
                         [](THstmt* statement) {
                             statement->SetSQL("SELECT ID FROM T");
                             statement->Execute();
                             EXPECT_TRUE(statement->FetchNext());
                         }),
        HolderOf<TOdQuery>("query",
                           [](TOdQuery* query) {
                               query->GetSQL()->SetText("SELECT ID FROM T");
                               query->Open();
                               EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 1);
                           }),
    };
    enum Order { ConnectionFirst, HolderFirst };
    enum Link { ThroughOwner, SetExplicitly };
    // A holder finds a connection through its owner only when the connection is there first.
    const std::pair<Order, Link> ways[] = {
        {ConnectionFirst, ThroughOwner}, {ConnectionFirst, SetExplicitly}, {HolderFirst, SetExplicitly}};
    for (const Holder& holder : holders)
        for (auto [order, link] : ways) {
            SCOPED_TRACE(std::string(holder.name) +
                         (order == ConnectionFirst ? ", connection made first" : ", holder made first") +
                         (link == ThroughOwner ? ", found through the owner" : ", set explicitly"));
            std::unique_ptr<TComponent, TObjectFree> owner(new TComponent(nullptr));
            auto makeConnection = [&] {
                auto* made = new THdbc(owner.get());
                UseEngine(made, {"DATABASE=" + database.string()});
                return made;
            };
            THdbc* own = order == ConnectionFirst ? makeConnection() : nullptr;
            TComponent* held = holder.create(owner.get());
            if (!own) own = makeConnection();
            if (link == SetExplicitly) {
                holder.setConnection(held, nullptr);
                holder.setConnection(held, own);
            }
            EXPECT_EQ(holder.connection(held), own);
            holder.use(held);

            // The owner frees its components newest first: connection, probe, then the holder.
            bool sawConnection = true;
            auto* probe = new TConnectionProbe(owner.get(), [&] { return holder.connection(held); });
            probe->sawConnection = &sawConnection;
            own->SetComponentIndex(owner->GetComponentCount() - 1);
            owner.reset();
            EXPECT_FALSE(sawConnection);
        }
}

} // namespace
} // namespace odbc_test
