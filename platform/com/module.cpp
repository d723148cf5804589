/*
 * Loads the project's shared libraries by Windows path and counts their loads as Windows does.
 * Each module is a ModuleRecord owned by the never-destroyed Modules state, and the HMODULE handed
 * out is that record's address; GetProcAddress, GetModuleFileName and ModuleOf accept only records
 * still in the list. LoadLibrary and FreeLibrary hold the recursive loader mutex for the whole
 * operation, DllMain included, and take the inner mutex only while touching the records. A record
 * is reused when the host path or the dlopen handle matches one already held.
 */
#include "platform/com/module.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/errors.h"
#include "platform/base/winpath.h"
#include "platform/machine/machine.h"

namespace win {

namespace fs = std::filesystem;

struct ModuleRecord {
    void* handle = nullptr;
    std::string windowsPath;
    std::filesystem::path host;  // the file as the first load found it
    // LoadLibrary calls not yet balanced by FreeLibrary; the record is removed when this reaches
    // zero.
    int loads = 0;
};

namespace {

struct Modules {
    // Held across a whole load or unload, DllMain included, so that no thread uses a module
    // whose DllMain has not finished (Windows' loader lock). Recursive: DllMain may load.
    std::recursive_mutex loader;
    // Guards the records alone; lookups such as GetProcAddress take only this mutex.
    std::mutex mutex;
    std::vector<std::unique_ptr<ModuleRecord>> records;
};

// Never destroyed: servers may still be called while the process's statics go away.
Modules& State() {
    static auto* state = new Modules;
    return *state;
}

void CallMain(ModuleRecord* m, DWORD reason) {
    // DllMain receives the record as its module handle; a module without that export is not
    // called.
    if (auto main = reinterpret_cast<DllMainProc>(dlsym(m->handle, "DllMain")))
        main(m, reason, nullptr);
}

// One more load of a module already loaded, under another spelling of its path perhaps.
void LoadAgain(ModuleRecord& record, const char* windowsPath) {
    // The stored path changes only when the new spelling differs by more than letter case.
    if (!EqualsNoCase(record.windowsPath, windowsPath)) record.windowsPath = windowsPath;
    ++record.loads;
}

bool Known(Modules& s, HMODULE module) {
    return std::any_of(s.records.begin(), s.records.end(),
                       [&](const auto& r) { return r.get() == module; });
}

}  // namespace

HMODULE LoadLibrary(const char* windowsPath, DWORD* error) {
    auto fail = [&](DWORD code) -> HMODULE {
        if (error) *error = code;
        return nullptr;
    };
    if (!windowsPath || !*windowsPath) return fail(ERROR_INVALID_PARAMETER);
    auto machine = plat::ThisMachine();
    if (!machine) return fail(ERROR_MOD_NOT_FOUND);
    auto host = machine->HostPath(windowsPath);
    std::error_code ec;
    // A path the machine cannot map, or one that is not a regular file, fails before any lock is
    // taken.
    if (!host || !fs::is_regular_file(*host, ec)) return fail(ERROR_MOD_NOT_FOUND);

    auto& s = State();
    std::lock_guard loader(s.loader);
    {
        // A module loaded from this file already is counted again, as Windows does, without
        // resolving the file's links once more: a component is created many times a run.
        std::lock_guard lock(s.mutex);
        for (auto& r : s.records) {
            // Matches the host path as first given, not canonicalised, so another link to the same
            // file goes on to dlopen.
            if (r->host != *host) continue;
            LoadAgain(*r, windowsPath);
            if (error) *error = ERROR_SUCCESS;
            return r.get();
        }
    }
    fs::path file = fs::canonical(*host, ec);
    if (ec) return fail(ERROR_MOD_NOT_FOUND);
    // dlopen of the canonical file gives the same handle for two links to one file, and that
    // handle finds the existing record below.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "LoadLibrary %s: %s\n", windowsPath, dlerror());
        return fail(ERROR_BAD_FORMAT);
    }
    ModuleRecord* record = nullptr;
    bool first = false;
    {
        std::lock_guard lock(s.mutex);
        for (auto& r : s.records)
            if (r->handle == handle) record = r.get();
        if (record) {
            // The dlopen above took a reference of its own; giving it back keeps one reference per
            // record.
            dlclose(handle);  // the record holds one reference of its own
            LoadAgain(*record, windowsPath);
        } else {
            s.records.push_back(std::make_unique<ModuleRecord>());
            record = s.records.back().get();
            record->handle = handle;
            record->windowsPath = windowsPath;
            record->host = *host;
            record->loads = 1;
            first = true;
        }
    }
    // DllMain runs outside the inner mutex but under the loader mutex, so it may call LoadLibrary
    // itself while other threads wait for the attach to finish.
    if (first) CallMain(record, DLL_PROCESS_ATTACH);
    if (error) *error = ERROR_SUCCESS;
    return record;
}

BOOL FreeLibrary(HMODULE module) {
    auto& s = State();
    std::lock_guard loader(s.loader);
    std::unique_ptr<ModuleRecord> last;
    {
        std::lock_guard lock(s.mutex);
        auto it = std::find_if(s.records.begin(), s.records.end(),
                               [&](const auto& r) { return r.get() == module; });
        if (it == s.records.end()) return FALSE;
        if (--(*it)->loads > 0) return TRUE;
        // The record leaves the list before the detach call, so lookups during DllMain no longer
        // find it; `last` destroys it on return.
        last = std::move(*it);
        s.records.erase(it);
    }
    CallMain(last.get(), DLL_PROCESS_DETACH);
    dlclose(last->handle);
    return TRUE;
}

void* GetProcAddress(HMODULE module, const char* name) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Handles not in the list, freed ones included, give null instead of being dereferenced.
    if (!module || !name || !Known(s, module)) return nullptr;
    return dlsym(module->handle, name);
}

DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size) {
    std::string path;
    if (module) {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        if (!Known(s, module)) return 0;
        path = module->windowsPath;
    } else {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        path = Utf8ToAnsi(exe.string());
        if (auto machine = plat::ThisMachine()) {
            fs::path drive = fs::weakly_canonical(machine->Folder() / "drive_c", ec);
            auto rel = exe.lexically_relative(drive);
            if (!rel.empty() && *rel.begin() != "..") {
                path = "C:";
                for (const auto& part : rel) path += "\\" + Utf8ToAnsi(part.string());
            }
        }
    }
    if (!buffer || size == 0) return 0;
    // At most size - 1 characters, always terminated: a 10-character path into a 5-character
    // buffer copies 4 and returns 4.
    DWORD n = std::min<DWORD>(static_cast<DWORD>(path.size()), size - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return n;
}

}  // namespace win

namespace plat::com {

win::HMODULE ModuleOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return nullptr;
    // RTLD_NOLOAD only finds a library already loaded; the reference it takes is dropped at once,
    // leaving just the handle to compare with the records.
    void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return nullptr;
    dlclose(handle);
    auto& s = win::State();
    std::lock_guard lock(s.mutex);
    for (auto& r : s.records)
        if (r->handle == handle) return r.get();
    return nullptr;
}

}  // namespace plat::com
