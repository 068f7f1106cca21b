/*
 * Writes components to their text form and reads them back, covering published properties,
 * properties an object streams by its own code, and errors. The query component is the common
 * subject: it holds a nested settings object and a string list, and logs when Active is set and
 * when Loaded runs. One stored text serves both as the writer's expected output and as the
 * reader's input, so the two directions are held to the same form. Reading goes through a helper
 * that turns the outcome into a string, while an optional hook on the query decides whether a bad
 * property stops the read.
 */
#include "platform/classes/Filer.h"

#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

enum TCursorKind { ckForwardOnly, ckStatic, ckKeyset };
// The argument only selects the overload. The names must stand in the order of the enumerators,
// since a value is matched to its name by position.
const TEnumInfo& EnumInfoOf(TCursorKind) {
    static const TEnumInfo info("TCursorKind", {"ckForwardOnly", "ckStatic", "ckKeyset"});
    return info;
}

// A nested settings object that streams a marker list of its own, as a query's target does.
class TTargetSettings : public TPersistent {
    TL_CLASS(TTargetSettings, TPersistent)
    std::string table;
    std::vector<std::string> keys;
    TCursorKind GetCursor() const { return cursor_; }
    void SetCursor(TCursorKind cursor) { cursor_ = cursor; }

protected:
    // The two callbacks must mirror each other: an outer list holding the marker, the table and an
    // inner list of keys. An item added to one side alone would shift whatever follows it on the
    // other.
    void DefineProperties(TFiler* filer) override {
        filer->DefineProperty(
            "Target",
            [this](TReader* reader) {
                reader->ReadListBegin();
                const std::string marker = reader->ReadString();
                table = reader->ReadString();
                // Reading replaces the keys, so an object that is read twice does not gather both
                // sets.
                keys.clear();
                reader->ReadListBegin();
                while (!reader->EndOfList())
                    keys.push_back(reader->ReadString());
                reader->ReadListEnd();
                reader->ReadListEnd();
                // Checked after both lists are closed, so a wrong marker fails the test but leaves
                // the reader just past the value.
                EXPECT_EQ(marker, "OD5.06");
            },
            [this](TWriter* writer) {
                writer->WriteListBegin();
                writer->WriteString("OD5.06");
                writer->WriteString(table);
                writer->WriteListBegin();
                for (const std::string& key : keys)
                    writer->WriteString(key);
                writer->WriteListEnd();
                writer->WriteListEnd();
            },
            true);
    }

private:
    TCursorKind cursor_ = ckForwardOnly;
};

class TQuery : public TComponent {
    TL_CLASS(TQuery, TComponent)
    explicit TQuery(TComponent* owner) : TComponent(owner) {}
    std::vector<std::string> log;
    std::function<void(TReader*, const std::string&, bool&)> errorHandler;

    TTargetSettings* GetStmt() { return &stmt_; }
    TStringList* GetSQL() { return &sql_; }
    // Copies the lines into the query's own list, so the caller keeps its list and the pointer
    // from GetSQL stays the same.
    void SetSQL(TStringList* sql) { sql_.Assign(sql); }
    double GetRate() const { return rate_; }
    void SetRate(double rate) { rate_ = rate; }
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& caption) { caption_ = caption; }
    bool GetActive() const { return active_; }
    // Logs whether the setter ran during reading, which lets a test tell a stored value from one
    // set by code.
    void SetActive(bool active) {
        active_ = active;
        log.push_back(std::string("Active while ") +
                      (GetComponentState().Contains(csReading) ? "reading" : "not reading"));
    }
    TComponent* GetLink() const { return link_; }
    void SetLink(TComponent* link) { link_ = link; }

    // The hook must be on the reader before the inherited ReadState starts on the properties. Left
    // empty, as by default, it lets errors end the read.
    void ReadState(TReader* reader) override {
        reader->OnError = errorHandler;
        TComponent::ReadState(reader);
    }

protected:
    void Loaded() override {
        TComponent::Loaded();
        log.push_back("Loaded");
    }

private:
    TTargetSettings stmt_;
    TStringList sql_;
    double rate_ = 0;
    std::string caption_;
    bool active_ = false;
    TComponent* link_ = nullptr;
};

const TPublished<TTargetSettings> targetProperties{
    {"CursorType", &TTargetSettings::GetCursor, &TTargetSettings::SetCursor}};
// The writer follows the order of this table, so moving a row changes the text that storedQuery
// must match. Active stands last and is therefore set once the others have their values.
const TPublished<TQuery> queryProperties{
    {"hStmt", &TQuery::GetStmt},
    {"SQL", &TQuery::GetSQL, &TQuery::SetSQL},
    {"Rate", &TQuery::GetRate, &TQuery::SetRate},
    {"Caption", &TQuery::GetCaption, &TQuery::SetCaption},
    {"Link", &TQuery::GetLink, &TQuery::SetLink},
    {"Active", &TQuery::GetActive, &TQuery::SetActive},
};

// A quote inside a string is doubled, and control characters stand outside the quotes as codes:
// It's, CR, LF, done becomes 'It''s'#13#10'done'. Rate keeps its ".0", which marks it as a
// floating point value.
const char* const storedQuery = "Name = 'qryRoster'\n"
                                "Tag = 7\n"
                                "hStmt.CursorType = ckKeyset\n"
                                "hStmt.Target = (\n"
                                "  'OD5.06'\n"
                                "  'RosterSlot'\n"
                                "  (\n"
                                "    'id'\n"
                                "    'idRoster'))\n"
                                "SQL.Strings = (\n"
                                "  'SELECT *'\n"
                                "  'FROM Roster')\n"
                                "Rate = 2.0\n"
                                "Caption = 'It''s'#13#10'done'\n"
                                "Link = qryLookup\n"
                                "Active = True\n";

// The owner is declared first because the next two initializers use it. It frees both components,
// so the raw pointers hold as long as the Form does.
struct Form {
    std::unique_ptr<TComponent, TObjectFree> owner{new TComponent(nullptr)};
    TQuery* query = new TQuery(owner.get());
    TComponent* lookup = new TComponent(owner.get());
    Form() { lookup->SetName("qryLookup"); }
};

// Returns "read" on success or the message of an EReadError; other exceptions pass through to the
// test. After an error the query keeps whatever was set before it.
std::string Read(TQuery* query, const std::string& text) {
    TStringStream stream(text);
    TReader reader(&stream);
    try {
        reader.ReadComponent(query);
    } catch (const EReadError& error) {
        return error.GetMessage();
    }
    return "read";
}

} // namespace

TEST(Filer, WriterWritesPublishedAndDefinedPropertiesAsText) {
    Form form;
    TQuery& query = *form.query;
    query.SetName("qryRoster");
    query.SetTag(7);
    query.GetStmt()->SetCursor(ckKeyset);
    query.GetStmt()->table = "RosterSlot";
    query.GetStmt()->keys = {"id", "idRoster"};
    // The text is split into two lines, which are stored as SQL.Strings. Read back, GetText joins
    // them with CR LF and ends the last line too.
    query.GetSQL()->SetText("SELECT *\nFROM Roster");
    query.SetRate(2);
    query.SetCaption("It's\r\ndone");
    query.SetLink(form.lookup);
    query.SetActive(true);

    TStringStream stream;
    TWriter writer(&stream);
    writer.WriteComponent(&query);
    EXPECT_EQ(stream.GetDataString(), storedQuery);
}

TEST(Filer, ReaderSetsEveryPropertyBeforeLoaded) {
    Form form;
    TQuery& query = *form.query;
    EXPECT_EQ(Read(&query, storedQuery), "read");
    EXPECT_EQ(query.GetName(), "qryRoster");
    EXPECT_EQ(query.GetTag(), 7);
    EXPECT_EQ(query.GetStmt()->GetCursor(), ckKeyset);
    EXPECT_EQ(query.GetStmt()->table, "RosterSlot");
    EXPECT_EQ(query.GetStmt()->keys, (std::vector<std::string>{"id", "idRoster"}));
    EXPECT_EQ(query.GetSQL()->GetText(), "SELECT *\r\nFROM Roster\r\n");
    EXPECT_EQ(query.GetRate(), 2.0);
    EXPECT_EQ(query.GetCaption(), "It's\r\ndone");
    EXPECT_EQ(query.GetLink(), form.lookup);
    // Active was set while the query was still reading, and Loaded came once, after it.
    EXPECT_EQ(query.log, (std::vector<std::string>{"Active while reading", "Loaded"}));
    EXPECT_FALSE(query.GetComponentState().Contains(csLoading));
    EXPECT_FALSE(query.GetComponentState().Contains(csReading));
}

TEST(Filer, ErrorHookSkipsPropertiesTheComponentNoLongerHas) {
    // The unknown properties carry a nested list of mixed values, a set and a dotted name, so
    // skipping has to step over each kind of value whole to find the next property.
    const std::string stored =
        "Params = (\n  'marker'\n  (\n    'id'\n    1\n    True))\n"
        "Rate = 1.5\nOldMode = [a, b]\nOwnerLink = DMain.qryRoster\nCaption = 'kept'\n";
    {
        Form form;
        // Without a hook the first unknown property ends the read, yet Loaded still runs.
        EXPECT_EQ(Read(form.query, stored), "Property Params does not exist");
        EXPECT_EQ(form.query->log, (std::vector<std::string>{"Loaded"}));
    }
    Form form;
    std::vector<std::string> messages;
    form.query->errorHandler = [&](TReader*, const std::string& message, bool& handled) {
        messages.push_back(message);
        // Setting handled makes the reader drop the property and go on, so Rate and Caption, which
        // stand between and after the unknown ones, still arrive.
        handled = true;
    };
    EXPECT_EQ(Read(form.query, stored), "read");
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Property Params does not exist", "Property OldMode does not exist",
                                        "Property OwnerLink does not exist"}));
    EXPECT_EQ(form.query->GetRate(), 1.5);
    EXPECT_EQ(form.query->GetCaption(), "kept");
}

TEST(Filer, RefusedValuesGoToTheHookToo) {
    Form form;
    EXPECT_EQ(Read(form.query, "Rate = 'fast'\n"),
              "Error reading Rate: 'fast' is not a valid floating point value");
    std::string seen;
    form.query->errorHandler = [&](TReader*, const std::string& message, bool& handled) {
        // Overwritten by each call, so it ends with the last report, the one for CursorType. That
        // message gives the whole path hStmt.CursorType, and Rate after it is still set.
        seen = message;
        handled = true;
    };
    EXPECT_EQ(Read(form.query, "Link = qryMissing\nhStmt.CursorType = ckDynamic\nRate = 3.0\n"), "read");
    EXPECT_EQ(seen, "Error reading hStmt.CursorType: Invalid property element: ckDynamic");
    EXPECT_EQ(form.query->GetRate(), 3.0);
}

TEST(Filer, MalformedTextNamesTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"Rate 5", "'=' expected on line 1"},
        {"Caption = 'open\n", "Unterminated string on line 1"},
        {"= 5", "Identifier expected on line 1"},
        {"Rate = 1.0\nCaption =", "Value expected on line 2"},
        {"Rate = @", "Invalid character '@' on line 1"},
        {"Caption = #300", "Invalid string constant on line 1"},
        {"hStmt.Target = ('OD5.06' 'T' ('id'", "')' expected on line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new form for each case keeps a partly read query from affecting the next.
        Form form;
        EXPECT_EQ(Read(form.query, c.text), c.message);
    }
}

TEST(Filer, ValuesRoundTripThroughTheTextForm) {
    TStringStream stream;
    {
        TWriter writer(&stream);
        writer.WriteListBegin();
        for (const char* text : {"", "It's", "a\r\nb", "\ttab", "Zürich"})
            writer.WriteString(text);
        // Below -2147483648, the lowest 32-bit value, so the reader reports it as vaInt64.
        writer.WriteInteger(-9000000000);
        writer.WriteFloat(0.1);
        // A whole number written as a float must still read back as one.
        writer.WriteFloat(-3);
        writer.WriteFloat(-std::numeric_limits<double>::infinity());
        // The scaled value counts ten-thousandths, so 123456 stands for 12.3456 and has to survive
        // without rounding.
        writer.WriteCurrency(Currency::FromScaled(123456));
        writer.WriteBoolean(false);
        writer.WriteChar('x');
        writer.WriteIdent("ftString");
        writer.WriteListEnd();
    }
    // Writing left the position at the end, so it goes back to the start for the reader.
    stream.SetPosition(0);
    TReader reader(&stream);
    EXPECT_EQ(reader.NextValue(), vaList);
    reader.ReadListBegin();
    for (const char* text : {"", "It's", "a\r\nb", "\ttab", "Zürich"})
        EXPECT_EQ(reader.ReadString(), text);
    // NextValue only looks ahead: the read after it still gets the same value.
    EXPECT_EQ(reader.NextValue(), vaInt64);
    EXPECT_EQ(reader.ReadInt64(), -9000000000);
    EXPECT_EQ(reader.NextValue(), vaExtended);
    EXPECT_EQ(reader.ReadFloat(), 0.1);
    EXPECT_EQ(reader.ReadFloat(), -3.0);
    EXPECT_EQ(reader.ReadFloat(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(reader.ReadCurrency().Scaled, 123456);
    EXPECT_EQ(reader.NextValue(), vaFalse);
    EXPECT_FALSE(reader.ReadBoolean());
    EXPECT_EQ(reader.ReadChar(), 'x');
    EXPECT_EQ(reader.ReadIdent(), "ftString");
    EXPECT_TRUE(reader.EndOfList());
    reader.ReadListEnd();
    // Past the closing bracket nothing is left, which shows as vaNull.
    EXPECT_EQ(reader.NextValue(), vaNull);
}
