#include "platform/registry/hive.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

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

Value* Key::FindValue(std::string_view n) {
    for (auto& v : values) {
        if (win::EqualsNoCase(v.name, n)) return &v;
    }
    return nullptr;
}

void Key::SetValue(Value value) {
    if (Value* v = FindValue(value.name)) {
        v->type = value.type;
        v->data = std::move(value.data);
    } else {
        values.push_back(std::move(value));
    }
}

bool Key::RemoveValue(std::string_view n) {
    return std::erase_if(values, [&](const Value& v) { return win::EqualsNoCase(v.name, n); }) > 0;
}

Key* Key::Descend(const std::vector<std::string>& path, std::size_t count) {
    Key* k = this;
    for (std::size_t i = 0; i < count && k; ++i) k = k->Child(path[i]);
    return k;
}

Key& Key::EnsureChild(const std::string& n, bool* created) {
    if (Key* next = Child(n)) return *next;
    auto fresh = std::make_unique<Key>();
    fresh->name = n;
    Key& made = *fresh;
    subkeys.emplace(n, std::move(fresh));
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

bool ParseKeyPath(std::string_view keyPath, Root& root, std::string& path) {
    std::string_view head = keyPath.substr(0, keyPath.find('\\'));
    std::string_view rest = head.size() < keyPath.size() ? keyPath.substr(head.size() + 1) : "";
    std::string prefix;
    if (win::EqualsNoCase(head, "HKLM") || win::EqualsNoCase(head, "HKEY_LOCAL_MACHINE")) {
        root = Root::LocalMachine;
    } else if (win::EqualsNoCase(head, "HKCU") || win::EqualsNoCase(head, "HKEY_CURRENT_USER")) {
        root = Root::CurrentUser;
    } else if (win::EqualsNoCase(head, "HKCR") || win::EqualsNoCase(head, "HKEY_CLASSES_ROOT")) {
        root = Root::LocalMachine;
        prefix = "SOFTWARE\\Classes";
    } else {
        return false;
    }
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

std::string DecodeText(std::string_view raw) {
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
        static_cast<unsigned char>(raw[1]) == 0xFE) {
        std::u16string wide;
        for (std::size_t i = 2; i + 1 < raw.size(); i += 2)
            wide += static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                          static_cast<unsigned char>(raw[i + 1]) << 8);
        return win::WideToUtf8(wide);
    }
    if (raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
    return std::string(raw);
}

struct Line {
    std::string text;
    std::size_t number;
};

// Joins continuation lines (a trailing backslash outside quotes) and drops comments and blanks.
std::vector<Line> LogicalLines(const std::string& text) {
    std::vector<Line> out;
    std::string_view rest = text;
    std::size_t number = 0;
    bool continuing = false;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view raw = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::size_t b = 0;
        while (b < raw.size() && (raw[b] == ' ' || raw[b] == '\t')) ++b;
        std::string_view body = raw.substr(b);
        if (continuing) {
            out.back().text += body;
        } else {
            if (body.empty() || body[0] == ';') continue;
            out.push_back({std::string(body), number});
        }
        std::string& cur = out.back().text;
        while (!cur.empty() && (cur.back() == ' ' || cur.back() == '\t')) cur.pop_back();
        // Only hex data is continued (after a comma): a text may end in a backslash.
        continuing = cur.size() >= 2 && cur.back() == '\\' && cur[cur.size() - 2] == ',';
        if (continuing) cur.pop_back();
    }
    return out;
}

// A quoted string starting at `pos` (at the quote); returns its unescaped UTF-8 text.
std::string ReadQuoted(const std::string& s, std::size_t& pos, const std::string& source,
                       std::size_t line) {
    std::string out;
    ++pos;
    while (pos < s.size() && s[pos] != '"') {
        if (s[pos] == '\\') {
            if (pos + 1 >= s.size()) break;
            out += s[pos + 1];
            pos += 2;
        } else {
            out += s[pos++];
        }
    }
    if (pos >= s.size()) Fail(source, line, "unterminated string");
    ++pos;
    return out;
}

std::vector<win::BYTE> ReadHexBytes(std::string_view s, const std::string& source,
                                    std::size_t line) {
    std::vector<win::BYTE> out;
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
        out.push_back(static_cast<win::BYTE>(digit(s[i]) * 16 + digit(s[i + 1])));
        i += 2;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i < s.size()) {
            if (s[i] != ',') Fail(source, line, "malformed hex data");
            ++i;
            if (i >= s.size()) Fail(source, line, "malformed hex data");
        }
    }
    return out;
}

bool IsTextType(win::DWORD type) {
    return type == win::REG_SZ || type == win::REG_EXPAND_SZ || type == win::REG_MULTI_SZ;
}

// Regedit 5.00 keeps text types as UTF-16LE bytes; the registry here holds ANSI bytes.
std::vector<win::BYTE> WideBytesToAnsi(const std::vector<win::BYTE>& bytes,
                                       const std::string& source, std::size_t line) {
    if (bytes.size() % 2) Fail(source, line, "text data with an odd number of bytes");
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

Value ParseValueData(const std::string& data, bool unicode, const std::string& source,
                     std::size_t line) {
    Value v;
    if (!data.empty() && data[0] == '"') {
        std::size_t pos = 0;
        std::string text = win::Utf8ToAnsi(ReadQuoted(data, pos, source, line));
        if (pos != data.size()) Fail(source, line, "text after the closing quote");
        v.type = win::REG_SZ;
        v.data.assign(text.begin(), text.end());
        v.data.push_back(0);
        return v;
    }
    if (data.starts_with("dword:")) {
        std::string digits = data.substr(6);
        if (digits.empty() || digits.size() > 8 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            Fail(source, line, "malformed dword");
        auto n = static_cast<win::DWORD>(std::stoul(digits, nullptr, 16));
        v.type = win::REG_DWORD;
        for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<win::BYTE>(n >> (8 * i)));
        return v;
    }
    if (data.starts_with("hex")) {
        std::size_t colon = data.find(':');
        if (colon == std::string::npos) Fail(source, line, "malformed hex value");
        std::string kind = data.substr(3, colon - 3);
        if (kind.empty()) {
            v.type = win::REG_BINARY;
        } else {
            // At most eight digits: a type is 32 bits, and a longer number would not convert.
            if (kind.size() < 3 || kind.size() > 10 || kind.front() != '(' || kind.back() != ')' ||
                kind.find_first_not_of("0123456789abcdefABCDEF", 1) != kind.size() - 1)
                Fail(source, line, "malformed hex type");
            v.type =
                static_cast<win::DWORD>(std::stoul(kind.substr(1, kind.size() - 2), nullptr, 16));
        }
        v.data = ReadHexBytes(std::string_view(data).substr(colon + 1), source, line);
        if (unicode && IsTextType(v.type)) v.data = WideBytesToAnsi(v.data, source, line);
        return v;
    }
    Fail(source, line, "unknown value form");
}

}  // namespace

std::vector<RegOp> ParseRegText(std::string_view rawText, const std::string& source) {
    std::string text = DecodeText(rawText);
    std::vector<Line> lines = LogicalLines(text);
    if (lines.empty())
        Fail(source, 1, "empty file: expected \"Windows Registry Editor Version 5.00\"");
    bool unicode;
    if (lines[0].text == "Windows Registry Editor Version 5.00") {
        unicode = true;
    } else if (lines[0].text == "REGEDIT4") {
        unicode = false;
    } else {
        Fail(source, lines[0].number, "expected \"Windows Registry Editor Version 5.00\"");
    }
    std::vector<RegOp> ops;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& s = lines[i].text;
        std::size_t n = lines[i].number;
        if (s[0] == '[') {
            if (s.back() != ']') Fail(source, n, "malformed key line");
            std::string inner = s.substr(1, s.size() - 2);
            RegOp op;
            if (!inner.empty() && inner[0] == '-') {
                op.deleteKey = true;
                inner.erase(0, 1);
            }
            std::string path;
            if (!ParseKeyPath(win::Utf8ToAnsi(inner), op.root, path))
                Fail(source, n, "unknown root key in \"" + inner + "\"");
            op.path = win::SplitPath(path);
            if (const char* fault = KeyPathFault(op.path)) Fail(source, n, fault);
            if (op.deleteKey && op.path.empty()) Fail(source, n, "a root key cannot be deleted");
            ops.push_back(std::move(op));
            continue;
        }
        if (ops.empty() || ops.back().deleteKey) Fail(source, n, "value outside a key");
        RegOp::Change change;
        std::size_t pos = 0;
        if (s[0] == '@') {
            pos = 1;
        } else if (s[0] == '"') {
            change.name = win::Utf8ToAnsi(ReadQuoted(s, pos, source, n));
        } else {
            Fail(source, n, "expected a value name");
        }
        if (const char* fault = ValueNameFault(change.name)) Fail(source, n, fault);
        if (pos >= s.size() || s[pos] != '=') Fail(source, n, "expected '=' after the value name");
        std::string data = s.substr(pos + 1);
        if (data == "-") {
            change.remove = true;
        } else {
            change.value = ParseValueData(data, unicode, source, n);
        }
        change.value.name = change.name;
        ops.back().changes.push_back(std::move(change));
    }
    return ops;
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
        for (const auto& v : k->values) WriteValue(v, out);
        out += '\n';
        for (auto it = k->subkeys.rbegin(); it != k->subkeys.rend(); ++it)
            pending.emplace_back(it->second.get(), path + "\\" + it->second->name);
    }
}

void WriteRootText(const Key& top, Root root, std::string& out) {
    if (!top.values.empty()) {
        out += "[" + std::string(RootName(root)) + "]\n";
        for (const auto& v : top.values) WriteValue(v, out);
        out += '\n';
    }
    for (const auto& [name, child] : top.subkeys)
        WriteRegText(*child, std::string(RootName(root)) + "\\" + child->name, out);
}

// ---- Hive ----

namespace {
std::mutex gHivesMutex;
// Kept for the process's life, so that a hive is parsed again only when its file changes.
std::map<std::string, std::shared_ptr<Hive>> gHives;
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

win::LONG Hive::RefreshLocked() {
    FileStamp now = FileStamp::Of(file_);
    if (loaded_ && now == stamp_) return error_.empty() ? win::ERROR_SUCCESS : win::ERROR_BADDB;
    auto top = std::make_unique<Key>();
    top->name = RootName(root_);
    error_.clear();
    if (now.exists) {
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        try {
            // A file lists a key's subkeys after it: each key is found from the keys of the
            // path before it that it shares, not from the root.
            std::vector<Key*> chain{top.get()};
            const std::vector<std::string>* last = nullptr;
            for (auto& op : ParseRegText(ss.str(), file_.string())) {
                if (op.root != root_ || op.deleteKey)
                    throw LoadError(file_.string() + ": holds a key of another root or a deletion");
                std::size_t same = 0;
                while (last && same < last->size() && same < op.path.size() &&
                       (*last)[same] == op.path[same])
                    ++same;
                chain.resize(same + 1);
                for (std::size_t i = same; i < op.path.size(); ++i)
                    chain.push_back(&chain.back()->EnsureChild(op.path[i]));
                last = &op.path;
                Key& k = *chain.back();
                for (auto& c : op.changes) {
                    if (!c.remove) k.SetValue(std::move(c.value));
                }
            }
        } catch (const LoadError& e) {
            error_ = e.what();
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    top_ = std::move(top);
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
