/*
 * Implements CreateFile for the simulated machines. Plain OPEN_EXISTING paths are only probed on
 * the machine's host folders. Device paths are looked up in the machine's [devices] section, and a
 * present device is entered in a process-wide list of open devices. Each device handle's
 * DeviceObject owns its entry in that list and erases it on destruction, so the list matches the
 * set of open device handles that the sharing check compares against. OpenDevice maps a handle
 * back to its DeviceInfo for later device I/O.
 */
#include "platform/devices/devices.h"

#include <iostream>
#include <list>
#include <mutex>

#include "platform/base/errors.h"
#include "platform/base/winpath.h"
#include "platform/machine/machine.h"

namespace plat::devices {
namespace {

// Guards gOpen: the check and insert in CreateFile and the erase in ~DeviceObject both take it.
std::mutex gMutex;
// Every device handle open in this process, for the sharing rules.
std::list<std::shared_ptr<const DeviceInfo>> gOpen;

class DeviceObject : public KernelObject {
  public:
    // A std::list iterator stays valid while other entries are inserted or erased, so each object
    // can hold its own entry for its whole life.
    explicit DeviceObject(std::list<std::shared_ptr<const DeviceInfo>>::iterator record)
        : record_(record) {}
    ~DeviceObject() override {
        std::lock_guard lock(gMutex);
        gOpen.erase(record_);
    }
    const std::shared_ptr<const DeviceInfo>& Info() const { return *record_; }

  private:
    std::list<std::shared_ptr<const DeviceInfo>>::iterator record_;
};

// The check runs both ways. The new open clashes when it wants read or write that the open handle
// does not share, or when the open handle holds read or write that the new share mode refuses.
// Example: an open handle with GENERIC_READ and FILE_SHARE_READ makes a GENERIC_WRITE open clash.
bool Clashes(const DeviceInfo& open, win::DWORD access, win::DWORD share) {
    using namespace win;
    bool wantsRead = access & GENERIC_READ, wantsWrite = access & GENERIC_WRITE;
    bool hasRead = open.access & GENERIC_READ, hasWrite = open.access & GENERIC_WRITE;
    return (wantsRead && !(open.share & FILE_SHARE_READ)) ||
           (wantsWrite && !(open.share & FILE_SHARE_WRITE)) ||
           (hasRead && !(share & FILE_SHARE_READ)) || (hasWrite && !(share & FILE_SHARE_WRITE));
}

// An existing file of the machine's drives, opened only to be closed again: the system probes
// for files this way and reads them through other facilities.
class FileObject : public KernelObject {};

// A missing machine or parent folder gives ERROR_PATH_NOT_FOUND, and an existing path that is not
// a regular file (a folder) gives ERROR_ACCESS_DENIED. The returned handle carries no file.
win::HANDLE OpenExistingFile(const char* path) {
    plat::MachinePtr m = plat::ThisMachine();
    std::error_code ec;
    std::optional<fs::path> host = m ? m->HostPath(path) : std::nullopt;
    if (!host || !fs::exists(host->parent_path(), ec)) {
        win::SetLastError(static_cast<win::DWORD>(win::ERROR_PATH_NOT_FOUND));
        return win::INVALID_HANDLE_VALUE;
    }
    if (!fs::is_regular_file(*host, ec)) {
        win::SetLastError(static_cast<win::DWORD>(
            fs::exists(*host, ec) ? win::ERROR_ACCESS_DENIED : win::ERROR_FILE_NOT_FOUND));
        return win::INVALID_HANDLE_VALUE;
    }
    return AddHandle(std::make_shared<FileObject>());
}

}  // namespace

std::string DeviceName(std::string_view path) {
    // Example: "\\.\BEXOD" gives "BEXOD". The bare prefix, or "\\.\A\B" with a further separator,
    // gives "".
    if (path.size() <= 4 || !(path.starts_with("\\\\.\\") || path.starts_with("//./"))) return {};
    std::string name(path.substr(4));
    return name.find_first_of("\\/") == std::string::npos ? name : std::string{};
}

std::shared_ptr<const DeviceInfo> OpenDevice(win::HANDLE handle) {
    // The cast yields null for file handles and any other kind of object, which becomes the null
    // result.
    auto device = std::dynamic_pointer_cast<DeviceObject>(HandleObject(handle));
    return device ? device->Info() : nullptr;
}

}  // namespace plat::devices

namespace win {

HANDLE CreateFile(const char* fileName, DWORD desiredAccess, DWORD shareMode, void*,
                  DWORD creationDisposition, DWORD, HANDLE) {
    using namespace plat::devices;
    std::string name = fileName ? DeviceName(fileName) : std::string{};
    std::string_view path = fileName ? fileName : "";
    bool devicePath = path.starts_with("\\\\.\\") || path.starts_with("//./");
    // A non-device path with any other disposition, or a null name, has an empty `name` and so
    // fails below with ERROR_INVALID_PARAMETER.
    if (fileName && !devicePath && creationDisposition == OPEN_EXISTING)
        return OpenExistingFile(fileName);
    // A Windows 9x driver is opened with CREATE_NEW; a device is never created either way.
    if (name.empty() ||
        (creationDisposition != OPEN_EXISTING && creationDisposition != CREATE_NEW)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return INVALID_HANDLE_VALUE;
    }
    plat::MachinePtr m = plat::ThisMachine();
    if (!m) {
        SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        return INVALID_HANDLE_VALUE;
    }
    m->LookAgain();  // a device may have come or gone meanwhile
    std::optional<std::string> declared;
    std::string declaredName = name;
    // The loop does not stop at a match, so among keys that differ only in case the last one wins.
    // declaredName keeps that key's spelling.
    for (const auto& [key, value] : m->Section("devices")) {
        if (EqualsNoCase(key, name)) {
            declared = value;
            declaredName = key;
        }
    }
    if (!declared || EqualsNoCase(*declared, "absent")) {
        SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        return INVALID_HANDLE_VALUE;
    }
    if (EqualsNoCase(*declared, "denied")) {
        SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
        return INVALID_HANDLE_VALUE;
    }
    // Any other value is reported on stderr, naming machine.ini, and the device is then treated as
    // absent.
    if (!EqualsNoCase(*declared, "present")) {
        std::cerr << (m->Folder() / "machine.ini").string() << ": [devices] " << declaredName
                  << ": expected present, absent or denied\n";
        SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        return INVALID_HANDLE_VALUE;
    }
    // The folder identifies the machine, so the same device name on two machines never clashes.
    std::string folder = m->Folder().string();
    auto info = std::make_shared<const DeviceInfo>(
        DeviceInfo{folder, m, declaredName, desiredAccess, shareMode});
    std::list<std::shared_ptr<const DeviceInfo>>::iterator record;
    {
        std::lock_guard lock(gMutex);
        // The check and the insert happen under one lock, so two concurrent opens cannot both pass
        // the check.
        for (const auto& open : gOpen) {
            if (open->machineFolder == folder && EqualsNoCase(open->name, declaredName) &&
                Clashes(*open, desiredAccess, shareMode)) {
                SetLastError(static_cast<DWORD>(ERROR_SHARING_VIOLATION));
                return INVALID_HANDLE_VALUE;
            }
        }
        record = gOpen.insert(gOpen.end(), std::move(info));
    }
    // The DeviceObject takes over the record and removes it from gOpen when it is destroyed.
    return plat::AddHandle(std::make_shared<DeviceObject>(record));
}

}  // namespace win
