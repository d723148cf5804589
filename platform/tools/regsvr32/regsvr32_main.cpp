// regsvr32 [/s] [/u] PATH: loads the server at PATH (a Windows path on this machine) and calls its
// DllRegisterServer, or DllUnregisterServer with /u. Without /s the outcome is shown in a message
// box, as Windows' regsvr32 shows it. Exit codes: 0 done, 1 bad arguments, 3 the module cannot
// be loaded, 4 the entry point is missing, 5 the entry point failed.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/base/codepage.h"
#include "platform/base/errors.h"
#include "platform/base/winpath.h"
#include "platform/com/com.h"
#include "platform/com/module.h"
#include "platform/machine/machine.h"
#include "platform/ui/msgbox.h"

namespace {

using namespace win;

// Set by /s while the arguments are read; Finish reads it to choose between stderr and a message
// box.
bool silent = false;

constexpr const char* kUsage =
    "Usage: regsvr32 [/u] [/s] dllname\n"
    "/u - Unregister server\n"
    "/s - Silent; display no message boxes\n"
    "dllname - the server's path on this machine, e.g. C:\\WINDOWS\\system32\\x.dll";

// Reports the outcome and returns `code`, so callers can write `return Finish(...)`. With /s only
// nonzero codes are printed, on stderr and converted from ANSI to UTF-8, and success prints
// nothing. Without /s every outcome, success included, gets a box with the given icon.
int Finish(int code, const std::string& text, UINT icon) {
    if (silent) {
        if (code != 0) std::fprintf(stderr, "%s\n", AnsiToUtf8(text).c_str());
    } else {
        MessageBoxA(0, text.c_str(), "RegSvr32", MB_OK | icon);
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        // Each argument is converted to the ANSI code page first, so the path, the messages and
        // the comparisons below all use the encoding that MessageBoxA and LoadLibrary receive.
        std::string arg = Utf8ToAnsi(argv[i]);
        // Help is checked as each argument is reached. "/?" after other arguments still shows
        // usage and exits with 0, and the box appears even when /s came first.
        if (arg == "/?" || arg == "-?") {
            MessageBoxA(0, kUsage, "RegSvr32", MB_OK | MB_ICONINFORMATION);
            return 0;
        }
        // Only two-character switches are options, and the letter is lowercased, so "/S", "-s" and
        // "/u" all count.
        if (arg.size() == 2 && (arg[0] == '/' || arg[0] == '-')) {
            char option = AnsiLower(arg[1]);
            if (option == 's') {
                silent = true;
                continue;
            }
            if (option == 'u') {
                unregister = true;
                continue;
            }
        }
        // Any other argument starting with '/' or '-' is rejected with the usage text, for example
        // "/x" or "/su". So a path can never start with either character.
        if (!arg.empty() && (arg[0] == '/' || arg[0] == '-')) {
            return Finish(1, "Unrecognized flag: " + arg + "\n\n" + kUsage, MB_ICONERROR);
        }
        // A later plain argument replaces an earlier one, so the last path wins.
        path = arg;
    }
    if (path.empty()) return Finish(1, "No DLL name specified.", MB_ICONERROR);
    // Exits with 1 and shows no message of its own when the local machine cannot be started.
    if (!plat::StartOnLocalMachine("regsvr32")) return 1;

    // Lives until main returns, so COM stays set up while the server's entry point runs.
    plat::com::Apartment apartment;
    DWORD error = 0;
    HMODULE module = LoadLibrary(path.c_str(), &error);
    if (!module) {
        // ERROR_BAD_FORMAT gets its own text; every other load error is reported as a module that
        // could not be found.
        std::string reason = error == ERROR_BAD_FORMAT ? "is not a valid Win32 application."
                                                       : "The specified module could not be found.";
        return Finish(3, "LoadLibrary(\"" + path + "\") failed - " + reason, MB_ICONERROR);
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto proc = reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module, entry));
    if (!proc) {
        FreeLibrary(module);
        return Finish(4,
                      path + " was loaded, but the " + entry +
                          " entry point was not found.\n\nThis file can not be registered.",
                      MB_ICONERROR);
    }
    // The module is released right after the call, before the result is reported.
    HRESULT hr = proc();
    FreeLibrary(module);
    // Only FAILED codes count as failure, so S_FALSE and other success codes report success with
    // exit code 0.
    if (FAILED(hr))
        return Finish(
            5,
            std::string(entry) + " in " + path + " failed.\nReturn code was: " + HresultMessage(hr),
            MB_ICONERROR);
    return Finish(0, std::string(entry) + " in " + path + " succeeded.", MB_ICONINFORMATION);
}
