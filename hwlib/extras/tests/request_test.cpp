// The request flow every option-device class shares, driven by readings of a few test items on
// a real namespace: instances built on its class definitions, sent to a sink, picked by key.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "hwlib/extras/request.h"
#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/wmi/security.h"

namespace {

using namespace win;
using namespace kal::extras;

// Shaped as the option-device classes are: the key on an abstract base.
const char kTestClasses[] = R"(
[Abstract] class Test_Base { [key] string Index; };
class Test_Option : Test_Base { string Name; sint32 Size; uint8 Code; };
)";

// What a sink saw: each instance as "Index:Name:Size:Code" (Null as "-"), then the statuses.
class RecordingSink final : public plat::ComObject<IWbemObjectSink> {
  public:
    // Describes each delivered object in arrival order, so `instances` keeps the order in which
    // the flow sent them; returning S_OK lets the flow go on delivering.
    HRESULT Indicate(LONG count, IWbemClassObject** objects) override {
        for (LONG i = 0; i < count; ++i) instances.push_back(Describe(objects[i]));
        return S_OK;
    }
    // Completion must come with no parameter text and no error object. Each call appends one
    // result, so the size of `statuses` counts how many times completion was reported, which can
    // be zero.
    HRESULT SetStatus(LONG flags, HRESULT result, const char* param,
                      IWbemClassObject* object) override {
        EXPECT_EQ(flags, WBEM_STATUS_COMPLETE);
        EXPECT_EQ(param, nullptr);
        EXPECT_EQ(object, nullptr);
        statuses.push_back(result);
        return S_OK;
    }
    // Reads the four properties in a fixed order. Strings are copied as text, uint8 gets a "b"
    // prefix and anything else is read as a 32-bit integer. For item k = 1 this gives
    // "2:-:-1:b201": key 2, Null name, size -1 and code 201.
    static std::string Describe(IWbemClassObject* o) {
        std::string out;
        for (const char* name : {"Index", "Name", "Size", "Code"}) {
            Variant v;
            if (!out.empty()) out += ":";
            // A failed Get, as for a property the class lacks, and a Null value both print as "-".
            if (FAILED(o->Get(name, 0, &v, nullptr, nullptr)) || v.IsNull())
                out += "-";
            else if (v.Type() == VT_BSTR)
                out += v.AsString();
            else if (v.Type() == VT_UI1)
                out += "b" + std::to_string(v.AsUI1());
            else
                out += std::to_string(v.AsI4());
        }
        return out;
    }
    std::vector<std::string> instances;
    std::vector<HRESULT> statuses;
};

// The test readings: gItems items, the one at gFailAt built with a property its class lacks.
int gItems = 0;
// Items are numbered from 0, so -1 means no item gets the extra property.
int gFailAt = -1;
// Picked by k % 4. The empty entry at index 1 checks that PutTextIfNotEmpty leaves Name Null
// instead of storing "".
const char* const kNames[] = {"alpha", "", "gamma", "delta"};

// Item k gets key k + 1 (PutIndex(0) shows up as "1"), Size -k and Code 200 + k. The cast keeps
// Code within uint8 for the k ≤ 40 used here, for example k = 31 gives b231. On the item at
// gFailAt the builder's Result carries the error from setting an undeclared property.
HRESULT BuildItem(const Request& request, int k, IWbemClassObject** out) {
    InstanceBuilder b(request, out);
    b.PutIndex(k);
    b.PutTextIfNotEmpty("Name", kNames[k % 4]);
    b.PutLong("Size", -k);
    b.PutByte("Code", static_cast<std::uint8_t>(200 + k));
    if (k == gFailAt) b.PutText("Missing", "x");
    return b.Result();
}

// Offers items in order and stops as soon as the walker refuses one. The reading still reports
// Done, so any early end is judged by the walker and not by this function.
ReadOutcome ReadItems(const Request& request, ItemWalker& items) {
    for (int k = 0; k < gItems; ++k) {
        // The walker gets a way to build the item, not a built object. In retrieval a failing item
        // 1 does not stop key 3 from being found.
        auto build = [&](IWbemClassObject** out) { return BuildItem(request, k, out); };
        if (!items.Item(k, build)) break;
    }
    return ReadOutcome::Done;
}
// An enumeration over a reading with no instance still succeeds and reports completion once, as
// the table in ReadingsThatEndEarly shows.
ReadOutcome ReadNothing(const Request&, ItemWalker&) {
    return ReadOutcome::NoInstance;
}
// A failed reading is returned as WBEM_E_FAILED with no completion status reported to the sink.
ReadOutcome ReadFailing(const Request&, ItemWalker&) {
    return ReadOutcome::Failed;
}

// Keyed: retrieval matches the request key against each item's Index.
constexpr ServedClass kKeyed{"Test_Option", true, ReadItems};
// Not keyed: retrieval returns the first item whatever key is asked for.
constexpr ServedClass kSingle{"Test_Option", false, ReadItems};

class ExtrasRequest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test classes are appended to the copied machine's cimv2 definitions before it is
        // selected and connected to, so the namespace declares Test_Option next to the sample
        // classes.
        auto m = net_.CopyMachine(plat::testing::SourcePath("samples/network/NB-SALES01"), "NB");
        std::ofstream(m->Folder() / "wmi/root_cimv2.mof", std::ios::app) << kTestClasses;
        net_.UseMachine("NB");
        ComPtr<IWbemLocator> locator;
        // Uses the multithreaded apartment that the apartment_ member opened.
        ASSERT_EQ(plat::com::CreateInstance(CLSID_WbemLocator, locator), S_OK);
        ASSERT_EQ(locator->ConnectServer("root\\cimv2", nullptr, nullptr, nullptr, 0, nullptr,
                                         nullptr, nspace_.GetAddressOf()),
                  S_OK);
        // Both globals outlive each test and are changed by some tests, so they are reset here to
        // 3 items with none failing.
        gItems = 3;
        gFailAt = -1;
    }

    // Every request uses the fixture's one namespace. The flag says whether the request is a
    // retrieval.
    Request MakeRequest(const char* cls = "Test_Option", bool retrieval = false) {
        return Request{nspace_.Get(), cls, nullptr, retrieval};
    }

    // The retrieval's result and the instance it built, described.
    std::pair<HRESULT, std::string> Retrieve(const ServedClass& cls, const char* key) {
        IWbemClassObject* out = reinterpret_cast<IWbemClassObject*>(0x1234);
        HRESULT hr = RetrieveInstance(cls, MakeRequest("Test_Option", true), key, &out);
        std::string text = out ? RecordingSink::Describe(out) : "<none>";
        // The caller owns the returned reference.
        if (out) out->Release();
        return {hr, text};
    }

    // Members are built in this order and destroyed in reverse, so the namespace is released
    // before the apartment closes and the scratch network goes last.
    plat::testing::ScratchNetwork net_;
    plat::com::Apartment apartment_{COINIT_MULTITHREADED};
    ComPtr<IWbemServices> nspace_;
};

// Item k = 0 gives "1:alpha:0:b200", item k = 1 gives "2:-:-1:b201" and item k = 2 gives
// "3:gamma:-2:b202".
TEST_F(ExtrasRequest, EnumerationSendsEachItemWithItsIndex) {
    auto sink = ComPtr<RecordingSink>(new RecordingSink);
    EXPECT_EQ(EnumerateInstances(kKeyed, MakeRequest(), sink.Get()), WBEM_S_NO_ERROR);
    // An empty text is left Null; integers keep their CIM types.
    EXPECT_EQ(sink->instances,
              (std::vector<std::string>{"1:alpha:0:b200", "2:-:-1:b201", "3:gamma:-2:b202"}));
    EXPECT_EQ(sink->statuses, std::vector<HRESULT>{WBEM_S_NO_ERROR});
}

TEST_F(ExtrasRequest, EnumerationEndsAtAFailingBuilderWithItsResult) {
    // Item 0 is delivered. Item 1's builder fails, and its WBEM_E_NOT_FOUND becomes both the
    // return value and the only status; item 2 is never sent.
    gFailAt = 1;
    auto sink = ComPtr<RecordingSink>(new RecordingSink);
    EXPECT_EQ(EnumerateInstances(kKeyed, MakeRequest(), sink.Get()), WBEM_E_NOT_FOUND);
    EXPECT_EQ(sink->instances, std::vector<std::string>{"1:alpha:0:b200"});
    EXPECT_EQ(sink->statuses, std::vector<HRESULT>{WBEM_E_NOT_FOUND});
}

TEST_F(ExtrasRequest, ReadingsThatEndEarly) {
    struct Case {
        ReadFn read;
        HRESULT result;
        std::vector<HRESULT> statuses;
    } cases[] = {
        {ReadNothing, WBEM_S_NO_ERROR, {WBEM_S_NO_ERROR}},
        {ReadFailing, WBEM_E_FAILED, {}},
    };
    for (const auto& c : cases) {
        auto sink = ComPtr<RecordingSink>(new RecordingSink);
        // Each case builds a keyed class around its own reading.
        EXPECT_EQ(EnumerateInstances({"Test_Option", true, c.read}, MakeRequest(), sink.Get()),
                  c.result);
        EXPECT_TRUE(sink->instances.empty());
        EXPECT_EQ(sink->statuses, c.statuses);
        // Neither early end produces an instance to retrieve, and the out pointer is left null.
        IWbemClassObject* out = nullptr;
        EXPECT_EQ(RetrieveInstance({"Test_Option", true, c.read}, MakeRequest(), "1", &out),
                  WBEM_E_NOT_FOUND);
        EXPECT_EQ(out, nullptr);
    }
}

// Building fails on a class the namespace does not define, and WBEM_E_FAILED is both returned and
// reported.
TEST_F(ExtrasRequest, BuildingOnAClassTheNamespaceLacksFails) {
    auto sink = ComPtr<RecordingSink>(new RecordingSink);
    EXPECT_EQ(EnumerateInstances(kKeyed, MakeRequest("Test_Absent"), sink.Get()), WBEM_E_FAILED);
    EXPECT_TRUE(sink->instances.empty());
    EXPECT_EQ(sink->statuses, std::vector<HRESULT>{WBEM_E_FAILED});
}

// Keys are compared as exact text, so "01", "1 " and "" match no Index even though 1 exists.
TEST_F(ExtrasRequest, RetrievalPicksTheItemByItsKey) {
    struct Case {
        const ServedClass* cls;
        const char* key;
        HRESULT result;
        const char* instance;
    } cases[] = {
        {&kKeyed, "2", S_OK, "2:-:-1:b201"},
        {&kKeyed, "1", S_OK, "1:alpha:0:b200"},
        {&kKeyed, "3", S_OK, "3:gamma:-2:b202"},
        {&kKeyed, "4", WBEM_E_NOT_FOUND, "<none>"},
        {&kKeyed, "01", WBEM_E_NOT_FOUND, "<none>"},
        {&kKeyed, "1 ", WBEM_E_NOT_FOUND, "<none>"},
        {&kKeyed, "", WBEM_E_NOT_FOUND, "<none>"},
        // A class with one instance gives it for any key.
        {&kSingle, "7", S_OK, "1:alpha:0:b200"},
        {&kSingle, "x", S_OK, "1:alpha:0:b200"},
    };
    for (const auto& c : cases) {
        auto [hr, text] = Retrieve(*c.cls, c.key);
        EXPECT_EQ(hr, c.result) << c.key;
        EXPECT_EQ(text, c.instance) << c.key;
    }

    // Key "2" is item 1, whose builder now fails, so nothing is returned. Key "3" is still found.
    gFailAt = 1;
    EXPECT_EQ(Retrieve(kKeyed, "2"), std::make_pair(WBEM_E_NOT_FOUND, std::string("<none>")));
    EXPECT_EQ(Retrieve(kKeyed, "3").first, S_OK);
    // With 40 items, key 32 is item k = 31: the name is kNames[3], size -31 and code 231. Key 33
    // is not found, so retrieval does not look past key 32.
    gItems = 40;
    EXPECT_EQ(Retrieve(kKeyed, "32").second, "32:delta:-31:b231");
    EXPECT_EQ(Retrieve(kKeyed, "33").first, WBEM_E_NOT_FOUND) << "keys go to 32";
    // With no items, even a class that is not keyed has nothing to return.
    gItems = 0;
    EXPECT_EQ(Retrieve(kSingle, "1").first, WBEM_E_NOT_FOUND);
}

TEST_F(ExtrasRequest, RequestsOnSeveralThreadsShareOnlyTheNamespace) {
    std::vector<std::vector<std::string>> seen(4);
    // Each thread opens its own apartment and writes only to its own slot in seen, so no lock is
    // needed. All threads share the fixture's namespace through MakeRequest.
    auto run = [&](std::size_t t) {
        plat::com::Apartment apartment(COINIT_MULTITHREADED);
        for (int i = 0; i < 20; ++i) {
            auto sink = ComPtr<RecordingSink>(new RecordingSink);
            EnumerateInstances(kKeyed, MakeRequest(), sink.Get());
            for (const auto& text : sink->instances) seen[t].push_back(text);
            seen[t].push_back(Retrieve(kKeyed, "2").second);
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) threads.emplace_back(run, t);
    for (auto& th : threads) th.join();
    std::vector<std::string> once = {"1:alpha:0:b200", "2:-:-1:b201", "3:gamma:-2:b202",
                                     "2:-:-1:b201"};
    for (const auto& texts : seen) {
        // Each of the 20 rounds adds 3 enumerated instances and 1 retrieved instance, giving 80
        // texts.
        ASSERT_EQ(texts.size(), 80u);
        for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], once[i % 4]) << i;
    }
}

TEST_F(ExtrasRequest, SampleClassDefinitionsTakeEachKindOfValue) {
    IWbemClassObject* out = nullptr;
    // Kalvorn_BatteryPack comes from the sample machine's definitions, not from kTestClasses.
    InstanceBuilder b(MakeRequest("Kalvorn_BatteryPack"), &out);
    b.PutIndex(0);
    b.PutText("PackType", "Internal Battery");
    b.PutLong("DesignedCapacity", 4400);
    b.PutByte("OEMInformation", 7);
    ASSERT_EQ(b.Result(), S_OK);
    ASSERT_NE(out, nullptr);
    Variant v;
    EXPECT_EQ(out->Get("OEMInformation", 0, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(v.AsUI1(), 7);
    // Index is stored as text: PutIndex(0) gives "1".
    EXPECT_EQ(out->Get("Index", 0, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(v.AsString(), "1");
    out->Release();
}

// The class is the text before the '.', and the key comes from the first double-quoted value
// whatever property names it: a quoted "1.5" gives key "1", and trailing text is ignored.
// Unquoted, single-quoted or unclosed values, the empty path and a null path are refused.
TEST(ExtrasObjectPath, CutIntoClassAndKey) {
    struct Case {
        const char* path;
        bool parsed;
        const char* cls;
        const char* key;
    } cases[] = {
        {"Kalvorn_ExternalMonitor.Index=\"2\"", true, "Kalvorn_ExternalMonitor", "2"},
        {"Kalvorn_LCDPanel.Index=\"7\"", true, "Kalvorn_LCDPanel", "7"},
        {"Kalvorn_DiskDrive.Index=\"1.5\"", true, "Kalvorn_DiskDrive", "1"},
        {"Kalvorn_DiskDrive.Index=\"\"", true, "Kalvorn_DiskDrive", ""},
        {"Kalvorn_DiskDrive.Anything=\"3\" trailing", true, "Kalvorn_DiskDrive", "3"},
        {"Kalvorn_DiskDrive.Index=1", false, nullptr, nullptr},
        {"Kalvorn_DiskDrive.Index='1'", false, nullptr, nullptr},
        {"Kalvorn_DiskDrive.Index=\"1", false, nullptr, nullptr},
        {"", false, nullptr, nullptr},
        {nullptr, false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        ParsedPath parsed;
        ASSERT_EQ(ParseObjectPath(c.path, parsed), c.parsed) << (c.path ? c.path : "null");
        if (!c.parsed) continue;
        EXPECT_STREQ(parsed.className, c.cls);
        EXPECT_STREQ(parsed.key, c.key);
    }

    // The working copy holds 261 characters; a longer path is refused, not cut.
    std::string fits = "Kalvorn_DiskDrive.Index=\"" + std::string(235, '1') + "\"";
    // The prefix is 25 characters, so 25 + 235 + 1 = 261, one less than kObjectPathRoom.
    ASSERT_EQ(fits.size(), kObjectPathRoom - 1);
    ParsedPath parsed;
    EXPECT_TRUE(ParseObjectPath(fits.c_str(), parsed));
    EXPECT_EQ(std::string(parsed.key).size(), 235u);
    std::string tooLong = "Kalvorn_DiskDrive.Index=\"" + std::string(236, '1') + "\"";
    // One more character gives 262, which is refused instead of truncated.
    EXPECT_FALSE(ParseObjectPath(tooLong.c_str(), parsed));
}

TEST(ExtrasImpersonation, RefusedUnlessTheClientAllowsImpersonationAndAlwaysReverted) {
    // Outside any client call the thread reports level 4, and the same level is expected after
    // each revert below.
    EXPECT_EQ(GetImpersonationLevel(), 4) << "outside a request the thread is itself";
    {
        ClientImpersonation client;
        // Begin fails when no client call is in progress.
        EXPECT_FALSE(client.Begin()) << "no client to impersonate";
    }
    struct Case {
        DWORD clientLevel;
        bool served;
        int levelInside;
    } cases[] = {
        {RPC_C_IMP_LEVEL_ANONYMOUS, true, 1},
        {RPC_C_IMP_LEVEL_IDENTIFY, false, 4},
        {RPC_C_IMP_LEVEL_IMPERSONATE, true, 3},
        {RPC_C_IMP_LEVEL_DELEGATE, true, 4},
    };
    for (const auto& c : cases) {
        // Simulates an incoming client call at the given level for the rest of this loop body.
        plat::wmi::ClientCall call(c.clientLevel);
        {
            // Ending this scope must revert, as the check after it shows. Identify is the one
            // level refused, and the thread then stays at level 4.
            ClientImpersonation client;
            EXPECT_EQ(client.Begin(), c.served) << c.clientLevel;
            EXPECT_EQ(GetImpersonationLevel(), c.levelInside) << c.clientLevel;
        }
        EXPECT_EQ(GetImpersonationLevel(), 4) << "reverted after level " << c.clientLevel;
    }
}

}  // namespace
