#include "platform/wmi/mof.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/base/winpath.h"
#include "platform/machine/machine.h"

namespace plat::wmi {

namespace {

enum class Tok { End, Ident, String, Integer, Real, Punct, Alias, Pragma };

// For an Integer, u is the magnitude, negative is its sign and i is the signed value. begin is the
// token's byte offset, which the parser uses for declaration spans.
struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier, decoded string, punctuation, alias name, pragma name
    // Stays 0 for a positive magnitude above INT64_MAX; Scalar then takes u instead.
    std::int64_t i = 0;
    std::uint64_t u = 0;
    bool negative = false;
    double d = 0;
    std::size_t begin = 0;
    int line = 1;
};

// Encodes one code point as one to three UTF-8 bytes. The only caller passes at most four hex
// digits, so the value never exceeds 0xFFFF. Example: 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 =
// 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// pos_ is the byte offset of the next unread character and line_ is its line. Each call to Next
// skips blanks and comments, then returns one token. file_ is held by reference, so the string
// passed in must outlive the lexer.
class Lexer {
  public:
    Lexer(std::string_view text, const std::string& file) : text_(text), file_(file) {}

    // The message reads "file:line: what", for example "a.mof:3: unterminated string".
    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw LoadError(file_ + ":" + std::to_string(line) + ": " + what);
    }

    // The first character picks the token kind. A sign or dot starts a number only when a digit
    // follows it directly, so a lone "-" or "." is an unexpected character.
    Token Next() {
        SkipSpace();
        Token t;
        t.begin = pos_;
        t.line = line_;
        // Past the end it keeps returning a default End token, and Parse stops on it.
        if (pos_ >= text_.size()) return t;
        char c = text_[pos_];
        if (c == '#') {
            ++pos_;
            t.kind = Tok::Pragma;
            std::string word = Word();
            if (!win::EqualsNoCase(word, "pragma")) Fail(t.line, "unknown directive #" + word);
            SkipSpace();
            t.text = Word();
            if (t.text.empty()) Fail(t.line, "#pragma without a name");
            return t;
        }
        if (c == '$') {
            ++pos_;
            t.kind = Tok::Alias;
            t.text = Word();
            if (t.text.empty()) Fail(t.line, "'$' without an alias name");
            return t;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            t.kind = Tok::Ident;
            t.text = Word();
            return t;
        }
        if (c == '"') {
            t.kind = Tok::String;
            t.text = StringBody('"');
            return t;
        }
        if (c == '\'') {
            // A char16 literal: kept as its code.
            std::string s = StringBody('\'');
            // Only the first decoded byte is kept as the value, so 'A' gives 65 and any further
            // characters are dropped.
            if (s.empty()) Fail(t.line, "empty character literal");
            t.kind = Tok::Integer;
            t.u = static_cast<unsigned char>(s[0]);
            t.i = static_cast<std::int64_t>(t.u);
            return t;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            ((c == '-' || c == '+' || c == '.') && pos_ + 1 < text_.size() &&
             std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
            return Number(t);
        }
        if (std::string_view("{}[]();,=:").find(c) != std::string_view::npos) {
            ++pos_;
            t.kind = Tok::Punct;
            t.text = std::string(1, c);
            return t;
        }
        // Fail never returns, so the function needs no return statement after it.
        Fail(line_, std::string("unexpected character '") + c + "'");
    }

    // The end of the line a block closes on, with a comment that follows it there.
    std::size_t LineEndAfter(std::size_t pos) const {
        std::size_t p = pos;
        while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
        if (p + 1 < text_.size() && text_[p] == '/' && text_[p + 1] == '/')
            while (p < text_.size() && !IsLineEnd(text_[p])) ++p;
        if (p < text_.size() && text_[p] == '\r')
            return p + 1 < text_.size() && text_[p + 1] == '\n' ? p + 2 : p + 1;
        if (p < text_.size() && text_[p] == '\n') return p + 1;
        return pos;
    }

    // Offset just past the current token, before any blanks that follow it. Parser::Advance reads
    // it before fetching the next token.
    std::size_t Pos() const { return pos_; }

  private:
    // Lines end in LF, CR LF or a lone CR.
    static bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
    // Counts the line that ends at `pos_` (a CR that an LF follows ends nothing by itself).
    void CountLineEnd() {
        // A CR followed by an LF is skipped here, and the LF then counts the line. A CR as the
        // very last byte still counts.
        if (text_[pos_] == '\n' || pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n') ++line_;
    }

    // Stops at the first character that starts a token. A "/" not followed by "/" or "*" is left
    // for Next, which rejects it.
    void SkipSpace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (IsLineEnd(c)) {
                CountLineEnd();
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\f') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && !IsLineEnd(text_[pos_])) ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
                int startLine = line_;
                pos_ += 2;
                while (pos_ + 1 < text_.size() && !(text_[pos_] == '*' && text_[pos_ + 1] == '/')) {
                    if (IsLineEnd(text_[pos_])) CountLineEnd();
                    ++pos_;
                }
                if (pos_ + 1 >= text_.size()) Fail(startLine, "unterminated comment");
                pos_ += 2;
            } else {
                break;
            }
        }
    }

    // Letters, digits and underscores. The result may be empty, and callers check for that where
    // it matters.
    std::string Word() {
        std::size_t start = pos_;
        while (pos_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    // Entered with pos_ at the opening quote. A raw line break inside the literal is an error, so
    // one string never spans lines; Scalar joins adjacent strings instead. Unterminated strings
    // report the starting line, bad escapes the current one.
    std::string StringBody(char quote) {
        int startLine = line_;
        ++pos_;
        std::string out;
        while (true) {
            if (pos_ >= text_.size() || IsLineEnd(text_[pos_]))
                Fail(startLine, "unterminated string");
            char c = text_[pos_++];
            if (c == quote) break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) Fail(startLine, "unterminated string");
            char e = text_[pos_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case '"':
                    out += '"';
                    break;
                case '\'':
                    out += '\'';
                    break;
                case '\\':
                    out += '\\';
                    break;
                // Takes one to four hex digits and stops at the first non-hex character. "\x41"
                // gives "A", while "\x41BC" consumes all four digits as 0x41BC. That is why
                // MofQuoted always writes four digits.
                case 'x':
                case 'X': {
                    std::uint32_t cp = 0;
                    int n = 0;
                    while (n < 4 && pos_ < text_.size() &&
                           std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
                        char h = text_[pos_++];
                        cp = cp * 16 +
                             static_cast<std::uint32_t>(
                                 std::isdigit(static_cast<unsigned char>(h))
                                     ? h - '0'
                                     : (std::tolower(static_cast<unsigned char>(h)) - 'a' + 10));
                        ++n;
                    }
                    if (n == 0) Fail(line_, "\\x without hexadecimal digits");
                    AppendUtf8(out, cp);
                    break;
                }
                default:
                    Fail(line_, std::string("unknown escape \\") + e);
            }
        }
        return out;
    }

    // Entered at a digit, sign or dot. The sign is kept apart so the magnitude is parsed unsigned.
    // A ".", "e" or "E" makes the number real, and strtod must then consume the whole text, so
    // "1e" or "1.2.3" fails.
    Token Number(Token& t) {
        std::size_t start = pos_;
        bool negative = false;
        if (text_[pos_] == '-' || text_[pos_] == '+') {
            negative = text_[pos_] == '-';
            ++pos_;
        }
        bool hex = pos_ + 1 < text_.size() && text_[pos_] == '0' &&
                   (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X');
        // Hex digits start after "0x"; a bare "0x" leaves no digits and fails below.
        std::size_t digitsStart = pos_ + (hex ? 2 : 0);
        pos_ = digitsStart;
        bool real = false;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (hex ? std::isxdigit(static_cast<unsigned char>(c))
                    : std::isdigit(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (!hex && (c == '.' || c == 'e' || c == 'E')) {
                real = true;
                ++pos_;
                if ((c == 'e' || c == 'E') && pos_ < text_.size() &&
                    (text_[pos_] == '-' || text_[pos_] == '+'))
                    ++pos_;
            } else {
                break;
            }
        }
        // A letter right after the digits, as in "12ab" or "0x1G", is an error rather than two
        // tokens.
        if (pos_ < text_.size() &&
            (std::isalpha(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            Fail(line_, "malformed number");
        std::string digits(text_.substr(digitsStart, pos_ - digitsStart));
        if (digits.empty()) Fail(line_, "malformed number");
        if (real) {
            t.kind = Tok::Real;
            char* end = nullptr;
            std::string whole(text_.substr(start, pos_ - start));
            t.d = std::strtod(whole.c_str(), &end);
            if (end != whole.c_str() + whole.size()) Fail(line_, "malformed number");
            // No literal writes an infinity back.
            if (std::isinf(t.d)) Fail(line_, "number out of range");
            return t;
        }
        std::uint64_t v = 0;
        for (char c : digits) {
            unsigned digit =
                std::isdigit(static_cast<unsigned char>(c))
                    ? static_cast<unsigned>(c - '0')
                    : static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
            unsigned base = hex ? 16 : 10;
            // v*base+digit fits in 64 bits exactly when v <= (UINT64_MAX-digit)/base. So
            // 18446744073709551615 passes and 18446744073709551616 fails.
            if (v > (UINT64_MAX - digit) / base) Fail(line_, "number out of range");
            v = v * base + digit;
        }
        t.kind = Tok::Integer;
        t.u = v;
        // "-0" is not marked negative, so it reads as plain 0.
        t.negative = negative && v != 0;
        if (t.negative) {
            // A negative magnitude may reach 2^63. -9223372036854775808 maps straight to
            // INT64_MIN, because negating 2^63 as int64 would overflow.
            if (v > static_cast<std::uint64_t>(INT64_MAX) + 1) Fail(line_, "number out of range");
            t.i = v == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN
                                                                 : -static_cast<std::int64_t>(v);
        } else {
            t.i = v > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(v);
        }
        return t;
    }

    std::string_view text_;
    const std::string& file_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// tok_ holds one token of lookahead that has not been consumed yet; the constructor fetches the
// first one. lastEnd_ is the end offset of the token most recently consumed.
class Parser {
  public:
    Parser(std::string_view text, const std::string& file) : lex_(text, file) { Advance(); }

    MofFile Parse() {
        MofFile out;
        while (tok_.kind != Tok::End) {
            // begin is taken before any qualifiers, so the span starts at the "[" when there is
            // one.
            std::size_t begin = tok_.begin;
            int line = tok_.line;
            if (tok_.kind == Tok::Pragma) {
                std::string name = tok_.text;
                Advance();
                Expect("(");
                if (tok_.kind != Tok::String) Fail("#pragma " + name + " wants a string");
                std::string arg = tok_.text;
                Advance();
                Expect(")");
                if (win::EqualsNoCase(name, "namespace")) {
                    out.namespacePragma = arg;
                    out.namespaceLine = line;
                } else {
                    lex_.Fail(line, "unknown #pragma " + name);
                }
                continue;
            }
            std::vector<Qualifier> quals;
            if (IsPunct("[")) quals = Qualifiers();
            if (IsWord("class")) {
                MofClass c;
                c.cls.qualifiers = std::move(quals);
                c.span.line = line;
                ClassBody(c.cls);
                c.span.begin = begin;
                // After ClassBody, lastEnd_ is just past the closing ";". The span therefore runs
                // to the end of that line, taking in a trailing line comment.
                c.span.end = lex_.LineEndAfter(lastEnd_);
                out.classes.push_back(std::move(c));
            } else if (IsWord("instance")) {
                MofInstance inst;
                inst.span.line = line;
                InstanceBody(inst);
                inst.span.begin = begin;
                inst.span.end = lex_.LineEndAfter(lastEnd_);
                out.instances.push_back(std::move(inst));
            } else {
                Fail("expected 'class' or 'instance of'");
            }
        }
        return out;
    }

  private:
    [[noreturn]] void Fail(const std::string& what) { lex_.Fail(tok_.line, what); }

    // The offset must be read before Next, which moves pos_ past the following token.
    void Advance() {
        lastEnd_ = lex_.Pos();
        tok_ = lex_.Next();
    }
    bool IsPunct(std::string_view p) const { return tok_.kind == Tok::Punct && tok_.text == p; }
    bool IsWord(std::string_view w) const {
        return tok_.kind == Tok::Ident && win::EqualsNoCase(tok_.text, w);
    }
    void Expect(std::string_view p) {
        if (!IsPunct(p)) Fail("expected '" + std::string(p) + "'");
        Advance();
    }
    // what only fills the error message, as in "expected a class name".
    std::string Identifier(const char* what) {
        if (tok_.kind != Tok::Ident) Fail(std::string("expected ") + what);
        std::string s = tok_.text;
        Advance();
        return s;
    }

    // A literal, a string run ("a" "b"), TRUE, FALSE, NULL, or an array of literals.
    Value Literal() {
        // Items come from Scalar, so arrays are one level deep. "{}" gives an empty list, and a
        // trailing comma as in "{1,}" fails because Scalar then meets "}".
        if (IsPunct("{")) {
            Advance();
            Value::Array items;
            if (!IsPunct("}")) {
                while (true) {
                    Value v = Scalar();
                    if (v.IsNull()) Fail("NULL inside an array");
                    items.push_back(std::move(v));
                    if (IsPunct(",")) {
                        Advance();
                        continue;
                    }
                    break;
                }
            }
            Expect("}");
            return Value::List(std::move(items));
        }
        return Scalar();
    }

    // Consecutive string tokens are joined, so "a" "b" gives "ab". A non-negative integer above
    // INT64_MAX becomes UInt and every other integer becomes Int. So 9223372036854775808 is UInt
    // and -1 is Int.
    Value Scalar() {
        switch (tok_.kind) {
            case Tok::String: {
                std::string s;
                while (tok_.kind == Tok::String) {
                    s += tok_.text;
                    Advance();
                }
                return Value::Text(std::move(s));
            }
            case Tok::Integer: {
                Value v = tok_.negative ? Value::Int(tok_.i)
                                        : (tok_.u > static_cast<std::uint64_t>(INT64_MAX)
                                               ? Value::UInt(tok_.u)
                                               : Value::Int(tok_.i));
                Advance();
                return v;
            }
            case Tok::Real: {
                Value v = Value::Real(tok_.d);
                Advance();
                return v;
            }
            case Tok::Ident:
                // IsWord ignores case, so "true" and "Null" are accepted as well.
                if (IsWord("TRUE") || IsWord("FALSE")) {
                    bool b = IsWord("TRUE");
                    Advance();
                    return Value::Bool(b);
                }
                if (IsWord("NULL")) {
                    Advance();
                    return Value::Null();
                }
                break;
            default:
                break;
        }
        // Any other identifier or punctuation is not a value.
        Fail("expected a value");
    }

    // A qualifier written without a value gets Bool(true). A value is either in parentheses or an
    // array in braces right after the name. After a colon, one or more flavor identifiers are read
    // and thrown away.
    std::vector<Qualifier> Qualifiers() {
        Expect("[");
        std::vector<Qualifier> out;
        while (true) {
            Qualifier q;
            q.name = Identifier("a qualifier name");
            q.value = Value::Bool(true);
            if (IsPunct("(")) {
                Advance();
                q.value = Literal();
                Expect(")");
            } else if (IsPunct("{")) {
                q.value = Literal();
            }
            if (IsPunct(":")) {
                // Flavors (ToSubclass, Amended ...) change nothing here.
                Advance();
                Identifier("a flavor");
                while (tok_.kind == Tok::Ident) Advance();
            }
            out.push_back(std::move(q));
            if (IsPunct(",")) {
                Advance();
                continue;
            }
            break;
        }
        Expect("]");
        return out;
    }

    // type name, where the type is a CIM type keyword or `Class ref`.
    void TypeRef(CimType& type, std::string& refClass) {
        std::string first = Identifier("a type");
        // A type is a reference when its identifier is followed by "ref", and that identifier is
        // the referenced class.
        if (IsWord("ref")) {
            Advance();
            type = CimType::Reference;
            refClass = first;
            return;
        }
        auto t = ParseCimTypeName(first);
        // A plain name that ParseCimTypeName maps to Reference is rejected, since a reference
        // needs its class.
        if (!t || *t == CimType::Reference) Fail("unknown type '" + first + "'");
        type = *t;
    }

    // Entered with tok_ on "class" and consumes through the closing "};". Each member is optional
    // qualifiers, a type or "void", and a name; a "(" after the name makes it a method, anything
    // else a property.
    void ClassBody(CimClass& cls) {
        Advance();  // class
        cls.name = Identifier("a class name");
        if (IsPunct(":")) {
            Advance();
            cls.superclass = Identifier("a superclass name");
        }
        Expect("{");
        while (!IsPunct("}")) {
            if (tok_.kind == Tok::End) Fail("unterminated class " + cls.name);
            std::vector<Qualifier> quals;
            if (IsPunct("[")) quals = Qualifiers();
            CimType type{};
            std::string refClass;
            bool isVoid = IsWord("void");
            if (isVoid) {
                Advance();
            } else {
                TypeRef(type, refClass);
            }
            std::string name = Identifier("a property or method name");
            if (IsPunct("(")) {
                Method m;
                m.name = std::move(name);
                // A void method records UInt32 as its return type, with returnsVoid set.
                // WriteMofClass checks returnsVoid first.
                m.returnType = isVoid ? CimType::UInt32 : type;
                m.returnsVoid = isVoid;
                m.qualifiers = std::move(quals);
                Advance();
                while (!IsPunct(")")) {
                    Parameter p;
                    std::vector<Qualifier> pq;
                    if (IsPunct("[")) pq = Qualifiers();
                    std::string pref;
                    TypeRef(p.type, pref);
                    p.name = Identifier("a parameter name");
                    if (IsPunct("[")) {
                        Advance();
                        Expect("]");
                        p.array = true;
                    }
                    // A parameter with neither In nor Out qualifier counts as in.
                    p.in = HasFlag(pq, "In");
                    p.out = HasFlag(pq, "Out");
                    if (!p.in && !p.out) p.in = true;
                    m.parameters.push_back(std::move(p));
                    if (IsPunct(",")) {
                        Advance();
                        continue;
                    }
                    if (!IsPunct(")")) Fail("expected ',' or ')'");
                }
                Advance();
                Expect(";");
                cls.methods.push_back(std::move(m));
                continue;
            }
            if (isVoid) Fail("a property cannot be void");
            Property p;
            p.name = std::move(name);
            p.type = type;
            p.refClass = std::move(refClass);
            p.qualifiers = std::move(quals);
            p.key = HasFlag(p.qualifiers, "Key");
            // A size such as "[4]" is read but not kept; the property only records that it is an
            // array.
            if (IsPunct("[")) {
                Advance();
                if (tok_.kind == Tok::Integer) Advance();
                Expect("]");
                p.array = true;
            }
            if (IsPunct("=")) {
                // The line is taken before Advance, so a bad default is reported at the line of
                // the "=".
                int line = tok_.line;
                Advance();
                Value v = Literal();
                // The default is converted to the declared type and array-ness before it is
                // stored; a value that does not convert is a parse error.
                auto converted = ConvertToType(v, p.type, p.array);
                if (!converted) lex_.Fail(line, "default of " + p.name + " does not fit its type");
                p.defaultValue = std::move(*converted);
            }
            Expect(";");
            cls.properties.push_back(std::move(p));
        }
        // Consumes "}" and then requires ";".
        Advance();
        Expect(";");
    }

    // Reads "instance of Name [as $alias] { prop = literal-or-$alias; ... };". Each assignment
    // keeps its own line. A "$name" on the right is stored in aliasRef instead of value.
    void InstanceBody(MofInstance& inst) {
        Advance();  // instance
        if (!IsWord("of")) Fail("expected 'of' after 'instance'");
        Advance();
        inst.className = Identifier("a class name");
        if (IsWord("as")) {
            Advance();
            if (tok_.kind != Tok::Alias) Fail("expected an alias after 'as'");
            inst.alias = tok_.text;
            Advance();
        }
        Expect("{");
        while (!IsPunct("}")) {
            if (tok_.kind == Tok::End) Fail("unterminated instance of " + inst.className);
            MofInstance::Assignment a;
            a.line = tok_.line;
            a.property = Identifier("a property name");
            Expect("=");
            if (tok_.kind == Tok::Alias) {
                a.aliasRef = tok_.text;
                Advance();
            } else {
                a.value = Literal();
            }
            Expect(";");
            inst.values.push_back(std::move(a));
        }
        Advance();
        Expect(";");
    }

    Lexer lex_;
    Token tok_;
    std::size_t lastEnd_ = 0;
};

// Tries 6 to 17 significant digits and keeps the first text that strtod reads back as the same
// double; 17 is enough for any double. Example: 0.1 stops at 6 as "0.1". A NaN never compares
// equal, so it runs through all precisions.
std::string RealText(double d) {
    char buf[40];
    for (int precision = 6; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, d);
        if (std::strtod(buf, nullptr) == d) break;
    }
    std::string s = buf;
    // A trailing ".0" keeps the lexer from reading the text back as Integer, so 3.0 is written
    // "3.0". The "n" test leaves "nan" and "inf" alone.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// Returns "" for no qualifiers, otherwise the bracketed list followed by a space so callers can
// put it in front of what follows. A value of true is written as the bare name, which the parser
// reads back as true. Array values go directly in braces and other values in parentheses.
std::string QualifierList(const std::vector<Qualifier>& quals) {
    if (quals.empty()) return {};
    std::string out = "[";
    for (std::size_t i = 0; i < quals.size(); ++i) {
        if (i) out += ", ";
        out += quals[i].name;
        const auto* b = std::get_if<bool>(&quals[i].value.Get());
        if (b && *b) continue;
        if (quals[i].value.IsArray()) {
            out += MofLiteral(quals[i].value);
        } else {
            out += "(" + MofLiteral(quals[i].value) + ")";
        }
    }
    return out + "] ";
}

std::string TypeText(CimType type, const std::string& refClass) {
    if (type == CimType::Reference) return refClass + " ref";
    return std::string(CimTypeName(type));
}

}  // namespace

// text is viewed, not copied, so it must stay alive for the call. fileName appears only in error
// messages.
MofFile ParseMof(std::string_view text, const std::string& fileName) {
    return Parser(text, fileName).Parse();
}

// Escapes what StringBody decodes. Other control bytes go out as four-digit \x escapes, so 0x07
// becomes "\x0007". Bytes of 0x80 and above are copied unchanged.
std::string MofQuoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    // All four digits: the reader takes up to four, so a shorter form would
                    // swallow a hexadecimal digit that follows.
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%04X", static_cast<unsigned char>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Checks the variant's alternatives one by one and treats whatever remains as an array. Example: a
// list of 1 and "a" gives {1, "a"}.
std::string MofLiteral(const Value& value) {
    const auto& d = value.Get();
    if (std::holds_alternative<std::monostate>(d)) return "NULL";
    if (auto* b = std::get_if<bool>(&d)) return *b ? "TRUE" : "FALSE";
    if (auto* i = std::get_if<std::int64_t>(&d)) return std::to_string(*i);
    if (auto* u = std::get_if<std::uint64_t>(&d)) return std::to_string(*u);
    if (auto* r = std::get_if<double>(&d)) return RealText(*r);
    if (auto* s = std::get_if<std::string>(&d)) return MofQuoted(*s);
    std::string out = "{";
    const auto& items = std::get<Value::Array>(d);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += MofLiteral(items[i]);
    }
    return out + "}";
}

// Writes only the properties from index firstOwnProperty onward, and none when that index is past
// the end; every method is written. Class qualifiers go on a line of their own. Array sizes are
// not written. Parameter qualifiers are reduced to [in], [out] or [in, out].
std::string WriteMofClass(const CimClass& cls, std::size_t firstOwnProperty) {
    std::string out = QualifierList(cls.qualifiers);
    if (!out.empty()) out += "\n";
    out += "class " + cls.name;
    if (!cls.superclass.empty()) out += " : " + cls.superclass;
    out += "\n{\n";
    for (std::size_t i = firstOwnProperty; i < cls.properties.size(); ++i) {
        const auto& p = cls.properties[i];
        out += "    " + QualifierList(p.qualifiers) + TypeText(p.type, p.refClass) + " " + p.name;
        if (p.array) out += "[]";
        if (!p.defaultValue.IsNull()) out += " = " + MofLiteral(p.defaultValue);
        out += ";\n";
    }
    for (const auto& m : cls.methods) {
        out += "    " + QualifierList(m.qualifiers) +
               (m.returnsVoid ? std::string("void") : TypeText(m.returnType, {})) + " " + m.name +
               "(";
        for (std::size_t i = 0; i < m.parameters.size(); ++i) {
            const auto& p = m.parameters[i];
            if (i) out += ", ";
            if (p.in && p.out) {
                out += "[in, out] ";
            } else if (p.out) {
                out += "[out] ";
            } else {
                out += "[in] ";
            }
            out += TypeText(p.type, {}) + " " + p.name + (p.array ? "[]" : "");
        }
        out += ");\n";
    }
    return out + "};\n";
}

// instance.Class() is dereferenced, so it must not be null. Values() is indexed by the same
// positions as the class's properties.
std::string WriteMofInstance(const Instance& instance, std::string_view alias) {
    const auto& cls = *instance.Class();
    std::string out = "instance of " + cls.name;
    if (!alias.empty()) out += " as $" + std::string(alias);
    out += "\n{\n";
    for (std::size_t i = 0; i < cls.properties.size(); ++i) {
        const auto& p = cls.properties[i];
        const auto& v = instance.Values()[i];
        // Key properties are written even when they equal the default; other properties only when
        // their value differs from the property's default.
        if (!p.key && v == p.defaultValue) continue;
        out += "    " + p.name + " = " + MofLiteral(v) + ";\n";
    }
    return out + "};\n";
}

}  // namespace plat::wmi
