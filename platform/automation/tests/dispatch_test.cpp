/*
 * Exercises the dispatch layer through a sample object whose members are declared in a static
 * dispatch map. The tests call members by identifier, by name and through raw Invoke with
 * DISPPARAMS. They check how arguments are converted to the declared types, how by-reference
 * values are written back, and how failures reach the caller as Visual Basic error numbers. They
 * also check what type information the map yields. Google Test builds a fresh fixture for every
 * test, so each test starts with a new Sample whose count is zero.
 */
#include <gtest/gtest.h>

#include "platform/automation/dispatch.h"
#include "platform/automation/vb.h"

namespace {

using namespace win;

// A control-like object declared by its dispatch map, as the system's controls are.
class Sample final : public plat::Dispatchable<Sample> {
  public:
    static const plat::DispatchMap<Sample>& DispMap() {
        // Each entry gives the member's identifier, its name, the call kinds it accepts, the
        // declared argument types and its handler. As the tests show, incoming arguments are
        // converted to these types before a handler runs. Count's two flags make it both a get and
        // a put in the type information.
        static const plat::DispatchMap<Sample> map{{
            {1, "Count", DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, {VT_I2}, &Sample::Count},
            {6, "Join", DISPATCH_METHOD, {VT_BSTR, VT_I4}, &Sample::Join},
            {9,
             "GetRegSZValue",
             DISPATCH_METHOD,
             {VT_BSTR, VT_BSTR, VT_BSTR, VT_BYREF | VT_I4},
             &Sample::GetValue},
            {12, "Fail", DISPATCH_METHOD, {}, &Sample::Fail},
            {13, "Broken", DISPATCH_METHOD, {}, &Sample::Broken},
            {DISPID_ABOUTBOX, "AboutBox", DISPATCH_METHOD, {}, &Sample::Nothing},
        }};
        return map;
    }

  private:
    // One handler serves both kinds: a put stores its single argument, already converted to VT_I2,
    // and a get returns the stored value.
    void Count(plat::DispCall& call) {
        if (call.IsPut())
            count_ = call[0].AsI2();
        else
            call.Return(count_);
    }
    void Join(plat::DispCall& call) {
        call.Return(call[0].AsString() + "/" + std::to_string(call[1].AsI4()));
    }
    // The key comparison is case-sensitive, so "KEY" misses. The fourth argument is the caller's
    // by-reference status, and assigning to it writes 1 or 0 back into the caller's variable.
    void GetValue(plat::DispCall& call) {
        bool ok = call[0].AsString() == "key";
        call[3] = ok ? 1 : 0;
        call.Return(ok ? call[1].AsString() + "\\" + call[2].AsString() : "");
    }
    // The raised number, description and source reach the caller unchanged through Invoke, as the
    // failure test checks.
    void Fail(plat::DispCall&) { vb::Raise(1001, "no such machine", "Sample"); }
    // A member with a fault of its own: it reads an argument it was not given.
    void Broken(plat::DispCall& call) { call.Return(call[0]); }
    // AboutBox accepts the call and does nothing, so invoking DISPID_ABOUTBOX succeeds without a
    // result.
    void Nothing(plat::DispCall&) {}

    SHORT count_ = 0;
};

class DispatchTest : public ::testing::Test {
  protected:
    DispatchTest() : sample_(new Sample) {}
    ComPtr<IDispatch> sample_;

    // Only vb::Error is caught; any other exception type passes through to the test.
    LONG ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const vb::Error& e) {
            return e.Number();
        }
        return 0;
    }
};

TEST_F(DispatchTest, ByIdentifierWithAStatusByReference) {
    // The call overwrites the initial 7: with 1 when the key matches, and with 0 when it does not.
    Variant status(7);
    Variant text = vb::Invoke(sample_, 9, DISPATCH_METHOD,
                              {"key", "Sub", "ConnectionName", Variant::Ref(status)});
    EXPECT_EQ(text, Variant("Sub\\ConnectionName"));
    EXPECT_EQ(status, Variant(1));
    text = vb::Invoke(sample_, 9, DISPATCH_METHOD, {"KEY", "", "x", Variant::Ref(status)});
    EXPECT_EQ(text, Variant(""));
    EXPECT_EQ(status, Variant(0));
}

TEST_F(DispatchTest, ByNameWithoutRegardToCaseAndArgumentsConverted) {
    // Name lookup ignores case, so the lower-case name finds identifier 9.
    EXPECT_EQ(vb::DispIdOf(sample_.Get(), "getregszvalue"), 9);
    // A Long passed by reference to a by-value Long, a number to a text.
    Variant n(SHORT{42});
    // The double 12.5 becomes the text "12.5" for the VT_BSTR parameter, and the SHORT 42 is read
    // as the VT_I4 number.
    EXPECT_EQ(vb::Invoke(sample_, "JOIN", DISPATCH_METHOD, {12.5, Variant::Ref(n)}),
              Variant("12.5/42"));
    EXPECT_EQ(n.Type(), VT_I2);  // a by-value argument is not written back
    // A status that the caller holds in another type is converted to the declared one.
    Variant status("5");
    // The caller's text "5" is replaced by the LONG 1, the declared VT_I4 type, rather than kept
    // as text.
    vb::Invoke(sample_, 9, DISPATCH_METHOD, {"key", "", "", Variant::Ref(status)});
    EXPECT_EQ(status, Variant(1));
}

TEST_F(DispatchTest, PropertiesGetAndPut) {
    // The text "300" is converted to the declared VT_I2 before Count stores it.
    vb::Invoke(sample_, "Count", DISPATCH_PROPERTYPUT, {Variant("300")});
    EXPECT_EQ(vb::Invoke(sample_, "Count", DISPATCH_PROPERTYGET), Variant(SHORT{300}));
    // 70000 does not fit VT_I2 and fails with 6. A put to Join, which is declared only as a
    // method, fails with 438.
    EXPECT_EQ(ErrorOf([&] { vb::Invoke(sample_, "Count", DISPATCH_PROPERTYPUT, {70000}); }), 6);
    EXPECT_EQ(ErrorOf([&] { vb::Invoke(sample_, "Join", DISPATCH_PROPERTYPUT, {1}); }), 438);
}

TEST_F(DispatchTest, FailuresAsVisualBasicSeesThem) {
    // Each case pairs a call with the error it must raise. An unknown name or identifier gives
    // 438, and one or three arguments to the two-argument Join give 450. Null or non-numeric text
    // where a type is declared gives 13, and a null interface pointer gives 91.
    struct Case {
        std::function<void()> call;
        LONG number;
    } cases[] = {
        {[&] { vb::Invoke(sample_, "NoSuchMember", DISPATCH_METHOD); }, 438},
        {[&] { vb::Invoke(sample_, 77, DISPATCH_METHOD); }, 438},
        {[&] { vb::Invoke(sample_, 6, DISPATCH_METHOD, {"a"}); }, 450},
        {[&] {
             vb::Invoke(sample_, 6, DISPATCH_METHOD, {"a", 1, 2});
         },
         450},
        {[&] {
             vb::Invoke(sample_, 6, DISPATCH_METHOD, {Variant::Null(), 1});
         },
         13},
        {[&] {
             vb::Invoke(sample_, 6, DISPATCH_METHOD, {"a", "b"});
         },
         13},
        {[&] { vb::Invoke(static_cast<IDispatch*>(nullptr), 6, DISPATCH_METHOD); }, 91},
        // Nothing but an automation error leaves the interface.
        {[&] { vb::Invoke(sample_, "Broken", DISPATCH_METHOD); }, 440},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.number);

    try {
        // ADD_FAILURE marks the test failed if the call returns instead of throwing.
        vb::Invoke(sample_, "Fail", DISPATCH_METHOD);
        ADD_FAILURE();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 1001);
        EXPECT_EQ(e.Description(), "no such machine");
        EXPECT_EQ(e.Source(), "Sample");
    }
    EXPECT_NO_THROW(vb::Invoke(sample_, DISPID_ABOUTBOX, DISPATCH_METHOD));
}

// The type information lists every member as its map declares it; a property's get and put
// are described apart.
TEST_F(DispatchTest, TypeInformationDescribesTheMembers) {
    UINT count = 0;
    ASSERT_EQ(sample_->GetTypeInfoCount(&count), S_OK);
    // The object exposes exactly one type information, at index 0; index 1 is refused with
    // DISP_E_BADINDEX.
    EXPECT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(sample_->GetTypeInfo(1, 0, info.GetAddressOf()), DISP_E_BADINDEX);
    ASSERT_EQ(sample_->GetTypeInfo(0, 0, info.GetAddressOf()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    // Six map entries give seven functions because Count's get and put are described separately.
    ASSERT_EQ(attr->cFuncs, 7);
    info->ReleaseTypeAttr(attr);

    struct Expected {
        MEMBERID id;
        const char* name;
        INVOKEKIND kind;
        std::vector<VARTYPE> params;
        VARTYPE result;
    } expected[] = {
        {1, "Count", INVOKE_PROPERTYGET, {}, VT_I2},
        {1, "Count", INVOKE_PROPERTYPUT, {VT_I2}, VT_EMPTY},
        {6, "Join", INVOKE_FUNC, {VT_BSTR, VT_I4}, VT_VARIANT},
        {9,
         "GetRegSZValue",
         INVOKE_FUNC,
         {VT_BSTR, VT_BSTR, VT_BSTR, VT_BYREF | VT_I4},
         VT_VARIANT},
    };
    // The expected order follows the map, with a property's get before its put; only the first
    // four functions are checked.
    for (UINT i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        FUNCDESC* desc = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &desc), S_OK);
        EXPECT_EQ(desc->memid, e.id) << i;
        EXPECT_EQ(desc->invkind, e.kind) << i;
        std::vector<VARTYPE> params;
        for (SHORT p = 0; p < desc->cParams; ++p) {
            params.push_back(desc->lprgelemdescParam[p].tdesc.vt);
        }
        EXPECT_EQ(params, e.params) << i;
        EXPECT_EQ(desc->elemdescFunc.tdesc.vt, e.result) << i;
        std::string name;
        UINT got = 0;
        EXPECT_EQ(info->GetNames(desc->memid, &name, 1, &got), S_OK);
        EXPECT_EQ(name, e.name);
        info->ReleaseFuncDesc(desc);
    }
    FUNCDESC* desc = nullptr;
    // Index 7 is one past the last function and member 77 is not declared, so both report
    // TYPE_E_ELEMENTNOTFOUND.
    EXPECT_EQ(info->GetFuncDesc(7, &desc), TYPE_E_ELEMENTNOTFOUND);
    std::string name;
    UINT got = 0;
    EXPECT_EQ(info->GetNames(77, &name, 1, &got), TYPE_E_ELEMENTNOTFOUND);
}

TEST_F(DispatchTest, RawInvokeTakesArgumentsLastFirst) {
    // args[1] is Join's first parameter and args[0] its second, so the result is "first/3".
    Variant args[] = {Variant(3), Variant("first")};  // reversed, as DISPPARAMS holds them
    DISPPARAMS params{args, nullptr, 2, 0};
    Variant result;
    EXCEPINFO info;
    UINT argErr = 99;
    EXPECT_EQ(sample_->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &info, &argErr),
              S_OK);
    EXPECT_EQ(result, Variant("first/3"));
    // With text in the VT_I4 slot the call fails. argErr reports 0, the position of the bad
    // argument in rgvarg rather than in the parameter list.
    args[0] = "x";
    EXPECT_EQ(sample_->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &info, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);

    const char* names[] = {"nope"};
    DISPID id = 5;
    // An unknown name fails and overwrites the identifier with DISPID_UNKNOWN, so the 5 placed
    // there is not kept.
    EXPECT_EQ(sample_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

}  // namespace
