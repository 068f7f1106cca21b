// The filer pair: TWriter writes an object's properties to a stream as text, TReader reads
// them back. Besides the published properties, a class streams list properties of its own
// through DefineProperties; the reader's OnError lets a component skip what it no longer has.
//
// The text form, one property per line:
//     Width = 120
//     Caption = 'It''s'#13#10'two lines'
//     Options = [egoEditing, egoTabs]
//     hStmt.Target = (
//       'OD5.06'
//       '')
// Values: integers, floats (always with "." or an exponent), strings in single quotes with
// control characters as #n, identifiers (True, False, nil, member and component names), sets in
// brackets and lists in parentheses.
#pragma once

#include "platform/classes/Component.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TStream;
class TReader;
class TWriter;

using TReaderProc = std::function<void(TReader* reader)>;
using TWriterProc = std::function<void(TWriter* writer)>;
// Asked with the message of a property that cannot be read; setting handled skips it.
using TReaderError = std::function<void(TReader* reader, const std::string& message, bool& handled)>;

// The kind of the next value in a stream.
enum TValueType {
    vaNull, // the end of a list, or of the stream
    vaList,
    vaInt8,
    vaInt16,
    vaInt32,
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaSet,
    vaLString,
    vaNil,
    vaCollection,
    vaSingle,
    vaCurrency,
    vaDate,
    vaWString,
    vaInt64
};

class TFiler : public TObject {
    TL_CLASS(TFiler, TObject)
    explicit TFiler(TStream* stream);
    TFiler(const TFiler&) = delete;
    TFiler& operator=(const TFiler&) = delete;

    // Called from DefineProperties: the reader calls readData when the property it is at has
    // this name; the writer writes the name and calls writeData when hasData.
    virtual void DefineProperty(const std::string& name, const TReaderProc& readData,
                                const TWriterProc& writeData, bool hasData) = 0;

    TComponent* GetRoot() const { return root_; }
    void SetRoot(TComponent* root) { root_ = root; }
    // The ancestor whose values an inherited form compares with; none unless the caller sets one.
    TPersistent* GetAncestor() const { return ancestor_; }
    void SetAncestor(TPersistent* ancestor) { ancestor_ = ancestor; }

protected:
    static void CallDefineProperties(TPersistent* instance, TFiler* filer) {
        instance->DefineProperties(filer);
    }

    TStream* stream_;

private:
    TComponent* root_ = nullptr;
    TPersistent* ancestor_ = nullptr;
};

class TWriter : public TFiler {
    TL_CLASS(TWriter, TFiler)
    explicit TWriter(TStream* stream);

    void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;

    // Writes the published properties of instance that have a text form (nested objects by their
    // path, "Font.Color"), then its defined properties.
    void WriteProperties(TPersistent* instance);
    // Writes the component through its WriteState.
    void WriteComponent(TComponent* component);

    void WritePropName(std::string_view name);
    void WriteInteger(std::int64_t value);
    void WriteBoolean(bool value);
    void WriteChar(char value);
    void WriteString(std::string_view value);
    void WriteFloat(double value);
    void WriteCurrency(Currency value);
    void WriteDate(TDateTime value);
    void WriteIdent(std::string_view ident);
    void WriteListBegin();
    void WriteListEnd();

private:
    void WriteObjectProperties(TPersistent* instance, const std::string& prefix);
    void WriteToken(std::string_view token);
    void Emit(std::string_view text);

    std::string prefix_;
    int depth_ = 0;
};

class TReader : public TFiler {
    TL_CLASS(TReader, TFiler)
    // Takes the rest of the stream, from its position to its end.
    explicit TReader(TStream* stream);

    void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;

    // Reads properties into instance until the end of the stream. A property that instance does
    // not have, or a value it refuses, goes to Error: skipped when handled, else EReadError.
    void ReadProperties(TPersistent* instance);
    // Reads the component through its ReadState, inside its loading bracket (csLoading and
    // csReading set), so that Loaded runs after every property is read.
    void ReadComponent(TComponent* component);

    // The component that the component being read belongs to (see HasParent); none by default.
    TComponent* GetParent() const { return parent_; }
    void SetParent(TComponent* parent) { parent_ = parent; }

    TValueType NextValue();
    bool EndOfList();
    void ReadListBegin();
    void ReadListEnd();
    int ReadInteger();
    std::int64_t ReadInt64();
    bool ReadBoolean();
    char ReadChar();
    std::string ReadString();
    double ReadFloat();
    Currency ReadCurrency();
    TDateTime ReadDate();
    std::string ReadIdent();
    void SkipValue();

    // Setting handled skips the property and reading goes on.
    TReaderError OnError;

protected:
    // Fires OnError; true when the handler took the error.
    virtual bool Error(const std::string& message);

private:
    enum class TokenKind { End, Symbol, Integer, Float, String, Ident };
    struct Token {
        TokenKind kind = TokenKind::End;
        std::string text;
        int line = 1;
    };
    const Token& Peek();
    Token Next();
    Token Scan();
    void Expect(char symbol);
    [[noreturn]] void ParseError(const std::string& what, int line) const;
    std::string ReadValueAsText();
    void ReadProperty(TPersistent* instance, const std::string& path);

    std::string text_;
    std::size_t position_ = 0;
    int line_ = 1;
    Token peeked_;
    bool hasPeeked_ = false;
    std::string propName_;
    bool propHandled_ = false;
    TComponent* parent_ = nullptr;
};
