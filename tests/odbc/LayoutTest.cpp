// Connections and statements read from stored layouts: their published properties, connecting
// after loading, and the properties of older versions that are skipped.

#include "platform/classes/Filer.h"
#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Streams.h"
#include "tests/odbc/OdbcFixture.h"

namespace odbc_test {
namespace {

// Feeds property text to a component through a TReader, the way a stored layout is loaded, and
// checks the state the component ends up in. The connection test covers what happens once loading
// ends, the statement test how stored values turn into settings. Some stored entries, such as
// OnConnect and OnFetch, are read without error and without effect on what is checked.
void ReadLayout(TComponent* component, const std::string& text) {
    TStringStream stream(text);
    TReader reader(&stream);
    reader.ReadComponent(component);
}

class OdbcLayoutTest : public DatabaseTest {};

TEST_F(OdbcLayoutTest, AConnectionConnectsAfterLoading) {
    auto* loaded = new THdbc(root.get());
    loaded->GetAttributes()->Add("DATABASE=" + database.string());
    int connects = 0;
    loaded->AfterConnect = [&](TObject*) { ++connects; };
    // Connected comes before the driver, user and password, so the connection can only be made
    // once the whole text is read. The count of 1 below shows it is made just once.
    ReadLayout(loaded, "Connected = True\n"
                       "Driver = 'Vemra ASA 6.0'\n"
                       "UserName = 'DBA'\n"
                       "Password = 'WQZ'\n"
                       "OnConnect = dmMainConnect\n"
                       "IsolationLevel = 1\n");
    EXPECT_TRUE(loaded->GetConnected());
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(loaded->GetIsolationLevel(), 1u);
    EXPECT_EQ(GetPropText(loaded, "Version"), "5.06");
    // The handler refers to a local of this test, while the connection belongs to root and
    // outlives it.
    loaded->AfterConnect = nullptr;
    EXPECT_THROW(ReadLayout(loaded, "Unknown = 1\n"), EReadError);
}

TEST_F(OdbcLayoutTest, StatementProperties) {
    THstmt* statement = NewStatement();
    ReadLayout(statement, "CursorType = 3\n"
                          "ConcurrencyType = 4\n"
                          "SkipByPosition = True\n"
                          "NoRowsAffected = [nrByUpdate, nrByDelete]\n"
                          "OnFetch = qryFetch\n"
                          "BlobPlacement = bpByParts\n");
    EXPECT_EQ(statement->GetCursorType(), 3u);
    EXPECT_EQ(statement->GetConcurrencyType(), 4u);
    EXPECT_TRUE(statement->GetSkipByPosition());
    EXPECT_EQ(statement->GetNoRowsAffected(), (TNoRowsAffected{nrByUpdate, nrByDelete}));
    EXPECT_EQ(statement->GetBlobPlacement(), bpByParts);
    EXPECT_EQ(statement->GethDbc(), connection); // found among the owner's components
    EXPECT_EQ(statement->GetStringTrimming(), stTrimTrailing);
    // The older name stTrimRight is still accepted but turns trimming off, replacing the default
    // of stTrimTrailing.
    ReadLayout(statement, "StringTrimming = stTrimRight\n");
    EXPECT_EQ(statement->GetStringTrimming(), stTrimNone);
}

} // namespace
} // namespace odbc_test
