// The two editors as a page uses them: created by ProgID on a host, edited by a user, their
// public method called by script, every box answered by the scripted desktop; what they wrote
// is read back by another process.
#include <gtest/gtest.h>

#include <fstream>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "platform/ui/desktop.h"
#include "platform/ui/host.h"

namespace {

using namespace win;
using Texts = std::vector<std::string>;

// Install folder for the servers: SetUp registers each one as this folder plus "<name>.ocx",
// backed by the shared library "lib<name>.so".
constexpr const char* kOrvanel = "C:\\Program Files\\Kalvorn\\Orvanel\\";
constexpr const char* kKeeper = "KALKeeper.KALKeeperCtl";
constexpr const char* kKeeperQD = "KALKeeperQD.KALKeeperCtl";
// The general-information editor is created by this ProgID; its class part is the same as the two
// owner-string editions, so only the library name tells them apart.
constexpr const char* kOverview = "KALOverview.KALKeeperCtl";

// The stand-in texts differ from the built-in English ones, so that a test sees which it got.
const std::map<int, std::string> kTexts = {
    {101, "No machine."},
    {102, "No object."},
    {106, "General Info"},
    {107, "Owner"},
    {111, "Over 512."},
    {112, "Over 128"},
    {113, "Over 64"},
    {114, "Over 200."},
    {115, "Denied."},
    {116, "Done."},
    {202, ": name"},
    {203, ": location"},
    {204, ": phone"},
    {301, "Write the owner string?"},
    {302, "Write the general information?"},
    {401, "Name:"},
    {402, "Location:"},
    {403, "User:"},
    {404, "Phone:"},
};

// The classes as the provider outside the system declares them; a class derived from the
// written one holds an instance whose write the machine can refuse on its own.
const std::string kClasses = R"(
[Abstract] class Kalvorn_ManageElement { [key] string Index; };
class Kalvorn_OwnerString : Kalvorn_ManageElement { string OwnerString; };
class Kalvorn_OwnerStringLocked : Kalvorn_OwnerString { };
class Kalvorn_OwnerStringQD : Kalvorn_ManageElement { string OwnerString; };
)";

// Builds the MOF for the general-information class and a class derived from it. locationType sets
// the declared type of SystemLocation: GeneralClass("uint32") gives "uint32 SystemLocation;", so a
// text written there fails, which "a later write fails" relies on.
std::string GeneralClass(const char* locationType = "string") {
    return std::string("class DMTF_GeneralInformation { [key] string Index; string SystemName; ") +
           locationType +
           " SystemLocation; string SystemPrimaryUserName; string SystemPrimaryUserPhone; };\n"
           "class DMTF_GeneralInformationLocked : DMTF_GeneralInformation { };\n";
}

// Builds the text of one message-box event, the form compared with Shown(): Box("Owner", "Done.")
// is "Owner | Done. | 0 | OK". Confirmation prompts are built with style 260 and the answer "Yes"
// or "No".
std::string Box(const std::string& title, const std::string& text, int style = 0,
                const char* answer = "OK") {
    return title + " | " + text + " | " + std::to_string(style) + " | " + answer;
}

class EditorTest : public ::testing::Test {
  protected:
    // Two machines share the scratch network: the test runs as PC and ConnectionName on PC names
    // NB, so the editors read and write NB's repository. A failed server install stops the test
    // here, before any control is created.
    void SetUp() override {
        pc_ = net_.AddMachine("PC");
        nb_ = net_.AddMachine("NB");
        net_.UseMachine("PC");
        Connect("NB");
        for (const char* name : {"KALReach", "KALKeeper", "KALKeeperQD", "KALOverview"})
            ASSERT_EQ(plat::testing::InstallServer(pc_, std::string(kOrvanel) + name + ".ocx",
                                                   std::string("lib") + name + ".so"),
                      S_OK)
                << name;
        // A new scripted desktop starts with no recorded boxes and no queued answers; tests
        // replace it again per case for the same reason.
        desktop_ = plat::ui::UseScriptedDesktop();
    }
    // Tests also call this themselves between cases, and the framework calls it again at the end,
    // so it must stand being run more than once.
    void TearDown() override {
        plat::ui::SetDesktop(nullptr);
        // Unloads the servers, so that the next test starts with new module state.
        CoFreeUnusedLibraries();
        CoFreeUnusedLibraries();
    }

    // The editors take their target machine from this registry value; naming a machine the network
    // lacks, as Connect("GONE") does, makes object creation fail.
    void Connect(const std::string& machine) {
        net_.ImportRegistry(pc_,
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n"
                            "\"ConnectionName\"=\"" +
                                machine + "\"\n");
    }
    // Without these resources the editors fall back to their built-in English texts, which the
    // *WithoutTexts tests expect.
    void WithTexts() {
        ASSERT_EQ(plat::testing::InstallResources(pc_, "KALKeeperInf", kTexts), S_OK);
    }
    // Replaces NB's whole repository, so each case starts from only the classes and instances it
    // lists.
    void Repository(const std::string& mof) { net_.WriteFile(nb_, "wmi/root_cimv2.mof", mof); }

    // Every Act and Call addresses the control by the name "Editor1". EXPECT rather than ASSERT
    // lets the test go on and report later mismatches too.
    plat::ui::HostedControl& Create(plat::ui::ControlHost& host, const char* progId) {
        auto& control = host.Create("Editor1", progId);
        EXPECT_EQ(control.Result(), S_OK) << progId;
        return control;
    }
    static plat::ui::TextBox& Field(plat::ui::HostedControl& control, const char* name) {
        return *control.InnerSurface()->FindAs<plat::ui::TextBox>(name);
    }
    // Types into a box, answers the confirmation and calls the public method as script does.
    void Save(plat::ui::ControlHost& host, const char* method, const char* answer = "Yes") {
        // The answer is queued before the call because the confirmation box is raised inside the
        // call and takes the next queued answer.
        desktop_->Push(std::string("msgbox ") + answer);
        // The public method returns an empty value in every outcome; success, denial or refusal
        // shows only in the boxes and the stored data.
        EXPECT_TRUE(host.Call("Editor1", method).IsEmpty());
    }
    Texts Shown() const {
        Texts out;
        // Collects every box recorded since desktop_ was last replaced, in the order shown.
        for (const auto& e : desktop_->Events("msgbox")) out.push_back(e.text);
        return out;
    }

    // What another process finds on NB: one property of every instance of a class.
    Texts ReadBack(const std::string& cls, const std::string& property) const {
        // Runs wmic as a separate process against NB's folder, so the values come from what was
        // stored, not from the editor's memory. stderr is dropped, so a failed run gives no
        // values.
        std::string command = "KAL_MACHINE='" + (net_.Root() / "NB").string() + "' '" +
                              plat::testing::BinPath("wmic").string() + "' path " + cls + " get " +
                              property + " /format:list 2>/dev/null";
        Texts values;
        FILE* pipe = popen(command.c_str(), "r");
        // Returned as a value so that the comparison fails with a visible message.
        if (!pipe) return {"popen failed"};
        // Large enough for a 40000-character value on one line; a longer line would be split over
        // several fgets calls and its later parts lost.
        char line[70000];
        const std::string prefix = property + "=";
        while (std::fgets(line, sizeof line, pipe)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            // Only lines that begin with "Property=" count. A multi-line value yields only its
            // first line: "Room 9\nShelf 2" reads back as "Room 9".
            if (text.rfind(prefix, 0) == 0) values.push_back(text.substr(prefix.size()));
        }
        pclose(pipe);
        return values;
    }

    // Holds PC and NB and their settings for the whole test, across the TearDown calls made
    // between cases.
    plat::testing::ScratchNetwork net_;
    plat::MachinePtr pc_, nb_;
    plat::com::Apartment apartment_;
    std::shared_ptr<plat::ui::ScriptedDesktop> desktop_;
};

// ---- the owner-string editor ----

TEST_F(EditorTest, OwnerStringOutcomes) {
    // The prompt as recorded when the user answers Yes.
    const std::string prompt = Box("Owner", "Write the owner string?", 260, "Yes");
    // One row per outcome. instances is appended to kClasses; stored is read from
    // Kalvorn_OwnerString, which also lists instances of the derived locked class.
    struct Case {
        const char* name;
        std::string instances;
        const char* refuse;  // the class whose writes the machine refuses
        const char* answer;
        std::string shownAtStart;
        Texts boxes;  // after the start
        std::string boxAfter;
        Texts stored;
    } cases[] = {
        {"accepted",
         R"(instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "old"; };)",
         nullptr,
         "Yes",
         "old",
         {prompt, Box("Owner", "Done.")},
         "edited",
         {"edited"}},
        {"access denied",
         R"(instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "old"; };)",
         "Kalvorn_OwnerString",
         "Yes",
         "old",
         {prompt, Box("Owner", "Denied.")},
         "old",
         {"old"}},
        {"cancelled",
         R"(instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "old"; };)",
         nullptr,
         "No",
         "old",
         {Box("Owner", "Write the owner string?", 260, "No")},
         "edited",
         {"old"}},
        // A Null value is no value: the read goes on and the write stores over it.
        {"null value",
         R"(instance of Kalvorn_OwnerString { Index = "1"; OwnerString = NULL; };)",
         nullptr,
         "Yes",
         "",
         {prompt, Box("Owner", "Done.")},
         "edited",
         {"edited"}},
        // Nothing was written: that is a failure, not "Registered.".
        {"no instance", "", nullptr, "Yes", "", {prompt, Box("Owner", "No object.")}, "", {}},
        {"one of several refuses",
         R"(instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "a"; };
            instance of Kalvorn_OwnerStringLocked { Index = "2"; OwnerString = "b"; };)",
         "Kalvorn_OwnerStringLocked",
         "Yes",
         "b",
         {prompt, Box("Owner", "Denied.")},
         "b",
         {"edited", "b"}},
    };
    // Installed once: TearDown unloads the servers but leaves the resources on PC.
    WithTexts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Repository(kClasses + c.instances);
        // NB's deny settings outlive each case, so both classes are cleared before the one refused
        // class, if any, is set to "write".
        nb_->SetSetting("wmi.deny", "Kalvorn_OwnerString", "");
        nb_->SetSetting("wmi.deny", "Kalvorn_OwnerStringLocked", "");
        if (c.refuse) nb_->SetSetting("wmi.deny", c.refuse, "write");
        desktop_ = plat::ui::UseScriptedDesktop();
        {
            plat::ui::ControlHost host;
            auto& editor = Create(host, kKeeper);
            // With two instances the box shows the last one's value, as "one of several refuses"
            // shows with "b".
            EXPECT_EQ(Field(editor, "OwnerText").Text(), c.shownAtStart);
            EXPECT_TRUE(Shown().empty());
            // An empty reply means the text box took the typing; a locked box answers with a
            // message instead.
            EXPECT_EQ(host.Act("Editor1", "type", "OwnerText edited"), "");
            Save(host, "OwnerString", c.answer);
            EXPECT_EQ(Shown(), c.boxes);
            // The box after the save: kept as typed when written or cancelled, put back to the
            // stored value after a denial.
            EXPECT_EQ(Field(editor, "OwnerText").Text(), c.boxAfter);
        }
        EXPECT_EQ(ReadBack("Kalvorn_OwnerString", "OwnerString"), c.stored);
        // Unloads the servers so that the next case starts with new module state, and with it a
        // new stored owner string.
        TearDown();
    }
}

// The second instance is Null: the read goes on past it, and the save still writes it.
TEST_F(EditorTest, EveryInstanceIsStoredWithItsOwnValueFirst) {
    WithTexts();
    Repository(kClasses + R"(instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "one"; };
                             instance of Kalvorn_OwnerString { Index = "2"; OwnerString = NULL; };)");
    plat::ui::ControlHost host;
    auto& editor = Create(host, kKeeper);
    // The box shows "" because the Null instance is read last and its empty value replaces "one".
    EXPECT_EQ(Field(editor, "OwnerText").Text(), "") << "the last instance wins";
    // The doubled backslash reaches the host as backslash-n, and the host types it as a line
    // break.
    host.Act("Editor1", "type", "OwnerText line 1\\nline 2");
    Save(host, "OwnerString");
    // Two puts per instance, in instance order; the test name says the first of each pair carries
    // that instance's own value.
    EXPECT_EQ(nb_->Journal("wmi.put"),
              (Texts{"Kalvorn_OwnerString.Index=\"1\"", "Kalvorn_OwnerString.Index=\"1\"",
                     "Kalvorn_OwnerString.Index=\"2\"", "Kalvorn_OwnerString.Index=\"2\""}));
    EXPECT_EQ(ReadBack("Kalvorn_OwnerString", "OwnerString"), (Texts{"line 1", "line 1"}));
}

// Each edition has its own class and limit: 512 for the default one, 200 for QD.
TEST_F(EditorTest, LengthLimitsOfBothEditions) {
    WithTexts();
    Repository(kClasses + R"(instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "old"; };
                             instance of Kalvorn_OwnerStringQD { Index = "1"; OwnerString = "old"; };)");
    struct Edition {
        const char* progId;
        const char* cls;
        std::size_t max;
        const char* tooLong;
    } editions[] = {{kKeeper, "Kalvorn_OwnerString", 512, "Over 512."},
                    {kKeeperQD, "Kalvorn_OwnerStringQD", 200, "Over 200."}};
    for (const auto& e : editions) {
        SCOPED_TRACE(e.progId);
        desktop_ = plat::ui::UseScriptedDesktop();
        plat::ui::ControlHost host;
        auto& editor = Create(host, e.progId);
        // Exactly the limit is accepted and written.
        const std::string longest(e.max, 'x');
        host.Act("Editor1", "type", "OwnerText " + longest);
        Save(host, "OwnerString");
        EXPECT_EQ(ReadBack(e.cls, "OwnerString"), Texts{longest});
        // One more character, and one beyond a 16-bit count: refused before the prompt.
        for (std::size_t n : {e.max + 1, std::size_t{40000}}) {
            host.Act("Editor1", "type", "OwnerText " + std::string(n, 'y'));
            // A refused length still returns an empty value: no prompt is shown and nothing is
            // written.
            EXPECT_TRUE(host.Call("Editor1", "OwnerString").IsEmpty());
            // The box goes back to the last value written, the max-length string, not to the
            // instance's original "old".
            EXPECT_EQ(Field(editor, "OwnerText").Text(), longest);
        }
        // For QD, 201 characters gives "Over 200." with no prompt before it; only the first save
        // produced a prompt and "Done.".
        EXPECT_EQ(Shown(),
                  (Texts{Box("Owner", "Write the owner string?", 260, "Yes"), Box("Owner", "Done."),
                         Box("Owner", e.tooLong), Box("Owner", e.tooLong)}));
    }
}

// The control host program, as a page's user types: a quoted text is typed without its quotes,
// as a call's quoted argument is passed.
TEST_F(EditorTest, ControlHostTypesQuotedWordsAsACallTakesThem) {
    // Runs the standalone control host program with the answers in a file; that process works on
    // PC's folder.
    WithTexts();
    Repository(kClasses +
               R"(instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "old"; };)");
    const auto script = net_.Root() / "answers.txt";
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {R"('type OwnerText "Test  owner"')", "Test  owner"},
        {R"('type OwnerText plain words')", "plain words"},
        {R"('type OwnerText "say \"hi\""')", "say \"hi\""},
    };
    for (const auto& c : cases) {
        std::ofstream(script) << "msgbox Yes\n";  // each answer is taken from the file
        // The outer single quotes are for the shell; the double quotes inside are the host's own
        // quoting, so 'type OwnerText "Test  owner"' keeps both spaces.
        std::string command = "KAL_DESKTOP=scripted KAL_DESKTOP_SCRIPT='" + script.string() +
                              "' KAL_MACHINE='" + pc_->Folder().string() + "' '" +
                              plat::testing::BinPath("controlhost").string() + "' " + kKeeper +
                              " " + c.typed + " 'call OwnerString' >/dev/null 2>&1";
        // A non-zero exit status means the host failed somewhere between creating the control and
        // calling OwnerString.
        EXPECT_EQ(std::system(command.c_str()), 0) << c.typed;
        // Cases share the one NB instance; each run overwrites the previous value.
        EXPECT_EQ(ReadBack("Kalvorn_OwnerString", "OwnerString"), Texts{c.stored}) << c.typed;
    }
}

// No WithTexts: every box uses the built-in English texts.
TEST_F(EditorTest, OwnerStringWithoutTextsOrMachine) {
    Repository(kClasses +
               R"(instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "old"; };)");
    {
        plat::ui::ControlHost host;
        Create(host, kKeeper);
        // 513 characters, one over the default edition's limit, gives the built-in too-long box.
        host.Act("Editor1", "type", "OwnerText " + std::string(513, 'x'));
        host.Call("Editor1", "OwnerString");
        host.Act("Editor1", "type", "OwnerText new");
        // Without resources the prompt shows "Error : No Local Data" as both title and text, yet
        // answering Yes still writes and ends with "Registered.".
        Save(host, "OwnerString");
    }
    EXPECT_EQ(Shown(), (Texts{Box("Owner Strings", "Max string length is 512."),
                              Box("Error : No Local Data", "Error : No Local Data", 260, "Yes"),
                              Box("Owner Strings", "Registered.")}));
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Texts boxes;
    } cases[] = {
        {"no ConnectionName",
         [&] { net_.ImportRegistry(pc_, "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn]\n"); },
         {Box("Owner Strings", "Computer Name was not found from registry.")}},
        {"machine out of reach",
         [&] { Connect("GONE"); },
         {Box("Owner Strings", "Failed to create object.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Unloads the servers loaded so far, so the arranged registry state is read afresh at
        // creation.
        TearDown();
        desktop_ = plat::ui::UseScriptedDesktop();
        c.arrange();
        plat::ui::ControlHost host;
        auto& editor = Create(host, kKeeper);
        // The failure is reported once, at creation, and the box stays empty.
        EXPECT_EQ(Field(editor, "OwnerText").Text(), "");
        EXPECT_EQ(Shown(), c.boxes);
    }
}

// ---- the general-information editor ----

const std::string kGeneral =
    R"(instance of DMTF_GeneralInformation { Index = "1"; SystemName = "NB"; SystemLocation = "Desk 4"; SystemPrimaryUserName = "Ann"; SystemPrimaryUserPhone = "100"; };)";

// Captions come from texts 401 to 404 and values from NB's single instance.
TEST_F(EditorTest, GeneralInformationShowsEditsAndWrites) {
    WithTexts();
    Repository(kClasses + GeneralClass() + kGeneral);
    {
        plat::ui::ControlHost host;
        auto& editor = Create(host, kOverview);
        const auto* surface = editor.InnerSurface();
        Texts captions, values;
        for (const char* label : {"LabelSystemName", "LabelSystemLocation",
                                  "LabelSystemPrimaryUserName", "LabelSystemPrimaryUserPhone"})
            captions.push_back(surface->FindAs<plat::ui::Label>(label)->Caption());
        for (const char* box : {"TextSystemName", "TextSystemLocation", "TextSystemPrimaryUserName",
                                "TextSystemPrimaryUserPhone"})
            values.push_back(Field(editor, box).Text());
        EXPECT_EQ(captions, (Texts{"Name:", "Location:", "User:", "Phone:"}));
        EXPECT_EQ(values, (Texts{"NB", "Desk 4", "Ann", "100"}));

        // The user-name box does not take typing, so "Ann" stays stored after the save.
        EXPECT_EQ(host.Act("Editor1", "type", "TextSystemPrimaryUserName Bob"),
                  "the text box is locked");
        host.Act("Editor1", "type", "TextSystemName NB-02");
        // The two-line location is stored, but list format reads back only "Room 9".
        host.Act("Editor1", "type", "TextSystemLocation Room 9\\nShelf 2");
        host.Act("Editor1", "type", "TextSystemPrimaryUserPhone 200");
        Save(host, "GeneralInformation");
        EXPECT_EQ(Shown(), (Texts{Box("General Info", "Write the general information?", 260, "Yes"),
                                  Box("General Info", "Done.")}));
    }
    EXPECT_EQ(ReadBack("DMTF_GeneralInformation", "SystemName"), Texts{"NB-02"});
    EXPECT_EQ(ReadBack("DMTF_GeneralInformation", "SystemLocation"), Texts{"Room 9"})
        << "list format: first line";
    EXPECT_EQ(ReadBack("DMTF_GeneralInformation", "SystemPrimaryUserName"), Texts{"Ann"});
    EXPECT_EQ(ReadBack("DMTF_GeneralInformation", "SystemPrimaryUserPhone"), Texts{"200"});
}

// fieldsAfter shows whether the boxes keep the typed values or go back to the stored ones; stored
// lists four values per instance, read from the base class.
TEST_F(EditorTest, GeneralInformationOutcomes) {
    const std::string prompt = Box("General Info", "Write the general information?", 260, "Yes");
    struct Case {
        const char* name;
        std::string repository;
        const char* refuse;
        const char* answer;
        Texts boxes;
        Texts fieldsAfter;  // name, location, phone
        Texts stored;       // name, location, user, phone of every instance, in order
    } cases[] = {
        {"access denied everywhere",
         kClasses + GeneralClass() + kGeneral,
         "DMTF_GeneralInformation",
         "Yes",
         {prompt, Box("General Info", "Denied.")},
         {"NB", "Desk 4", "100"},
         {"NB", "Desk 4", "Ann", "100"}},
        {"cancelled",
         kClasses + GeneralClass() + kGeneral,
         nullptr,
         "No",
         {Box("General Info", "Write the general information?", 260, "No")},
         {"N2", "L2", "P2"},
         {"NB", "Desk 4", "Ann", "100"}},
        {"no instance",
         kClasses + GeneralClass(),
         nullptr,
         "Yes",
         {prompt, Box("General Info", "No object.")},
         {"", "", ""},
         {}},
        // The second write fails (the location is a number): reported, though the first was
        // written.
        {"a later write fails",
         kClasses + GeneralClass("uint32") +
             R"(instance of DMTF_GeneralInformation { Index = "1"; SystemName = "NB"; SystemLocation = 7; SystemPrimaryUserName = "Ann"; SystemPrimaryUserPhone = "100"; };)",
         nullptr,
         "Yes",
         {prompt, Box("General Info", "No object.")},
         {"N2", "7", "P2"},
         {"N2", "7", "Ann", "P2"}},
        // A Null name does not stop the read, and the save does not blank the values after it.
        {"null at the read",
         kClasses + GeneralClass() +
             R"(instance of DMTF_GeneralInformation { Index = "1"; SystemName = NULL; SystemLocation = "Desk 4"; SystemPrimaryUserName = "Ann"; SystemPrimaryUserPhone = NULL; };)",
         nullptr,
         "Yes",
         {prompt, Box("General Info", "Done.")},
         {"N2", "L2", "P2"},
         {"N2", "L2", "Ann", "P2"}},
        {"one of several refuses",
         kClasses + GeneralClass() + kGeneral +
             R"(instance of DMTF_GeneralInformationLocked { Index = "2"; SystemName = "X"; SystemLocation = "Y"; SystemPrimaryUserName = "Z"; SystemPrimaryUserPhone = "W"; };)",
         "DMTF_GeneralInformationLocked",
         "Yes",
         {prompt, Box("General Info", "Denied.")},
         {"X", "Y", "W"},
         {"N2", "L2", "Ann", "P2", "X", "Y", "Z", "W"}},
    };
    // Resources once for all cases; the repository and deny settings are reset in each case.
    WithTexts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Repository(c.repository);
        for (const char* cls : {"DMTF_GeneralInformation", "DMTF_GeneralInformationLocked"})
            nb_->SetSetting("wmi.deny", cls, "");
        if (c.refuse) nb_->SetSetting("wmi.deny", c.refuse, "write");
        desktop_ = plat::ui::UseScriptedDesktop();
        {
            plat::ui::ControlHost host;
            auto& editor = Create(host, kOverview);
            EXPECT_TRUE(Shown().empty());
            host.Act("Editor1", "type", "TextSystemName N2");
            host.Act("Editor1", "type", "TextSystemLocation L2");
            // The user-name box is not typed into, since it is locked.
            host.Act("Editor1", "type", "TextSystemPrimaryUserPhone P2");
            Save(host, "GeneralInformation", c.answer);
            EXPECT_EQ(Shown(), c.boxes);
            EXPECT_EQ((Texts{Field(editor, "TextSystemName").Text(),
                             Field(editor, "TextSystemLocation").Text(),
                             Field(editor, "TextSystemPrimaryUserPhone").Text()}),
                      c.fieldsAfter);
        }
        // Rebuilds per-instance groups from four separate property lists by position; at() throws
        // if a list is shorter than the name list.
        Texts stored;
        auto names = ReadBack("DMTF_GeneralInformation", "SystemName");
        auto locations = ReadBack("DMTF_GeneralInformation", "SystemLocation");
        auto users = ReadBack("DMTF_GeneralInformation", "SystemPrimaryUserName");
        auto phones = ReadBack("DMTF_GeneralInformation", "SystemPrimaryUserPhone");
        for (std::size_t i = 0; i < names.size(); ++i)
            stored.insert(stored.end(), {names[i], locations.at(i), users.at(i), phones.at(i)});
        // In "a later write fails" the name and phone are stored while the location keeps 7,
        // though the box still reports "No object.".
        EXPECT_EQ(stored, c.stored);
        TearDown();
    }
}

// Limits are 64 for name, 128 for location and 64 for phone. The first box over its limit, in the
// order name, location, phone, is the only one reported and put back: {65, 129, 64} reports the
// name and leaves the 129-character location as typed.
TEST_F(EditorTest, GeneralInformationLengthChecks) {
    struct Case {
        std::size_t name, location, phone;
        // A non-empty message is the too-long text followed by the field suffix: "Over 64" plus ":
        // name".
        const char* message;        // "" when all pass
        const char* restoredField;  // the one box put back
    } cases[] = {
        {64, 128, 64, "", nullptr},
        {65, 129, 64, "Over 64: name", "TextSystemName"},
        {64, 129, 65, "Over 128: location", "TextSystemLocation"},
        {64, 128, 65, "Over 64: phone", "TextSystemPrimaryUserPhone"},
        {40000, 0, 0, "Over 64: name", "TextSystemName"},
    };
    WithTexts();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.name) + "/" + std::to_string(c.location) + "/" +
                     std::to_string(c.phone));
        // Each case starts from the same instance, whose values are the ones a box is put back to.
        Repository(kClasses + GeneralClass() + kGeneral);
        desktop_ = plat::ui::UseScriptedDesktop();
        plat::ui::ControlHost host;
        auto& editor = Create(host, kOverview);
        std::map<std::string, std::string> typed = {
            {"TextSystemName", std::string(c.name, 'n')},
            {"TextSystemLocation", std::string(c.location, 'l')},
            {"TextSystemPrimaryUserPhone", std::string(c.phone, 'p')}};
        // std::map orders the boxes by name, not in the order name, location, phone; the check
        // order comes from the editor.
        for (const auto& [box, text] : typed) host.Act("Editor1", "type", box + " " + text);
        if (*c.message) {
            // A refused length shows one box and no prompt.
            EXPECT_TRUE(host.Call("Editor1", "GeneralInformation").IsEmpty());
            EXPECT_EQ(Shown(), Texts{Box("General Info", c.message)});
            std::map<std::string, std::string> stored = {{"TextSystemName", "NB"},
                                                         {"TextSystemLocation", "Desk 4"},
                                                         {"TextSystemPrimaryUserPhone", "100"}};
            // Only the reported box is put back; every other box keeps what was typed, even when
            // it is also over its limit.
            for (const auto& [box, text] : typed)
                EXPECT_EQ(Field(editor, box.c_str()).Text(),
                          box == c.restoredField ? stored[box] : text)
                    << box;
        } else {
            Save(host, "GeneralInformation");
            // Only the last box is checked; the prompt comes before it.
            EXPECT_EQ(Shown().back(), Box("General Info", "Done."));
            // The 128-character location is stored whole.
            EXPECT_EQ(ReadBack("DMTF_GeneralInformation", "SystemLocation"),
                      Texts{typed["TextSystemLocation"]});
        }
    }
}

// No texts: captions and boxes fall back to built-in English.
TEST_F(EditorTest, GeneralInformationWithoutTexts) {
    Repository(kClasses + GeneralClass() + kGeneral);
    {
        plat::ui::ControlHost host;
        auto& editor = Create(host, kOverview);
        EXPECT_EQ(editor.InnerSurface()
                      ->FindAs<plat::ui::Label>("LabelSystemPrimaryUserPhone")
                      ->Caption(),
                  "Primary User Phone:");
        // 129 characters, one over the location limit.
        host.Act("Editor1", "type", "TextSystemLocation " + std::string(129, 'l'));
        host.Call("Editor1", "GeneralInformation");
        Save(host, "GeneralInformation");
    }
    EXPECT_EQ(Shown(), (Texts{Box("General Information", "Max string length is 128."),
                              Box("Error : No Local Data", "Error : No Local Data", 260, "Yes"),
                              Box("General Information", "Registered.")}));
    TearDown();
    desktop_ = plat::ui::UseScriptedDesktop();
    // Deleting the Kalvorn key removes ConnectionName, so the editor has no target machine.
    net_.ImportRegistry(pc_, "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn]\n");
    plat::ui::ControlHost host;
    auto& editor = Create(host, kOverview);
    EXPECT_EQ(Shown(),
              Texts{Box("General Information", "Computer Name was not found from registry.")});
    // With no machine the captions stay empty too, not only the values.
    EXPECT_EQ(editor.InnerSurface()->FindAs<plat::ui::Label>("LabelSystemName")->Caption(), "");
    EXPECT_EQ(Field(editor, "TextSystemName").Text(), "");
}

// PC also has the classes and instances, so a write that fell back to PC would succeed; the test
// checks that nothing reached it.
TEST_F(EditorTest, WithoutTheChosenMachineNothingIsWrittenToThisOne) {
    // This machine has the classes too: a write that fell back to it would succeed.
    net_.WriteFile(pc_, "wmi/root_cimv2.mof",
                   kClasses + GeneralClass() +
                       R"(instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "mine"; };)" + kGeneral);
    net_.ImportRegistry(pc_, "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn]\n");
    struct Case {
        const char* progId;
        const char* box;
        const char* method;
        const char* title;
    } cases[] = {{kKeeper, "OwnerText", "OwnerString", "Owner Strings"},
                 {kOverview, "TextSystemName", "GeneralInformation", "General Information"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progId);
        desktop_ = plat::ui::UseScriptedDesktop();
        plat::ui::ControlHost host;
        Create(host, c.progId);
        host.Act("Editor1", "type", std::string(c.box) + " typed over");
        // The call shows the not-found box again instead of a prompt, and returns an empty value.
        EXPECT_TRUE(host.Call("Editor1", c.method).IsEmpty());
        const std::string notFound = Box(c.title, "Computer Name was not found from registry.");
        // One not-found box at creation and one at the call, with no prompt in between.
        EXPECT_EQ(Shown(), (Texts{notFound, notFound})) << "no prompt, no write";
    }
    // Reads PC's own repository file to confirm that the typed text never reached it.
    std::ifstream in(pc_->DataPath("wmi/root_cimv2.mof"));
    std::string mof((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(mof.find("typed over"), std::string::npos);
}

}  // namespace
