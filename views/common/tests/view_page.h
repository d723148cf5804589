// A page with one view control, as the view tests use it: a console machine "PC" with the
// views installed, which shows the machine "NB" (its ConnectionName), the scripted desktop that
// records message boxes, and the view's grid read back. Also the control host program run on a
// machine of a copied sample network.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "platform/ui/desktop.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/host.h"

namespace kal::views::testing {

using Texts = std::vector<std::string>;

inline constexpr const char* kOrvanel = "C:\\Program Files\\Kalvorn\\Orvanel\\";
inline constexpr const char* kVersionKeyPath =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10";

// Installs and registers the access control and the view deliverables on `machine`.
inline void InstallViews(const plat::MachinePtr& machine, const Texts& deliverables) {
    Texts all = deliverables;
    all.insert(all.begin(), "KALReach");
    for (const auto& name : all)
        ASSERT_EQ(
            plat::testing::InstallServer(machine, kOrvanel + name + ".ocx", "lib" + name + ".so"),
            win::S_OK)
            << name;
}

// `Desktop`: the scripted desktop, or one derived from it that records more.
template <class Desktop = plat::ui::ScriptedDesktop>
class ViewPageOn : public ::testing::Test {
  protected:
    void SetUp() override {
        NewDesktop();
        pc_ = net_.AddMachine("PC");
        nb_ = net_.AddMachine("NB");
        net_.UseMachine("PC");
        Connect("NB");
    }
    void TearDown() override {
        host_.reset();
        plat::ui::SetDesktop(nullptr);
        // Unloads the servers, so that the next test starts with new module state.
        win::CoFreeUnusedLibraries();
        win::CoFreeUnusedLibraries();
    }

    // The console's ConnectionName.
    void Connect(const std::string& machine) {
        net_.ImportRegistry(pc_, "[" + std::string(kVersionKeyPath) + "]\n\"ConnectionName\"=\"" +
                                     machine + "\"\n");
    }
    // A desktop that has seen nothing yet.
    void NewDesktop() {
        desktop_ = std::make_shared<Desktop>();
        plat::ui::SetDesktop(desktop_);
    }
    // A new page with the view "View1" and a new desktop; the page before goes with its controls.
    plat::ui::HostedControl& Create(const std::string& progId) {
        host_.reset();
        NewDesktop();
        host_ = std::make_unique<plat::ui::ControlHost>();
        auto& view = host_->Create("View1", progId);
        EXPECT_EQ(view.Result(), win::S_OK) << progId << " " << win::HresultText(view.Result());
        return view;
    }
    plat::ui::FlexGrid& Grid() {
        return *host_->Find("View1")->InnerSurface()->FindAs<plat::ui::FlexGrid>("MSHFlexGrid1");
    }
    // The texts of column `col` below the header.
    Texts Column(int col) {
        plat::ui::FlexGrid& grid = Grid();
        Texts texts;
        for (win::LONG r = 1; r < grid.Rows(); ++r) texts.push_back(grid.TextMatrix(r, col));
        return texts;
    }
    Texts Boxes() const {
        Texts boxes;
        for (const auto& e : desktop_->Events("msgbox")) boxes.push_back(e.text);
        return boxes;
    }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr pc_;
    plat::MachinePtr nb_;
    std::shared_ptr<Desktop> desktop_;
    plat::com::Apartment apartment_;
    std::unique_ptr<plat::ui::ControlHost> host_;
};

using ViewPage = ViewPageOn<>;

// Runs the control host program on `machine` with `arguments` (shell words) and the scripted
// desktop; its output, and whether it ended with 0.
inline std::string RunControlHost(const plat::MachinePtr& machine, const std::string& arguments,
                                  bool* succeeded) {
    std::string command = "KAL_DESKTOP=scripted KAL_MACHINE='" + machine->Folder().string() +
                          "' '" + plat::testing::BinPath("controlhost").string() + "' " +
                          arguments + " 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *succeeded = false;
        return out;
    }
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    *succeeded = WEXITSTATUS(pclose(pipe)) == 0;
    return out;
}

}  // namespace kal::views::testing
