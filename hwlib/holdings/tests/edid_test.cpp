// EDID decoding over real monitors' EDIDs (testdata/edid/, MIT, from rpavlik/edid-decode);
// the expected texts are what edid-decode reports for the same files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hwlib/holdings/edid.h"
#include "platform/testing/scratch.h"

namespace {

using kal::holdings::DecodeEdid;
using kal::holdings::EdidTexts;
using kal::holdings::GetEdidManufacturerName;

std::vector<std::uint8_t> ReadEdid(const std::string& file) {
    std::ifstream in(plat::testing::TestDataPath("edid/" + file), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DecodeEdid, EveryRealEdidGivesMakerModelAndSerial) {
    struct Case {
        const char* file;
        std::size_t size;
        const char* maker;
        const char* model;
        const char* serial;
    } cases[] = {
        {"apple-cinemahd-30-dvi.bin", 256, "Apple Computer, Inc.", "Cinema HD", "CY73602KXMP"},
        {"dell-2408wfp-dp.bin", 128, "Dell Computer Corporation", "DELL 2408WFP", "G283H8BI21MS"},
        {"dell-e178wfp-vga.bin", 128, "Dell Computer Corporation", "DELL E178WFP", "G340H86P4FLH"},
        {"dell-p2415q-hdmi2.0.bin", 256, "Dell Computer Corporation", "DELL P2415Q",
         "G3D7F68O0LLB"},
        {"hp-lp2275w-dp.bin", 128, "Hewlett-Packard Company", "HP LP2275w", "CNC8250GSS"},
        {"lg-l206wu-usb-dvi.bin", 128, "LG Electronics Inc.", "L206WU", ""},
        {"samsung-ue40d8000yu-hmdi.bin", 256, "Samsung Electronics Co., Ltd.", "SAMSUNG", ""},
        // Its name is the first descriptor after the timing, at 72: not the first block.
        {"sharp-pn465-dvi.bin", 256, "Sharp Corporation", "PN-465", ""},
        {"sony-kd55xd-hdmi.bin", 256, "Sony Corporation", "SONY TV  *02", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto edid = ReadEdid(c.file);
        ASSERT_EQ(edid.size(), c.size);
        EdidTexts texts;
        std::memset(&texts, 'x', sizeof texts);
        DecodeEdid(edid, texts);
        EXPECT_STREQ(texts.maker, c.maker);
        EXPECT_STREQ(texts.model, c.model);
        EXPECT_STREQ(texts.serial, c.serial);
    }
}

// Descriptor blocks of the Dell 2408WFP (serial at 72, name at 90, range limits at 108) changed
// to show one rule each.
TEST(DecodeEdid, DescriptorRules) {
    auto text = [](const char(&thirteen)[14]) { return std::string(thirteen, 13); };
    struct Case {
        const char* name;
        std::size_t block;
        std::uint8_t tag;
        std::string bytes;  // the 13 text bytes; empty: unchanged
        const char* model;
        const char* serial;
    } cases[] = {
        {"13 characters without a line feed are kept", 90, 0xFC, text("DELL 2408WFPX"),
         "DELL 2408WFPX", "G283H8BI21MS"},
        {"a second name is appended", 108, 0xFC, text("-B\n          "), "DELL 2408WFP-B",
         "G283H8BI21MS"},
        {"a second serial is appended", 108, 0xFF, text("0001\n        "), "DELL 2408WFP",
         "G283H8BI21MS0001"},
        {"other tags are not texts", 72, 0xFE, "", "DELL 2408WFP", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto edid = ReadEdid("dell-2408wfp-dp.bin");
        edid[c.block + 3] = c.tag;
        std::memcpy(edid.data() + c.block + 5, c.bytes.data(), c.bytes.size());
        EdidTexts texts;
        DecodeEdid(edid, texts);
        EXPECT_STREQ(texts.model, c.model);
        EXPECT_STREQ(texts.serial, c.serial);
    }
}

TEST(DecodeEdid, TimingBlocksAndShortSpansGiveNoText) {
    // The Apple's block at 72 is a detailed timing; a byte 3 of 0xFC there is timing data.
    auto apple = ReadEdid("apple-cinemahd-30-dvi.bin");
    apple[72 + 3] = 0xFC;
    EdidTexts texts;
    DecodeEdid(apple, texts);
    EXPECT_STREQ(texts.model, "Cinema HD");

    // A name descriptor in the first block is not looked at.
    auto dell = ReadEdid("dell-2408wfp-dp.bin");
    std::memcpy(dell.data() + 54, dell.data() + 90, 18);
    dell[90 + 3] = 0x10;
    DecodeEdid(dell, texts);
    EXPECT_STREQ(texts.model, "");

    DecodeEdid(std::span(apple).first(100), texts);  // ends inside the block at 90
    EXPECT_STREQ(texts.maker, "Apple Computer, Inc.");
    EXPECT_STREQ(texts.serial, "");
    DecodeEdid({}, texts);
    EXPECT_STREQ(texts.maker, "Unknown Manufacturer ID(0x0000)");
}

TEST(EdidManufacturer, KnownAndUnknownIdsAndTheBufferSize) {
    char name[128];
    GetEdidManufacturerName(0x51, 0xF3, name);
    EXPECT_STREQ(name, "Kalvorn Corporation");
    GetEdidManufacturerName(0x25, 0xE4, name);
    EXPECT_STREQ(name, "I-O DATA DEVICE,INC");
    GetEdidManufacturerName(0x4C, 0x2E, name);
    EXPECT_STREQ(name, "Unknown Manufacturer ID(0x4c2e)");

    char small[8];
    std::memset(small, 'x', sizeof small);
    GetEdidManufacturerName(0x10, 0xAC, std::span(small).first(5));
    EXPECT_STREQ(small, "Dell");
    EXPECT_EQ(small[5], 'x');
}

}  // namespace
