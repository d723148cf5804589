// Scratch networks for tests: a temporary network folder that is removed with the object, and
// machines made in it from fixture folders or in code. Tests never touch the sample network.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace plat::testing {

class ScratchNetwork {
public:
    ScratchNetwork();
    ~ScratchNetwork();
    ScratchNetwork(const ScratchNetwork&) = delete;
    ScratchNetwork& operator=(const ScratchNetwork&) = delete;

    const fs::path& Root() const { return root_; }

    // A new machine folder with a machine.ini naming its Windows version ("XP", "2000" ...).
    MachinePtr AddMachine(std::string_view name, std::string_view os = "XP");
    // A copy of a fixture machine folder under a name of its own.
    MachinePtr CopyMachine(const fs::path& fixture, std::string_view name);
    // A copy of every machine folder of a fixture network.
    void CopyNetwork(const fs::path& network);

    // Makes `name` the process's local machine until the next call or the end of the network.
    MachinePtr UseMachine(std::string_view name);

    // Writes a file of a machine folder, creating its folders, as the next program started
    // finds it: this process forgets what it remembered of machines' files (ForgetHostPaths).
    // A change made while a program runs is InAnotherProcess's.
    void WriteFile(const MachinePtr& machine, std::string_view relative, std::string_view text);
    // Applies regedit text to a machine's registry (the header line is added when missing).
    void ImportRegistry(const MachinePtr& machine, std::string_view regText);

private:
    fs::path root_;
};

// Runs `change` in a child process, as another program on the machine would, and waits for it;
// false when it threw or the child did not end well. Nothing this process remembers is told.
bool InAnotherProcess(const std::function<void()>& change);

// A file of the repository's sources or of the shared real-world test data.
fs::path SourcePath(std::string_view relative);
fs::path TestDataPath(std::string_view relative);
fs::path BinPath(std::string_view file);

}  // namespace plat::testing
