/*
 * Emulates part of the Win32 process and system calls on a POSIX host, for the machine the current
 * process runs as. CreateProcess resolves a command line to a program on that machine's C: drive,
 * spawns it with posix_spawn when it is an executable ELF file and otherwise only records it. The
 * child gets its machine folder, command line and current directory through KAL_* environment
 * variables, the last two of which GetCommandLine and GetCurrentDirectory read back. Process
 * handles are raw ProcessObject pointers listed in gProcesses, while other kernel objects live in
 * gObjects through plat::AddHandle; CloseHandle serves both and gMutex guards both tables.
 * Version, directories, names and local time come from the machine's identity and settings.
 */
#include "platform/system/system.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/errors.h"
#include "platform/base/winpath.h"
#include "platform/machine/machine.h"

// Read by CreateProcess to copy this process's environment into the child's.
extern char** environ;

namespace win {
namespace {

// Each thread keeps its own last error, so one thread's failure never changes what another reads.
thread_local DWORD tLastError = 0;

// Its address is the process handle; done and exitCode hold the result once waitpid has reaped the
// child.
struct ProcessObject {
    pid_t pid = 0;  // 0: only recorded, never ran
    bool done = false;
    int exitCode = 0;
};

// Guards gProcesses, gUnwaited, gObjects and gNextFakePid; plat::AddHandle and HandleObject take
// it too.
std::mutex gMutex;
// A HANDLE is treated as a process only when its pointer is in this set, which keeps other handles
// from being cast and used.
std::set<ProcessObject*> gProcesses;
// Started programs whose handle was closed before they ended: collected when they have, so that
// a long-lived starter (a host that starts the exporter again and again) leaves no zombies.
std::vector<pid_t> gUnwaited;

// Call with gMutex held; waitpid with WNOHANG returns 0 while a child still runs and its pid or -1
// otherwise, so only running children stay listed.
void ReapUnwaitedLocked() {
    std::erase_if(gUnwaited, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}
// Keyed by the object's own address, which is the handle; the map's shared_ptr keeps the object
// alive until CloseHandle.
std::map<HANDLE, std::shared_ptr<plat::KernelObject>> gObjects;
// Ids for recorded-only programs, stepping by 4 from here: 4004, 4008 and so on.
int gNextFakePid = 4000;

// An empty optional or any filesystem error counts as not a file.
bool IsFile(const std::optional<plat::fs::path>& p) {
    std::error_code ec;
    return p && plat::fs::is_regular_file(*p, ec);
}

// The program a command line names, as CreateProcess searches for it.
struct Found {
    std::string windowsPath;
    plat::fs::path hostPath;
};

// "notepad" becomes "notepad.exe" and, being bare, is tried in cwd, then the system directory,
// then the Windows directory; ".exe" is added only when the last path component has no dot.
std::optional<Found> TryProgram(const plat::Machine& m, std::string name, std::string_view cwd) {
    std::string base = name.substr(name.find_last_of("\\/") == std::string::npos ? 0 : name.find_last_of("\\/") + 1);
    if (base.find('.') == std::string::npos) name += ".exe";
    std::vector<std::string> candidates;
    // Bare means no backslash, slash or drive colon; any of these makes the name a single
    // candidate resolved against cwd.
    bool bare = name.find('\\') == std::string::npos && name.find('/') == std::string::npos &&
                name.find(':') == std::string::npos;
    if (bare) {
        candidates = {std::string(cwd) + "\\" + name, std::string(m.OsIdentity().systemDirectory) + "\\" + name,
                      std::string(m.OsIdentity().windowsDirectory) + "\\" + name};
    } else {
        candidates = {name};
    }
    for (const auto& c : candidates) {
        WindowsPath wp;
        // Only programs installed on the machine itself run: the host's drive Z: is there for
        // opening and saving files, never for starting its programs.
        if (!ResolveWindowsPath(c, cwd, wp) || wp.drive != 'C') continue;
        auto host = m.HostPath(WindowsPathText(wp));
        if (IsFile(host)) return Found{WindowsPathText(wp), *host};
    }
    return std::nullopt;
}

// An application name is searched as given and the command line plays no part in the search.
std::optional<Found> FindProgram(const plat::Machine& m, const char* app, std::string_view cmd,
                                 std::string_view cwd) {
    if (app) return TryProgram(m, app, cwd);
    std::size_t i = 0;
    while (i < cmd.size() && (cmd[i] == ' ' || cmd[i] == '\t')) ++i;
    cmd.remove_prefix(i);
    if (!cmd.empty() && cmd[0] == '"') {
        std::size_t close = cmd.find('"', 1);
        // Takes the text up to the closing quote, or the rest of the line when the quote is never
        // closed.
        return TryProgram(m, std::string(cmd.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)), cwd);
    }
    // Unquoted: each blank in turn ends a candidate, shortest first.
    for (std::size_t at = 0; at <= cmd.size(); ++at) {
        // "C:\Program Files\app\run.exe -x" tries "C:\Program", then "C:\Program
        // Files\app\run.exe", which stops the search if it exists, then the whole line.
        if (at == cmd.size() || cmd[at] == ' ' || cmd[at] == '\t') {
            if (at > 0) {
                if (auto f = TryProgram(m, std::string(cmd.substr(0, at)), cwd)) return f;
            }
            // A tab ends the search after the text before it has been tried, so only spaces can
            // fall inside an unquoted program name.
            if (at < cmd.size() && cmd[at] == '\t') break;
        }
    }
    return std::nullopt;
}

// Needs the ELF header and the execute bit; any other file, such as a Windows image, is recorded
// as started but never run.
bool IsProjectProgram(const plat::fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return in && std::memcmp(magic, "\x7F" "ELF", 4) == 0 && ::access(file.c_str(), X_OK) == 0;
}

// The directory of the shared library holding GetLastError, handed to the child as
// LD_LIBRARY_PATH; empty when dladdr finds nothing.
std::string PlatformLibraryDir() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&GetLastError), &info) && info.dli_fname)
        return plat::fs::path(info.dli_fname).parent_path().string();
    return {};
}

}  // namespace

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD code) { tLastError = code; }

// Security attributes, inheritance, creation flags, environment and startup info are ignored.
BOOL CreateProcess(const char* applicationName, char* commandLine, void*, void*, BOOL, DWORD, void*,
                   const char* currentDirectory, STARTUPINFO*, PROCESS_INFORMATION* pi) {
    plat::MachinePtr m = plat::ThisMachine();
    if (!m || (!applicationName && !commandLine)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    // The command line wins when both are given; without one, the application name stands for it.
    std::string cmd = commandLine ? commandLine : applicationName;
    std::string cwd = currentDirectory && *currentDirectory ? currentDirectory : "C:\\";
    auto found = FindProgram(*m, applicationName, cmd, cwd);
    if (!found) {
        m->Record("process-failed", cmd);
        SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        return FALSE;
    }
    // Heap-owned from here until CloseHandle deletes it; the spawn failure path deletes it
    // directly.
    auto* proc = new ProcessObject;
    if (IsProjectProgram(found->hostPath)) {
        std::vector<std::string> env;
        // Drops the parent's values of the four variables so the child's own, appended below, are
        // the only ones.
        for (char** e = environ; *e; ++e) {
            std::string_view kv(*e);
            if (kv.starts_with("KAL_MACHINE=") || kv.starts_with("KAL_COMMAND_LINE=") ||
                kv.starts_with("KAL_CURRENT_DIR=") || kv.starts_with("LD_LIBRARY_PATH="))
                continue;
            env.emplace_back(kv);
        }
        env.push_back("KAL_MACHINE=" + m->Folder().string());
        env.push_back("KAL_COMMAND_LINE=" + AnsiToUtf8(cmd));
        env.push_back("KAL_CURRENT_DIR=" + AnsiToUtf8(cwd));
        env.push_back("LD_LIBRARY_PATH=" + PlatformLibraryDir());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = found->hostPath.string();
        // argv[0] is the host path; the rest are the Windows-style words after the program word,
        // which is dropped.
        std::vector<std::string> words = plat::SplitCommandLineWords(cmd);
        std::vector<char*> argv{path.data()};
        for (std::size_t i = 1; i < words.size(); ++i) argv.push_back(words[i].data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Spawn failure is journalled and reported as ERROR_BAD_FORMAT; no handle is created.
        if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
            delete proc;
            m->Record("process-failed", cmd);
            SetLastError(static_cast<DWORD>(ERROR_BAD_FORMAT));
            return FALSE;
        }
        proc->pid = pid;
    } else {
        // A recorded-only program counts as already ended with exit code 0.
        proc->done = true;
    }
    m->Record("process", cmd);
    DWORD id;
    {
        std::lock_guard lock(gMutex);
        gProcesses.insert(proc);
        // Real children report their host pid; recorded ones take the next fake id.
        id = proc->pid ? static_cast<DWORD>(proc->pid) : static_cast<DWORD>(gNextFakePid += 4);
    }
    if (pi) {
        pi->hProcess = proc;
        pi->hThread = nullptr;
        pi->dwProcessId = id;
        // There is no thread handle; the thread id is only the process id plus one.
        pi->dwThreadId = id + 1;
    } else {
        // A caller without PROCESS_INFORMATION gets no handle, so it is closed at once and a
        // running child is left to be reaped later.
        CloseHandle(proc);
    }
    return TRUE;
}

namespace {
ProcessObject* FindProcess(HANDLE h) {
    std::lock_guard lock(gMutex);
    auto* p = static_cast<ProcessObject*>(h);
    return gProcesses.count(p) ? p : nullptr;
}
}  // namespace

// Only process handles can be waited on. INFINITE blocks in waitpid; otherwise the child is polled
// every 5 ms until the deadline, so 0 means one check and then WAIT_TIMEOUT.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    ProcessObject* p = FindProcess(handle);
    if (!p) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return WAIT_FAILED;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!p->done) {
        int status = 0;
        pid_t r = ::waitpid(p->pid, &status, milliseconds == INFINITE ? 0 : WNOHANG);
        if (r == p->pid) {
            p->done = true;
            // A child ended by a signal reports exit code 1.
            p->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
            break;
        }
        // waitpid fails, for example, when the child has already been reaped elsewhere.
        if (r < 0) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
            return WAIT_FAILED;
        }
        if (milliseconds != INFINITE) {
            if (std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return WAIT_OBJECT_0;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
    ProcessObject* p = FindProcess(process);
    if (!p || !exitCode) return FALSE;
    // A zero wait refreshes done without blocking, so a running child yields STILL_ACTIVE.
    if (!p->done) WaitForSingleObject(process, 0);
    *exitCode = p->done ? static_cast<DWORD>(p->exitCode) : STILL_ACTIVE;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<plat::KernelObject> object;  // destroyed outside the lock
    std::lock_guard lock(gMutex);
    auto* p = static_cast<ProcessObject*>(handle);
    if (gProcesses.erase(p)) {
        // A closed handle whose child still runs keeps its pid for reaping; each close of a
        // process handle reaps those that have ended since.
        if (p->pid && !p->done) gUnwaited.push_back(p->pid);
        ReapUnwaitedLocked();
        delete p;
        return TRUE;
    }
    auto it = gObjects.find(handle);
    if (it == gObjects.end()) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    object = std::move(it->second);
    gObjects.erase(it);
    return TRUE;
}

const char* GetCommandLine() {
    // Built once per process: the Windows line a parent passed in KAL_COMMAND_LINE, otherwise the
    // host arguments from /proc/self/cmdline, each quoted as needed and joined by spaces.
    static const std::string line = [] {
        if (const char* env = std::getenv("KAL_COMMAND_LINE")) return Utf8ToAnsi(env);
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string out;
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find('\0', start);
            if (end == std::string::npos) end = all.size();
            if (!out.empty()) out += ' ';
            out += plat::QuoteCommandWord(Utf8ToAnsi(all.substr(start, end - start)));
            start = end + 1;
        }
        return out;
    }();
    return line.c_str();
}

DWORD GetCurrentDirectory(DWORD size, char* buffer) {
    const char* env = std::getenv("KAL_CURRENT_DIR");
    std::string dir = env && *env ? Utf8ToAnsi(env) : "C:\\";
    // Too small a buffer, or none, returns the size needed with the terminator; success returns
    // the length without it. For "C:\" a size of 3 gives 4, a size of 4 copies and gives 3.
    if (!buffer || size <= dir.size()) return static_cast<DWORD>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<DWORD>(dir.size());
}

// A clock.now setting such as "2004-02-29 13:05:00" fixes the time with 0 ms; otherwise the host's
// local time with its milliseconds is used.
void GetLocalTime(SYSTEMTIME* t) {
    if (!t) return;
    std::tm tm{};
    int ms = 0;
    plat::MachinePtr m = plat::ThisMachine();
    if (m) m->LookAgain();
    auto fixed = m ? m->Setting("clock", "now") : std::nullopt;
    int y, mo, d, h, mi, s;
    if (fixed && std::sscanf(fixed->c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6) {
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = s;
        // The fixed value is read and written back as UTC, so no time zone shifts it; timegm also
        // normalises out-of-range fields.
        std::time_t tt = timegm(&tm);
        gmtime_r(&tt, &tm);  // fills the weekday
    } else {
        auto now = std::chrono::system_clock::now();
        std::time_t tt = std::chrono::system_clock::to_time_t(now);
        localtime_r(&tt, &tm);
        ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    }
    t->wYear = static_cast<WORD>(tm.tm_year + 1900);
    t->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    t->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    t->wDay = static_cast<WORD>(tm.tm_mday);
    t->wHour = static_cast<WORD>(tm.tm_hour);
    t->wMinute = static_cast<WORD>(tm.tm_min);
    t->wSecond = static_cast<WORD>(tm.tm_sec);
    t->wMilliseconds = static_cast<WORD>(ms);
}

namespace {
// Without a current machine, the Windows XP identity is assumed.
const OsIdentity& ThisOs() {
    plat::MachinePtr m = plat::ThisMachine();
    return m ? m->OsIdentity() : Identity(OsKind::WinXP);
}

// Same size convention as GetCurrentDirectory: the needed size includes the terminator, the copied
// length does not.
UINT CopyOut(const std::string& text, char* buffer, UINT size) {
    if (!buffer || size <= text.size()) return static_cast<UINT>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<UINT>(text.size());
}

// For "BOB", *size 3 fails with ERROR_INSUFFICIENT_BUFFER and sets 4; *size 10 succeeds and sets
// 3, or 4 when countTerminator is true as GetUserName asks.
BOOL CopyName(const std::string& text, char* buffer, DWORD* size, bool countTerminator) {
    if (!size) return FALSE;
    if (!buffer || *size <= text.size()) {
        *size = static_cast<DWORD>(text.size() + 1);
        SetLastError(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *size = static_cast<DWORD>(text.size() + (countTerminator ? 1 : 0));
    return TRUE;
}
}  // namespace

DWORD GetVersion() { return PackedVersion(ThisOs()); }

BOOL GetVersionEx(OSVERSIONINFO* info) {
    // The caller must fill dwOSVersionInfoSize with at least the struct's size.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFO)) {
        SetLastError(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        return FALSE;
    }
    const OsIdentity& os = ThisOs();
    info->dwMajorVersion = os.major;
    info->dwMinorVersion = os.minor;
    // The 9x family keeps the version in the build number's high word.
    info->dwBuildNumber = os.platformId == VER_PLATFORM_WIN32_NT
                              ? os.build
                              : (os.build | os.major << 24 | os.minor << 16);
    info->dwPlatformId = os.platformId;
    plat::MachinePtr m = plat::ThisMachine();
    std::string csd = m ? m->Setting("identity", "service_pack").value_or("") : "";
    // The service pack text is cut to fit szCSDVersion and is always terminated.
    std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", csd.c_str());
    return TRUE;
}

UINT GetSystemDirectory(char* buffer, UINT size) { return CopyOut(ThisOs().systemDirectory, buffer, size); }
UINT GetWindowsDirectory(char* buffer, UINT size) { return CopyOut(ThisOs().windowsDirectory, buffer, size); }

BOOL GetComputerName(char* buffer, DWORD* size) {
    plat::MachinePtr m = plat::ThisMachine();
    return CopyName(m ? m->ComputerName() : "", buffer, size, false);
}

BOOL GetUserName(char* buffer, DWORD* size) {
    plat::MachinePtr m = plat::ThisMachine();
    return CopyName(m ? m->UserName() : "", buffer, size, true);
}

}  // namespace win

namespace plat {

// The object's address becomes the handle; CloseHandle later drops the map's reference.
win::HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    win::HANDLE handle = object.get();
    std::lock_guard lock(win::gMutex);
    win::gObjects.emplace(handle, std::move(object));
    return handle;
}

// nullptr for any handle not added here, process handles included.
std::shared_ptr<KernelObject> HandleObject(win::HANDLE handle) {
    std::lock_guard lock(win::gMutex);
    auto it = win::gObjects.find(handle);
    return it == win::gObjects.end() ? nullptr : it->second;
}

// Windows command-line rules: 2n backslashes before a quote give n and the quote toggles quoting,
// 2n+1 give n and a literal quote, other backslashes stay. So a\\\"b gives a\"b, and "a b"c gives
// "a bc" as one word.
std::vector<std::string> SplitCommandLineWords(std::string_view cmd) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < cmd.size() && (cmd[i] == ' ' || cmd[i] == '\t')) ++i;
        if (i >= cmd.size()) break;
        std::string word;
        bool quoted = false;
        while (i < cmd.size() && (quoted || (cmd[i] != ' ' && cmd[i] != '\t'))) {
            if (cmd[i] == '\\') {
                std::size_t n = 0;
                while (i < cmd.size() && cmd[i] == '\\') ++n, ++i;
                if (i < cmd.size() && cmd[i] == '"') {
                    word.append(n / 2, '\\');
                    if (n % 2) {
                        word += '"';
                        ++i;
                    }
                } else {
                    word.append(n, '\\');
                }
            } else if (cmd[i] == '"') {
                quoted = !quoted;
                ++i;
            } else {
                word += cmd[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string QuoteCommandWord(std::string_view word) {
    if (!word.empty() && word.find_first_of(" \t\"") == std::string_view::npos) return std::string(word);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
        } else {
            if (c == '"') out.append(backslashes + 1, '\\');
            backslashes = 0;
        }
        out += c;
    }
    out.append(backslashes, '\\');
    return out + "\"";
}

}  // namespace plat
