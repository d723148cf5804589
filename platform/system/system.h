// Processes, identity and time of the simulated machines.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/osversion.h"
#include "platform/base/types.h"

namespace win {

using HANDLE = void*;

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD STILL_ACTIVE = 259;

inline constexpr DWORD STARTF_USESHOWWINDOW = 0x1;
inline constexpr WORD SW_HIDE = 0;
inline constexpr WORD SW_SHOWNORMAL = 1;
inline constexpr WORD SW_SHOWMAXIMIZED = 3;
inline constexpr WORD SW_RESTORE = 9;

struct STARTUPINFO {
    DWORD cb = sizeof(STARTUPINFO);
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};

DWORD GetLastError();
void SetLastError(DWORD code);

// Starts a program of this machine. The program is `applicationName` when given, else the
// command line's first word, found as Windows finds it: a quoted path is taken as it stands;
// an unquoted one is tried at each blank in turn ("C:\Program.exe", then "C:\Program Files\..."),
// and ".exe" is added to a name without an extension; a bare name is looked for in the current,
// system and Windows directories. The start is recorded in the machine's journal ("process",
// the command line verbatim). A program of this project installed on the machine's drive is
// really started, with KAL_MACHINE naming the machine; any other file only is recorded.
// Fails with ERROR_FILE_NOT_FOUND when no program file exists.
BOOL CreateProcess(const char* applicationName, char* commandLine, void* processAttributes,
                   void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   void* environment, const char* currentDirectory, STARTUPINFO* startupInfo,
                   PROCESS_INFORMATION* processInformation);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
BOOL CloseHandle(HANDLE handle);

// This process's command line, as Windows hands it to a program.
const char* GetCommandLine();
// The current directory (a path on drive C:, "C:\" unless the starter chose another).
DWORD GetCurrentDirectory(DWORD size, char* buffer);

void GetLocalTime(SYSTEMTIME* time);
DWORD GetVersion();
BOOL GetVersionEx(OSVERSIONINFO* info);
UINT GetSystemDirectory(char* buffer, UINT size);
UINT GetWindowsDirectory(char* buffer, UINT size);
BOOL GetComputerName(char* buffer, DWORD* size);
BOOL GetUserName(char* buffer, DWORD* size);

}  // namespace win

namespace plat {

// An object behind a handle other than a process (an open device ...). CloseHandle closes
// every kind, as on Windows; the object lives until its handle is closed and no call uses it.
class KernelObject {
public:
    virtual ~KernelObject() = default;
};
// A new handle for `object`.
win::HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object of an open handle, or null.
std::shared_ptr<KernelObject> HandleObject(win::HANDLE handle);

// The command line's words as a C program's startup splits them (quotes group, backslashes
// before a quote escape it), for programs that want argv-like words.
std::vector<std::string> SplitCommandLineWords(std::string_view commandLine);
// A word quoted for a command line when it needs it.
std::string QuoteCommandWord(std::string_view word);

}  // namespace plat
