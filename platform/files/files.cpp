/*
 * Implements the scripting runtime's text file writing on the host. OpenForWriting resolves a
 * Windows path against the current directory, checks each name part, maps it to a host path,
 * applies machine.ini [files.deny], and opens the file with POSIX open. Any failure raises a vb
 * error that RaiseFromErrno picks from errno. TextStream keeps written text in pending_ and writes
 * it through Flush when 64 KiB accumulate, at Close, or on destruction; Close marks the stream
 * closed before reporting a failed flush or close.
 */
#include "platform/files/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/winpath.h"
#include "platform/machine/machine.h"
#include "platform/system/system.h"

namespace win::scripting {
namespace {

std::string CurrentDirectory() {
    char buffer[520] = {};
    DWORD n = GetCurrentDirectory(sizeof buffer, buffer);
    // GetCurrentDirectory gives 0 on failure and a length not below the buffer size when the path
    // does not fit; both fall back to C:\.
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string("C:\\");
}

bool ValidName(const std::string& part) {
    for (unsigned char c : part) {
        // Control characters and the listed characters are refused in any part, and an empty part
        // is refused too.
        if (c < 0x20) return false;
        switch (c) {
            case '<':
            case '>':
            case ':':
            case '"':
            case '|':
            case '?':
            case '*':
                return false;
            default:
                break;
        }
    }
    return !part.empty();
}

bool Below(const WindowsPath& path, const WindowsPath& top) {
    // A path is below top when it is on the same drive and starts with top's parts, compared
    // without case; top itself counts, and C:\LOCKED\in.txt is below C:\Locked.
    if (path.drive != top.drive || path.parts.size() < top.parts.size()) return false;
    for (std::size_t i = 0; i < top.parts.size(); ++i)
        if (!EqualsNoCase(path.parts[i], top.parts[i])) return false;
    return true;
}

// machine.ini [files.deny]: "C:\Locked = write" refuses writing at or below C:\Locked.
bool WriteDenied(const plat::Machine& machine, const WindowsPath& path) {
    for (const auto& [key, value] : machine.Section("files.deny")) {
        // Only the values write or all, in any case, deny writing; other entries are skipped.
        if (!EqualsNoCase(value, "write") && !EqualsNoCase(value, "all")) continue;
        WindowsPath top;
        // Keys resolve against C:\, so a relative key lies on drive C, and a key that does not
        // resolve denies nothing.
        if (ResolveWindowsPath(key, "C:\\", top) && Below(path, top)) return true;
    }
    return false;
}

[[noreturn]] void RaiseFromErrno(int error, bool appendingExisting) {
    switch (error) {
        // ENOENT gives 53 File not found only when appending to a file whose folder exists; a
        // missing folder or a create gives 76.
        case ENOENT:
            if (appendingExisting) vb::Raise(vb::vbErrFileNotFound, "File not found");
            vb::Raise(vb::vbErrPathNotFound, "Path not found");
        case ENOTDIR:
            vb::Raise(vb::vbErrPathNotFound, "Path not found");
        case EACCES:
        case EPERM:
        case EROFS:
        // EISDIR joins the permission errors, so creating a file where a folder of that name
        // stands gives 70.
        case EISDIR:
        case ETXTBSY:
            vb::Raise(vb::vbErrPermissionDenied, "Permission denied");
        case EEXIST:
            vb::Raise(kErrFileExists, "File already exists");
        case ENOSPC:
        case EDQUOT:
            vb::Raise(kErrDiskFull, "Disk full");
        case ENAMETOOLONG:
        case EINVAL:
            vb::Raise(vb::vbErrBadFileNameOrNumber, "Bad file name or number");
        default:
            vb::Raise(kErrDeviceIo, "Device I/O error");
    }
}

// Opens the host file behind a Windows path of this machine for writing.
int OpenForWriting(std::string_view windowsPath, int flags, bool appendingExisting) {
    plat::MachinePtr machine = plat::ThisMachine();
    // Without a current machine there is no host file to reach.
    if (!machine) vb::Raise(vb::vbErrPathNotFound, "Path not found");
    WindowsPath resolved;
    // A path with no parts, a bare drive root, cannot name a file.
    if (!ResolveWindowsPath(windowsPath, CurrentDirectory(), resolved) || resolved.parts.empty())
        vb::Raise(vb::vbErrBadFileNameOrNumber, "Bad file name or number");
    for (const auto& part : resolved.parts)
        if (!ValidName(part)) vb::Raise(vb::vbErrBadFileNameOrNumber, "Bad file name or number");
    std::optional<plat::fs::path> host = machine->HostPath(WindowsPathText(resolved));
    if (!host) vb::Raise(vb::vbErrBadFileNameOrNumber, "Bad file name or number");
    // The deny check works on the resolved Windows path, so any spelling that resolves at or below
    // a denied folder is refused.
    if (WriteDenied(*machine, resolved)) vb::Raise(vb::vbErrPermissionDenied, "Permission denied");
    // O_WRONLY and O_CLOEXEC are always added; the 0644 mode applies only when O_CREAT creates the
    // file.
    int fd = ::open(host->c_str(), flags | O_WRONLY | O_CLOEXEC, 0644);
    // Called after every successful open with O_CREAT, including one that found the file already
    // there.
    if (fd >= 0 && (flags & O_CREAT)) plat::ForgetHostPaths();
    if (fd < 0) {
        // errno is saved before is_directory runs, since that call may change it.
        int error = errno;
        // A missing folder is "Path not found" even where a missing file would be "File not found".
        std::error_code ec;
        // Appending to C:\Data\missing.txt finds C:\Data a folder and raises 53;
        // C:\NoSuchFolder\x.txt raises 76.
        RaiseFromErrno(error, appendingExisting && plat::fs::is_directory(host->parent_path(), ec));
    }
    return fd;
}

}  // namespace

TextStream::~TextStream() {
    if (fd_ < 0) return;
    // Flush errors are caught here because an exception leaving a destructor would end the
    // program.
    try {
        Flush();
    } catch (const vb::Error&) {
        // A stream dropped without Close loses what it could not write, as it would on Windows.
    }
    ::close(fd_);
}

void TextStream::Flush() {
    std::string_view text = pending_;
    while (!text.empty()) {
        // A short write leaves the rest in text for the next pass; EINTR retries the same bytes.
        ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            // pending_ is emptied before raising, so a later Close or destructor does not try the
            // failed bytes again.
            pending_.clear();
            RaiseFromErrno(errno, false);
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    pending_.clear();
}

void TextStream::Write(std::string_view text) {
    if (fd_ < 0) vb::Raise(vb::vbErrBadFileNameOrNumber, "Bad file name or number");
    pending_ += text;
    // Below 64 KiB pending, nothing reaches the file until Close or destruction.
    if (pending_.size() >= kFlushAt) Flush();
}

void TextStream::WriteLine(std::string_view text) {
    Write(text);
    // Two Writes, so a flush at the limit can separate a line from its CR LF.
    Write("\r\n");
}

void TextStream::Close() {
    if (fd_ < 0) vb::Raise(vb::vbErrBadFileNameOrNumber, "Bad file name or number");
    int fd = fd_;
    try {
        Flush();
    } catch (const vb::Error&) {
        // The stream counts as closed even when the flush fails, so a later Write raises 52, and
        // the flush error is rethrown.
        fd_ = -1;
        ::close(fd);
        throw;
    }
    fd_ = -1;
    // A close interrupted by EINTR is not reported; any other close error is raised after the
    // stream is already marked closed.
    if (::close(fd) != 0 && errno != EINTR) RaiseFromErrno(errno, false);
}

std::unique_ptr<TextStream> FileSystemObject::CreateTextFile(std::string_view path,
                                                             bool overwrite) {
    // Without overwrite, O_EXCL makes an existing file fail with EEXIST, raised as 58.
    int flags = O_CREAT | (overwrite ? O_TRUNC : O_EXCL);
    return std::unique_ptr<TextStream>(new TextStream(OpenForWriting(path, flags, false)));
}

std::unique_ptr<TextStream> FileSystemObject::OpenTextFile(std::string_view path, int ioMode,
                                                           bool create) {
    int flags = 0;
    // ForReading and any other mode raise 5 before anything is opened.
    if (ioMode == ForAppending)
        flags = O_APPEND;
    else if (ioMode == ForWriting)
        flags = O_TRUNC;
    else
        vb::Raise(vb::vbErrInvalidProcedureCall);
    if (create) flags |= O_CREAT;
    // Without create, a missing file can give 53 File not found; with create, the open makes the
    // file.
    return std::unique_ptr<TextStream>(new TextStream(OpenForWriting(path, flags, !create)));
}

}  // namespace win::scripting
