/*
 * Reads and writes a machine folder's machine.ini through IniFile, keeps one Machine object per
 * folder in the process, maps Windows paths onto the folder's drive folders, and appends to and
 * reads the folder's journal. IniFile parses text into an ordered list of sections and entries,
 * and Text writes them back; Holds and Set use that round trip to refuse what the file could not
 * carry. Each Machine keeps its parsed settings in a State guarded by a mutex, and every reader
 * calls Refresh first. A reload happens only when asked to look again or when the
 * MachineFileChanges count has moved, and then only when the file's stamp differs. Process-wide
 * maps under gMutex cache machines by canonical and by given path, and a thread's current machine
 * set by MachineScope overrides the local machine chosen by SetLocalMachine, KAL_MACHINE or a
 * build default.
 */
#include "platform/machine/machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/base/atomic_file.h"
#include "platform/base/codepage.h"
#include "platform/base/file_stamp.h"
#include "platform/base/folder_entries.h"
#include "platform/base/winpath.h"
#include "platform/machine/host_paths.h"

namespace plat {
namespace {

// Strips blanks, tabs and carriage returns at both ends, so a CRLF line ends clean: "  a b \r"
// gives "a b", and an all-blank line gives "".
std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

// Reads the whole file as bytes; `exists` is false when the file cannot be opened, which lets Load
// tell a missing file from an empty one.
std::string ReadFile(const fs::path& file, bool& exists) {
    std::ifstream in(file, std::ios::binary);
    exists = static_cast<bool>(in);
    if (!exists) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reverses EscapeJournal: "\t" becomes a tab, and any other escaped character stands for itself,
// so "\\" gives one backslash; a lone backslash at the very end is kept as is.
std::string UnescapeJournal(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char n = text[++i];
            out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += text[i];
        }
    }
    return out;
}

// An empty value sets no fault, so that a setting can be cleared by writing it again.
bool IsRights(std::string_view v) {
    return v.empty() || win::EqualsNoCase(v, "read") || win::EqualsNoCase(v, "write") ||
           win::EqualsNoCase(v, "all");
}

// Non-empty, at most nine characters, all drawn from `digits`; nine decimal digits keep the number
// below 10^9.
bool IsDigits(std::string_view v, std::string_view digits) {
    return !v.empty() && v.size() <= 9 && v.find_first_not_of(digits) == std::string_view::npos;
}

}  // namespace

// The backslash is doubled as well, so a text that really holds backslash-t reads back as those
// two characters and not as a tab: "a\tb" with a real tab is written as a, backslash, t, b.
std::string EscapeJournal(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// ---- IniFile ----

IniFile IniFile::Parse(std::string_view text, const std::string& fileName,
                       std::span<const std::string_view> lists) {
    // firstLines maps each (section, key), compared without case, to the line where it first
    // stood, so that a duplicate can name the earlier line.
    IniFile ini;
    auto noCase = [](const std::pair<std::string, std::string>& a,
                     const std::pair<std::string, std::string>& b) {
        int bySection = win::CompareNoCase(a.first, b.first);
        return bySection != 0 ? bySection < 0 : win::CompareNoCase(a.second, b.second) < 0;
    };
    std::map<std::pair<std::string, std::string>, std::size_t, decltype(noCase)> firstLines(noCase);
    std::string section;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    // Skips a UTF-8 byte order mark, so that the first section header still starts with '['.
    if (text.starts_with("\xEF\xBB\xBF")) pos = 3;
    // The test is <= so that a last line without '\n' is read; a text ending in '\n' yields one
    // more empty line, and the loop skips it.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // "[]" is refused by the size test, but "[ ]" passes and trims to an empty name; any
            // setting after it then fails as "setting outside a section".
            if (line.back() != ']' || line.size() < 3)
                throw LoadError(fileName + ":" + std::to_string(lineNo) + ": malformed section header");
            section = Trim(std::string_view(line).substr(1, line.size() - 2));
            bool known = std::any_of(ini.sections_.begin(), ini.sections_.end(),
                                     [&](const std::string& s) { return win::EqualsNoCase(s, section); });
            // sections_ keeps the first spelling and first position of each section; reopening a
            // section further down adds no second header.
            if (!known) ini.sections_.push_back(section);
            continue;
        }
        // The first '=' splits the line, so a value may itself hold '=': "a = b=c" gives key "a"
        // and value "b=c".
        std::size_t eq = line.find('=');
        if (eq == std::string::npos || section.empty())
            throw LoadError(fileName + ":" + std::to_string(lineNo) +
                            (section.empty() ? ": setting outside a section" : ": expected key = value"));
        std::string key = Trim(std::string_view(line).substr(0, eq));
        std::string value = Trim(std::string_view(line).substr(eq + 1));
        // A trailing comment needs a blank before it, so that values may hold ';'.
        for (std::size_t c = 1; c < value.size(); ++c) {
            // Starting at 1 keeps a value that begins with ';' or '#' whole: "a = ;x" keeps ";x",
            // while "a = b ;x" gives "b".
            if ((value[c] == ';' || value[c] == '#') && (value[c - 1] == ' ' || value[c - 1] == '\t')) {
                value = Trim(std::string_view(value).substr(0, c));
                break;
            }
        }
        if (key.empty()) throw LoadError(fileName + ":" + std::to_string(lineNo) + ": empty key");
        // A second entry would leave the reader and the writer at odds over which one counts.
        bool list = std::any_of(lists.begin(), lists.end(),
                                [&](std::string_view l) { return win::EqualsNoCase(l, section); });
        // In list sections a repeated key is no fault; each line becomes its own entry, in file
        // order.
        if (!list) {
            // emplace keeps the first line on a clash, so the message always names the earliest
            // line that set the key.
            auto [earlier, first] = firstLines.emplace(std::pair{section, key}, lineNo);
            if (!first)
                throw LoadError(fileName + ":" + std::to_string(lineNo) + ": [" + section + "] " +
                                key + " is already set on line " + std::to_string(earlier->second));
        }
        // The stored line number is what Check later puts in its message.
        ini.entries_.push_back({section, key, value, lineNo});
    }
    return ini;
}

// A file that cannot be opened gives an empty IniFile rather than an error, so a missing
// machine.ini reads as no settings.
IniFile IniFile::Load(const fs::path& file, std::span<const std::string_view> lists) {
    bool exists = false;
    std::string text = ReadFile(file, exists);
    return exists ? Parse(text, file.string(), lists) : IniFile{};
}

// Scans every entry and keeps the last match, so in a list section the last line wins; each call
// walks all entries.
std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
    std::optional<std::string> found;
    for (const auto& e : entries_) {
        if (win::EqualsNoCase(e.section, section) && win::EqualsNoCase(e.key, key)) found = e.value;
    }
    return found;
}

// Every entry of the section in file order, repeated keys included.
std::vector<std::pair<std::string, std::string>> IniFile::Section(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : entries_) {
        if (win::EqualsNoCase(e.section, section)) out.emplace_back(e.key, e.value);
    }
    return out;
}

// Builds a one-entry file, writes it with Text and parses it back. A key holding '=', a value with
// " ;" in it or with blanks at its ends, or a line break anywhere, reads back changed or throws;
// an empty section writes nothing and reads back no entry; each of these gives false. The
// comparison here is exact, case included.
bool IniFile::Holds(std::string_view section, std::string_view key, std::string_view value) {
    IniFile one;
    one.sections_.emplace_back(section);
    one.entries_.push_back({std::string(section), std::string(key), std::string(value)});
    try {
        IniFile back = Parse(one.Text(), "");
        return back.entries_.size() == 1 && back.entries_[0].section == section &&
               back.entries_[0].key == key && back.entries_[0].value == value;
    } catch (const LoadError&) {
        return false;
    }
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    // A value that would not read back as given is refused before anything changes.
    if (!Holds(section, key, value)) return false;
    // The last entry: the one Get reads.
    auto same = std::find_if(entries_.rbegin(), entries_.rend(), [&](const Entry& e) {
        return win::EqualsNoCase(e.section, section) && win::EqualsNoCase(e.key, key);
    });
    // An existing key, in any case, keeps its own spelling and place, and only its value changes;
    // in a list section that is the last line with the key.
    if (same != entries_.rend()) {
        same->value = value;
        return true;
    }
    if (std::none_of(sections_.begin(), sections_.end(),
                     [&](const std::string& s) { return win::EqualsNoCase(s, section); }))
        sections_.emplace_back(section);
    // Keep the new entry with its section so that Text() stays readable.
    auto at = std::find_if(entries_.rbegin(), entries_.rend(),
                           [&](const Entry& e) { return win::EqualsNoCase(e.section, section); });
    // base() of the reverse iterator is just past the section's last entry; with no entry of the
    // section yet, rend().base() is begin(), so the new entry goes first.
    entries_.insert(at.base(), Entry{std::string(section), std::string(key), std::string(value)});
    return true;
}

// Drops the header and every entry of that section, whatever their case.
void IniFile::Remove(std::string_view section) {
    std::erase_if(sections_, [&](const std::string& s) { return win::EqualsNoCase(s, section); });
    std::erase_if(entries_, [&](const Entry& e) { return win::EqualsNoCase(e.section, section); });
}

// Walks entries in file order and throws at the first one refused, so only the earliest bad line
// is named.
void IniFile::Check(std::string_view section,
                    const std::function<bool(std::string_view key, std::string_view value)>& valid,
                    std::string_view expected, const std::string& fileName) const {
    for (const auto& e : entries_) {
        if (win::EqualsNoCase(e.section, section) && !valid(e.key, e.value))
            throw LoadError(fileName + ":" + std::to_string(e.line) + ": \"" + e.value +
                            "\" is not " + std::string(expected));
    }
}

// Writes section by section in sections_ order, each entry as "key = value"; comments, blank lines
// and the original spacing and order across sections are not kept. A section with no entries still
// gets its header.
std::string IniFile::Text() const {
    std::string out;
    for (const auto& s : sections_) {
        // "[ ]" names no section and holds no setting: written back, it would be "[]".
        if (s.empty()) continue;
        if (!out.empty()) out += '\n';
        out += "[" + s + "]\n";
        for (const auto& e : entries_) {
            if (win::EqualsNoCase(e.section, s)) out += e.key + " = " + e.value + "\n";
        }
    }
    return out;
}

// ---- Machine ----

namespace {

// Sections of machine.ini that are lists: a key stands once a line, as often as needed.
constexpr std::string_view kListSections[] = {"display", "windows"};

// The faults a machine is told to simulate: a value no facility understands is refused here,
// with its line, rather than read as the widest or the narrowest fault.
void CheckFaults(const IniFile& ini, const std::string& fileName) {
    // Rights ignore the key: any key of these sections takes read, write, all or empty.
    auto rights = [](std::string_view, std::string_view v) { return IsRights(v); };
    ini.Check("registry.deny", rights, "read, write, all or empty", fileName);
    ini.Check("wmi.deny", rights, "read, write, all or empty", fileName);
    // A key with a '.' is a method and takes "yes" or "0x" with one to eight hex digits; any other
    // key takes "blanket" or "after N" with N of one to nine decimal digits. "after  12" passes,
    // since extra blanks are skipped, but "after12" fails, since the sixth character must be a
    // blank.
    ini.Check(
        "wmi.fail",
        [](std::string_view key, std::string_view v) {
            if (v.empty()) return true;
            if (key.find('.') != std::string_view::npos)  // a method: yes or an error code
                return win::EqualsNoCase(v, "yes") ||
                       (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X') &&
                        v.size() <= 10 && IsDigits(v.substr(2), "0123456789abcdefABCDEF"));
            if (win::EqualsNoCase(v, "blanket")) return true;
            if (v.size() < 6 || !win::EqualsNoCase(v.substr(0, 5), "after") || v[5] != ' ')
                return false;
            v.remove_prefix(5);
            while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
            return IsDigits(v, "0123456789");
        },
        "\"after N\" or blanket (a class) or yes or 0x8004xxxx (a method)", fileName);
}

}  // namespace

// Held behind a pointer so that const readers can still reload it. codePage is atomic so
// AnsiCodePage can read it without the mutex, and 0 there means not worked out yet; os stays WinXP
// when [identity] has no os.
struct Machine::State {
    std::atomic<unsigned> codePage{0};
    std::mutex mutex;
    FileStamp stamp;
    unsigned checkedAt = 0;  // MachineFileChanges() when the stamp was last taken
    bool loaded = false;
    IniFile ini;
    win::OsKind os = win::OsKind::WinXP;
};

// The machine's name is the last component of its folder, not anything in machine.ini.
Machine::Machine(fs::path folder)
    : folder_(std::move(folder)), name_(folder_.filename().string()),
      state_(std::make_shared<State>()) {}

// When the path cannot be made canonical, the given one is used as it stands.
std::shared_ptr<Machine> Machine::Open(const fs::path& folder) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(folder, ec);
    if (ec) canonical = folder;
    if (!fs::is_directory(canonical)) throw LoadError(folder.string() + ": no such machine folder");
    // A network folder or any other folder is not taken for a machine: nothing may be written
    // into it as if it were one.
    if (!fs::is_regular_file(canonical / "machine.ini", ec))
        throw LoadError(folder.string() + ": not a machine folder (it has no machine.ini)");
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<Machine> m(new Machine(canonical));
    // The first Reload throws for a malformed file, so Open throws and no Machine is returned.
    m->Reload(false);
    return m;
}

void Machine::Reload(bool lookAgain) const {
    std::lock_guard lock(state_->mutex);
    // A setting read between requests looks at the file only once this process has changed
    // machines' files: a stat at every read cost more than most platform calls.
    const unsigned changes = MachineFileChanges();
    // The first gate costs no stat: nothing to do when already loaded, not asked to look again,
    // and the count is the one seen last time.
    if (state_->loaded && !lookAgain && state_->checkedAt == changes) return;
    // The count is recorded before the stat, so the next read skips both gates until something
    // changes again.
    state_->checkedAt = changes;
    fs::path file = folder_ / "machine.ini";
    FileStamp now = FileStamp::Of(file);
    // Same stamp, same file: the settings in force stay.
    if (state_->loaded && now == state_->stamp) return;
    // Taken before parsing, so that a malformed file is reported once, not at every read; the
    // settings last read stay in force until it is mended.
    state_->stamp = now;
    state_->loaded = true;
    // [display] and [windows] may repeat keys.
    IniFile ini = IniFile::Load(file, kListSections);
    CheckFaults(ini, file.string());
    win::OsKind os = win::OsKind::WinXP;
    // No os setting gives WinXP; a name ParseOsKind does not know throws, and the old settings
    // stay.
    if (auto name = ini.Get("identity", "os")) {
        auto kind = win::ParseOsKind(*name);
        if (!kind) throw LoadError(file.string() + ": unknown Windows version \"" + *name + "\"");
        os = *kind;
    }
    // ini and os are replaced only after every check above has passed, so a refused file never
    // half-replaces the settings.
    state_->ini = std::move(ini);
    state_->os = os;
    // The code page is cleared, so the next AnsiCodePage works it out again from a language that
    // may have changed.
    state_->codePage.store(0);  // the language may have changed
}

// Since Reload records the stamp before parsing, a broken file throws, and is printed, once per
// change of the file, not at every read.
void Machine::Refresh(bool lookAgain) const {
    try {
        Reload(lookAgain);
    } catch (const LoadError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

// Forces a stat and gives the stamp now recorded.
FileStamp Machine::LookAgain() const {
    Refresh(true);
    std::lock_guard lock(state_->mutex);
    return state_->stamp;
}

// Refresh runs before the lock is taken, since Reload takes the same mutex itself.
std::optional<std::string> Machine::Setting(std::string_view section, std::string_view key) const {
    Refresh();
    std::lock_guard lock(state_->mutex);
    return state_->ini.Get(section, key);
}

std::vector<std::pair<std::string, std::string>> Machine::Section(std::string_view section) const {
    Refresh();
    std::lock_guard lock(state_->mutex);
    return state_->ini.Section(section);
}

// Base 0 accepts decimal, "0x" hex and leading-0 octal, so "0x409" gives 1033. Trailing text such
// as "1033x", zero, values above 0xFFFF and text stoul cannot read all fall through to the report,
// which each such call writes again.
unsigned Machine::UserLanguage() const {
    auto text = Setting("identity", "language");
    if (!text) return 1033;
    try {
        std::size_t used = 0;
        unsigned long id = std::stoul(*text, &used, 0);
        if (used == text->size() && id > 0 && id <= 0xFFFF) return static_cast<unsigned>(id);
    } catch (const std::exception&) {
    }
    std::fprintf(stderr, "%s: [identity] language: expected a language number such as 1033\n",
                 (folder_ / "machine.ini").c_str());
    return 1033;
}

unsigned Machine::AnsiCodePage() const {
    Refresh();  // forgets the code page when machine.ini changed
    // Two threads may both find 0 here and both store the same value.
    unsigned cp = state_->codePage.load();
    if (cp == 0) {
        cp = win::AnsiCodePageOf(UserLanguage());
        state_->codePage.store(cp);
    }
    return cp;
}

// "Yes", "TRUE", "on" and "1" are true; anything else, a missing setting included, is false, and
// "1" must match exactly.
bool Machine::Flag(std::string_view section, std::string_view key) const {
    auto v = Setting(section, key);
    return v && (win::EqualsNoCase(*v, "yes") || win::EqualsNoCase(*v, "true") ||
                 win::EqualsNoCase(*v, "on") || *v == "1");
}

// Starts from the file on disk, not from state_->ini, so lines another process wrote since the
// last load are kept.
void Machine::SetSetting(std::string_view section, std::string_view key, std::string_view value) {
    fs::path file = folder_ / "machine.ini";
    IniFile ini = IniFile::Load(file, kListSections);
    if (!ini.Set(section, key, value))
        throw std::invalid_argument(file.string() + " cannot hold [" + std::string(section) + "] " +
                                    std::string(key) + " = " + std::string(value) + " as given");
    if (!WriteFileAtomically(file, ini.Text()))
        throw std::runtime_error(file.string() + " could not be written");
    ForgetHostPaths();  // every machine object of the folder looks at the file again
    // The count has moved, so this reloads at once; a file that now fails its checks throws here.
    Reload(false);
}

win::OsKind Machine::Os() const {
    Refresh();
    std::lock_guard lock(state_->mutex);
    return state_->os;
}

// Made from the folder name, converted to ANSI and upper-cased.
std::string Machine::ComputerName() const { return win::AnsiUpper(win::Utf8ToAnsi(name_)); }

std::string Machine::Domain() const { return Setting("identity", "domain").value_or("WORKGROUP"); }

std::string Machine::UserName() const {
    return Setting("identity", "user").value_or("Administrator");
}

// LookAgain forces a stat, so a flag another process just set is seen.
bool Machine::Unreachable() const {
    LookAgain();
    return Flag("network", "unreachable");
}

std::optional<fs::path> Machine::HostPath(std::string_view windowsPath, std::string_view cwd) const {
    win::WindowsPath wp;
    if (!win::ResolveWindowsPath(windowsPath, cwd, wp)) return std::nullopt;
    // The key joins the folder, the thread's ANSI code page and the path by line feeds, as in
    // "/net/pc1", "1252", "C\Windows\System32". The code page is part of it because the components
    // are converted with it.
    std::string key = folder_.string();
    key += '\n';
    key += std::to_string(win::AnsiCodePage());
    key += '\n';
    key += wp.drive;
    for (const auto& part : wp.parts) key += "\\" + part;
    if (auto remembered = RememberedHostPath(key)) return remembered;
    fs::path dir;
    // The drive letter is upper case here, as both the Z test and the arithmetic take it: 'D'
    // gives drive_d.
    if (wp.drive == 'Z') {
        dir = "/";
    } else {
        std::string folder = "drive_";
        folder += static_cast<char>(wp.drive - 'A' + 'a');
        dir = folder_ / folder;
    }
    bool exists = true;
    for (const auto& raw : wp.parts) {
        std::string part = win::AnsiToUtf8(raw);
        if (exists) {
            std::error_code ec;
            // The exact spelling is tried first with one stat; only on a miss is the folder listed
            // and its names compared without case, in ANSI.
            if (fs::exists(dir / part, ec)) {
                dir /= part;
                continue;
            }
            bool found = false;
            // When two names differ only by case, the first one FolderEntries gives wins.
            for (const auto& name : FolderEntries(dir)) {
                if (win::EqualsNoCase(win::Utf8ToAnsi(name), raw)) {
                    dir /= name;
                    found = true;
                    break;
                }
            }
            if (found) continue;
            // Once one component is missing, the rest are appended as given without looking, so a
            // file not yet created maps to where it would go.
            exists = false;
        }
        dir /= part;
    }
    // Only a path found to its end is remembered; a missing one is looked up again next time, so a
    // file created later is found.
    if (exists) RememberHostPath(std::move(key), dir);
    return dir;
}

void Machine::Record(std::string_view kind, std::string_view text) const {
    std::string line = EscapeJournal(kind) + "\t" + EscapeJournal(text) + "\n";
    // The file is opened again for each event; when it cannot be opened the event is dropped
    // without a word.
    int fd = ::open((folder_ / "journal.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // One write per event: O_APPEND keeps lines of concurrent processes whole.
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

// Reads the whole file at each call; a missing file gives an empty list, and a line without a tab
// is skipped.
std::vector<std::string> Machine::Journal(std::string_view kind) const {
    std::vector<std::string> out;
    std::ifstream in(folder_ / "journal.log", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string k = UnescapeJournal(std::string_view(line).substr(0, tab));
        // Kinds are compared exactly, case included.
        if (!kind.empty() && k != kind) continue;
        out.push_back(UnescapeJournal(std::string_view(line).substr(tab + 1)));
    }
    return out;
}

// ---- this machine and the network ----

namespace {

// gMutex guards the override, both machine maps, gReported and the last-folder pair.
std::mutex gMutex;
fs::path gLocalOverride;
std::map<fs::path, MachinePtr> gMachines;  // by folder, so each is loaded once per process
// The last message printed for each folder, so the same refusal is printed once until it changes.
std::map<fs::path, std::string> gReported;
// Set and restored by MachineScope.
thread_local MachinePtr tCurrent;

std::map<fs::path, MachinePtr> gByGivenPath;  // spares resolving a path seen before

// Looks up the given path first, then makes it canonical outside the lock, since that touches the
// disk, and then looks it up by the canonical path.
MachinePtr OpenCached(const fs::path& folder) {
    {
        std::lock_guard lock(gMutex);
        if (auto it = gByGivenPath.find(folder); it != gByGivenPath.end()) return it->second;
    }
    std::error_code ec;
    fs::path key = fs::weakly_canonical(folder, ec);
    if (ec) key = folder;
    std::lock_guard lock(gMutex);
    if (auto it = gMachines.find(key); it != gMachines.end()) {
        gByGivenPath[folder] = it->second;
        return it->second;
    }
    try {
        // Open runs under gMutex, so two threads cannot load the same folder twice. A refused
        // folder is not stored and is tried again at every call.
        auto m = Machine::Open(key);
        gMachines[key] = m;
        gByGivenPath[folder] = m;
        return m;
    } catch (const LoadError& e) {
        if (gReported[key] != e.what()) {
            gReported[key] = e.what();
            std::fprintf(stderr, "%s\n", e.what());
        }
        return nullptr;
    }
}

// The last folder LocalMachine was asked for and its machine: nearly every platform call asks,
// and a path's parse and look-up cost more than most calls.
std::string gLastFolder;
MachinePtr gLastMachine;

// In order: the folder set by SetLocalMachine, then a non-empty KAL_MACHINE, then
// KAL_DEFAULT_MACHINE when the build defines it, else empty.
std::string LocalFolder() {
    {
        std::lock_guard lock(gMutex);
        if (!gLocalOverride.empty()) return gLocalOverride.string();
    }
    if (const char* env = std::getenv("KAL_MACHINE"); env && *env) return env;
#ifdef KAL_DEFAULT_MACHINE
    return KAL_DEFAULT_MACHINE;
#else
    return {};
#endif
}

}  // namespace

MachinePtr LocalMachine() {
    std::string folder = LocalFolder();
    if (folder.empty()) return nullptr;
    MachinePtr m;
    {
        std::lock_guard lock(gMutex);
        // The fast path compares folder strings only, so a changed override or KAL_MACHINE misses
        // here and is opened afresh.
        if (folder == gLastFolder) m = gLastMachine;
    }
    // A null result is not stored, so a refused folder is tried again at every call.
    if (!m && (m = OpenCached(folder))) {
        std::lock_guard lock(gMutex);
        gLastFolder = folder;
        gLastMachine = m;
    }
    // Outside the machine lock: reading the language converts texts itself.
    if (m) SetLocalCodePage(m->AnsiCodePage());
    return m;
}

// The folder checks are repeated here so that one line can name KAL_MACHINE or the default; a
// malformed machine.ini passes them.
MachinePtr StartOnLocalMachine(std::string_view program) {
    fs::path folder = LocalFolder();
    const char* env = std::getenv("KAL_MACHINE");
    std::string named =
        env && *env ? "KAL_MACHINE=" + folder.string()
                    : "the default machine " + folder.string() + " (KAL_MACHINE is not set)";
    std::string why;
    std::error_code ec;
    if (folder.empty())
        why = "no machine: set KAL_MACHINE to a machine folder";
    else if (!fs::is_directory(folder, ec))
        why = named + ": no such machine folder";
    else if (!fs::is_regular_file(folder / "machine.ini", ec))
        why = named + ": not a machine folder (it has no machine.ini)";
    if (!why.empty()) {
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
                     why.c_str());
        return nullptr;
    }
    return LocalMachine();  // a malformed machine.ini is reported by its loader, with its line
}

void SetLocalMachine(const fs::path& folder) {
    {
        std::lock_guard lock(gMutex);
        gLocalOverride = folder;
    }
    // Clears the code page; the next LocalMachine sets it from the new machine.
    SetLocalCodePage(0);
}

MachinePtr ThisMachine() { return tCurrent ? tCurrent : LocalMachine(); }

// Leading backslashes are stripped, so "\\PC2" is looked up as "PC2".
MachinePtr FindMachine(std::string_view name) {
    MachinePtr self = ThisMachine();
    if (!self) return nullptr;
    while (name.starts_with('\\')) name.remove_prefix(1);
    if (name.empty() || name == "." || win::EqualsNoCase(name, "localhost") ||
        win::EqualsNoCase(name, self->Name()))
        return self;
    // Names that could point outside the network folder are refused before it is listed.
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name == "..")
        return nullptr;
    fs::path network = self->Folder().parent_path();
    std::error_code ec;
    for (const auto& entry : FolderEntries(network)) {
        // Both names are converted to ANSI before the comparison without case, as HostPath
        // compares components.
        if (!win::EqualsNoCase(win::Utf8ToAnsi(entry), win::Utf8ToAnsi(name))) continue;
        if (fs::is_directory(network / entry, ec)) return OpenCached(network / entry);
    }
    return nullptr;
}

// Only subfolders holding machine.ini count; they are sorted by folder name without case, and one
// that is refused is left out.
std::vector<MachinePtr> NetworkMachines() {
    std::vector<MachinePtr> out;
    MachinePtr self = ThisMachine();
    if (!self) return out;
    std::vector<fs::path> folders;
    std::error_code ec;
    const fs::path network = self->Folder().parent_path();
    for (const auto& entry : FolderEntries(network)) {
        fs::path folder = network / entry;
        if (fs::is_directory(folder, ec) && fs::exists(folder / "machine.ini", ec))
            folders.push_back(std::move(folder));
    }
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return win::CompareNoCase(a.filename().string(), b.filename().string()) < 0;
    });
    for (const auto& f : folders) {
        if (auto m = OpenCached(f)) out.push_back(m);
    }
    return out;
}

// previous_ takes the thread's machine first; the new machine's code page is read and set for the
// thread before it becomes current, and a null machine sets code page 0.
MachineScope::MachineScope(MachinePtr machine) : previous_(std::move(tCurrent)) {
    previousCodePage_ = SetThreadCodePage(machine ? machine->AnsiCodePage() : 0);
    tCurrent = std::move(machine);
}

// Restores the machine and then the code page the constructor replaced.
MachineScope::~MachineScope() {
    tCurrent = std::move(previous_);
    SetThreadCodePage(previousCodePage_);
}

// Keyed by the whole message, so the same fault in two files is printed twice; the set lasts for
// the life of the process.
void ReportOnce(const LoadError& e) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(e.what()).second) std::fprintf(stderr, "%s\n", e.what());
}

}  // namespace plat
