#include "platform/registry/hive.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>

#include "platform/base/atomic_file.h"
#include "platform/base/codepage.h"
#include "platform/base/file_lock.h"

namespace plat::registry {

// ---- Key ----

Key::~Key() {
    std::vector<std::unique_ptr<Key>> pending;
    auto detach = [&](Key& k) {
        for (auto& [n, child] : k.subkeys) pending.push_back(std::move(child));
        k.subkeys.clear();
    };
    detach(*this);
    while (!pending.empty()) {
        std::unique_ptr<Key> k = std::move(pending.back());
        pending.pop_back();
        detach(*k);
    }
}

Key* Key::Child(std::string_view n) const {
    auto it = subkeys.find(n);
    return it == subkeys.end() ? nullptr : it->second.get();
}

namespace {
Value* Find(std::vector<Value>& values, std::string_view n) {
    for (auto& v : values) {
        if (win::EqualsNoCase(v.name, n)) return &v;
    }
    return nullptr;
}

void Store(std::vector<Value>& values, Value value) {
    if (Value* v = Find(values, value.name)) {
        v->type = value.type;
        v->data = std::move(value.data);
    } else {
        values.push_back(std::move(value));
    }
}
}  // namespace

std::vector<Value>& Key::Values() {
    ReadPending();
    return values_;
}

const std::vector<Value>& Key::Values() const {
    ReadPending();
    return values_;
}

Value* Key::FindValue(std::string_view n) {
    return Find(Values(), n);
}

void Key::SetValue(Value value) {
    Store(Values(), std::move(value));
}

bool Key::RemoveValue(std::string_view n) {
    return std::erase_if(Values(), [&](const Value& v) { return win::EqualsNoCase(v.name, n); }) >
           0;
}

Key* Key::Descend(const std::vector<std::string>& path, std::size_t count) {
    Key* k = this;
    for (std::size_t i = 0; i < count && k; ++i) k = k->Child(path[i]);
    return k;
}

Key& Key::EnsureChild(std::string_view n, bool* created) {
    if (Key* next = Child(n)) return *next;
    auto fresh = std::make_unique<Key>();
    fresh->name = n;
    Key& made = *fresh;
    subkeys.emplace(fresh->name, std::move(fresh));
    if (created) *created = true;
    return made;
}

Key& Key::Ensure(const std::vector<std::string>& path, bool* created) {
    Key* k = this;
    if (created) *created = false;
    for (const auto& part : path) k = &k->EnsureChild(part, created);
    return *k;
}

const char* RootName(Root root) {
    return root == Root::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

namespace {
// The root a key path's first part names; `classes` for HKEY_CLASSES_ROOT, the SOFTWARE\Classes
// key of HKEY_LOCAL_MACHINE.
bool RootNamed(std::string_view head, Root& root, bool& classes) {
    // Spelt as files and callers write them, mostly: the exact compare is the cheap one.
    auto is = [head](std::string_view name) {
        return head == name || win::EqualsNoCase(head, name);
    };
    classes = false;
    if (is("HKEY_LOCAL_MACHINE") || is("HKLM")) {
        root = Root::LocalMachine;
    } else if (is("HKEY_CURRENT_USER") || is("HKCU")) {
        root = Root::CurrentUser;
    } else if (is("HKEY_CLASSES_ROOT") || is("HKCR")) {
        root = Root::LocalMachine;
        classes = true;
    } else {
        return false;
    }
    return true;
}
}  // namespace

bool ParseKeyPath(std::string_view keyPath, Root& root, std::string& path) {
    std::string_view head = keyPath.substr(0, keyPath.find('\\'));
    std::string_view rest = head.size() < keyPath.size() ? keyPath.substr(head.size() + 1) : "";
    bool classes = false;
    if (!RootNamed(head, root, classes)) return false;
    std::string prefix = classes ? "SOFTWARE\\Classes" : "";
    path = prefix;
    if (!rest.empty()) {
        if (!path.empty()) path += '\\';
        path += rest;
    }
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return true;
}

// ---- limits ----

namespace {
constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxKeyPath = 32767;
constexpr std::size_t kMaxKeyDepth = 512;
constexpr std::size_t kMaxValueName = 16383;

std::size_t Characters(std::string_view ansi) {
    return win::AnsiToWide(ansi).size();
}
}  // namespace

const char* KeyPathFault(const std::vector<std::string>& path) {
    if (path.size() > kMaxKeyDepth) return "more than 512 levels of keys";
    std::size_t length = 0;
    for (const auto& part : path) {
        if (part.find('\0') != std::string::npos) return "a key name holding a NUL character";
        if (part.find('\n') != std::string::npos) return "a key name holding a line break";
        if (part.size() > kMaxKeyName && Characters(part) > kMaxKeyName)
            return "a key name longer than 255 characters";
        length += part.size() + 1;
    }
    if (length > kMaxKeyPath + 1 && Characters(win::JoinPath(path)) > kMaxKeyPath)
        return "a key path longer than 32767 characters";
    return nullptr;
}

const char* ValueNameFault(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return "a value name holding a NUL character";
    if (name.find('\n') != std::string_view::npos) return "a value name holding a line break";
    if (name.size() > kMaxValueName && Characters(name) > kMaxValueName)
        return "a value name longer than 16383 characters";
    return nullptr;
}

// ---- regedit text ----

namespace {

[[noreturn]] void Fail(const std::string& source, std::size_t line, const std::string& what) {
    throw LoadError(source + ":" + std::to_string(line) + ": " + what);
}

std::string DecodeText(std::string raw) {
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
        static_cast<unsigned char>(raw[1]) == 0xFE) {
        std::u16string wide;
        for (std::size_t i = 2; i + 1 < raw.size(); i += 2)
            wide += static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                          static_cast<unsigned char>(raw[i + 1]) << 8);
        return win::WideToUtf8(wide);
    }
    if (raw.starts_with("\xEF\xBB\xBF")) raw.erase(0, 3);
    return raw;
}

bool Continues(std::string_view s) {
    return s.size() >= 2 && s.back() == '\\' && s[s.size() - 2] == ',';
}

// The logical lines of regedit text: indentation and trailing blanks gone, hex data continued by
// a trailing backslash joined, comments and blank lines skipped. Only a continued line is copied.
class LineReader {
  public:
    LineReader(std::string_view text, std::size_t linesBefore)
        : text_(text), rest_(text), number_(linesBefore) {}

    // The next line and the number of its first physical line; false at the end.
    bool Next(std::string_view& line, std::size_t& number) {
        while (!rest_.empty()) {
            lineStart_ = Consumed();
            std::string_view body = Physical();
            if (body.empty() || body[0] == ';') continue;
            number = number_;
            while (body.back() == ' ' || body.back() == '\t') body.remove_suffix(1);
            joined_ = false;
            if (!Continues(body)) {
                line = body;
                return true;
            }
            joined_ = true;
            // Only hex data is continued (after a comma): a text may end in a backslash.
            whole_.assign(body.substr(0, body.size() - 1));
            for (bool continuing = true; continuing && !rest_.empty();) {
                whole_ += Physical();
                while (!whole_.empty() && (whole_.back() == ' ' || whole_.back() == '\t'))
                    whole_.pop_back();
                continuing = Continues(whole_);
                if (continuing) whole_.pop_back();
            }
            line = whole_;
            return true;
        }
        return false;
    }
    // Where the line Next gave last starts in the text, and where what it read ends.
    std::size_t LineStart() const { return lineStart_; }
    std::size_t Consumed() const { return text_.size() - rest_.size(); }
    std::size_t PhysicalLines() const { return number_; }
    // Whether the line Next gave last was joined from several: it then lives in the reader, and
    // only until the next call.
    bool Joined() const { return joined_; }

  private:
    // The next physical line without its line end and indentation.
    std::string_view Physical() {
        std::size_t end = rest_.find('\n');
        std::string_view raw = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
        ++number_;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::size_t b = raw.find_first_not_of(" \t");
        return b == std::string_view::npos ? std::string_view() : raw.substr(b);
    }

    std::string_view text_, rest_;
    std::size_t number_;
    std::size_t lineStart_ = 0;
    bool joined_ = false;
    std::string whole_;  // the last joined line
};

// The text of a quoted string starting at `pos` (at the quote), its escapes still in.
std::string_view QuotedSpan(std::string_view s, std::size_t& pos, const std::string& source,
                            std::size_t line) {
    std::size_t start = ++pos;
    while (pos < s.size() && s[pos] != '"') {
        if (s[pos] == '\\') {
            if (pos + 1 >= s.size()) break;
            pos += 2;
        } else {
            ++pos;
        }
    }
    if (pos >= s.size()) Fail(source, line, "unterminated string");
    return s.substr(start, pos++ - start);
}

std::string Unescape(std::string_view quoted) {
    std::string out;
    out.reserve(quoted.size());
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\') ++i;
        out += quoted[i];
    }
    return out;
}

// The bytes of hex data into `out`, or only counted when it is null; returns the count.
std::size_t ReadHexBytes(std::string_view s, const std::string& source, std::size_t line,
                         std::vector<win::BYTE>* out) {
    std::size_t count = 0;
    std::size_t i = 0;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i >= s.size()) break;
        if (i + 1 >= s.size() || digit(s[i]) < 0 || digit(s[i + 1]) < 0)
            Fail(source, line, "malformed hex data");
        if (out) out->push_back(static_cast<win::BYTE>(digit(s[i]) * 16 + digit(s[i + 1])));
        ++count;
        i += 2;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i < s.size()) {
            if (s[i] != ',') Fail(source, line, "malformed hex data");
            ++i;
            if (i >= s.size()) Fail(source, line, "malformed hex data");
        }
    }
    return count;
}

bool IsTextType(win::DWORD type) {
    return type == win::REG_SZ || type == win::REG_EXPAND_SZ || type == win::REG_MULTI_SZ;
}

// Regedit 5.00 keeps text types as UTF-16LE bytes; the registry here holds ANSI bytes.
std::vector<win::BYTE> WideBytesToAnsi(const std::vector<win::BYTE>& bytes) {
    std::u16string wide;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        wide += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    std::string ansi = win::WideToAnsi(wide);
    return {ansi.begin(), ansi.end()};
}

std::vector<win::BYTE> AnsiToWideBytes(const std::vector<win::BYTE>& bytes) {
    std::u16string wide = win::AnsiToWide(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::vector<win::BYTE> out;
    for (char16_t u : wide) {
        out.push_back(static_cast<win::BYTE>(u & 0xFF));
        out.push_back(static_cast<win::BYTE>(u >> 8));
    }
    return out;
}

// The value of a value line's data, into `out`; only checked when it is null, which converts
// and copies nothing.
void ParseValueData(std::string_view data, bool unicode, const std::string& source,
                    std::size_t line, Value* out) {
    if (!data.empty() && data[0] == '"') {
        std::size_t pos = 0;
        std::string_view quoted = QuotedSpan(data, pos, source, line);
        if (pos != data.size()) Fail(source, line, "text after the closing quote");
        if (!out) return;
        std::string text = win::Utf8ToAnsi(Unescape(quoted));
        out->type = win::REG_SZ;
        out->data.assign(text.begin(), text.end());
        out->data.push_back(0);
        return;
    }
    auto number = [](std::string_view digits) {
        win::DWORD n = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), n, 16);
        return n;
    };
    if (data.starts_with("dword:")) {
        std::string_view digits = data.substr(6);
        if (digits.empty() || digits.size() > 8 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            Fail(source, line, "malformed dword");
        if (!out) return;
        win::DWORD n = number(digits);
        out->type = win::REG_DWORD;
        for (int i = 0; i < 4; ++i) out->data.push_back(static_cast<win::BYTE>(n >> (8 * i)));
        return;
    }
    if (data.starts_with("hex")) {
        std::size_t colon = data.find(':');
        if (colon == std::string_view::npos) Fail(source, line, "malformed hex value");
        std::string_view kind = data.substr(3, colon - 3);
        win::DWORD type = win::REG_BINARY;
        if (!kind.empty()) {
            // At most eight digits: a type is 32 bits, and a longer number would not convert.
            if (kind.size() < 3 || kind.size() > 10 || kind.front() != '(' || kind.back() != ')' ||
                kind.find_first_not_of("0123456789abcdefABCDEF", 1) != kind.size() - 1)
                Fail(source, line, "malformed hex type");
            type = number(kind.substr(1, kind.size() - 2));
        }
        std::vector<win::BYTE> bytes;
        std::size_t count =
            ReadHexBytes(data.substr(colon + 1), source, line, out ? &bytes : nullptr);
        bool wide = unicode && IsTextType(type);
        if (wide && count % 2) Fail(source, line, "text data with an odd number of bytes");
        if (!out) return;
        out->type = type;
        out->data = wide ? WideBytesToAnsi(bytes) : std::move(bytes);
        return;
    }
    Fail(source, line, "unknown value form");
}

// Whether the text is regedit 5.00 (else REGEDIT4), from its first line.
bool ReadHeader(LineReader& lines, const std::string& source) {
    std::string_view line;
    std::size_t n = 0;
    if (!lines.Next(line, n))
        Fail(source, 1, "empty file: expected \"Windows Registry Editor Version 5.00\"");
    if (line == "Windows Registry Editor Version 5.00") return true;
    if (line == "REGEDIT4") return false;
    Fail(source, n, "expected \"Windows Registry Editor Version 5.00\"");
}

RegOp ParseKeyLine(std::string_view s, const std::string& source, std::size_t n) {
    if (s.back() != ']') Fail(source, n, "malformed key line");
    std::string_view inner = s.substr(1, s.size() - 2);
    RegOp op;
    if (!inner.empty() && inner[0] == '-') {
        op.deleteKey = true;
        inner.remove_prefix(1);
    }
    std::string path;
    if (!ParseKeyPath(win::Utf8ToAnsi(inner), op.root, path))
        Fail(source, n, "unknown root key in \"" + std::string(inner) + "\"");
    op.path = win::SplitPath(path);
    if (const char* fault = KeyPathFault(op.path)) Fail(source, n, fault);
    if (op.deleteKey && op.path.empty()) Fail(source, n, "a root key cannot be deleted");
    return op;
}

// A value line into `out`; only checked when it is null (see ParseValueData).
void ParseValueLine(std::string_view s, bool unicode, const std::string& source, std::size_t n,
                    RegOp::Change* out) {
    std::size_t pos = 0;
    std::string_view quoted;
    if (s[0] == '@') {
        pos = 1;
    } else if (s[0] == '"') {
        quoted = QuotedSpan(s, pos, source, n);
    } else {
        Fail(source, n, "expected a value name");
    }
    // A name no longer than its quoted text, without a NUL, is one Windows can hold (a line
    // holds no line break): only a longer one is converted to be measured.
    std::string name;
    if (out || quoted.size() > kMaxValueName || quoted.find('\0') != std::string_view::npos) {
        name = win::Utf8ToAnsi(Unescape(quoted));
        if (const char* fault = ValueNameFault(name)) Fail(source, n, fault);
    }
    if (pos >= s.size() || s[pos] != '=') Fail(source, n, "expected '=' after the value name");
    std::string_view data = s.substr(pos + 1);
    if (data == "-") {
        if (out) out->remove = true;
    } else {
        ParseValueData(data, unicode, source, n, out ? &out->value : nullptr);
    }
    if (!out) return;
    out->name = std::move(name);
    out->value.name = out->name;
}

// The path of a key line of `root` that ParseKeyLine would take as it stands: ASCII, the root
// by name, no empty part and nothing beyond Windows' limits. Its parts are views of the line,
// which spares a hive's hundreds of keys the conversion and copy of every part; any other line
// is left to ParseKeyLine.
bool PlainKeyLine(std::string_view s, Root root, std::vector<std::string_view>& path) {
    if (s.size() < 3 || s.back() != ']' || s[1] == '-') return false;
    std::string_view inner = s.substr(1, s.size() - 2);
    if (inner.size() > kMaxKeyPath) return false;
    for (char c : inner) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0' || c == '\n') return false;
    }
    std::size_t slash = inner.find('\\');
    Root named;
    bool classes = false;
    if (!RootNamed(inner.substr(0, slash), named, classes) || classes || named != root)
        return false;
    path.clear();
    while (slash != std::string_view::npos) {
        std::size_t start = slash + 1;
        slash = inner.find('\\', start);
        std::string_view part =
            inner.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || part.size() > kMaxKeyName || path.size() == kMaxKeyDepth) return false;
        path.push_back(part);
    }
    return true;
}

}  // namespace

std::vector<RegOp> ParseRegText(std::string_view rawText, const std::string& source) {
    std::string text = DecodeText(std::string(rawText));
    LineReader lines(text, 0);
    bool unicode = ReadHeader(lines, source);
    std::vector<RegOp> ops;
    std::string_view s;
    std::size_t n = 0;
    while (lines.Next(s, n)) {
        if (s[0] == '[') {
            ops.push_back(ParseKeyLine(s, source, n));
            continue;
        }
        if (ops.empty() || ops.back().deleteKey) Fail(source, n, "value outside a key");
        ParseValueLine(s, unicode, source, n, &ops.back().changes.emplace_back());
    }
    return ops;
}

std::unique_ptr<Key> LoadHive(std::string fileText, const std::string& source, Root root) {
    auto hive = std::make_shared<HiveText>();
    hive->source = source;
    hive->text = DecodeText(std::move(fileText));
    const std::string_view text = hive->text;
    LineReader lines(text, 0);
    hive->unicode = ReadHeader(lines, source);
    auto top = std::make_unique<Key>();
    top->name = RootName(root);
    // A file lists a key's subkeys after it: each key is found from the keys of the path before
    // it that it shares, not from the root.
    std::vector<Key*> chain{top.get()};
    std::vector<std::string> owned;      // parts of the last key line that were converted
    std::vector<std::string_view> last;  // the last key's path
    std::vector<std::string_view> path;
    Key* key = nullptr;
    std::size_t valuesFrom = 0, valuesAfterLine = 0;
    bool hasValues = false;
    auto keepValues = [&](std::size_t end) {
        if (key && hasValues)
            key->AddValueLines(hive, text.substr(valuesFrom, end - valuesFrom), valuesAfterLine);
        hasValues = false;
    };
    std::string_view s;
    std::size_t n = 0;
    while (lines.Next(s, n)) {
        if (s[0] != '[') {
            if (!key) Fail(source, n, "value outside a key");
            ParseValueLine(s, hive->unicode, source, n,
                           nullptr);  // a malformed hive is refused whole
            hasValues = true;
            continue;
        }
        keepValues(lines.LineStart());
        std::vector<std::string> fresh;
        if (lines.Joined() || !PlainKeyLine(s, root, path)) {
            RegOp op = ParseKeyLine(s, source, n);
            if (op.root != root || op.deleteKey)
                throw LoadError(source + ": holds a key of another root or a deletion");
            fresh = std::move(op.path);
            path.assign(fresh.begin(), fresh.end());
        }
        std::size_t same = 0;
        while (same < last.size() && same < path.size() && last[same] == path[same]) ++same;
        chain.resize(same + 1);
        for (std::size_t i = same; i < path.size(); ++i)
            chain.push_back(&chain.back()->EnsureChild(path[i]));
        key = chain.back();
        // The views stay valid: a moved vector keeps its strings where they are.
        owned = std::move(fresh);
        std::swap(last, path);
        valuesFrom = lines.Consumed();
        valuesAfterLine = lines.PhysicalLines();
    }
    keepValues(text.size());
    return top;
}

void Key::AddValueLines(std::shared_ptr<const HiveText> text, std::string_view lines,
                        std::size_t afterLine) {
    ReadPending();  // a key listed twice: its earlier lines first
    pendingText_ = std::move(text);
    pendingLines_ = lines;
    pendingAfterLine_ = afterLine;
}

void Key::ReadPending() const {
    if (!pendingText_) return;
    std::shared_ptr<const HiveText> text = std::move(pendingText_);
    pendingText_.reset();
    LineReader lines(pendingLines_, pendingAfterLine_);
    std::string_view s;
    std::size_t n = 0;
    while (lines.Next(s, n)) {
        RegOp::Change c;
        ParseValueLine(s, text->unicode, text->source, n, &c);
        if (!c.remove) Store(values_, std::move(c.value));
    }
}

namespace {

std::string QuoteText(std::string_view ansi) {
    std::string out = "\"";
    for (char c : win::AnsiToUtf8(ansi)) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Hex bytes wrapped as regedit wraps them: lines of at most 80 columns, continued by a
// backslash and indented by two blanks.
void AppendHex(std::string& out, std::size_t startColumn, const std::vector<win::BYTE>& bytes) {
    std::size_t column = startColumn;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
        out += buf;
        column += 2;
        if (i + 1 < bytes.size()) {
            out += ',';
            ++column;
            if (column > 76) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
}

bool IsPlainString(const Value& v) {
    if (v.type != win::REG_SZ || v.data.empty() || v.data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < v.data.size(); ++i) {
        if (v.data[i] == 0 || v.data[i] == '\r' || v.data[i] == '\n') return false;
    }
    return true;
}

void WriteValue(const Value& v, std::string& out) {
    std::string head = v.name.empty() ? "@=" : QuoteText(v.name) + "=";
    out += head;
    if (IsPlainString(v)) {
        out += QuoteText(
            std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
    } else if (v.type == win::REG_DWORD && v.data.size() == 4) {
        char buf[20];
        std::snprintf(
            buf, sizeof buf, "dword:%08x",
            v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<unsigned>(v.data[3]) << 24);
        out += buf;
    } else {
        std::string kind = "hex";
        if (v.type != win::REG_BINARY) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "hex(%x)", v.type);
            kind = buf;
        }
        out += kind + ":";
        AppendHex(out, head.size() + kind.size() + 1,
                  IsTextType(v.type) ? AnsiToWideBytes(v.data) : v.data);
    }
    out += '\n';
}

}  // namespace

void WriteRegText(const Key& key, const std::string& fullPath, std::string& out) {
    // Depth first without recursion, subkeys in their order.
    std::vector<std::pair<const Key*, std::string>> pending{{&key, fullPath}};
    while (!pending.empty()) {
        auto [k, path] = std::move(pending.back());
        pending.pop_back();
        out += "[" + win::AnsiToUtf8(path) + "]\n";
        for (const auto& v : k->Values()) WriteValue(v, out);
        out += '\n';
        for (auto it = k->subkeys.rbegin(); it != k->subkeys.rend(); ++it)
            pending.emplace_back(it->second.get(), path + "\\" + it->second->name);
    }
}

void WriteRootText(const Key& top, Root root, std::string& out) {
    if (!top.Values().empty()) {
        out += "[" + std::string(RootName(root)) + "]\n";
        for (const auto& v : top.Values()) WriteValue(v, out);
        out += '\n';
    }
    for (const auto& [name, child] : top.subkeys)
        WriteRegText(*child, std::string(RootName(root)) + "\\" + child->name, out);
}

// ---- Hive ----

namespace {
std::mutex gHivesMutex;
// Kept for the process's life, so that a hive is parsed again only when its file changes; never
// torn down, since freeing every key at exit costs a short program a good part of its run.
auto& gHives = *new std::map<std::string, std::shared_ptr<Hive>>;
}  // namespace

std::shared_ptr<Hive> Hive::Of(const Machine& machine, Root root) {
    std::filesystem::path file =
        machine.DataPath(root == Root::LocalMachine ? "registry/HKLM.reg" : "registry/HKCU.reg");
    std::lock_guard lock(gHivesMutex);
    auto& slot = gHives[file.string()];
    if (!slot) slot.reset(new Hive(file, root));
    return slot;
}

Hive::Hive(std::filesystem::path file, Root root) : file_(std::move(file)), root_(root) {}

namespace {
// The whole file, read into a string of its size.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string text;
    std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (size <= 0) return text;
    text.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(text.data(), size);
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}
}  // namespace

win::LONG Hive::RefreshLocked() {
    FileStamp now = FileStamp::Of(file_);
    if (loaded_ && now == stamp_) return error_.empty() ? win::ERROR_SUCCESS : win::ERROR_BADDB;
    top_.reset();
    error_.clear();
    if (now.exists) {
        try {
            top_ = LoadHive(ReadAll(file_), file_.string(), root_);
        } catch (const LoadError& e) {
            error_ = e.what();
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    if (!top_) {
        top_ = std::make_unique<Key>();
        top_->name = RootName(root_);
    }
    stamp_ = now;
    loaded_ = true;
    return error_.empty() ? win::ERROR_SUCCESS : win::ERROR_BADDB;
}

win::LONG Hive::SaveLocked() {
    std::string text = "Windows Registry Editor Version 5.00\n\n";
    WriteRootText(*top_, root_, text);
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (!WriteFileAtomically(file_, text)) return win::ERROR_CANTWRITE;
    stamp_ = FileStamp::Of(file_);
    loaded_ = true;
    return win::ERROR_SUCCESS;
}

win::LONG Hive::Read(const std::function<win::LONG(Key&)>& fn) {
    std::lock_guard lock(mutex_);
    if (win::LONG rc = RefreshLocked(); rc != win::ERROR_SUCCESS) return rc;
    return fn(*top_);
}

win::LONG Hive::Write(const std::function<win::LONG(Key&, bool&)>& fn) {
    std::lock_guard lock(mutex_);
    FileLock fileLock(file_.parent_path() / ".lock");  // the machine-wide registry lock
    if (!fileLock.Held()) return win::ERROR_CANTWRITE;
    if (win::LONG rc = RefreshLocked(); rc != win::ERROR_SUCCESS) return rc;
    bool changed = false;
    win::LONG rc = fn(*top_, changed);
    if (rc == win::ERROR_SUCCESS && changed) {
        rc = SaveLocked();
        // A failed save leaves memory ahead of the file: force a reload from the file.
        if (rc != win::ERROR_SUCCESS) loaded_ = false;
    }
    return rc;
}

}  // namespace plat::registry
