// Machines are folders: everything Windows would hold for one computer lives in one folder of
// a network folder. See platform/README.md for the layout.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/file_stamp.h"
#include "platform/base/osversion.h"

namespace plat {

namespace fs = std::filesystem;

// Bad input in a machine's files: the message names the file and line.
class LoadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Names a refused file on standard error, once a process for each message.
void ReportOnce(const LoadError& e);

// A small INI file: [section] and key = value lines, ';' or '#' comments. Keys and sections
// compare without regard to case. A key stands once in its section, except in the sections a
// caller names as lists (lines in order, a key repeated): Get gives the last value and Set
// changes it; Section gives every entry in order.
class IniFile {
  public:
    // Throws LoadError naming the file and line of a malformed line or of a key set twice in a
    // section that is not one of `lists`.
    static IniFile Parse(std::string_view text, const std::string& fileName,
                         std::span<const std::string_view> lists = {});
    static IniFile Load(const fs::path& file,
                        std::span<const std::string_view> lists = {});  // missing: empty

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    std::vector<std::pair<std::string, std::string>> Section(std::string_view section) const;

    // Whether Text() writes the section, key and value so that they read back as given.
    static bool Holds(std::string_view section, std::string_view key, std::string_view value);
    // False, with nothing changed, when the file cannot hold them (see Holds).
    [[nodiscard]] bool Set(std::string_view section, std::string_view key, std::string_view value);
    void Remove(std::string_view section);
    std::string Text() const;

    // Throws LoadError naming `fileName` and the line of the first entry of `section` whose
    // key and value `valid` refuses; `expected` says what the value should be.
    void Check(std::string_view section,
               const std::function<bool(std::string_view key, std::string_view value)>& valid,
               std::string_view expected, const std::string& fileName) const;

  private:
    struct Entry {
        std::string section, key, value;
        std::size_t line = 0;  // 0: set in code
    };
    std::vector<std::string> sections_;
    std::vector<Entry> entries_;
};

class Machine {
  public:
    // Opens the machine folder; throws LoadError when machine.ini is malformed.
    static std::shared_ptr<Machine> Open(const fs::path& folder);

    const fs::path& Folder() const { return folder_; }
    // The folder's name: the machine's name on the network.
    const std::string& Name() const { return name_; }
    std::string ComputerName() const;  // upper case, as NetBIOS gives it
    std::string Domain() const;
    std::string UserName() const;
    win::OsKind Os() const;
    // The user's language ([identity] language, default 1033; a bad value is reported and 1033).
    unsigned UserLanguage() const;
    // The ANSI code page of that language (read again when machine.ini changed).
    unsigned AnsiCodePage() const;
    const win::OsIdentity& OsIdentity() const { return win::Identity(Os()); }
    // Whether the network cannot reach the machine now: a connection asks, so machine.ini is
    // looked at again (see LookAgain).
    bool Unreachable() const;

    // A request that reads the machine's state begins (a device request, a WMI call, a power,
    // display or clock reading, a connection): machine.ini is looked at now, so that what
    // another process changed shows. Gives the file's stamp: what the settings say stays the
    // same while the stamp does.
    FileStamp LookAgain() const;

    // machine.ini as last looked at: by the last request, or since this process changed a
    // machine's files itself.
    std::optional<std::string> Setting(std::string_view section, std::string_view key) const;
    std::vector<std::pair<std::string, std::string>> Section(std::string_view section) const;
    bool Flag(std::string_view section, std::string_view key) const;  // yes/true/on/1
    // Writes one setting back to machine.ini (tests and tools); throws std::invalid_argument
    // for one the file cannot hold (IniFile::Holds).
    void SetSetting(std::string_view section, std::string_view key, std::string_view value);

    // A file of the machine's own data ("registry/HKLM.reg").
    fs::path DataPath(std::string_view relative) const { return folder_ / relative; }

    // Maps a Windows path to the host: C: is drive_c/, any other letter X is drive_x/, and Z: is
    // the host's own file system. Existing components are matched without regard to case; a
    // missing tail keeps the spelling given. Relative paths resolve against `cwd`. A path found
    // to its end is looked up on disk once a process (see ForgetHostPaths).
    std::optional<fs::path> HostPath(std::string_view windowsPath,
                                     std::string_view cwd = "C:\\") const;

    // The machine's journal: what it saw (processes started, messages shown ...), one line per
    // event as "kind<TAB>text" with tabs, newlines and backslashes escaped.
    void Record(std::string_view kind, std::string_view text) const;
    // The texts of the journal's events of one kind (all kinds when empty), in order.
    std::vector<std::string> Journal(std::string_view kind = {}) const;

  private:
    explicit Machine(fs::path folder);
    // Reads machine.ini again when it changed, looking at it only when asked to or when this
    // process changed machines' files since. Throws LoadError for a malformed file.
    void Reload(bool lookAgain) const;
    // Reload that names a malformed file on standard error instead.
    void Refresh(bool lookAgain = false) const;

    fs::path folder_;
    std::string name_;
    struct State;
    std::shared_ptr<State> state_;
};

using MachinePtr = std::shared_ptr<Machine>;

// Forgets the Windows paths HostPath has resolved: the platform calls it when it creates,
// renames or removes something on a machine's drives, and every machine object reads its
// machine.ini again. A path changed from outside is seen by the next process.
void ForgetHostPaths();

// A journal line's text: backslash, tab, line feed and carriage return as \\, \t, \n and \r,
// so that one event is one line; Machine::Journal reads it back.
std::string EscapeJournal(std::string_view text);

// The machine this process runs on: KAL_MACHINE, else the sample network's console machine.
// Null when the folder does not exist or is refused (the reason goes to standard error once).
MachinePtr LocalMachine();
// For a program's start: this process's machine, or null after one line on standard error that
// says why (the same line for every program), so that nothing runs against a folder that is not a
// machine. `program` names the program in that line.
MachinePtr StartOnLocalMachine(std::string_view program);
// Tests: makes `folder` this process's machine (empty path: back to KAL_MACHINE).
void SetLocalMachine(const fs::path& folder);

// The machine a call works on: the thread's current machine (see MachineScope), else the local
// machine. A provider running for a remote client works in its own machine's context.
MachinePtr ThisMachine();

// A machine of this machine's network by name (case-insensitive; "\\NAME" accepted). "", "."
// and "localhost" are this machine. Null when there is no such folder or it is refused.
// Reachability is the caller's question (Machine::Unreachable).
MachinePtr FindMachine(std::string_view name);
// Every machine folder of this machine's network, sorted by name.
std::vector<MachinePtr> NetworkMachines();

// Makes `machine` the thread's current machine for the scope's life.
class MachineScope {
  public:
    explicit MachineScope(MachinePtr machine);
    ~MachineScope();
    MachineScope(const MachineScope&) = delete;
    MachineScope& operator=(const MachineScope&) = delete;

  private:
    MachinePtr previous_;
    unsigned previousCodePage_ = 0;
};

}  // namespace plat
