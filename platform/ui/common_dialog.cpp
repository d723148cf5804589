/*
 * Runs the Save dialog for the common dialog control. It turns InitDir and the offered FileName
 * into full Windows paths, then asks the desktop for a name in a loop until the answer resolves,
 * is not a refused read-only file, and any needed overwrite prompt has been confirmed. A file's
 * state comes from mapping its Windows path to the host's path through the local machine and
 * calling stat on that. FileName changes only when a name is accepted.
 */
#include "platform/ui/common_dialog.h"

#include <sys/stat.h>

#include "platform/automation/vberror.h"
#include "platform/base/winpath.h"
#include "platform/machine/machine.h"
#include "platform/system/system.h"
#include "platform/ui/desktop.h"
#include "platform/ui/msgbox.h"

namespace plat::ui {

namespace {

// Falls back to "C:\" when the call fails or the directory does not fit in 512 bytes.
std::string CurrentDirectory() {
    char buffer[512] = {};
    win::DWORD n = win::GetCurrentDirectory(sizeof buffer, buffer);
    if (n == 0 || n >= sizeof buffer) return "C:\\";
    return std::string(buffer, n);
}

// A Windows path made whole against `folder`; "" when it cannot be.
std::string FullPath(std::string_view name, std::string_view folder) {
    win::WindowsPath path;
    if (!win::ResolveWindowsPath(name, folder, path)) return {};
    return win::WindowsPathText(path);
}

// "C:\a\b.txt" gives "C:\a". A backslash at index 2 or earlier keeps the root, so "C:\b.txt" gives
// "C:\". A path with no backslash is returned unchanged.
std::string FolderOf(std::string_view fullPath) {
    auto cut = fullPath.find_last_of('\\');
    if (cut == std::string_view::npos) return std::string(fullPath);
    if (cut <= 2) return std::string(fullPath.substr(0, 3));  // "C:\"
    return std::string(fullPath.substr(0, cut));
}

// A dot counts only after the last backslash, so "C:\a.d\f" has no extension.
bool HasExtension(std::string_view path) {
    auto slash = path.find_last_of('\\');
    auto dot = path.find_last_of('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

struct FileState {
    bool exists = false;
    bool readOnly = false;
};

// No machine, no host path, a failed stat or anything but a regular file all give "does not
// exist", so a folder counts as absent.
FileState Inspect(std::string_view windowsPath) {
    auto machine = LocalMachine();
    if (!machine) return {};
    auto host = machine->HostPath(windowsPath);
    struct stat info {};
    if (!host || stat(host->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    // The host's owner-write bit plays the read-only attribute.
    return {true, (info.st_mode & S_IWUSR) == 0};
}

}  // namespace

void CommonDialog::ShowSave() {
    // InitDir is resolved against "C:\"; when it does not resolve, the current directory is used.
    std::string folder = initDir_.empty() ? CurrentDirectory() : FullPath(initDir_, "C:\\");
    if (folder.empty()) folder = CurrentDirectory();
    std::string proposed = fileName_.empty() ? std::string() : FullPath(fileName_, folder);
    const std::string boxTitle = title_.empty() ? "Save As" : title_;
    auto& desktop = TheDesktop();

    SaveFileRequest request{title_, filter_, proposed.empty() ? folder : proposed,
                            static_cast<win::DWORD>(flags_), false};
    // The folder the dialog shows: a typed name lies there. Without an offered name the
    // request carries the folder itself, whose parent is not the dialog's folder.
    std::string base = proposed.empty() ? folder : FolderOf(proposed);
    for (;;) {
        auto chosen = desktop.SaveFile(request);
        if (!chosen) {
            if (cancelError_) win::vb::Raise(win::cdlCancel, "Cancel was selected.");
            return;
        }
        // A typed relative name is resolved against `base`, the folder the dialog shows.
        std::string path = FullPath(*chosen, base);
        if (path.empty()) {
            desktop.MessageBox({*chosen + "\r\nThe file name is not valid.", boxTitle,
                                win::MB_OK | win::MB_ICONEXCLAMATION});
            request.again = true;
            continue;
        }
        // The extension is added before the file is inspected, so the checks apply to the final
        // name: "C:\x\report" with DefaultExt "txt" becomes "C:\x\report.txt".
        if (!defaultExt_.empty() && !HasExtension(path)) path += "." + defaultExt_;
        FileState state = Inspect(path);
        // Read-only is checked before the overwrite prompt, so a refused file is never offered for
        // replacement.
        if (state.exists && state.readOnly && (flags_ & win::OFN_NOREADONLYRETURN)) {
            desktop.MessageBox(
                {path +
                     "\r\nThis file is set to read-only.\r\nTry again with a different file name.",
                 boxTitle, win::MB_OK | win::MB_ICONEXCLAMATION});
            // The refused path is offered again, and its folder becomes the base for the next
            // typed name.
            request.proposed = path;
            base = FolderOf(path);
            request.again = true;
            continue;
        }
        if (state.exists && (flags_ & win::OFN_OVERWRITEPROMPT)) {
            int answer = desktop.MessageBox(
                {path + " already exists.\r\nDo you want to replace it?", boxTitle,
                 win::MB_YESNO | win::MB_ICONEXCLAMATION | win::MB_DEFBUTTON2});
            // Any answer but Yes returns to the dialog.
            if (answer != win::IDYES) {
                request.proposed = path;
                base = FolderOf(path);
                request.again = true;
                continue;
            }
        }
        fileName_ = path;
        return;
    }
}

std::string CommonDialog::Describe() const {
    return QuoteText(fileName_);
}

}  // namespace plat::ui
