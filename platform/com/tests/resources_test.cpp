/*
 * Tests the resource-string server through its dispatch interface. SetUp writes a tab-separated
 * texts file for each of two components onto a scratch machine and links the built shared library
 * at the server's DLL path. It then loads that library and calls its registration entry, so that
 * each test can create the components by ProgID and ask them for numbered texts.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/automation/dispatch.h"
#include "platform/automation/vb.h"
#include "platform/com/com.h"
#include "platform/com/module.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;
namespace fs = std::filesystem;
using plat::testing::ScratchNetwork;

constexpr const char* kServer = "C:\\Program Files\\Kalvorn\\Resources\\KALRES.DLL";

class ResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine_ = net_.AddMachine("PC1");
        net_.UseMachine("PC1");
        // Each line holds a number, a tab and its text. Entry 103 has an empty text, which must
        // come back as an empty string rather than as an error.
        net_.WriteFile(machine_, "drive_c/Program Files/Kalvorn/Resources/KALBasics.txt",
                       "; texts of the standard view\n"
                       "101\tComputer Name was not found from registry.\n"
                       "102\tZweite Zeile: \xC3\xA4\\nund mehr\n"
                       "103\t\n");
        net_.WriteFile(machine_, "drive_c/Program Files/Kalvorn/Resources/KALDump.txt",
                       "101\t<Empty>\n");
        auto host = machine_->HostPath(kServer);
        // The symlink makes the machine's DLL path resolve to the library built for the tests, so
        // LoadLibrary on kServer loads real code.
        fs::create_symlink(plat::testing::BinPath("libkalresources.so"), *host);
        HMODULE module = LoadLibrary(kServer);
        ASSERT_NE(module, nullptr);
        auto reg =
            reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        // Registration must succeed here, or every CreateObject in the tests fails before the
        // texts are ever read.
        ASSERT_EQ(reg(), S_OK);
        FreeLibrary(module);
    }

    // ResourceString as the views write it: the number by reference, the result as text.
    static std::string Text(const ComPtr<IDispatch>& provider, LONG number) {
        // Variant::Ref passes the number by reference, so `id` is a named local that stays alive
        // until Invoke returns.
        Variant id(number);
        return vb::CStr(
            vb::Invoke(provider, "GetResourceString", DISPATCH_METHOD, {Variant::Ref(id)}));
    }

    ScratchNetwork net_;
    plat::MachinePtr machine_;
    plat::com::Apartment apartment_;
};

TEST_F(ResourcesTest, ServesTheNumberedTextsOfEachInstalledComponent) {
    auto basics = vb::CreateObject("KALBasics.clsResources");
    EXPECT_EQ(Text(basics, 101), "Computer Name was not found from registry.");
    // The backslash-n written into the file comes back as a real line break.
    EXPECT_EQ(Text(basics, 102), "Zweite Zeile: \xE4\nund mehr");  // ANSI, with its line break
    EXPECT_EQ(Text(basics, 103), "");
    EXPECT_EQ(Text(vb::CreateObject("KALDump.clsResources"), 101), "<Empty>");
}

TEST_F(ResourcesTest, MissingNumbersFailAndMissingComponentsCannotBeCreated) {
    auto basics = vb::CreateObject("KALBasics.clsResources");
    try {
        // Number 104 is absent from the file, so the call raises error 326 with the identifier
        // quoted in its description.
        Text(basics, 104);
        ADD_FAILURE() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 326);
        EXPECT_EQ(e.Description(), "Resource with identifier '104' not found");
    }
    try {
        // A component that has no texts file cannot be created at all and fails with error number
        // 429.
        vb::CreateObject("KALPieces.clsResources");
        ADD_FAILURE() << "created";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 429);
    }
    // A texts file removed after registration: the object exists, every text fails.
    fs::remove(*machine_->HostPath("C:\\Program Files\\Kalvorn\\Resources\\KALDump.txt"));
    EXPECT_THROW(Text(vb::CreateObject("KALDump.clsResources"), 101), vb::Error);
}

}  // namespace
