/*
 * Builds a throwaway network folder for tests and removes it with the object. AddMachine,
 * CopyMachine and CopyNetwork fill the folder, WriteFile changes files in it, and UseMachine
 * points the process's local machine at one of its machines. Each step that changes files calls
 * ForgetHostPaths, so the process drops what it cached about them. InAnotherProcess runs a change
 * in a forked child and reports how that child ended.
 */
#include "platform/testing/scratch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/registry/registry.h"

namespace plat::testing {

// mkdtemp replaces the XXXXXX in the buffer itself, which is why the pattern is copied into root_
// only after it succeeds.
ScratchNetwork::ScratchNetwork() {
    std::string pattern = (fs::temp_directory_path() / "kalnet-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch network");
    root_ = pattern;
}

// The local machine is cleared before the folder is removed, so nothing is left pointing into
// deleted files. Errors from removing the folder are ignored through ec.
ScratchNetwork::~ScratchNetwork() {
    SetLocalMachine({});
    std::error_code ec;
    fs::remove_all(root_, ec);
    ForgetHostPaths();
}

// The machine.ini written here holds only [identity] os. A later WriteFile to machine.ini replaces
// it entirely, so callers repeat the [identity] lines.
MachinePtr ScratchNetwork::AddMachine(std::string_view name, std::string_view os) {
    fs::path folder = root_ / name;
    fs::create_directories(folder / "drive_c");
    std::ofstream(folder / "machine.ini") << "[identity]\nos = " << os << "\n";
    ForgetHostPaths();
    return Machine::Open(folder);
}

MachinePtr ScratchNetwork::CopyMachine(const fs::path& fixture, std::string_view name) {
    fs::path folder = root_ / name;
    // copy_symlinks copies links as links, so fixtures that link to built libraries still point at
    // them.
    fs::copy(fixture, folder, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    ForgetHostPaths();
    return Machine::Open(folder);
}

void ScratchNetwork::CopyNetwork(const fs::path& network) {
    fs::copy(network, root_, fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                                 fs::copy_options::overwrite_existing);
    ForgetHostPaths();
}

MachinePtr ScratchNetwork::UseMachine(std::string_view name) {
    SetLocalMachine(root_ / name);
    return LocalMachine();
}

void ScratchNetwork::WriteFile(const MachinePtr& machine, std::string_view relative,
                               std::string_view text) {
    fs::path file = machine->Folder() / relative;
    fs::create_directories(file.parent_path());
    // Written in binary mode, so the text reaches the file byte for byte.
    std::ofstream(file, std::ios::binary) << text;
    ForgetHostPaths();
}

void ScratchNetwork::ImportRegistry(const MachinePtr& machine, std::string_view regText) {
    std::string text(regText);
    // regedit text must start with a header, so one is added when the text lacks both known forms.
    if (!text.starts_with("Windows Registry Editor") && !text.starts_with("REGEDIT4"))
        text = "Windows Registry Editor Version 5.00\n\n" + text;
    registry::ImportText(*machine, text, "test registry");
}

bool InAnotherProcess(const std::function<void()>& change) {
    std::fflush(nullptr);  // nothing buffered is written twice
    // A failed fork returns false and runs nothing.
    pid_t child = ::fork();
    if (child < 0) return false;
    // In the child, an exception from change becomes exit status 1.
    if (child == 0) {
        int status = 0;
        try {
            change();
        } catch (...) {
            status = 1;
        }
        std::fflush(nullptr);
        ::_exit(status);  // no exit handlers or destructors of this process's objects
    }
    int status = 0;
    // A wait interrupted by a signal is retried; any other wait error gives false.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // True only when the child exited normally with status 0; a child killed by a signal gives
    // false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// KAL_SOURCE_DIR and KAL_BIN_DIR are fixed when this file is compiled.
fs::path SourcePath(std::string_view relative) { return fs::path(KAL_SOURCE_DIR) / relative; }
fs::path TestDataPath(std::string_view relative) { return SourcePath("testdata") / relative; }
fs::path BinPath(std::string_view file) { return fs::path(KAL_BIN_DIR) / file; }

}  // namespace plat::testing
