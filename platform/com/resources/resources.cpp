// The stand-in for the outside resource-string components: one server that serves the class
// "<Component>.clsResources" for every texts file "<Component>.txt" installed beside it. Each
// class's one method, GetResourceString(number), gives the file's text of that number and fails
// as Visual Basic's LoadResString does (error 326) for a number the file lacks.
#include <uuid/uuid.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/base/codepage.h"
#include "platform/base/file_stamp.h"
#include "platform/base/folder_entries.h"
#include "platform/base/winpath.h"
#include "platform/com/com.h"
#include "platform/com/register.h"
#include "platform/com/server.h"
#include "platform/machine/host_paths.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry.h"

namespace {

using namespace win;
namespace fs = std::filesystem;

constexpr LONG kResourceNotFound = 326;
constexpr const char* kProgIdSuffix = ".clsResources";

plat::ModuleCounts gCounts;
HMODULE gModule = nullptr;

// Each component's class identifier follows from its name, so that registration needs no table:
// a name-based (SHA-1) UUID of the upper-case name in the components' own namespace.
CLSID ComponentClsid(std::string_view component) {
    static const uuid_t kNamespace = {0x4c, 0xb1, 0x64, 0x57, 0xd2, 0x7e, 0x46, 0xd4,
                                      0x95, 0x0e, 0x32, 0x43, 0xf2, 0x14, 0x12, 0x57};
    std::string upper = AnsiUpper(component);
    uuid_t id;
    uuid_generate_sha1(id, kNamespace, upper.data(), upper.size());
    auto big = [&](int at, int count) {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i) v = (v << 8) | id[at + i];
        return v;
    };
    CLSID g;
    g.Data1 = big(0, 4);
    g.Data2 = static_cast<WORD>(big(4, 2));
    g.Data3 = static_cast<WORD>(big(6, 2));
    for (int i = 0; i < 8; ++i) g.Data4[i] = id[8 + i];
    return g;
}

std::string ReadDefault(const std::string& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return {};
    char buffer[520] = {};
    DWORD size = sizeof buffer - 1, type = 0;
    std::string out;
    if (RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
        ERROR_SUCCESS)
        out = buffer;
    RegCloseKey(key);
    return out;
}

std::string FolderOf(const std::string& windowsPath) {
    auto slash = windowsPath.rfind('\\');
    return slash == std::string::npos ? std::string() : windowsPath.substr(0, slash);
}

// The texts files installed beside this module on this machine: their component names.
std::vector<std::string> InstalledComponents() {
    char path[260] = {};
    GetModuleFileName(gModule, path, sizeof path);
    std::vector<std::string> names;
    auto machine = plat::ThisMachine();
    if (!machine) return names;
    auto folder = machine->HostPath(FolderOf(path));
    std::error_code ec;
    if (!folder) return names;
    for (const auto& entry : plat::FolderEntries(*folder)) {
        if (!fs::is_regular_file(*folder / entry, ec)) continue;
        std::string file = Utf8ToAnsi(entry);
        if (file.find('\\') == std::string::npos && file.size() > 4 &&
            EqualsNoCase(file.substr(file.size() - 4), ".txt"))
            names.push_back(file.substr(0, file.size() - 4));
    }
    return names;
}

std::string Unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A texts file parsed once and again only when it changed on disk: a view's start asks for
// hundreds of texts.
struct TextsFile {
    plat::FileStamp stamp;
    mutable std::atomic<unsigned> checkedAt{0};  // plat::MachineFileChanges() at the last look
    std::unordered_map<LONG, std::string> texts;
    std::string fault;  // "file:line: ..." of the first malformed line; texts after it are not read
};

// The texts of the file at `file` as they are now, or null when it cannot be read.
std::shared_ptr<const TextsFile> LoadTexts(const fs::path& file) {
    static std::mutex mutex;
    static std::map<fs::path, std::shared_ptr<const TextsFile>> cache;
    const unsigned changes = plat::MachineFileChanges();
    {
        std::lock_guard lock(mutex);
        auto it = cache.find(file);
        if (it != cache.end() && it->second->checkedAt == changes) return it->second;
    }
    plat::FileStamp stamp = plat::FileStamp::Of(file);
    std::lock_guard lock(mutex);
    auto& entry = cache[file];
    if (entry && entry->stamp == stamp) {
        entry->checkedAt = changes;
        return entry;
    }
    entry = nullptr;
    std::ifstream in(file);
    if (!stamp.exists || !in) {
        cache.erase(file);
        return nullptr;
    }
    auto loaded = std::make_shared<TextsFile>();
    loaded->stamp = stamp;
    loaded->checkedAt = changes;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        auto tab = line.find('\t');
        LONG n = 0;
        try {
            std::size_t used = 0;
            n = static_cast<LONG>(std::stol(line.substr(0, tab), &used));
            if (tab == std::string::npos || used != tab) throw std::invalid_argument("");
        } catch (const std::exception&) {
            loaded->fault =
                file.string() + ":" + std::to_string(lineNo) + ": expected number<TAB>text";
            std::cerr << loaded->fault << "\n";
            break;
        }
        // The first line of a number wins, as a scan from the top would find it.
        loaded->texts.emplace(n, Utf8ToAnsi(Unescape(std::string_view(line).substr(tab + 1))));
    }
    entry = loaded;
    return entry;
}

class Resources final : public plat::Dispatchable<Resources>, plat::CountedObject {
  public:
    explicit Resources(std::string textsPath)
        : plat::CountedObject(gCounts), textsPath_(std::move(textsPath)) {}

    static const plat::DispatchMap<Resources>& DispMap() {
        static const plat::DispatchMap<Resources> map{{
            {0x60030000,
             "GetResourceString",
             DISPATCH_METHOD,
             {VT_I4},
             &Resources::GetResourceString},
        }};
        return map;
    }

  private:
    void GetResourceString(plat::DispCall& call) {
        LONG number = call[0].AsI4();
        if (auto texts = Texts()) {
            auto it = texts->texts.find(number);
            if (it != texts->texts.end()) {
                call.Return(Variant(it->second));
                return;
            }
        }
        vb::Raise(kResourceNotFound,
                  "Resource with identifier '" + std::to_string(number) + "' not found");
    }

    // The texts as LoadTexts gives them, taken again only when the machine or the files the
    // process changed are not what they were: a view asks for hundreds of texts in a row, and
    // each path resolution and cache look-up costs more than the text.
    std::shared_ptr<const TextsFile> Texts() {
        auto machine = plat::ThisMachine();
        const unsigned changes = plat::MachineFileChanges();
        if (texts_ && machine == textsMachine_ && changes == textsChanges_) return texts_;
        auto file = machine ? machine->HostPath(textsPath_) : std::nullopt;
        texts_ = file ? LoadTexts(*file) : nullptr;
        textsMachine_ = machine;
        textsChanges_ = changes;
        return texts_;
    }

    std::string textsPath_;
    std::shared_ptr<const TextsFile> texts_;
    plat::MachinePtr textsMachine_;
    unsigned textsChanges_ = 0;
};

// The class of one component: its texts file is "<Component>.txt" in the folder that the
// machine's registration names for the class.
class Factory final : public plat::ComObject<IClassFactory> {
  public:
    explicit Factory(std::string textsPath) : textsPath_(std::move(textsPath)) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* made = new (std::nothrow) Resources(textsPath_);
        if (!made) return E_OUTOFMEMORY;
        made->AddRef();
        HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            ++gCounts.locks;
        else
            --gCounts.locks;
        return S_OK;
    }

  private:
    std::string textsPath_;
};

}  // namespace

KAL_COM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) gModule = module;
    return TRUE;
}

KAL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    std::string classKey = "Software\\Classes\\CLSID\\" + GuidText(clsid);
    std::string progId = ReadDefault(classKey + "\\ProgID");
    std::string suffix = kProgIdSuffix;
    if (progId.size() <= suffix.size() ||
        !EqualsNoCase(progId.substr(progId.size() - suffix.size()), suffix))
        return CLASS_E_CLASSNOTAVAILABLE;
    std::string component = progId.substr(0, progId.size() - suffix.size());
    if (!(ComponentClsid(component) == clsid)) return CLASS_E_CLASSNOTAVAILABLE;
    std::string folder = FolderOf(ReadDefault(classKey + "\\InprocServer32"));
    auto* factory = new (std::nothrow) Factory(folder + "\\" + component + ".txt");
    if (!factory) return E_OUTOFMEMORY;
    factory->AddRef();
    HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

KAL_COM_EXPORT HRESULT DllCanUnloadNow() {
    return gCounts.CanUnloadNow();
}

KAL_COM_EXPORT HRESULT DllRegisterServer() {
    for (const auto& component : InstalledComponents()) {
        plat::com::ClassRegistration reg;
        reg.clsid = ComponentClsid(component);
        reg.progId = component + kProgIdSuffix;
        reg.userTypeName = reg.progId;
        if (HRESULT hr = plat::com::RegisterInprocClass(reg, gModule); FAILED(hr)) return hr;
    }
    return S_OK;
}

KAL_COM_EXPORT HRESULT DllUnregisterServer() {
    for (const auto& component : InstalledComponents()) {
        HRESULT hr =
            plat::com::UnregisterInprocClass(ComponentClsid(component), component + kProgIdSuffix);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}
