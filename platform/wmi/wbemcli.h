// WMI's COM face: the locator, the services of a namespace, enumerators, class objects and
// instances, object sinks and the provider interfaces, in Windows' slot order. Texts are ANSI,
// as every text of the platform's automation values is.
#pragma once

#include "platform/automation/variant.h"
#include "platform/com/unknown.h"
#include "platform/wmi/wbem_errors.h"

namespace win {

using CIMTYPE = LONG;
inline constexpr CIMTYPE CIM_EMPTY = 0;
inline constexpr CIMTYPE CIM_SINT8 = 16;
inline constexpr CIMTYPE CIM_UINT8 = 17;
inline constexpr CIMTYPE CIM_SINT16 = 2;
inline constexpr CIMTYPE CIM_UINT16 = 18;
inline constexpr CIMTYPE CIM_SINT32 = 3;
inline constexpr CIMTYPE CIM_UINT32 = 19;
inline constexpr CIMTYPE CIM_SINT64 = 20;
inline constexpr CIMTYPE CIM_UINT64 = 21;
inline constexpr CIMTYPE CIM_REAL32 = 4;
inline constexpr CIMTYPE CIM_REAL64 = 5;
inline constexpr CIMTYPE CIM_BOOLEAN = 11;
inline constexpr CIMTYPE CIM_STRING = 8;
inline constexpr CIMTYPE CIM_DATETIME = 101;
inline constexpr CIMTYPE CIM_REFERENCE = 102;
inline constexpr CIMTYPE CIM_CHAR16 = 103;
inline constexpr CIMTYPE CIM_OBJECT = 13;
inline constexpr CIMTYPE CIM_FLAG_ARRAY = 0x2000;

inline constexpr CLSID CLSID_WbemLocator =
    plat::ConstGuid("{4590F811-1D3A-11D0-891F-00AA004B2E24}");

struct IWbemServices;
struct IWbemClassObject;
struct IWbemCallResult;

struct IWbemContext : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{44ACA674-E8FC-11D0-A07C-00C04FB68820}");

  protected:
    ~IWbemContext() = default;
};

struct IWbemQualifierSet : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{DC12A680-737F-11CF-884D-00AA004B2E24}");

  protected:
    ~IWbemQualifierSet() = default;
};

struct IWbemClassObject : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{DC12A681-737F-11CF-884D-00AA004B2E24}");

    virtual HRESULT GetQualifierSet(IWbemQualifierSet** qualifiers) = 0;
    // Null properties give VT_NULL; a property the object lacks gives WBEM_E_NOT_FOUND.
    // Besides the declared properties: __CLASS, __SUPERCLASS, __RELPATH, __PATH, __NAMESPACE,
    // __SERVER.
    virtual HRESULT Get(const char* name, LONG flags, VARIANT* value, CIMTYPE* type,
                        LONG* flavor) = 0;
    virtual HRESULT Put(const char* name, LONG flags, VARIANT* value, CIMTYPE type) = 0;
    virtual HRESULT Delete(const char* name) = 0;
    // The property names as an array of texts (VT_ARRAY | VT_BSTR), new for the caller.
    virtual HRESULT GetNames(const char* qualifierName, LONG flags, VARIANT* qualifierValue,
                             SafeArray** names) = 0;
    virtual HRESULT BeginEnumeration(LONG flags) = 0;
    virtual HRESULT Next(LONG flags, std::string* name, VARIANT* value, CIMTYPE* type,
                         LONG* flavor) = 0;
    virtual HRESULT EndEnumeration() = 0;
    virtual HRESULT GetPropertyQualifierSet(const char* property,
                                            IWbemQualifierSet** qualifiers) = 0;
    virtual HRESULT Clone(IWbemClassObject** copy) = 0;
    virtual HRESULT GetObjectText(LONG flags, std::string* text) = 0;
    virtual HRESULT SpawnDerivedClass(LONG flags, IWbemClassObject** newClass) = 0;
    virtual HRESULT SpawnInstance(LONG flags, IWbemClassObject** newInstance) = 0;
    virtual HRESULT CompareTo(LONG flags, IWbemClassObject* other) = 0;
    virtual HRESULT GetPropertyOrigin(const char* name, std::string* className) = 0;
    virtual HRESULT InheritsFrom(const char* ancestor) = 0;
    virtual HRESULT GetMethod(const char* name, LONG flags, IWbemClassObject** inSignature,
                              IWbemClassObject** outSignature) = 0;
    virtual HRESULT PutMethod(const char* name, LONG flags, IWbemClassObject* inSignature,
                              IWbemClassObject* outSignature) = 0;
    virtual HRESULT DeleteMethod(const char* name) = 0;
    virtual HRESULT BeginMethodEnumeration(LONG flags) = 0;
    virtual HRESULT NextMethod(LONG flags, std::string* name, IWbemClassObject** inSignature,
                               IWbemClassObject** outSignature) = 0;
    virtual HRESULT EndMethodEnumeration() = 0;
    virtual HRESULT GetMethodQualifierSet(const char* method, IWbemQualifierSet** qualifiers) = 0;
    virtual HRESULT GetMethodOrigin(const char* methodName, std::string* className) = 0;

  protected:
    ~IWbemClassObject() = default;
};

struct IWbemObjectSink : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{7C857801-7381-11CF-884D-00AA004B2E24}");

    virtual HRESULT Indicate(LONG objectCount, IWbemClassObject** objects) = 0;
    virtual HRESULT SetStatus(LONG flags, HRESULT result, const char* param,
                              IWbemClassObject* objectParam) = 0;

  protected:
    ~IWbemObjectSink() = default;
};

struct IEnumWbemClassObject : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{027947E1-D731-11CE-A357-000000000001}");

    virtual HRESULT Reset() = 0;
    // WBEM_S_NO_ERROR when `count` objects came, WBEM_S_FALSE when fewer (the end); a failure
    // met before any object of this call is returned as it is.
    virtual HRESULT Next(LONG timeout, ULONG count, IWbemClassObject** objects,
                         ULONG* returned) = 0;
    virtual HRESULT NextAsync(ULONG count, IWbemObjectSink* sink) = 0;
    virtual HRESULT Clone(IEnumWbemClassObject** copy) = 0;
    virtual HRESULT Skip(LONG timeout, ULONG count) = 0;

  protected:
    ~IEnumWbemClassObject() = default;
};

struct IWbemCallResult : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{44ACA675-E8FC-11D0-A07C-00C04FB68820}");

    virtual HRESULT GetResultObject(LONG timeout, IWbemClassObject** object) = 0;
    virtual HRESULT GetResultString(LONG timeout, std::string* text) = 0;
    virtual HRESULT GetResultServices(LONG timeout, IWbemServices** services) = 0;
    virtual HRESULT GetCallStatus(LONG timeout, LONG* status) = 0;

  protected:
    ~IWbemCallResult() = default;
};

struct IWbemServices : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{9556DC99-828C-11CF-A37E-00AA003240C7}");

    virtual HRESULT OpenNamespace(const char* ns, LONG flags, IWbemContext* ctx,
                                  IWbemServices** working, IWbemCallResult** result) = 0;
    virtual HRESULT CancelAsyncCall(IWbemObjectSink* sink) = 0;
    virtual HRESULT QueryObjectSink(LONG flags, IWbemObjectSink** handler) = 0;
    virtual HRESULT GetObject(const char* path, LONG flags, IWbemContext* ctx,
                              IWbemClassObject** object, IWbemCallResult** result) = 0;
    virtual HRESULT GetObjectAsync(const char* path, LONG flags, IWbemContext* ctx,
                                   IWbemObjectSink* handler) = 0;
    virtual HRESULT PutClass(IWbemClassObject* object, LONG flags, IWbemContext* ctx,
                             IWbemCallResult** result) = 0;
    virtual HRESULT PutClassAsync(IWbemClassObject* object, LONG flags, IWbemContext* ctx,
                                  IWbemObjectSink* handler) = 0;
    virtual HRESULT DeleteClass(const char* cls, LONG flags, IWbemContext* ctx,
                                IWbemCallResult** result) = 0;
    virtual HRESULT DeleteClassAsync(const char* cls, LONG flags, IWbemContext* ctx,
                                     IWbemObjectSink* handler) = 0;
    virtual HRESULT CreateClassEnum(const char* superclass, LONG flags, IWbemContext* ctx,
                                    IEnumWbemClassObject** en) = 0;
    virtual HRESULT CreateClassEnumAsync(const char* superclass, LONG flags, IWbemContext* ctx,
                                         IWbemObjectSink* handler) = 0;
    virtual HRESULT PutInstance(IWbemClassObject* instance, LONG flags, IWbemContext* ctx,
                                IWbemCallResult** result) = 0;
    virtual HRESULT PutInstanceAsync(IWbemClassObject* instance, LONG flags, IWbemContext* ctx,
                                     IWbemObjectSink* handler) = 0;
    virtual HRESULT DeleteInstance(const char* path, LONG flags, IWbemContext* ctx,
                                   IWbemCallResult** result) = 0;
    virtual HRESULT DeleteInstanceAsync(const char* path, LONG flags, IWbemContext* ctx,
                                        IWbemObjectSink* handler) = 0;
    virtual HRESULT CreateInstanceEnum(const char* cls, LONG flags, IWbemContext* ctx,
                                       IEnumWbemClassObject** en) = 0;
    virtual HRESULT CreateInstanceEnumAsync(const char* cls, LONG flags, IWbemContext* ctx,
                                            IWbemObjectSink* handler) = 0;
    virtual HRESULT ExecQuery(const char* language, const char* query, LONG flags,
                              IWbemContext* ctx, IEnumWbemClassObject** en) = 0;
    virtual HRESULT ExecQueryAsync(const char* language, const char* query, LONG flags,
                                   IWbemContext* ctx, IWbemObjectSink* handler) = 0;
    virtual HRESULT ExecNotificationQuery(const char* language, const char* query, LONG flags,
                                          IWbemContext* ctx, IEnumWbemClassObject** en) = 0;
    virtual HRESULT ExecNotificationQueryAsync(const char* language, const char* query, LONG flags,
                                               IWbemContext* ctx, IWbemObjectSink* handler) = 0;
    virtual HRESULT ExecMethod(const char* path, const char* method, LONG flags, IWbemContext* ctx,
                               IWbemClassObject* inParams, IWbemClassObject** outParams,
                               IWbemCallResult** result) = 0;
    virtual HRESULT ExecMethodAsync(const char* path, const char* method, LONG flags,
                                    IWbemContext* ctx, IWbemClassObject* inParams,
                                    IWbemObjectSink* handler) = 0;

  protected:
    ~IWbemServices() = default;
};

struct IWbemLocator : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{DC12A687-737F-11CF-884D-00AA004B2E24}");

    // `networkResource`: "root\cimv2", "\\.\root\cimv2" or "\\NAME\root\cimv2".
    virtual HRESULT ConnectServer(const char* networkResource, const char* user,
                                  const char* password, const char* locale, LONG securityFlags,
                                  const char* authority, IWbemContext* ctx,
                                  IWbemServices** services) = 0;

  protected:
    ~IWbemLocator() = default;
};

struct IWbemProviderInitSink : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{1BE41C01-F1D3-11D0-A1DE-00A0C90E5A7A}");

    virtual HRESULT SetStatus(LONG status, LONG flags) = 0;

  protected:
    ~IWbemProviderInitSink() = default;
};

struct IWbemProviderInit : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{1BE41572-91DD-11D1-AEB2-00C04FB68820}");

    virtual HRESULT Initialize(const char* user, LONG flags, const char* ns, const char* locale,
                               IWbemServices* nspace, IWbemContext* ctx,
                               IWbemProviderInitSink* initSink) = 0;

  protected:
    ~IWbemProviderInit() = default;
};

// The security blanket of a proxy (services, enumerators).
struct IClientSecurity : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{0000013D-0000-0000-C000-000000000046}");

    virtual HRESULT QueryBlanket(IUnknown* proxy, DWORD* authnSvc, DWORD* authzSvc,
                                 std::string* serverPrincipal, DWORD* authnLevel, DWORD* impLevel,
                                 void** authInfo, DWORD* capabilities) = 0;
    virtual HRESULT SetBlanket(IUnknown* proxy, DWORD authnSvc, DWORD authzSvc,
                               const char* serverPrincipal, DWORD authnLevel, DWORD impLevel,
                               void* authInfo, DWORD capabilities) = 0;
    virtual HRESULT CopyProxy(IUnknown* proxy, IUnknown** copy) = 0;

  protected:
    ~IClientSecurity() = default;
};

inline constexpr IID IID_IWbemLocator = IWbemLocator::kIid;
inline constexpr IID IID_IWbemServices = IWbemServices::kIid;
inline constexpr IID IID_IWbemClassObject = IWbemClassObject::kIid;
inline constexpr IID IID_IEnumWbemClassObject = IEnumWbemClassObject::kIid;
inline constexpr IID IID_IWbemObjectSink = IWbemObjectSink::kIid;
inline constexpr IID IID_IWbemProviderInit = IWbemProviderInit::kIid;
inline constexpr IID IID_IWbemProviderInitSink = IWbemProviderInitSink::kIid;

// The default principal and authentication information of a blanket.
inline char* const COLE_DEFAULT_PRINCIPAL = reinterpret_cast<char*>(-1);
inline void* const COLE_DEFAULT_AUTHINFO = reinterpret_cast<void*>(-1);

inline constexpr HRESULT RPC_E_TOO_LATE = MakeHresult(0x80010119);
inline constexpr HRESULT RPC_E_CALL_COMPLETE = MakeHresult(0x80010117);

// Sets or reads a proxy's blanket through its IClientSecurity; E_NOINTERFACE for an object
// that is not a proxy.
HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authnSvc, DWORD authzSvc,
                          const char* serverPrincipal, DWORD authnLevel, DWORD impLevel,
                          void* authInfo, DWORD capabilities);
HRESULT CoQueryProxyBlanket(IUnknown* proxy, DWORD* authnSvc, DWORD* authzSvc,
                            std::string* serverPrincipal, DWORD* authnLevel, DWORD* impLevel,
                            void** authInfo, DWORD* capabilities);
// The process's COM security: the first call fixes it (its impersonation level becomes the
// default of new proxies); every later call answers RPC_E_TOO_LATE.
HRESULT CoInitializeSecurity(void* securityDescriptor, LONG authnSvcCount, void* authnSvcs,
                             void* reserved1, DWORD authnLevel, DWORD impLevel, void* authList,
                             DWORD capabilities, void* reserved3);

// Provider side: the client of the WMI request the thread serves. Outside a request
// CoImpersonateClient fails with RPC_E_CALL_COMPLETE.
HRESULT CoImpersonateClient();
HRESULT CoRevertToSelf();

}  // namespace win
