// Grid exports read back by real readers: the worksheet recalculated by Gnumeric's ssconvert, the
// page validated by OpenSP against HTML 4.01 Transitional, the text split by a CSV reader; and the
// walks over rows, selections and failures, which never leave a partial file.
#include "DBGridFixture.h"
#include "dbtreelist/qmGrClms.h"
#include "dbtreelist/qmGrExpt.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Files.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Reads in binary mode, so CR LF pairs and control bytes reach the comparisons exactly as written.
// A file that cannot be opened gives an empty string rather than an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A command's standard output and error, and its exit status.
std::string RunCommand(const std::string& command, int& status) {
    std::string output;
    // The appended redirection sends error output into the same pipe, so one string holds all that
    // the command prints.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return "cannot run " + command;
    char buffer[4096];
    // Reads until the pipe ends, before pclose waits for the command; a command with much output
    // could not finish if nobody emptied the pipe.
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    // This is the wait status as pclose returns it, not the bare exit code: on Linux a command
    // that exits with 1 gives 256. Callers only compare it with 0.
    status = pclose(pipe);
    return output;
}

// Splits delimited text as a CSV reader does: quoted fields may hold the separator, quotes (doubled)
// and line breaks; a record ends with CR LF or LF outside quotes.
Rows SplitCsv(const std::string& text, char separator) {
    // One pass with a single state flag, quoted. Fields are collected without their enclosing
    // quotes, so a test compares values and not the way they were quoted. An empty line becomes a
    // row of one empty field, which is how the blank line after a text export's header shows up as
    // {""} in the expected rows.
    Rows rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes this branch takes every character first, so separators and line breaks
        // there never reach the tests below that end a field or a record.
        if (quoted) {
            // The doubled quote must be tried before the closing one. In "say ""hi""" the last
            // three quotes are read as a pair, giving one quote character, and then the quote that
            // closes the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == separator) {
            row.push_back(field);
            field.clear();
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            // Steps over the CR so that the loop's own increment passes the LF, and the pair ends
            // one record, not two. A CR without an LF after it does not get here and is kept as
            // data.
            if (c == '\r') ++i;
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
        } else {
            field += c;
            any = true;
        }
    }
    // Keeps a last record that has no line break after it. Text that ends with a line break leaves
    // both field and row empty here, so no extra row is added.
    if (!field.empty() || !row.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

// Adds the exporters' needs to the grid fixture: a folder for the files, readers that turn each
// format back into something comparable, and short ways to fill and narrow the grid. Tests usually
// add rows, connect the grid, choose columns, export, and then compare what a reader got. Google
// Test makes a new fixture object for each test, so the folder, columns and selection of one test
// do not reach the next.
class GridExportTest : public DBGridTest {
protected:
    // Hours summed in the footer and in each team's group footer.
    void SumHoursByTeam() {
        // The grid's footer takes its sum type from the column itself, while the group footers
        // take theirs from a summary group that the Team column refers to by name. The two footers
        // are switched on separately.
        Column("Hours")->SetSummaryFooterType(cstSum);
        grid->SetShowSummaryFooter(true);
        grid->SetShowRowFooter(true);
        TqmDBGridSummaryGroup* group = grid->GetSummaryGroups()->Add();
        group->SetName("Hours");
        TqmDBGridSummaryItem* item = group->GetSummaryItems()->Add();
        item->SetSummaryType(cstSum);
        // The item finds its column by the column component's name, not by the field name "Hours".
        item->SetColumnName(Column("Hours")->GetName());
        Column("Team")->SetSummaryGroupName("Hours");
    }
    std::string File(const std::string& name) const { return (folder.Path() / name).string(); }
    // Counts the entries directly in the folder, subfolders included, without going into them.
    // Tests use it to show that an export left no temporary file behind, so each entry a test
    // makes itself must be in the expected count, and so must the CSV that Sheet writes.
    int FileCount() const {
        return static_cast<int>(std::distance(fs::directory_iterator(folder.Path()), {}));
    }
    // The worksheet as Gnumeric reads it, its formulas recalculated, as CSV rows.
    Rows Sheet(const std::string& xls) {
        // The CSV is written next to the worksheet and replaced on each call. Both paths go to the
        // shell in single quotes, so they may hold spaces but not a single quote.
        const std::string csv = xls + ".csv";
        int status = 0;
        const std::string output = RunCommand(
            "ssconvert --recalc --export-type=Gnumeric_stf:stf_csv '" + xls + "' '" + csv + "'", status);
        // A failed conversion is reported with the tool's own output, and the test goes on, so the
        // rows returned may then be empty.
        EXPECT_EQ(status, 0) << output;
        return SplitCsv(ReadAll(csv), ',');
    }
    // OpenSP's messages on the page against its declared DTD; empty when it validates.
    std::string Validate(const std::string& page, std::string* esis = nullptr) {
        // The catalog leads from the public identifier in the page's DOCTYPE to a DTD on this
        // machine, so the package that installs this path must be present.
        const std::string catalog = "/usr/share/xml/w3c-sgml-lib/schema/dtd/sgml.soc";
        int status = 0;
        // Makes OpenSP read the page as UTF-8, the charset the page itself declares.
        const std::string env = "SP_CHARSET_FIXED=YES SP_ENCODING=utf-8 ";
        // With -s the parser prints no parse result, only its messages, so a valid page gives an
        // empty string.
        std::string messages = RunCommand(env + "onsgmls -s -c " + catalog + " '" + page + "'", status);
        // A run that fails without a word must not pass for a valid page, so its status becomes
        // the message.
        if (status != 0 && messages.empty()) messages = "exit status " + std::to_string(status);
        // A second run without -s gives the parsed document in line form: a line starting with "("
        // opens an element and one starting with "-" holds character data. Tests search it to see
        // whether a text came back as text or turned into markup.
        if (esis) *esis = RunCommand(env + "onsgmls -c " + catalog + " '" + page + "' 2>/dev/null", status);
        return messages;
    }
    // Appends and posts one record. A null team and Null hours are not assigned at all, so those
    // fields stay Null, whereas an empty name is still assigned as an empty string. The new record
    // is left as the current one, which is why callers go back with First before they connect the
    // grid.
    void AddRow(int id, const std::string& name, const char* team, const Variant& hours, double rate) {
        data->Append();
        data->FieldByName("ID")->SetAsInteger(id);
        data->FieldByName("Name")->SetAsString(name);
        if (team) data->FieldByName("Team")->SetAsString(team);
        if (!VarIsNull(hours)) data->FieldByName("Hours")->SetAsInteger(hours.AsInteger());
        data->FieldByName("Rate")->SetAsFloat(rate);
        data->Post();
    }
    // Hides every column and then shows the named ones. The order of the list has no effect:
    // columns keep their own order in the grid, so {"Name", "Hours", "ID"} is exported as ID,
    // Name, Hours. A column must exist before it is named here.
    void ShowOnly(std::initializer_list<const char*> fields) {
        for (int i = 0; i < grid->GetColumnCount(); ++i)
            grid->GetColumn(i)->SetVisible(false);
        for (const char* field : fields)
            Column(field)->SetVisible(true);
    }
    std::string ExportText(bool saveAll = true, const std::string& before = "",
                           const std::string& after = "") {
        // Each call writes the same file again with ";" as separator, so a test can export several
        // times and still have one file in the folder.
        const std::string file = File("grid.txt");
        ExportGridToText(grid, file, saveAll, ";", before, after);
        return ReadAll(file);
    }

    tavrolink::test::TempFolder folder;
    // The expected values below are worked out from these six rows: hours add up to 33 with 8 the
    // highest, rates add up to 64.5 and so average 10.75, and the ids add up to 21. Ed has no
    // team, so grouping by Team gives a group with an empty name, which comes before Blue and Red.
    const std::vector<StaffRow> staff = {{1, "Ann", "Red", 6, 12.5},  {2, "Bob", "Blue", 8, 10},
                                         {3, "Cy", "Blue", 3, 9.5},   {4, "Di", "Red", 7, 11.25},
                                         {5, "Ed", nullptr, 4, 9.25}, {6, "Flo", "Blue", 5, 12}};
};

TEST_F(GridExportTest, TextReadsBackThroughACsvReader) {
    // Rows are added while the controls are disabled and the cursor is put back on the first
    // record before they are enabled again, so the grid connects to a finished dataset.
    data->DisableControls();
    AddRow(1, "semi;colon", "Red", 1, 1);
    AddRow(2, "say \"hi\"", "Red", 2, 2);
    AddRow(3, "two\r\nlines", "Blue", 3, 3);
    AddRow(4, "line\nfeed", nullptr, Null, 4);
    // AddRow leaves the cursor on the last record added.
    data->First();
    data->EnableControls();
    Connect();
    ShowOnly({"ID", "Name", "Team", "Hours"});
    Column("Name")->SetCaption("Full; name");
    const std::string text = ExportText();
    // Checks the raw bytes up to the first blank line, since SplitCsv would hide how the header
    // was quoted. Only the caption that holds the separator is quoted, and one blank line parts
    // the header from the rows.
    EXPECT_EQ(text.substr(0, text.find("\r\n\r\n") + 4), "ID;\"Full; name\";Team;Hours\r\n\r\n");
    const Rows rows = SplitCsv(text, ';');
    // The separator, quotes, CR LF and a lone LF all have to survive inside a value. The Null team
    // and hours of row 4 come back as empty fields.
    const Rows expected = {{"ID", "Full; name", "Team", "Hours"}, {""},
                           {"1", "semi;colon", "Red", "1"},       {"2", "say \"hi\"", "Red", "2"},
                           {"3", "two\r\nlines", "Blue", "3"},    {"4", "line\nfeed", "", ""}};
    EXPECT_EQ(rows, expected);
}

TEST_F(GridExportTest, TextBeforeAndAfterAndGroupLines) {
    data->DisableControls();
    AddRow(1, "say \"hi\"", "Red", 1, 1);
    AddRow(2, "a;b", "Blue", 2, 2);
    data->First();
    data->EnableControls();
    Connect();
    ShowOnly({"ID", "Name"});
    struct Case {
        const char* before;
        const char* after;
        const char* rows;
    };
    // A quote as the text before and after encloses every value, and quotes inside it are doubled:
    // say "hi" becomes "say ""hi""". With brackets the values go out unchanged, so a;b is not
    // quoted although it holds the separator. In both cases the header is left without the added
    // texts.
    const Case cases[] = {{"\"", "\"", "\"1\";\"say \"\"hi\"\"\"\r\n\"2\";\"a;b\"\r\n"},
                          {"[", "]", "[1];[say \"hi\"]\r\n[2];[a;b]\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(ExportText(true, c.before, c.after), std::string("ID;Name\r\n\r\n") + c.rows);
    }
    // A grouped grid: each group row is its text alone on a line, quoted like a value.
    grid->AddGroupColumn(Column("Team"));
    Column("Team")->SetCaption("T;eam");
    // With no text before or after, only values that need it are quoted: 2 stays bare while a;b is
    // enclosed. The group caption holds the separator too, so the whole group line is quoted,
    // including the space that ends it.
    EXPECT_EQ(
        ExportText(),
        "ID;Name\r\n\r\n\"T;eam : Blue \"\r\n2;\"a;b\"\r\n\"T;eam : Red \"\r\n1;\"say \"\"hi\"\"\"\r\n");
}

TEST_F(GridExportTest, TextRefusesASeparatorThatCannotBeReadBack) {
    Fill(staff);
    Connect();
    // The pair ";\r" shows that the separator is searched for forbidden characters, not just
    // compared with them as a whole.
    for (const char* separator : {"", "\"", ";\r", "\n"}) {
        SCOPED_TRACE(separator);
        try {
            // Reaching the line after this call means the separator was accepted, which counts as
            // a failure.
            ExportGridToText(grid, File("refused.txt"), true, separator, "", "");
            ADD_FAILURE() << "not refused";
        } catch (const Exception& error) {
            EXPECT_EQ(error.GetMessage(),
                      "The separator of a text export must not be empty or hold a quote, CR or LF.");
        }
    }
    // Neither the target nor any temporary file may remain after the four refusals.
    EXPECT_EQ(FileCount(), 0);
}

TEST_F(GridExportTest, HtmlPageValidatesAndKeepsMarkupAsText) {
    data->DisableControls();
    AddRow(1, "<script>x</script>", "Red", 1, 1);
    AddRow(2, "Tom & \"Jerry\"", "Red", 2, 2);
    // Three pieces that cannot go into the page as they are: a byte that is not valid UTF-8, the
    // bell control character, and U+0085, a control character encoded in two bytes. The semicolons
    // between them let the check below see that each was replaced separately.
    AddRow(3, std::string("\xFF;\x07;\xC2\x85"), "Blue", 3, 3);
    AddRow(4, "", "Blue", Null, 4);
    data->First();
    data->EnableControls();
    Connect();
    grid->SetName("Grid1");
    grid->SetBorderStyle(bsSingle);
    grid->SetShowBands(true);
    grid->GetBands()->GetItem(0)->SetCaption("Staff <all>");
    Column("Name")->SetCaption("Name & \"title\"");
    SumHoursByTeam();
    // Both group levels are added between one begin and end, so the page has nested groups along
    // with the band and the footers.
    grid->BeginGrouping();
    grid->AddGroupColumn(Column("Team"));
    grid->AddGroupColumn(Column("ID"));
    grid->EndGrouping();
    // The font name goes into the page's style rules and into STYLE attributes, so it holds both
    // kinds of quotes and angle brackets to test that it cannot end either early.
    grid->GetFont()->SetName("Font \"with' <quotes>");

    const std::string page = File("grid.htm");
    ExportGridToHTML(grid, page, true);
    std::string esis;
    // Keeps the parsed form as well, so the checks below read what a parser understood and not how
    // the page spelled it.
    EXPECT_EQ(Validate(page, &esis), "");
    // Texts come back as character data, never as elements.
    EXPECT_NE(esis.find("-<script>x</script>"), std::string::npos) << esis;
    // An opened SCRIPT element would show as a line starting with "(SCRIPT".
    EXPECT_EQ(esis.find("(SCRIPT"), std::string::npos);
    EXPECT_NE(esis.find("-Tom & \"Jerry\""), std::string::npos);
    EXPECT_NE(esis.find("-Name & \"title\""), std::string::npos);
    EXPECT_NE(esis.find("-Staff <all>"), std::string::npos);
    // EF BF BD is the replacement character U+FFFD in UTF-8. There is one for each of the three
    // pieces, so the two bytes C2 85 count as a single character.
    EXPECT_NE(esis.find("-\xEF\xBF\xBD;\xEF\xBF\xBD;\xEF\xBF\xBD"), std::string::npos);
    const std::string text = ReadAll(page);
    // The closing lines are 10 + 20 + 9 + 9 = 48 bytes long with their CR LF. Finding them first
    // at size minus 48 shows that they occur once and that nothing follows them.
    EXPECT_EQ(text.find("</TABLE>\r\n</TD></TR></TABLE>\r\n</BODY>\r\n</HTML>\r\n"), text.size() - 48);
}

// The whole page, byte for byte, for a small grid: texts to escape, Null and empty cells, a link
// that becomes markup and one that stays text, numbers, currency and dates, a column of its own
// colour and font; flat in plain grid mode, then grouped with group and summary footers.
TEST_F(GridExportTest, HtmlPageHoldsExactlyTheseBytes) {
    // The dataset is closed to take one more field definition and opened again before any rows are
    // added.
    data->Close();
    data->GetFieldDefs()->Add("Web", ftString, 40);
    data->Open();
    data->DisableControls();
    AddRow(1, "Tom & \"Jerry\" <b>", "Red", 8, 10.5);
    AddRow(2, "", nullptr, Null, 9.25);
    AddRow(3, "Ed", "Blue", 0, 0);
    // One value for each of the three records, in record order. The null one leaves its field
    // Null, so the link column has a link, an empty cell and a plain text to write.
    const char* webs[] = {"https://x.test/?a=1&b=<2>", nullptr, "plain & text"};
    data->First();
    data->Edit();
    // Only the first record gets a date; the other two show an empty Start cell.
    data->FieldByName("Start")->SetAsDateTime(EncodeDate(2026, 3, 2));
    data->Post();
    for (const char* web : webs) {
        data->Edit();
        if (web) data->FieldByName("Web")->SetAsString(web);
        data->Post();
        data->Next();
    }
    data->First();
    data->EnableControls();
    Connect();
    // The column for "Web" must be made before ShowOnly and the width loop look it up by its field
    // name.
    grid->CreateColumnEx(TComponentClass::Of<TqmDBGridHyperLinkColumn>(), form)->SetFieldName("Web");
    ShowOnly({"ID", "Name", "Team", "Hours", "Rate", "Start", "Web"});
    // Named fonts and set widths, so the page does not follow the machine's default font.
    for (TFont* font : {grid->GetFont(), grid->GetHeaderFont(), grid->GetBandFont()}) {
        font->SetName("Sans");
        font->SetSize(9);
    }
    for (const char* field : {"ID", "Name", "Team", "Hours", "Rate", "Start", "Web"})
        Column(field)->SetWidth(60);
    // One column with its own colour and another with its own font show that cells take these from
    // their column: Rate cells get #FFFF00, and Hours cells get #FF0000 with bold and italic tags,
    // even where the value is empty.
    Column("Rate")->SetColor(clYellow);
    Column("Hours")->GetFont()->SetStyle(TFontStyles{fsBold, fsItalic});
    Column("Hours")->GetFont()->SetColor(clRed);
    Column("Name")->SetCaption("Name <&>");
    // The first comparison is meant for the flat mode; in another mode it would test a different
    // path through the export.
    ASSERT_TRUE(grid->IsPlainGridMode());
    const std::string page = File("exact.htm");
    // The page around the table's rows, the same for both.
    const auto crlf = [](std::string text) {
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
            text.insert(at, 1, '\r');
        return text;
    };
    // Every byte counts here, including the single space after the closing TITLE and HEAD tags. An
    // editor that strips spaces at line ends would make the comparison fail.
    const std::string head = crlf(R"html(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<HTML>
<HEAD>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=utf-8">
<TITLE>Grid1</TITLE> 
<STYLE TYPE="text/css">
<!--
.Band{font-family: 'Sans'; font-size: 9pt; color: #000000}
.Header{font-family: 'Sans'; font-size: 9pt; color: #000000}
.Footer{font-family: 'Sans'; font-size: 9pt; color: #000000}
.RowFooter{font-family: 'Sans'; font-size: 9pt; color: #000000}
.Group{font-family: 'Sans'; font-size: 9pt; color: #000000}
-->
</STYLE>
</HEAD> 
<BODY BGCOLOR="#C0C0C0">
<TABLE BORDER="1" CELLSPACING="0" CELLPADDING="1" BGCOLOR="#C0C0C0"><TR><TD>
<TABLE BORDER="1" CELLSPACING="0" CELLPADDING="1" BGCOLOR="#C0C0C0">
)html");
    const std::string tail = crlf(R"html(</TABLE>
</TD></TR></TABLE>
</BODY>
</HTML>
)html");
    ExportGridToHTML(grid, page, true);
    // Empty and Null values both become &nbsp; in their cells, whereas the zero hours of row 3
    // stay 0. The address is escaped both in the link's target and in its visible text, and "plain
    // & text" gets no link.
    EXPECT_EQ(
        ReadAll(page),
        head +
            crlf(
                R"html(<TR VALIGN="TOP" class="Header" BGCOLOR="#C0C0C0"><TD NOWRAP WIDTH="60" ALIGN="LEFT">ID</TD><TD NOWRAP WIDTH="60" ALIGN="LEFT">Name &lt;&amp;&gt;</TD><TD NOWRAP WIDTH="60" ALIGN="LEFT">Team</TD><TD NOWRAP WIDTH="60" ALIGN="LEFT">Hours</TD><TD NOWRAP WIDTH="60" ALIGN="LEFT">Rate</TD><TD NOWRAP WIDTH="60" ALIGN="LEFT">Start</TD><TD NOWRAP WIDTH="60" ALIGN="LEFT">Web</TD></TR>
<TR><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">1</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">Tom &amp; &quot;Jerry&quot; &lt;b&gt;</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">Red</FONT></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #FF0000"><B><I>8</I></B></FONT></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFF00"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">$10.50</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">3/2/2026</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000"><a href="https://x.test/?a=1&amp;b=&lt;2&gt;">https://x.test/?a=1&amp;b=&lt;2&gt;</a></FONT></TD></TR>
<TR><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">2</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">&nbsp;</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">&nbsp;</FONT></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #FF0000"><B><I>&nbsp;</I></B></FONT></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFF00"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">$9.25</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">&nbsp;</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">&nbsp;</FONT></TD></TR>
<TR><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">3</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">Ed</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">Blue</FONT></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #FF0000"><B><I>0</I></B></FONT></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFF00"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">$0.00</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">&nbsp;</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">plain &amp; text</FONT></TD></TR>
)html") + tail);

    grid->SetShowBands(true);
    grid->GetBands()->GetItem(0)->SetCaption("Staff & co");
    SumHoursByTeam();
    grid->AddGroupColumn(Column("Team"));
    // Exports the same records to the same file, now with a band, one group level and both kinds
    // of footer.
    ExportGridToHTML(grid, page, true);
    // Team leaves the data columns once it is grouped, so a group row spans 7 cells: one indent
    // and the 6 columns still shown. Group footers give 0.00 for the empty team, whose only hours
    // are Null, 0.00 for Blue and 8.00 for Red; the grid's footer gives 8.00. Footer cells without
    // a sum hold &nbsp; in a group footer but nothing at all in the grid's footer.
    EXPECT_EQ(
        ReadAll(page),
        head +
            crlf(
                R"html(<TR VALIGN="TOP" class="Band" BGCOLOR="#C0C0C0"><TD NOWRAP WIDTH="10" COLSPAN="1"></TD><TD NOWRAP COLSPAN="6" ALIGN="CENTER" HEIGHT="20">Staff &amp; co</TD></TR>
<TR VALIGN="TOP" class="Header" BGCOLOR="#C0C0C0"><TD NOWRAP WIDTH="10" COLSPAN="1"></TD><TD NOWRAP WIDTH="76" ALIGN="LEFT">ID</TD><TD NOWRAP WIDTH="60" ALIGN="LEFT">Name &lt;&amp;&gt;</TD><TD NOWRAP WIDTH="60" ALIGN="LEFT">Hours</TD><TD NOWRAP WIDTH="60" ALIGN="LEFT">Rate</TD><TD NOWRAP WIDTH="60" ALIGN="LEFT">Start</TD><TD NOWRAP WIDTH="60" ALIGN="LEFT">Web</TD></TR>
<TR class="Group" BGCOLOR="#C0C0C0"><TD NOWRAP ALIGN="LEFT" COLSPAN="7">Team :  </TD></TR>
<TR><TD NOWRAP BGCOLOR="#C0C0C0" WIDTH="10"></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">2</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">&nbsp;</FONT></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #FF0000"><B><I>&nbsp;</I></B></FONT></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFF00"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">$9.25</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">&nbsp;</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">&nbsp;</FONT></TD></TR>
<TR class="RowFooter" BGCOLOR="#DFDFDF"><TD NOWRAP BGCOLOR="#C0C0C0" WIDTH="10"></TD><TD NOWRAP ALIGN="RIGHT" COLSPAN="1">&nbsp;</TD><TD NOWRAP ALIGN="LEFT">&nbsp;</TD><TD NOWRAP ALIGN="RIGHT">0.00</TD><TD NOWRAP ALIGN="RIGHT">&nbsp;</TD><TD NOWRAP ALIGN="LEFT">&nbsp;</TD><TD NOWRAP ALIGN="LEFT">&nbsp;</TD></TR>
<TR class="Group" BGCOLOR="#C0C0C0"><TD NOWRAP ALIGN="LEFT" COLSPAN="7">Team : Blue </TD></TR>
<TR><TD NOWRAP BGCOLOR="#C0C0C0" WIDTH="10"></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">3</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">Ed</FONT></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #FF0000"><B><I>0</I></B></FONT></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFF00"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">$0.00</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">&nbsp;</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">plain &amp; text</FONT></TD></TR>
<TR class="RowFooter" BGCOLOR="#DFDFDF"><TD NOWRAP BGCOLOR="#C0C0C0" WIDTH="10"></TD><TD NOWRAP ALIGN="RIGHT" COLSPAN="1">&nbsp;</TD><TD NOWRAP ALIGN="LEFT">&nbsp;</TD><TD NOWRAP ALIGN="RIGHT">0.00</TD><TD NOWRAP ALIGN="RIGHT">&nbsp;</TD><TD NOWRAP ALIGN="LEFT">&nbsp;</TD><TD NOWRAP ALIGN="LEFT">&nbsp;</TD></TR>
<TR class="Group" BGCOLOR="#C0C0C0"><TD NOWRAP ALIGN="LEFT" COLSPAN="7">Team : Red </TD></TR>
<TR><TD NOWRAP BGCOLOR="#C0C0C0" WIDTH="10"></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">1</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">Tom &amp; &quot;Jerry&quot; &lt;b&gt;</FONT></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #FF0000"><B><I>8</I></B></FONT></TD><TD NOWRAP ALIGN="RIGHT" BGCOLOR="#FFFF00"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">$10.50</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000">3/2/2026</FONT></TD><TD NOWRAP ALIGN="LEFT" BGCOLOR="#FFFFFF"><FONT STYLE="font-family: 'Sans'; font-size: 9pt; color: #000000"><a href="https://x.test/?a=1&amp;b=&lt;2&gt;">https://x.test/?a=1&amp;b=&lt;2&gt;</a></FONT></TD></TR>
<TR class="RowFooter" BGCOLOR="#DFDFDF"><TD NOWRAP BGCOLOR="#C0C0C0" WIDTH="10"></TD><TD NOWRAP ALIGN="RIGHT" COLSPAN="1">&nbsp;</TD><TD NOWRAP ALIGN="LEFT">&nbsp;</TD><TD NOWRAP ALIGN="RIGHT">8.00</TD><TD NOWRAP ALIGN="RIGHT">&nbsp;</TD><TD NOWRAP ALIGN="LEFT">&nbsp;</TD><TD NOWRAP ALIGN="LEFT">&nbsp;</TD></TR>
<TR class="Footer" BGCOLOR="#C0C0C0"><TD NOWRAP WIDTH="10" COLSPAN="1"></TD><TD NOWRAP ALIGN="RIGHT"></TD><TD NOWRAP ALIGN="LEFT"></TD><TD NOWRAP ALIGN="RIGHT"><B><I>8.00</I></B></TD><TD NOWRAP ALIGN="RIGHT"></TD><TD NOWRAP ALIGN="LEFT"></TD><TD NOWRAP ALIGN="LEFT"></TD></TR>
)html") + tail);
    EXPECT_EQ(Validate(page), "");
}

TEST_F(GridExportTest, HtmlTableFollowsTheGridLinesAndTheLook) {
    Fill(staff);
    Connect();
    struct Case {
        bool showGrid, ctl3D;
        const char* table;
    };
    // The four combinations give three different tables. A border is drawn only with both grid
    // lines and the 3D look, lines without 3D come from a cell spacing of 1, and without lines the
    // 3D setting changes nothing.
    const Case cases[] = {
        {true, true, "<TABLE BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"1\" BGCOLOR=\"#C0C0C0\">"},
        {true, false, "<TABLE BORDER=\"0\" CELLSPACING=\"1\" CELLPADDING=\"2\" BGCOLOR=\"#C0C0C0\">"},
        {false, true, "<TABLE BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"2\" BGCOLOR=\"#C0C0C0\">"},
        {false, false, "<TABLE BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"2\" BGCOLOR=\"#C0C0C0\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        grid->SetShowGrid(c.showGrid);
        grid->SetCtl3D(c.ctl3D);
        const std::string page = File("look.htm");
        ExportGridToHTML(grid, page, true);
        EXPECT_NE(ReadAll(page).find(c.table), std::string::npos);
        EXPECT_EQ(Validate(page), "");
    }
}

TEST_F(GridExportTest, LongValuesAndControlCharactersReadBack) {
    // Adding the memo field needs the dataset closed, and it has to be open again before Fill adds
    // the rows.
    data->Close();
    data->GetFieldDefs()->Add("Note", ftMemo);
    data->Open();
    auto* note = static_cast<TqmDBGridMemoColumn*>(
        grid->CreateColumnEx(TComponentClass::Of<TqmDBGridMemoColumn>(), form));
    note->SetFieldName("Note");
    // The long text is expected back whole from the text file and the page, so the column's
    // display length must not cut it.
    note->SetMaxDisplayLength(-1);
    std::string long_;
    // Builds just over one megabyte (1 << 20 is 1,048,576, and the shift is done before the
    // comparison). Each piece holds the separator, quotes and a line break, and ends in the length
    // so far, so that a piece lost, repeated or moved would show.
    while (long_.size() < 1 << 20)
        long_ += "a line; with \"quotes\",\r\n" + std::to_string(long_.size());
    const std::string control = "bell\x07, tab\t, escape\x1B, end";
    Fill({{1, "Ann", "Red", 1, 1}, {2, "Bob", "Red", 2, 2}});
    // Gives the first record the long text and the second the control characters, moving on after
    // each post.
    for (const std::string& note : {long_, control}) {
        data->Edit();
        data->FieldByName("Note")->SetAsString(note);
        data->Post();
        data->Next();
    }
    data->First();
    Connect();
    ShowOnly({"ID", "Note"});

    // A text export leaves control characters as they are; only quoting is added, and SplitCsv has
    // taken that away again.
    EXPECT_EQ(SplitCsv(ExportText(), ';'), (Rows{{"ID", "Note"}, {""}, {"1", long_}, {"2", control}}));

    const std::string page = File("long.htm");
    ExportGridToHTML(grid, page, true);
    std::string esis;
    EXPECT_EQ(Validate(page, &esis), "");
    // The page keeps the tab, which the parser prints as \011, but the bell and escape characters
    // are each replaced by U+FFFD.
    EXPECT_NE(esis.find("-bell\xEF\xBF\xBD, tab\\011, escape\xEF\xBF\xBD, end"), std::string::npos);
    // The page must hold the complete escaped text in one run, not only a beginning that happens
    // to validate.
    EXPECT_NE(ReadAll(page).find(HTMLEscape(long_)), std::string::npos);

    // A worksheet text holds 255 characters.
    const std::string xls = File("long.xls");
    ExportGridToExcel(grid, xls, true);
    const Rows sheet = Sheet(xls);
    // A header and two records: unlike the text export, the worksheet has no blank line after the
    // header. The test stops here on a wrong count because the next lines index the rows.
    ASSERT_EQ(sheet.size(), 3u);
    EXPECT_EQ(sheet[1], (std::vector<std::string>{"1", long_.substr(0, 255)}));
    // Only the id is checked, to show that the row after the cut text is still in its place.
    EXPECT_EQ(sheet[2][0], "2");
}

TEST_F(GridExportTest, WorksheetRecalculatesToTheGridsValues) {
    Fill(staff);
    Connect();
    ShowOnly({"Name", "Team", "Hours", "Rate"});
    Column("Hours")->SetSummaryFooterType(cstSum);
    Column("Rate")->SetSummaryFooterType(cstAvg);
    Column("Name")->SetSummaryFooterType(cstCount);
    Column("Team")->SetSummaryFooterType(cstMax);
    // The Team column's footer summarises the Hours field instead of its own, so the highest
    // hours, 8, stand under Team.
    Column("Team")->SetSummaryFooterField("Hours");
    grid->SetShowSummaryFooter(true);
    const std::string xls = File("grid.xls");
    EXPECT_EQ(ExportGridToExcel(grid, xls, true), 0);
    // The last row comes from recalculated formulas: 6 names, the highest hours 8, the sum 33 and
    // the average 10.75. Rates read back as plain numbers such as 12.5, without the currency sign
    // that group texts show.
    const Rows plain = {{"Name", "Team", "Hours", "Rate"}, {"Ann", "Red", "6", "12.5"},
                        {"Bob", "Blue", "8", "10"},        {"Cy", "Blue", "3", "9.5"},
                        {"Di", "Red", "7", "11.25"},       {"Ed", "", "4", "9.25"},
                        {"Flo", "Blue", "5", "12"},        {"6", "8", "33", "10.75"}};
    EXPECT_EQ(Sheet(xls), plain);

    // Two group levels with group footers: indent columns in front, the group texts in them, the
    // footer over the data cells only. The Hours column holds group footer texts too, so its count
    // is written as a number (COUNTA would count them).
    grid->SetShowRowFooter(true);
    TqmDBGridSummaryGroup* group = grid->GetSummaryGroups()->Add();
    group->SetName("Hours");
    // One summary group with two items, so each team's footer shows a sum under two columns.
    for (const char* field : {"Hours", "ID"}) {
        TqmDBGridSummaryItem* item = group->GetSummaryItems()->Add();
        item->SetSummaryType(cstSum);
        item->SetColumnName(Column(field)->GetName());
    }
    // Only Team refers to the summary group, so a footer follows each team but not the Rate groups
    // nested in it.
    Column("Team")->SetSummaryGroupName("Hours");
    Column("Hours")->SetSummaryFooterType(cstCount);
    Column("ID")->SetSummaryFooterType(cstSum);
    grid->BeginGrouping();
    grid->AddGroupColumn(Column("Team"));
    grid->AddGroupColumn(Column("Rate"));
    grid->EndGrouping();
    ShowOnly({"Name", "Hours", "ID"});
    ASSERT_EQ(ExportGridToExcel(grid, xls, true), 0);
    std::string shown;
    // Puts a bar after every cell, empty ones too, so the expected text also fixes which column
    // each value stands in.
    for (const auto& row : Sheet(xls)) {
        for (const std::string& cell : row)
            shown += cell + "|";
        shown += "\n";
    }
    // For Blue the ids 3 + 2 + 6 give 11.00 and the hours 3 + 8 + 5 give 16.00. The id sum stands
    // in the second indent cell, one to the left of the ID column, while the hours sum stays under
    // Hours. Rates are grouped by value and not by text, as $9.50 comes before $10.00. The last
    // row holds the id sum 21 and two counts of 6.
    EXPECT_EQ(shown, "||ID|Name|Hours|\n"
                     "Team :  |||||\n"
                     "|Rate : $9.25 ||||\n"
                     "||5|Ed|4|\n"
                     "|5.00|||4.00|\n"
                     "Team : Blue |||||\n"
                     "|Rate : $9.50 ||||\n"
                     "||3|Cy|3|\n"
                     "|Rate : $10.00 ||||\n"
                     "||2|Bob|8|\n"
                     "|Rate : $12.00 ||||\n"
                     "||6|Flo|5|\n"
                     "|11.00|||16.00|\n"
                     "Team : Red |||||\n"
                     "|Rate : $11.25 ||||\n"
                     "||4|Di|7|\n"
                     "|Rate : $12.50 ||||\n"
                     "||1|Ann|6|\n"
                     "|5.00|||13.00|\n"
                     "||21|6|6|\n");
}

TEST_F(GridExportTest, WorksheetNumbersNullsAndCodePage) {
    data->DisableControls();
    // 1 << 29 is 536,870,912. The values limit - 1 and -limit are the two ends of a signed 30-bit
    // integer, and limit and -limit - 1 lie just outside it, so the test covers both sides of each
    // end; all four must read back exactly.
    const int limit = 1 << 29;
    AddRow(1, "Zo\xC3\xAB", "\xE2\x82\xAC", limit - 1, 1); // ë and € are in Windows-1252
    AddRow(2, "\xC5\x81ukasz", "x", limit, 2);             // Ł is not
    AddRow(3, "min", "x", -limit, 3);
    AddRow(4, "below", "x", -limit - 1, 4);
    AddRow(5, "none", "x", Null, 5);
    data->First();
    data->EnableControls();
    Connect();
    ShowOnly({"Name", "Team", "Hours"});
    Column("Hours")->SetSummaryFooterType(cstCount);
    grid->SetShowSummaryFooter(true);
    const std::string xls = File("numbers.xls");
    // The result is 1 here, where one name holds a character outside the code page, and 0 in the
    // test above, where every text fits.
    EXPECT_EQ(ExportGridToExcel(grid, xls, true), 1);
    // The letter that does not fit becomes a question mark and the rest of the name is kept. The
    // count in the last row is 4 for five records, because Null hours are not counted.
    const Rows expected = {{"Name", "Team", "Hours"},
                           {"Zo\xC3\xAB", "\xE2\x82\xAC", "536870911"},
                           {"?ukasz", "x", "536870912"},
                           {"min", "x", "-536870912"},
                           {"below", "x", "-536870913"},
                           {"none", "x", ""},
                           {"", "", "4"}};
    EXPECT_EQ(Sheet(xls), expected);
}

TEST_F(GridExportTest, WorksheetRowAndColumnLimitsRefuseBeforeWriting) {
    data->DisableControls();
    // With the header these records fill 16,384 rows, the most the format holds, so this export
    // must still succeed.
    for (int id = 1; id <= 16383; ++id)
        AddRow(id, "n", "t", id, 1);
    data->First();
    data->EnableControls();
    Connect();
    ShowOnly({"ID"});
    const std::string xls = File("rows.xls");
    ExportGridToExcel(grid, xls, true);
    const Rows rows = Sheet(xls);
    ASSERT_EQ(rows.size(), 16384u);
    EXPECT_EQ(rows.back(), std::vector<std::string>{"16383"});

    // Keeps the bytes of the good file, so the refused export below can be shown to have left it
    // alone.
    const std::string before = ReadAll(xls);
    // One record more makes 16,385 rows with the header.
    data->Append();
    data->FieldByName("ID")->SetAsInteger(16384);
    data->Post();
    try {
        ExportGridToExcel(grid, xls, true);
        ADD_FAILURE() << "not refused";
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetMessage(),
                  "The worksheet format holds at most 16,384 rows; this export needs 16,385.");
    }
    EXPECT_EQ(ReadAll(xls), before);

    // 256 columns are written: those past the fonts a cell format can name take the grid's font,
    // and a column wider than the format's widths gets the widest.
    data->Close();
    data->Open();
    while (grid->GetColumnCount() < 256)
        grid->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form)->SetCaption("c");
    // Shows every column again, since the earlier ShowOnly had hidden all but one and hidden
    // columns do not count towards the limit.
    for (int i = 0; i < grid->GetColumnCount(); ++i)
        grid->GetColumn(i)->SetVisible(true);
    grid->GetColumn(0)->SetWidth(3000);
    ExportGridToExcel(grid, xls, true);
    const Rows wide = Sheet(xls);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].size(), 256u);
    EXPECT_EQ(wide[0].back(), "c");
    const std::string written = ReadAll(xls);
    // The 257th column is visible without further setting, as the count in the message shows.
    grid->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form);
    try {
        ExportGridToExcel(grid, xls, true);
        ADD_FAILURE() << "not refused";
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetMessage(),
                  "The worksheet format holds at most 256 columns; this export needs 257.");
    }
    EXPECT_EQ(ReadAll(xls), written);
}

TEST_F(GridExportTest, PlainModeWritesEveryRecordAndStaysOnTheCurrentOne) {
    data->DisableControls();
    for (int id = 1; id <= 60; ++id)
        AddRow(id, "n" + std::to_string(id), "t", id, 1);
    data->First();
    data->EnableControls();
    Connect();
    ASSERT_TRUE(grid->IsPlainGridMode());
    ShowOnly({"ID"});
    // From record 1 this goes to record 30, so the current record lies well away from both ends.
    data->MoveBy(29);
    // Lets the grid handle its pending messages before the top row is noted, so the comparison
    // after the export starts from a settled view.
    Input::ProcessMessages();
    const int top = grid->GetTopIndex();
    const std::string text = ExportText();
    std::string expected = "ID\r\n\r\n";
    for (int id = 1; id <= 60; ++id)
        expected += std::to_string(id) + "\r\n";
    EXPECT_EQ(text, expected);
    // The export goes through all 60 records, yet afterwards the dataset must be back on record 30
    // and the grid must not have scrolled.
    EXPECT_EQ(Current("ID"), "30");
    EXPECT_EQ(grid->GetTopIndex(), top);
}

TEST_F(GridExportTest, PartialLoadWritesEveryRecordNotOnlyItsWindow) {
    data->DisableControls();
    for (int id = 1; id <= 400; ++id)
        AddRow(id, "n" + std::to_string(id), "t", id, 1);
    data->First();
    data->EnableControls();
    grid->SetPartialLoad(true);
    grid->SetOptions(grid->GetOptions() + egoMultiSelect);
    Connect();
    ASSERT_TRUE(grid->IsPartialLoadMode());
    ShowOnly({"ID"});
    data->MoveBy(199);
    Input::ProcessMessages();
    // Without this the test would prove nothing: if the nodes held all 400 records, an export of
    // the nodes alone would pass as well.
    ASSERT_LT(grid->GetCount(), 400) << "the nodes hold a window of the records";
    const int top = grid->GetTopIndex();
    std::string every = "ID\r\n\r\n";
    for (int id = 1; id <= 400; ++id)
        every += std::to_string(id) + "\r\n";
    EXPECT_EQ(ExportText(), every);
    EXPECT_EQ(Current("ID"), "200");
    EXPECT_EQ(grid->GetTopIndex(), top);

    // Selected rows go out from the nodes, in row order; save-all still writes every record.
    for (int id : {203, 198}) {
        ASSERT_TRUE(data->Locate("ID", id, {}));
        // Locate moves the dataset; the messages are handled so that the focused node is the one
        // for that record before it is selected.
        Input::ProcessMessages();
        grid->SetNodeSelected(grid->GetFocusedNode(), true);
    }
    ASSERT_EQ(grid->GetSelectedCount(), 2);
    EXPECT_EQ(ExportText(false), "ID\r\n\r\n198\r\n203\r\n");
    EXPECT_EQ(ExportText(true), every);
    // Record 198 was located last, and neither export may move the dataset away from it.
    EXPECT_EQ(Current("ID"), "198");
}

TEST_F(GridExportTest, SelectedRowsGoOutWithTheirGroupRowsOnce) {
    Fill(staff);
    Connect();
    grid->SetOptions(grid->GetOptions() + egoMultiSelect + egoExtMultiSelect);
    grid->SetUseBookmarks(false);
    ShowOnly({"Name"});
    grid->AddGroupColumn(Column("Team"));
    // Item 0 is the group of the empty team. Below Blue are Bob, Cy and Flo, and below Red are Ann
    // and Di.
    TqmTreeListNode* blue = grid->GetItem(1);
    TqmTreeListNode* red = grid->GetItem(2);
    // Selects Di, Flo and Bob, which is the reverse of their order in the grid.
    grid->SetNodeSelected(red->GetItem(1), true);
    grid->SetNodeSelected(blue->GetItem(2), true);
    grid->SetNodeSelected(blue->GetItem(0), true);
    // Blue's group row is written once although two of its rows are selected, and the empty team's
    // group is left out because none of its rows is.
    EXPECT_EQ(ExportText(false), "Name\r\n\r\nTeam : Blue \r\nBob\r\nFlo\r\nTeam : Red \r\nDi\r\n");
    // Save-all ignores the selection.
    EXPECT_EQ(ExportText(true), "Name\r\n\r\nTeam :  \r\nEd\r\nTeam : Blue \r\nBob\r\nCy\r\nFlo\r\n"
                                "Team : Red \r\nAnn\r\nDi\r\n");
}

TEST_F(GridExportTest, PlainModeSelectionGoesOutInRowOrder) {
    Fill(staff);
    Connect();
    grid->SetOptions(grid->GetOptions() + egoMultiSelect);
    ASSERT_TRUE(grid->IsPlainGridMode());
    ShowOnly({"Name"});
    // Starts from an empty selection, so that exactly the three rows chosen below are counted.
    grid->ClearSelection();
    // Steps from the first record, so 4, 1 and 3 are Ed, Bob and Di; the export must put them back
    // into row order.
    for (int row : {4, 1, 3}) {
        data->First();
        data->MoveBy(row);
        grid->SetNodeSelected(grid->GetFocusedNode(), true);
    }
    ASSERT_EQ(grid->GetSelectedCount(), 3);
    EXPECT_EQ(ExportText(false), "Name\r\n\r\nBob\r\nDi\r\nEd\r\n");
}

TEST_F(GridExportTest, AFailureMidwayLeavesTheOlderFile) {
    Fill(staff);
    Connect();
    ShowOnly({"ID", "Name"});
    // Fails only when the text of the fourth record is asked for, after the header and three
    // records could already be produced. Other names come out unchanged.
    data->FieldByName("Name")->OnGetText = [](TField* field, std::string& text, bool) {
        if (field->GetAsString() == "Di") throw EDatabaseError("Cannot read Di");
        text = field->GetAsString();
    };
    // Makes Cy, with id 3, the current record, so the check after each failure can tell a restored
    // position from the first record or the failing one.
    data->MoveBy(2);
    const struct {
        const char* file;
        std::function<void(const std::string&)> run;
    } cases[] = {
        {"old.txt", [&](const std::string& file) { ExportGridToText(grid, file, true, ";", "", ""); }},
        {"old.htm", [&](const std::string& file) { ExportGridToHTML(grid, file, true); }},
        {"old.xls", [&](const std::string& file) { ExportGridToExcel(grid, file, true); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The temporary stream closes at the end of this statement, so the older content is on
        // disk before the export begins.
        std::ofstream(File(c.file)) << "older";
        try {
            c.run(File(c.file));
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.GetMessage(), "Cannot read Di");
        }
        EXPECT_EQ(ReadAll(File(c.file)), "older");
        EXPECT_EQ(Current("ID"), "3");
    }
    // Just the three older files, so none of the failed exports left a temporary file.
    EXPECT_EQ(FileCount(), 3);
}

TEST_F(GridExportTest, BadTargetsAreRefusedNamingTheFile) {
    Fill(staff);
    Connect();
    fs::create_directory(folder.Path() / "folder");
    std::ofstream(File("readonly.txt")) << "kept";
    ASSERT_EQ(FileSetAttr(File("readonly.txt"), faReadOnly), 0);
    // Each target fails for a different reason, and the system's text for that reason must follow
    // the file name in the message.
    const struct {
        const char* target;
        const char* reason;
    } cases[] = {{"folder", "Is a directory"},
                 {"readonly.txt", "Permission denied"},
                 {"none/x.txt", "No such file or directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        try {
            ExportGridToHTML(grid, File(c.target), true);
            ADD_FAILURE() << "not refused";
        } catch (const EFCreateError& error) {
            EXPECT_EQ(error.GetMessage(), "Cannot create file " + File(c.target) + ". " + c.reason);
        }
    }
    EXPECT_EQ(ReadAll(File("readonly.txt")), "kept");

    // A full disk: met by the last piece of a small page, and by an early piece of a large one
    // while later pieces are still being made.
    std::ofstream(File("full.txt")) << "older";
    const std::string target = File("full.txt");
    // The limits are 200 bytes for a page without records, whose head alone is longer than that,
    // and 300,000 bytes for a page of 2,000 records.
    for (const int rows : {0, 2000}) {
        SCOPED_TRACE(rows);
        Fill(NumberedStaff(rows));
        // Stays "written" if the export raises nothing, so an unnoticed write error fails the
        // comparison below.
        std::string outcome = "written";
        try {
            // The limit lasts only for this block: the object is destroyed as the exception leaves
            // it, before the handler runs and the file is read back.
            const tavrolink::test::FileSizeLimit full(rows ? 300000 : 200);
            ExportGridToHTML(grid, target, true);
        } catch (const Exception& error) {
            outcome = error.GetMessage();
        }
        // The limit stands in for a full disk, so the reason given is the system's text for a file
        // that is too large.
        EXPECT_EQ(outcome, "Cannot write file " + target + ". File too large");
        EXPECT_EQ(ReadAll(target), "older");
    }

    // A grid without a dataset makes no file.
    grid->SetDataSource(nullptr);
    EXPECT_THROW(ExportGridToText(grid, File("nothing.txt"), true, ";", "", ""), Exception);
    EXPECT_FALSE(fs::exists(File("nothing.txt")));
    // The three entries are the folder, readonly.txt and full.txt; no failed export added another.
    EXPECT_EQ(FileCount(), 3);
}

} // namespace
