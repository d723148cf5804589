/*
 * Tests FileSystemObject text streams on a scratch machine PC01. Its C: drive is its drive_c
 * folder, which holds Data\old.txt with one CR LF line. Bytes reads a host file back byte for byte
 * for comparison.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/testing/scratch.h"

namespace {

using win::scripting::FileSystemObject;

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        net_.AddMachine("PC01");
        machine_ = net_.UseMachine("PC01");
        net_.WriteFile(machine_, "drive_c/Data/old.txt", "old\r\n");
    }
    std::filesystem::path C(const std::string& relative) {
        return machine_->Folder() / "drive_c" / relative;
    }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr machine_;
    FileSystemObject fso_;
};

TEST_F(FilesTest, LinesEndInCrLfAndAppendKeepsWhatIsThere) {
    // With overwrite the existing old.txt is emptied, so its old line does not appear in the
    // result.
    auto stream = fso_.CreateTextFile("C:\\data\\OLD.TXT", true);  // names match without case
    stream->WriteLine("caf\xE9");                                  // ANSI bytes go out as they are
    stream->WriteLine();
    stream->Close();
    // Appending keeps the two lines just written, and Write adds text with no line end.
    stream = fso_.OpenTextFile("\\Data\\old.txt", win::scripting::ForAppending);
    stream->Write("tail");
    stream->Close();
    EXPECT_EQ(Bytes(C("Data/old.txt")), "caf\xE9\r\n\r\ntail");
    // The closed stream raises on any further write.
    EXPECT_THROW(stream->WriteLine("late"), win::vb::Error);
}

TEST_F(FilesTest, FailuresRaiseTheRuntimesNumbers) {
    net_.WriteFile(machine_, "machine.ini",
                   "[identity]\nos = XP\n[files.deny]\nC:\\Locked = write\n");
    net_.WriteFile(machine_, "drive_c/Locked/in.txt", "keep");
    struct Case {
        const char* path;
        bool append;
        win::LONG number;
    } cases[] = {
        {"C:\\NoSuchFolder\\x.txt", false, 76},
        {"C:\\NoSuchFolder\\x.txt", true, 76},
        {"C:\\Locked\\new.txt", false, 70},
        {"C:\\LOCKED\\in.txt", true, 70},
        {"C:\\Data", false, 70},  // a folder of that name
        {"C:\\Data\\a?b.txt", false, 52},
        {"C:\\Data\\missing.txt", true, 53},  // appending never creates
    };
    // Each case must raise; a call that returns reaches ADD_FAILURE, and a raise has its number
    // compared.
    for (const auto& c : cases) {
        try {
            if (c.append)
                fso_.OpenTextFile(c.path, win::scripting::ForAppending);
            else
                fso_.CreateTextFile(c.path);
            ADD_FAILURE() << c.path << " did not fail";
        } catch (const win::vb::Error& e) {
            EXPECT_EQ(e.Number(), c.number) << c.path;
        }
    }
    // The denied append left the locked file as it was, and the failed append did not create
    // missing.txt.
    EXPECT_EQ(Bytes(C("Locked/in.txt")), "keep");
    EXPECT_FALSE(std::filesystem::exists(C("Data/missing.txt")));
}

TEST_F(FilesTest, WhatCannotBeWrittenFailsAtTheLatestWhenTheStreamCloses) {
    // Z:\dev\full is expected to reach the host's /dev/full, where every write fails with ENOSPC,
    // raised as 61 Disk full.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
    auto stream = fso_.OpenTextFile("Z:\\dev\\full", win::scripting::ForAppending);
    // The line stays pending, so the failure only shows at Close.
    stream->WriteLine("lost");
    try {
        stream->Close();
        ADD_FAILURE() << "closed without its line";
    } catch (const win::vb::Error& e) {
        EXPECT_EQ(e.Number(), win::scripting::kErrDiskFull);
    }
    EXPECT_THROW(stream->WriteLine("late"), win::vb::Error);  // closed all the same
    // A stream dropped without Close still writes its lines.
    fso_.OpenTextFile("C:\\Data\\old.txt", win::scripting::ForAppending)->WriteLine("kept");
    EXPECT_EQ(Bytes(C("Data/old.txt")), "old\r\nkept\r\n");
}

}  // namespace
