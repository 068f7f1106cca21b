// The filer's text form. The writer emits one property per line; the reader scans tokens and
// hands each property to the object's defined properties first, then to its published ones, and
// a property neither knows to the error hook, so that an old layout can still be read.
#include "platform/classes/Filer.h"

#include "platform/classes/Properties.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

#include <charconv>
#include <limits>

namespace {

// Both directions share one grammar. On the way out, WriteComponent leaves the work to the
// component's WriteState, WriteObjectProperties walks published properties and nested objects, and
// WriteToken lays out each value by the current list depth. On the way in, the constructor loads
// the rest of the stream, Scan cuts it into tokens, and Peek and Next give the Read methods one
// token of lookahead. ReadProperties collects a path and ReadProperty finds the object and
// property it names. For properties streamed by hand, the context travels in members set around
// CallDefineProperties: prefix_ in the writer, propName_ and propHandled_ in the reader.
bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A string as quoted parts and #n codes: 'It''s'#13#10'two'.
std::string StringToken(std::string_view value) {
    // The loop would produce nothing for an empty value, leaving the reader no token after the
    // equals sign.
    if (value.empty()) return "''";
    std::string token;
    bool quoted = false;
    for (char c : value) {
        // Where char is signed, a byte from 128 up is negative and would pass the control
        // character test below; as unsigned it stays inside the quotes.
        const auto code = static_cast<unsigned char>(c);
        if (code < ' ') {
            // Codes stand outside the quotes, so an open part is closed first: a, line feed, b
            // becomes 'a'#10'b'. A digit after a code opens a new quoted part and so cannot run
            // into the number.
            if (quoted) token += '\'';
            quoted = false;
            token += '#' + std::to_string(code);
            continue;
        }
        if (!quoted) token += '\'';
        quoted = true;
        token += c;
        // A quote inside the text is doubled, which is how Scan tells it from the closing one.
        if (c == '\'') token += '\'';
    }
    if (quoted) token += '\'';
    return token;
}

// Without a precision, to_chars gives the shortest text that reads back as the same double, and
// that fits the buffer easily. The text has no terminator, so its end comes from result.ptr. 5
// becomes "5.0", while 1e+20, inf and nan already hold one of the characters searched for and stay
// as they are.
std::string FloatToken(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string token(buffer, result.ptr);
    // Keep floats apart from integers, so that the reader sees their kind.
    if (token.find_first_of(".eEna") == std::string::npos) token += ".0";
    return token;
}

} // namespace

// TFiler

TFiler::TFiler(TStream* stream) : stream_(stream) {}

// TWriter

TWriter::TWriter(TStream* stream) : TFiler(stream) {}

void TWriter::Emit(std::string_view text) {
    stream_->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// At depth 0 the token completes the line that WritePropName began and ends it. Inside a list each
// token starts a new line instead, indented by two spaces per level, and the line is left open so
// that a closing parenthesis can follow directly.
void TWriter::WriteToken(std::string_view token) {
    if (depth_ > 0) Emit("\n" + std::string(static_cast<std::size_t>(depth_) * 2, ' '));
    Emit(token);
    if (depth_ == 0) Emit("\n");
}

void TWriter::WritePropName(std::string_view name) {
    Emit(std::string(name) + " = ");
}

void TWriter::WriteInteger(std::int64_t value) {
    WriteToken(std::to_string(value));
}

void TWriter::WriteBoolean(bool value) {
    WriteToken(value ? "True" : "False");
}

// A character has no form of its own: it is a string token of length one, which ReadChar insists
// on.
void TWriter::WriteChar(char value) {
    WriteToken(StringToken(std::string_view(&value, 1)));
}

void TWriter::WriteString(std::string_view value) {
    WriteToken(StringToken(value));
}

void TWriter::WriteFloat(double value) {
    WriteToken(FloatToken(value));
}

void TWriter::WriteCurrency(Currency value) {
    WriteToken(FloatToken(value.ToDouble()));
}

void TWriter::WriteDate(TDateTime value) {
    WriteToken(FloatToken(value));
}

void TWriter::WriteIdent(std::string_view ident) {
    WriteToken(ident);
}

// An outermost parenthesis stays on the line of the property name, a nested one gets its own line.
// The depth grows only after the parenthesis is out, so the items are indented one level deeper
// than it.
void TWriter::WriteListBegin() {
    if (depth_ > 0) Emit("\n" + std::string(static_cast<std::size_t>(depth_) * 2, ' '));
    Emit("(");
    ++depth_;
}

// Every WriteListBegin needs one matching call. The line break comes only when the outermost list
// closes, which ends the property.
void TWriter::WriteListEnd() {
    if (depth_ == 0) throw EWriteError("List end without a list");
    --depth_;
    Emit(")");
    if (depth_ == 0) Emit("\n");
}

void TWriter::DefineProperty(const std::string& name, const TReaderProc&, const TWriterProc& writeData,
                             bool hasData) {
    // A property without data leaves no trace in the text, not even its name, so reading keeps
    // whatever value the object already has.
    if (!hasData || !writeData) return;
    // The prefix is the path of the nested object being written, so Target defined inside hStmt
    // comes out as hStmt.Target. writeData then has to emit exactly one value, or the text after
    // the name cannot be parsed.
    WritePropName(prefix_ + name);
    writeData(this);
}

void TWriter::WriteProperties(TPersistent* instance) {
    WriteObjectProperties(instance, std::string());
}

// Recursion builds the path: for a nested Font the prefix is "Font.", and its Color is written as
// Font.Color. Published properties come first, then the ones the object defines by hand.
void TWriter::WriteObjectProperties(TPersistent* instance, const std::string& prefix) {
    for (const TPropInfo* info : GetPropList(instance->ClassType())) {
        if (!info->IsStored(instance)) continue;
        const std::string name = prefix + info->Name();
        if (info->Kind() == tkClass) {
            // A component is written as a reference by name and never descended into; any other
            // persistent object is written property by property under its path.
            if (info->PropClass()->InheritsFrom(TComponent::StaticClass())) {
                // The reader assigns a reference through SetText, so one that cannot be set is
                // left out.
                if (!info->IsWritable()) continue;
                const std::string reference = info->GetText(instance);
                WritePropName(name);
                WriteIdent(reference.empty() ? "nil" : reference);
            } else if (auto* nested = dynamic_cast<TPersistent*>(info->GetObject(instance))) {
                // No IsWritable test here, because the reader changes the nested object in place
                // rather than replacing it. A null object fails the cast and writes nothing.
                WriteObjectProperties(nested, name + ".");
            }
            continue;
        }
        if (!info->IsWritable()) continue;
        WritePropName(name);
        switch (info->Kind()) {
        case tkInteger:
        case tkInt64:
            WriteInteger(info->GetOrd(instance));
            break;
        case tkChar:
            WriteChar(static_cast<char>(info->GetOrd(instance)));
            break;
        case tkEnumeration:
        case tkSet:
            // Names are written bare, without quotes, so that the reader gets an identifier or a
            // bracketed set.
            WriteIdent(info->GetText(instance));
            break;
        case tkFloat:
            WriteFloat(info->GetFloat(instance));
            break;
        default: // strings and variants, as their text
            WriteString(info->GetText(instance));
            break;
        }
    }
    // Set only after the loop, since each recursive call above leaves prefix_ empty on its way
    // out.
    prefix_ = prefix;
    CallDefineProperties(instance, this);
    prefix_.clear();
}

void TWriter::WriteComponent(TComponent* component) {
    // The first component written becomes the root unless the caller has set one; later calls on
    // the same writer keep it.
    if (!GetRoot()) SetRoot(component);
    component->WriteState(this);
}

// TReader

TReader::TReader(TStream* stream) : TFiler(stream) {
    const std::int64_t size = stream->GetSize() - stream->GetPosition();
    // A position past the end gives a negative size, which would turn into a huge unsigned length;
    // it counts as empty text.
    text_.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    stream->ReadBuffer(text_.data(), static_cast<std::int64_t>(text_.size()));
}

// Raises EReadError, which ReadProperty passes on without asking OnError: after a syntax error
// there is no known place to resume.
void TReader::ParseError(const std::string& what, int line) const {
    throw EReadError(what + " on line " + std::to_string(line));
}

// Returns the next token and moves position_ past it. At the end of the text it returns End,
// however often it is called.
TReader::Token TReader::Scan() {
    // Every byte up to the space counts as blank, control characters included. The cast keeps
    // bytes from 128 up from looking negative and being skipped.
    while (position_ < text_.size() && static_cast<unsigned char>(text_[position_]) <= ' ') {
        if (text_[position_] == '\n') ++line_;
        ++position_;
    }
    // The line is taken after the blanks, so messages name the line where the token starts.
    Token token{TokenKind::End, std::string(), line_};
    if (position_ >= text_.size()) return token;
    const char first = text_[position_];
    const bool negativeWord =
        first == '-' && position_ + 1 < text_.size() && IsIdentStart(text_[position_ + 1]);
    if (IsIdentStart(first) || negativeWord) { // "-inf" is a float's text
        const std::size_t start = position_++;
        while (position_ < text_.size() && IsIdentChar(text_[position_]))
            ++position_;
        token.kind = TokenKind::Ident;
        token.text = text_.substr(start, position_ - start);
    } else if (IsDigit(first) ||
               (first == '-' && position_ + 1 < text_.size() && IsDigit(text_[position_ + 1]))) {
        const std::size_t start = position_++;
        token.kind = TokenKind::Integer;
        // The kind starts as Integer and becomes Float on a point or an exponent: -12 stays an
        // integer, 12.0 and 1e5 are floats. Only the shape is checked here; the Read methods
        // convert the text and report what does not fit.
        while (position_ < text_.size() && IsDigit(text_[position_]))
            ++position_;
        if (position_ < text_.size() && text_[position_] == '.') {
            token.kind = TokenKind::Float;
            ++position_;
            while (position_ < text_.size() && IsDigit(text_[position_]))
                ++position_;
        }
        if (position_ < text_.size() && (text_[position_] == 'e' || text_[position_] == 'E')) {
            token.kind = TokenKind::Float;
            ++position_;
            if (position_ < text_.size() && (text_[position_] == '+' || text_[position_] == '-')) ++position_;
            while (position_ < text_.size() && IsDigit(text_[position_]))
                ++position_;
        }
        token.text = text_.substr(start, position_ - start);
    } else if (first == '\'' || first == '#') {
        token.kind = TokenKind::String;
        // Adjacent quoted parts and codes join into one token holding the decoded text:
        // 'It''s'#13#10'two' gives nine characters. A blank between parts ends the token.
        while (position_ < text_.size() && (text_[position_] == '\'' || text_[position_] == '#')) {
            if (text_[position_] == '#') {
                const std::size_t start = ++position_;
                while (position_ < text_.size() && IsDigit(text_[position_]))
                    ++position_;
                int code = 0;
                const auto [end, error] =
                    std::from_chars(text_.data() + start, text_.data() + position_, code);
                // Fails for a # without digits, for a number too large for int, and for a code
                // that does not fit one byte.
                if (error != std::errc() || start == position_ || code > 255)
                    ParseError("Invalid string constant", line_);
                token.text += static_cast<char>(code);
                continue;
            }
            ++position_;
            while (true) {
                // A string cannot span lines, which also keeps line_ correct without counting
                // here. The writer never runs into this, because it writes a line feed as #10.
                if (position_ >= text_.size() || text_[position_] == '\n')
                    ParseError("Unterminated string", line_);
                if (text_[position_] == '\'') {
                    // Two quotes in a row stand for one in the text and the string goes on; a
                    // single one closes it.
                    if (position_ + 1 < text_.size() && text_[position_ + 1] == '\'') {
                        token.text += '\'';
                        position_ += 2;
                        continue;
                    }
                    ++position_;
                    break;
                }
                token.text += text_[position_++];
            }
        }
    } else if (std::string_view("=()[],.").find(first) != std::string_view::npos) {
        token.kind = TokenKind::Symbol;
        token.text = std::string(1, first);
        ++position_;
    } else {
        ParseError("Invalid character '" + std::string(1, first) + "'", line_);
    }
    return token;
}

// Scans only when no token is held, so repeated calls see the same one. The reference is to
// peeked_ itself, so its text must not be used after Next has moved it out.
const TReader::Token& TReader::Peek() {
    if (!hasPeeked_) {
        peeked_ = Scan();
        hasPeeked_ = true;
    }
    return peeked_;
}

TReader::Token TReader::Next() {
    Peek();
    hasPeeked_ = false;
    return std::move(peeked_);
}

void TReader::Expect(char symbol) {
    const Token token = Next();
    if (token.kind != TokenKind::Symbol || token.text[0] != symbol)
        ParseError("'" + std::string(1, symbol) + "' expected", token.line);
}

// Classifies the next value without consuming it, so the caller can pick the matching Read method.
// Integers come back only as vaInt32 or vaInt64, whichever range holds them: 3000000000 is
// vaInt64. A word such as inf is reported as vaIdent, although ReadFloat accepts it.
TValueType TReader::NextValue() {
    const Token& token = Peek();
    switch (token.kind) {
    case TokenKind::End:
        return vaNull;
    case TokenKind::Symbol:
        return token.text == "(" ? vaList : token.text == "[" ? vaSet : vaNull;
    case TokenKind::Integer: {
        std::int64_t value = 0;
        std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
        return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max() ? vaInt32
                                                                                                    : vaInt64;
    }
    case TokenKind::Float:
        return vaExtended;
    case TokenKind::String:
        return vaString;
    case TokenKind::Ident:
        if (SameText(token.text, "True")) return vaTrue;
        if (SameText(token.text, "False")) return vaFalse;
        if (SameText(token.text, "nil")) return vaNil;
        return vaIdent;
    }
    return vaNull;
}

// The end of the text counts too, so a loop over a list that was cut short stops, and ReadListEnd
// then raises the error.
bool TReader::EndOfList() {
    const Token& token = Peek();
    return token.kind == TokenKind::End || (token.kind == TokenKind::Symbol && token.text == ")");
}

void TReader::ReadListBegin() {
    Expect('(');
}

void TReader::ReadListEnd() {
    Expect(')');
}

std::int64_t TReader::ReadInt64() {
    const Token token = Next();
    std::int64_t value = 0;
    const auto [end, error] =
        std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
    // The kind has to be checked as well as the conversion: for 12.5, from_chars would stop at the
    // point and report 12 without an error.
    if (token.kind != TokenKind::Integer || error != std::errc()) ParseError("Integer expected", token.line);
    return value;
}

int TReader::ReadInteger() {
    // Taken before ReadInt64 consumes the token, so a range error can still name its line.
    const int line = Peek().line;
    const std::int64_t value = ReadInt64();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        ParseError("Integer out of range", line);
    return static_cast<int>(value);
}

bool TReader::ReadBoolean() {
    const Token token = Next();
    if (token.kind == TokenKind::Ident && SameText(token.text, "True")) return true;
    if (token.kind == TokenKind::Ident && SameText(token.text, "False")) return false;
    ParseError("Boolean expected", token.line);
}

char TReader::ReadChar() {
    const Token token = Next();
    if (token.kind != TokenKind::String || token.text.size() != 1)
        ParseError("Character expected", token.line);
    return token.text[0];
}

std::string TReader::ReadString() {
    Token token = Next();
    if (token.kind != TokenKind::String) ParseError("String expected", token.line);
    return std::move(token.text);
}

double TReader::ReadFloat() {
    const Token token = Next();
    double value = 0;
    const auto [end, error] =
        std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
    // Integers are accepted where a float is wanted, and identifiers are let through for inf, -inf
    // and nan.
    const bool number =
        token.kind == TokenKind::Float || token.kind == TokenKind::Integer || token.kind == TokenKind::Ident;
    // The whole token must be used up: "info" converts as far as inf and is refused for the letter
    // left over.
    if (!number || error != std::errc() || end != token.text.data() + token.text.size())
        ParseError("Number expected", token.line);
    return value;
}

Currency TReader::ReadCurrency() {
    return Currency::FromDouble(ReadFloat());
}

TDateTime TReader::ReadDate() {
    return ReadFloat();
}

std::string TReader::ReadIdent() {
    Token token = Next();
    if (token.kind != TokenKind::Ident) ParseError("Identifier expected", token.line);
    return std::move(token.text);
}

// Consumes exactly one value of any kind, which leaves the reader at the next property name or
// list item. Lists recurse; a set is passed over token by token up to its bracket.
void TReader::SkipValue() {
    const Token token = Next();
    if (token.kind == TokenKind::End) ParseError("Value expected", token.line);
    if (token.kind != TokenKind::Symbol) {
        // A qualified name (Owner.Component) is one value.
        while (token.kind == TokenKind::Ident && Peek().kind == TokenKind::Symbol && Peek().text == ".") {
            Next();
            ReadIdent();
        }
        return;
    }
    if (token.text == "(") {
        while (!EndOfList())
            SkipValue();
        ReadListEnd();
    } else if (token.text == "[") {
        while (Peek().kind != TokenKind::End && !(Peek().kind == TokenKind::Symbol && Peek().text == "]"))
            Next();
        Expect(']');
    } else {
        ParseError("Value expected", token.line);
    }
}

// Consumes a value and returns it in the form SetText takes: strings decoded, qualified names
// joined with points, sets without blanks.
std::string TReader::ReadValueAsText() {
    const Token& token = Peek();
    switch (token.kind) {
    case TokenKind::Integer:
    case TokenKind::Float:
    case TokenKind::String:
        return Next().text;
    case TokenKind::Ident: {
        std::string text = Next().text;
        // The counterpart of the writer, which puts nil for an empty reference.
        if (SameText(text, "nil")) return std::string();
        while (Peek().kind == TokenKind::Symbol && Peek().text == ".") {
            Next();
            text += "." + ReadIdent();
        }
        return text;
    }
    case TokenKind::Symbol:
        if (token.text == "[") {
            Next();
            std::string text = "[";
            while (!(Peek().kind == TokenKind::Symbol && Peek().text == "]")) {
                // Text longer than the opening bracket means an element has been read, so a comma
                // must come before the next: [egoEditing, egoTabs] becomes "[egoEditing,egoTabs]".
                // At the end of the text Expect or ReadIdent raises, so the loop cannot run on.
                if (text.size() > 1) Expect(',');
                text += (text.size() > 1 ? "," : "") + ReadIdent();
            }
            Expect(']');
            return text + "]";
        }
        if (token.text == "(") {
            // The list is consumed before raising, so that if OnError takes the error, reading
            // resumes at the next property.
            SkipValue();
            throw EPropertyConvertError("Invalid property value");
        }
        break;
    case TokenKind::End:
        break;
    }
    ParseError("Value expected", token.line);
}

void TReader::DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc&, bool) {
    // An object calls this for each property it defines, and only the first whose name matches
    // reads the data; later ones of the same name are passed over.
    if (propHandled_ || !readData || !SameText(name, propName_)) return;
    // Marked first: the property is this one's even when reading its data fails.
    propHandled_ = true;
    readData(this);
}

bool TReader::Error(const std::string& message) {
    bool handled = false;
    if (OnError) OnError(this, message, handled);
    return handled;
}

void TReader::ReadProperty(TPersistent* instance, const std::string& path) {
    // Splits at the last point: for A.B.C the target is the object at A.B and the name is C. A
    // path without a point refers to instance itself.
    const std::size_t dot = path.rfind('.');
    const std::string name = dot == std::string::npos ? path : path.substr(dot + 1);
    TObject* target = dot == std::string::npos ? instance : FindPathObject(instance, path.substr(0, dot));

    if (auto* persistent = dynamic_cast<TPersistent*>(target)) {
        propName_ = name;
        // DefineProperty reports back through this flag. Once it is set, the value is already
        // consumed and the published properties are not searched.
        propHandled_ = false;
        CallDefineProperties(persistent, this);
        propName_.clear();
        if (propHandled_) return;
    }
    if (const TPropInfo* info = target ? GetPropInfo(target, name) : nullptr) {
        try {
            info->SetText(target, ReadValueAsText());
        } catch (const EReadError&) {
            // A syntax error goes straight to the caller. Other exceptions, such as a value the
            // property refuses, arise once the value is consumed, so they can be offered to
            // OnError and need no SkipValue.
            throw;
        } catch (const Exception& error) {
            const std::string message = "Error reading " + path + ": " + error.GetMessage();
            if (!Error(message)) throw EReadError(message);
        }
        return;
    }
    const std::string message = "Property " + path + " does not exist";
    if (!Error(message)) throw EReadError(message);
    // Here nothing has read the value yet. A handler that takes the error must leave it unread, or
    // this would skip part of the next property.
    SkipValue();
}

// There is no closing mark for an object: reading stops only at the end of the text, and anything
// but a property name at the start of an entry is an error.
void TReader::ReadProperties(TPersistent* instance) {
    while (Peek().kind != TokenKind::End) {
        Token token = Next();
        if (token.kind != TokenKind::Ident) ParseError("Identifier expected", token.line);
        std::string path = std::move(token.text);
        while (Peek().kind == TokenKind::Symbol && Peek().text == ".") {
            Next();
            path += "." + ReadIdent();
        }
        Expect('=');
        ReadProperty(instance, path);
    }
}

void TReader::ReadComponent(TComponent* component) {
    if (!GetRoot()) SetRoot(component);
    component->BeginLoading();
    component->SetComponentStateFlag(csReading, true);
    try {
        component->ReadState(this);
    } catch (...) {
        // The loading bracket is closed on failure too, or the component would stay in its loading
        // state. On both paths csReading goes off before EndLoading, so Loaded runs without it.
        component->SetComponentStateFlag(csReading, false);
        component->EndLoading();
        throw;
    }
    component->SetComponentStateFlag(csReading, false);
    component->EndLoading();
}
