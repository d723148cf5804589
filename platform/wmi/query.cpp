/*
 * Parses the two WQL forms the service answers, `select * from Class` and `associators of {path}`
 * with an optional `where ResultClass = Name`, and parses object paths into server, namespace,
 * class and key values. KeyProbe turns a parsed path into an Instance of the class that holds only
 * typed key values, and CanonicalPath renders that probe as a relative path. KeyText builds a
 * lookup string from an instance's keys with ASCII case folded, and KeysMatch compares each key
 * exactly against a probe.
 */
#include "platform/wmi/query.h"

#include <cctype>

#include "platform/base/winpath.h"

namespace plat::wmi {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Each reader skips blanks first and advances past the token only on success, so after a failed
// Word or Char the position sits just past the blanks, ready for the next try.
class Scanner {
  public:
    explicit Scanner(std::string_view s) : s_(s) {}
    void Skip() {
        while (p_ < s_.size() && IsSpace(s_[p_])) ++p_;
    }
    bool Word(std::string_view w) {
        Skip();
        if (s_.size() - p_ < w.size() || !win::EqualsNoCase(s_.substr(p_, w.size()), w))
            return false;
        // A keyword must end at a non-name character: "select*" matches select, but "selection"
        // does not.
        if (p_ + w.size() < s_.size() && IsNameChar(s_[p_ + w.size()])) return false;
        p_ += w.size();
        return true;
    }
    bool Char(char c) {
        Skip();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // Returns an empty string when no name character follows; callers treat that as a parse
    // failure.
    std::string Name() {
        Skip();
        std::size_t start = p_;
        while (p_ < s_.size() && IsNameChar(s_[p_])) ++p_;
        return std::string(s_.substr(start, p_ - start));
    }
    // The text up to the brace that closes the one just read, quotes respected.
    std::optional<std::string> Braced() {
        // Called just after the opening brace. Braces are not counted, so the first unquoted
        // closing brace ends the text, and a backslash inside quotes skips the next character.
        std::size_t start = p_;
        char quote = 0;
        for (; p_ < s_.size(); ++p_) {
            char c = s_[p_];
            if (quote) {
                if (c == '\\' && p_ + 1 < s_.size()) {
                    ++p_;
                } else if (c == quote) {
                    quote = 0;
                }
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '}') {
                std::string inner(s_.substr(start, p_ - start));
                ++p_;
                return inner;
            }
        }
        return std::nullopt;
    }
    bool AtEnd() {
        Skip();
        return p_ == s_.size();
    }

  private:
    std::string_view s_;
    std::size_t p_ = 0;
};

// Reads one value at pos and leaves pos just after it. A quoted value has its backslash escapes
// removed, so for `A="x\"y",B=1` it gives x"y with pos at the comma. An unterminated quote gives
// no result.
std::optional<Value> KeyValue(std::string_view text, std::size_t& pos) {
    if (pos >= text.size()) return std::nullopt;
    char c = text[pos];
    if (c == '"' || c == '\'') {
        std::string out;
        ++pos;
        while (pos < text.size() && text[pos] != c) {
            if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
            out += text[pos++];
        }
        if (pos >= text.size()) return std::nullopt;
        ++pos;
        return Value::Text(std::move(out));
    }
    std::size_t start = pos;
    while (pos < text.size() && text[pos] != ',') ++pos;
    std::string_view bare = text.substr(start, pos - start);
    while (!bare.empty() && IsSpace(bare.back())) bare.remove_suffix(1);
    // An empty bare value, as in `Foo.A=,B=1`, fails.
    if (bare.empty()) return std::nullopt;
    if (win::EqualsNoCase(bare, "TRUE")) return Value::Bool(true);
    if (win::EqualsNoCase(bare, "FALSE")) return Value::Bool(false);
    // Numbers keep their text: the key's type decides how they convert.
    return Value::Text(std::string(bare));
}

}  // namespace

std::optional<Query> ParseQuery(std::string_view wql) {
    Scanner s(wql);
    Query q;
    // Keywords match without regard to case; any text after the class name, even a where clause,
    // rejects a select.
    if (s.Word("select")) {
        if (!s.Char('*') || !s.Word("from")) return std::nullopt;
        q.className = s.Name();
        if (q.className.empty() || !s.AtEnd()) return std::nullopt;
        return q;
    }
    if (s.Word("associators")) {
        q.kind = Query::Kind::Associators;
        if (!s.Word("of") || !s.Char('{')) return std::nullopt;
        auto inner = s.Braced();
        if (!inner) return std::nullopt;
        // For `associators of {Foo.Id=1} where ResultClass = Bar`, the path text Foo.Id=1 is kept
        // unparsed and Bar becomes the result class.
        q.sourcePath = *inner;
        if (s.Word("where")) {
            if (!s.Word("ResultClass") || !s.Char('=')) return std::nullopt;
            q.resultClass = s.Name();
            if (q.resultClass.empty()) return std::nullopt;
        }
        if (!s.AtEnd()) return std::nullopt;
        return q;
    }
    return std::nullopt;
}

// For `//SRV/root/x:Foo.A=1,B="b"`, slashes turn into backslashes, giving server SRV, namespace
// root\x, class Foo, and keys A (the text 1) and B (b).
std::optional<ObjectPath> ParseObjectPath(std::string_view text) {
    ObjectPath out;
    std::string_view rest = text;
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && IsSpace(rest.back())) rest.remove_suffix(1);
    // A namespace part ends at the first colon outside quotes.
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // A quote or '=' before any colon means that colon belongs to a key value, so the path has
        // no namespace part.
        if (rest[i] == '"' || rest[i] == '\'' || rest[i] == '=') break;
        if (rest[i] == ':') {
            colon = i;
            break;
        }
    }
    if (colon != std::string_view::npos) {
        std::string ns(rest.substr(0, colon));
        for (auto& c : ns)
            if (c == '/') c = '\\';
        std::string_view n = ns;
        // With no slash after the server name, the whole remainder is the server and the namespace
        // stays empty.
        if (n.starts_with("\\\\")) {
            n.remove_prefix(2);
            auto slash = n.find('\\');
            out.server = std::string(n.substr(0, slash));
            n = slash == std::string_view::npos ? std::string_view{} : n.substr(slash + 1);
        }
        out.nspace = std::string(n);
        rest = rest.substr(colon + 1);
    }
    std::size_t p = 0;
    while (p < rest.size() && IsNameChar(rest[p])) ++p;
    out.className = std::string(rest.substr(0, p));
    if (out.className.empty()) return std::nullopt;
    if (p == rest.size()) return out;
    if (rest[p] == '=') {
        ++p;
        // Only a bare "@" means a singleton; "@" followed by more text is read as a key value.
        if (rest.substr(p) == "@") {
            out.singleton = true;
            return out;
        }
        auto v = KeyValue(rest, p);
        // A single unnamed key must take the whole rest: `Foo=1,2` stops at the comma and fails.
        if (!v || p != rest.size()) return std::nullopt;
        out.keys.emplace_back(std::string(), std::move(*v));
        return out;
    }
    if (rest[p] != '.') return std::nullopt;
    ++p;
    while (true) {
        std::size_t start = p;
        while (p < rest.size() && IsNameChar(rest[p])) ++p;
        std::string name(rest.substr(start, p - start));
        // The name must be followed directly by '='; a blank before it fails.
        if (name.empty() || p >= rest.size() || rest[p] != '=') return std::nullopt;
        ++p;
        auto v = KeyValue(rest, p);
        if (!v) return std::nullopt;
        out.keys.emplace_back(std::move(name), std::move(*v));
        if (p == rest.size()) return out;
        // A trailing comma leaves an empty name on the next pass and fails.
        if (rest[p] != ',') return std::nullopt;
        ++p;
    }
}

std::optional<Instance> KeyProbe(const ObjectPath& path, const ClassPtr& clsPtr) {
    const CimClass& cls = *clsPtr;
    const auto& keyIdx = cls.KeyIndices();
    Instance probe(clsPtr);
    // Only the path fills the keys: a declared default must not pass for a key named twice.
    for (int k : keyIdx) probe.SetAt(k, Value::Null());
    if (path.singleton) {
        // A class with keys refuses a singleton path, and the check below refuses keyed paths for
        // a class without keys.
        if (!keyIdx.empty()) return std::nullopt;
        return probe;
    }
    if (path.keys.size() != keyIdx.size() || keyIdx.empty()) return std::nullopt;
    for (const auto& [name, value] : path.keys) {
        // An unnamed key resolves only when the class has exactly one key; `Foo=5` on a class
        // keyed by A and B fails.
        int at = name.empty() ? (keyIdx.size() == 1 ? keyIdx[0] : -1) : cls.PropertyIndex(name);
        if (at < 0 || !cls.properties[static_cast<std::size_t>(at)].key) return std::nullopt;
        if (!probe.At(at).IsNull()) return std::nullopt;  // the same key twice
        const auto& prop = cls.properties[static_cast<std::size_t>(at)];
        auto converted = ConvertToType(value, prop.type, prop.array);
        // A value that converts to Null is refused as well, so every key in a returned probe is
        // non-null.
        if (!converted || converted->IsNull()) return std::nullopt;
        probe.SetAt(at, std::move(*converted));
    }
    return probe;
}

std::optional<std::string> CanonicalPath(const ObjectPath& path, const ClassPtr& cls) {
    auto probe = KeyProbe(path, cls);
    if (!probe) return std::nullopt;
    return probe->RelativePath();
}

// Each key is tagged so that values cannot run together: text "ab" gives s2:AB and the integer -5
// gives i-5;. A key that is neither text nor integer gives no result.
std::optional<std::string> KeyText(const Instance& instance, const std::vector<int>& keys) {
    std::string out;
    for (int k : keys) {
        const Value& v = instance.At(k);
        if (const std::string* text = v.AsText()) {
            // Only ASCII letters fold: the case of other bytes depends on the code page, so
            // they all stand for one byte here and KeysMatch tells them apart.
            out += 's';
            out += std::to_string(text->size());
            out += ':';
            for (char c : *text) {
                auto b = static_cast<unsigned char>(c);
                if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
                // Every byte from 0x80 upward becomes 0x80, so texts that differ only in such
                // bytes produce the same string.
                out += static_cast<char>(b >= 0x80 ? 0x80 : b);
            }
        } else if (auto i = v.AsInt()) {
            out += 'i';
            out += std::to_string(*i);
            out += ';';
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Matches by property name, so the instance need only have each key property of the probe's class.
// Texts compare with EqualsNoCase, integers by their AsInt values, and any other values with ==.
bool KeysMatch(const Instance& instance, const Instance& probe) {
    for (int k : probe.Class()->KeyIndices()) {
        const auto& name = probe.Class()->properties[static_cast<std::size_t>(k)].name;
        const Value* v = instance.Find(name);
        // A missing key property means no match.
        if (!v) return false;
        const Value& want = probe.At(k);
        if (auto* a = want.AsText(); a && v->AsText()) {
            if (!win::EqualsNoCase(*a, *v->AsText())) return false;
        } else if (auto x = want.AsInt(), y = v->AsInt(); x && y) {
            if (*x != *y) return false;
        } else if (!(want == *v)) {
            return false;
        }
    }
    return true;
}

}  // namespace plat::wmi
