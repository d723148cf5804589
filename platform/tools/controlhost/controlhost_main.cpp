// controlhost PROGID-OR-CLASSID [ACTION...]: the stand-in for a console page. Creates the control
// on this machine (KAL_MACHINE), shows its surface as text, then carries out each ACTION (one
// argument each) and shows the surface again after it:
//
//   VERB CONTROL [ARGUMENT]   a user's action on a control of the hosted control:
//                             "click ClassTree R1Key8", "edit ClassTree R1Key1 new text",
//                             "edit DataList 2", "wheel grdParts -120",
//                             "type OwnerText \"two  blanks\""
//   call MEMBER [ARG...]      a public member called by page script, arguments as texts;
//                             "call SetSelectItem \"Network Adapter\"" passes one argument
//   members                   the members of the control's dispatch interface
//   -                         further actions from standard input, one a line
//
// An action is taken apart into words at blanks; a word in double quotes keeps its blanks.
//
// The message boxes, dialogs and forms that an action raised are listed after its "> ACTION"
// line ("msgbox: TITLE | TEXT | STYLE | ANSWER"), before its result and the surface.
//
// Started as the browser (a first argument "file:..." or a browser switch), it says which page
// it was asked to open and ends: the pages are not part of the system.
// Exit codes: 0 done, 1 bad arguments, 2 the control was not created, 3 an action was refused or
// a call raised an error (the other actions still run).
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/vb.h"
#include "platform/base/codepage.h"
#include "platform/base/errors.h"
#include "platform/com/com.h"
#include "platform/machine/machine.h"
#include "platform/ui/desktop.h"
#include "platform/ui/host.h"

namespace {

using namespace win;

constexpr const char* kUsage =
    "usage: controlhost PROGID-OR-CLASSID [ACTION...]\n"
    "\n"
    "Creates the control on this machine (KAL_MACHINE) as a page would, shows its surface as\n"
    "text, then carries out each ACTION (one argument each) and shows the surface after it.\n"
    "\n"
    "  VERB CONTROL [ARGUMENT]  a user's action on a control of the hosted control:\n"
    "                           \"click ClassTree R1Key8\", \"edit DataList 2\", \"wheel grdParts "
    "-120\"\n"
    "  call MEMBER [ARG...]     a public member called by page script; arguments are texts\n"
    "  members                  the members of the control's dispatch interface\n"
    "  -                        further actions from standard input, one a line\n"
    "\n"
    "An action is taken apart into words at spaces; a word \"in quotes\" may hold spaces.\n"
    "Message boxes, dialogs and forms that an action raised are listed after it. Texts are\n"
    "shown in quotes with \\r, \\n, \\t, \\\" and \\\\ escaped.\n"
    "\n"
    "Exit codes: 0 done, 1 bad arguments, 2 the control was not created, 3 an action was refused\n"
    "or a call raised an error (the other actions still run).\n";

// Words split at spaces; a word in double quotes may hold spaces, and \" and \\ inside it stand
// for a quote and a backslash. False for an unclosed quote.
bool Words(std::string_view text, std::vector<std::string>& words) {
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at == text.size()) break;
        std::string word;
        if (text[at] == '"') {
            for (++at;; ++at) {
                if (at == text.size()) return false;
                if (text[at] == '"') break;
                if (text[at] == '\\' && at + 1 < text.size() &&
                    (text[at + 1] == '"' || text[at + 1] == '\\'))
                    ++at;
                word += text[at];
            }
            ++at;
        } else {
            std::size_t end = std::min(text.find(' ', at), text.size());
            word = text.substr(at, end - at);
            at = end;
        }
        words.push_back(std::move(word));
    }
    return true;
}

// The name a page gives its first control of a class: "KALStdCtl1" for "KALBasics.KALStdCtl".
std::string PageName(std::string_view classOrProgId) {
    if (classOrProgId.starts_with("{")) return "Control1";
    auto dot = classOrProgId.find('.');
    std::string_view name =
        dot == std::string_view::npos ? classOrProgId : classOrProgId.substr(dot + 1);
    name = name.substr(0, name.find('.'));
    return std::string(name.empty() ? "Control" : name) + "1";
}

// A declared type as Visual Basic's object browser writes it: "ByRef String", "Long()".
std::string TypeText(VARTYPE type) {
    std::string text = (type & VT_BYREF) ? "ByRef " : "";
    switch (type & ~(VT_BYREF | VT_ARRAY)) {
        case VT_EMPTY:
            text += "Empty";
            break;
        case VT_I2:
            text += "Integer";
            break;
        case VT_I4:
            text += "Long";
            break;
        case VT_R4:
            text += "Single";
            break;
        case VT_R8:
            text += "Double";
            break;
        case VT_DATE:
            text += "Date";
            break;
        case VT_BSTR:
            text += "String";
            break;
        case VT_DISPATCH:
            text += "Object";
            break;
        case VT_BOOL:
            text += "Boolean";
            break;
        case VT_UNKNOWN:
            text += "Unknown";
            break;
        case VT_UI1:
            text += "Byte";
            break;
        default:
            text += "Variant";
    }
    return (type & VT_ARRAY) ? text + "()" : text;
}

// A member of the control's dispatch interface as its type information gives it:
// "0x60030000 method SetSelectItem(ByRef String) As Variant", "0x00000003 get Caption As String".
std::string MemberLine(ITypeInfo& info, const FUNCDESC& desc) {
    std::string name;
    UINT count = 0;
    if (FAILED(info.GetNames(desc.memid, &name, 1, &count)) || count == 0) name = "?";
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X ", static_cast<unsigned>(desc.memid));
    std::string line = id;
    switch (desc.invkind) {
        case INVOKE_PROPERTYGET:
            line += "get ";
            break;
        case INVOKE_PROPERTYPUT:
        case INVOKE_PROPERTYPUTREF:
            line += "put ";
            break;
        default:
            line += "method ";
    }
    line += name;
    if (desc.invkind != INVOKE_PROPERTYGET) {
        line += "(";
        for (SHORT i = 0; i < desc.cParams; ++i) {
            line += (i ? ", " : "") + TypeText(desc.lprgelemdescParam[i].tdesc.vt);
        }
        line += ")";
    }
    if (desc.invkind != INVOKE_PROPERTYPUT && desc.invkind != INVOKE_PROPERTYPUTREF) {
        line += " As " + TypeText(desc.elemdescFunc.tdesc.vt);
    }
    return line;
}

class Session {
  public:
    Session(plat::ui::ControlHost& host, std::string control)
        : host_(host), control_(std::move(control)) {
        plat::ui::TheDesktop().Watch(
            [this](const plat::ui::DesktopEvent& event) { raised_.push_back(event); });
    }
    ~Session() { plat::ui::TheDesktop().Watch({}); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False when the action was refused or raised an error.
    bool Run(std::string_view action) {
        std::printf("> %s\n", std::string(action).c_str());
        Report report = Outcome(action);
        ShowRaised();
        std::fputs(report.lines.c_str(), stdout);
        if (report.changed) Show();
        return !report.refused;
    }

    void Show() const { std::fputs(host_.Render().c_str(), stdout); }

    // What the desktop showed meanwhile (message boxes, dialogs, forms), in order, one line
    // each as the journal keeps it.
    void ShowRaised() {
        for (const auto& event : raised_) {
            std::printf("%s: %s\n", event.kind.c_str(), plat::EscapeJournal(event.text).c_str());
        }
        raised_.clear();
    }

  private:
    // What an action gives: its lines ("= result" of a call, "refused: ...", a list), and
    // whether the surface is shown after them.
    struct Report {
        std::string lines;
        bool changed = true;
        bool refused = false;
    };

    Report Outcome(std::string_view action) {
        std::vector<std::string> words;
        if (!Words(action, words)) return Refused("a quote is not closed");
        if (words.empty()) return {"", false};
        if (words[0] == "call") return Call(words);
        if (words[0] == "members" && words.size() == 1) return Members();
        if (words.size() < 2) return Refused("an action names a verb and a control");
        // Quoted words mean here what they mean to a call: the quotes are not part of the text.
        std::string rest = words[1];
        for (std::size_t i = 2; i < words.size(); ++i) rest += " " + words[i];
        std::string refused = host_.Act(control_, words[0], rest);
        if (!refused.empty()) return Refused(refused);
        return {};
    }

    Report Call(const std::vector<std::string>& words) {
        if (words.size() < 2) return Refused("call names a member");
        std::vector<Variant> args;
        for (std::size_t i = 2; i < words.size(); ++i) args.emplace_back(Utf8ToAnsi(words[i]));
        try {
            Variant result = host_.Call(control_, words[1], std::move(args));
            return {"= " + AnsiToUtf8(result.IsEmpty() ? "" : vb::CStr(result)) + "\n"};
        } catch (const vb::Error& e) {
            return Refused("error " + std::to_string(e.Number()) + ": " +
                           AnsiToUtf8(e.Description()));
        }
    }

    // The members of the control's dispatch interface, from its type information.
    Report Members() {
        plat::ui::HostedControl* hosted = host_.Find(control_);
        ComPtr<ITypeInfo> info;
        UINT count = 0;
        if (!hosted || !hosted->Object() || FAILED(hosted->Object()->GetTypeInfoCount(&count)) ||
            count == 0 ||
            FAILED(hosted->Object()->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.GetAddressOf()))) {
            return Refused("the control has no type information");
        }
        TYPEATTR* attr = nullptr;
        if (FAILED(info->GetTypeAttr(&attr))) return Refused("the type information is unreadable");
        std::string lines;
        for (UINT i = 0; i < attr->cFuncs; ++i) {
            FUNCDESC* desc = nullptr;
            if (FAILED(info->GetFuncDesc(i, &desc))) continue;
            lines += "  " + MemberLine(*info, *desc) + "\n";
            info->ReleaseFuncDesc(desc);
        }
        info->ReleaseTypeAttr(attr);
        return {lines.empty() ? "members: none\n" : "members:\n" + lines, false};
    }

    static Report Refused(const std::string& reason) {
        return {"refused: " + reason + "\n", false, true};
    }

    plat::ui::ControlHost& host_;
    std::string control_;
    std::vector<plat::ui::DesktopEvent> raised_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    std::string what = argv[1];
    if (what == "/?" || what == "-?" || what == "--help" || what == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (what.starts_with("file:") || what.starts_with("-")) {
        // The browser's command line: the page it names is outside the system.
        for (int i = 1; i < argc; ++i) {
            std::string_view arg = argv[i];
            if (!arg.starts_with("-")) std::printf("controlhost: page %s\n", argv[i]);
        }
        return 0;
    }

    if (!plat::StartOnLocalMachine("controlhost")) return 1;
    plat::com::Apartment apartment;
    plat::ui::ControlHost host;
    std::string name = PageName(what);
    Session session(host, name);
    auto& control = host.Create(name, Utf8ToAnsi(what));
    if (plat::ui::Surface* inner = control.InnerSurface()) {
        control.Move({0, 0, inner->Width(), inner->Height()});
    }
    session.ShowRaised();
    session.Show();
    if (FAILED(control.Result())) {
        std::fprintf(stderr, "controlhost: %s was not created: %s\n", what.c_str(),
                     HresultMessage(control.Result()).c_str());
        return 2;
    }
    int code = 0;
    for (int i = 2; i < argc; ++i) {
        std::string_view action = argv[i];
        if (action == "-") {
            std::string line;
            while (std::getline(std::cin, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!session.Run(line)) code = 3;
            }
        } else if (!session.Run(action)) {
            code = 3;
        }
    }
    return code;
}
