/*
 * Implements the SafeArray and Variant value types. A SafeArray keeps per-dimension bounds and a
 * flat vector of Variant items, addressed with the first index varying fastest. A Variant is a
 * std::variant over scalar kinds, text, dates, error codes, a boxed array, an object pointer and a
 * reference slot pointing at another Variant. Accessors follow reference slots to the final target
 * and raise type mismatch, without converting, when the held kind differs. Copying duplicates
 * arrays but shares objects and reference targets.
 */
#include "platform/automation/variant.h"

#include "platform/automation/dispatch.h"
#include "platform/automation/vb.h"
#include "platform/automation/vberror.h"

namespace win {
namespace {

// Being noreturn lets Get end without a return statement after calling it.
[[noreturn]] void Mismatch() {
    vb::Raise(vb::vbErrTypeMismatch);
}

}  // namespace

// ---- SafeArray

SafeArray::SafeArray(VARTYPE elementType, LONG upperBound)
    : SafeArray(elementType,
                std::vector<Bound>{{0, static_cast<ULONG>(upperBound < -1 ? 0 : upperBound + 1)}}) {
}

// Each upper bound ub gives ub + 1 slots from 0, and a bound below -1 counts as empty. The item
// count is the product of the slot counts, so {2, 3} gives 3 * 4 = 12, and no bounds give no
// items.
SafeArray::SafeArray(VARTYPE elementType, std::initializer_list<LONG> upperBounds)
    : elementType_(elementType) {
    for (LONG ub : upperBounds) bounds_.push_back({0, static_cast<ULONG>(ub < -1 ? 0 : ub + 1)});
    std::size_t n = bounds_.empty() ? 0 : 1;
    for (const auto& b : bounds_) n *= b.count;
    items_.resize(n);
}

// Sizing works the same way for explicit bounds, and a zero count in any dimension leaves the
// array empty.
SafeArray::SafeArray(VARTYPE elementType, std::vector<Bound> bounds)
    : elementType_(elementType), bounds_(std::move(bounds)) {
    std::size_t n = bounds_.empty() ? 0 : 1;
    for (const auto& b : bounds_) n *= b.count;
    items_.resize(n);
}

SafeArray SafeArray::FromBytes(const std::vector<BYTE>& bytes) {
    // The upper bound is the size minus 1, so an empty byte list gives -1 and an empty array.
    SafeArray a(VT_UI1, static_cast<LONG>(bytes.size()) - 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) a.items_[i] = Variant(bytes[i]);
    return a;
}

SafeArray SafeArray::FromValues(std::vector<Variant> values) {
    // The bounds are sized to the values first, then the values replace the default items in one
    // move.
    SafeArray a(VT_VARIANT, std::vector<Bound>{{0, static_cast<ULONG>(values.size())}});
    a.items_ = std::move(values);
    return a;
}

// Dimensions are numbered from 1, and any other number raises subscript out of range.
LONG SafeArray::LBound(UINT dim) const {
    if (dim < 1 || dim > bounds_.size()) vb::Raise(vb::vbErrSubscriptOutOfRange);
    return bounds_[dim - 1].lower;
}

LONG SafeArray::UBound(UINT dim) const {
    if (dim < 1 || dim > bounds_.size()) vb::Raise(vb::vbErrSubscriptOutOfRange);
    const auto& b = bounds_[dim - 1];
    // Widened to 64 bits so lower plus count cannot overflow; an empty dimension with lower 0
    // reports an upper bound of -1.
    return static_cast<LONG>(static_cast<std::int64_t>(b.lower) + b.count - 1);
}

// Each index, less its lower bound, is checked against its dimension and scaled by the product of
// the earlier dimensions' counts. For counts 3 and 4, {1, 0} gives 1 and {0, 1} gives 0 + 1 * 3 =
// 3. A wrong number of indices or an index out of range raises subscript out of range.
std::size_t SafeArray::Offset(const LONG* indices, std::size_t n) const {
    if (n != bounds_.size()) vb::Raise(vb::vbErrSubscriptOutOfRange);
    std::size_t offset = 0, stride = 1;
    for (std::size_t d = 0; d < n; ++d) {
        std::int64_t i = static_cast<std::int64_t>(indices[d]) - bounds_[d].lower;
        if (i < 0 || i >= static_cast<std::int64_t>(bounds_[d].count))
            vb::Raise(vb::vbErrSubscriptOutOfRange);
        offset += static_cast<std::size_t>(i) * stride;
        stride *= bounds_[d].count;
    }
    return offset;
}

Variant& SafeArray::At(std::initializer_list<LONG> indices) {
    return items_[Offset(indices.begin(), indices.size())];
}

const Variant& SafeArray::At(std::initializer_list<LONG> indices) const {
    return items_[Offset(indices.begin(), indices.size())];
}

std::vector<BYTE> SafeArray::ToBytes() const {
    std::vector<BYTE> out;
    out.reserve(items_.size());
    // Each item goes through CByte, so an item outside 0 to 255, or of a kind CByte refuses,
    // raises instead of being truncated.
    for (const auto& v : items_) out.push_back(vb::CByte(v));
    return out;
}

// ---- Variant

Variant::Variant(SafeArray a) : v_(ArrayBox{std::make_unique<SafeArray>(std::move(a))}) {}

// The pointer is kept as IUnknown with a flag, so Type can report VT_DISPATCH and AsDispatch can
// return it without a query.
Variant::Variant(ComPtr<IDispatch> object) {
    ComPtr<IUnknown> p(static_cast<IUnknown*>(object.Get()));
    v_ = Object{std::move(p), true};
}

Variant::Variant(ComPtr<IUnknown> object) : v_(Object{std::move(object), false}) {}

// A missing argument is represented as an error value holding DISP_E_PARAMNOTFOUND.
Variant Variant::Missing() {
    return Error(DISP_E_PARAMNOTFOUND);
}

// Nothing is a null dispatch object: its type is VT_DISPATCH and IsObject is true.
Variant Variant::Nothing() {
    return Variant(ComPtr<IDispatch>());
}

// Arrays are copied element by element into a new box, and objects share the same pointer. A
// reference copies its target pointer, so the copy still writes into the same variable.
Variant::Variant(const Variant& o) {
    if (const auto* box = std::get_if<ArrayBox>(&o.v_))
        v_ = ArrayBox{std::make_unique<SafeArray>(*box->array)};
    else if (const auto* obj = std::get_if<Object>(&o.v_))
        v_ = Object{obj->p, obj->dispatch};
    else if (const auto* ref = std::get_if<RefSlot>(&o.v_))
        v_ = *ref;
    else
        std::visit(
            [this](const auto& x) {
                using X = std::decay_t<decltype(x)>;
                // The excluded kinds are handled above. Without this guard the assignment would
                // also be compiled for ArrayBox, whose unique_ptr cannot be copy-assigned.
                if constexpr (!std::is_same_v<X, ArrayBox> && !std::is_same_v<X, Object> &&
                              !std::is_same_v<X, RefSlot>)
                    v_ = x;
            },
            o.v_);
}

Variant& Variant::operator=(const Variant& o) {
    if (this != &o) {
        // The copy is made first, so a failure while copying an array leaves this variant as it
        // was.
        Variant copy(o);
        v_ = std::move(copy.v_);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
    v_ = std::move(o.v_);
    return *this;
}

Variant::~Variant() = default;

VARTYPE Variant::Type() const {
    struct V {
        VARTYPE operator()(std::monostate) const { return VT_EMPTY; }
        VARTYPE operator()(NullTag) const { return VT_NULL; }
        VARTYPE operator()(SHORT) const { return VT_I2; }
        VARTYPE operator()(LONG) const { return VT_I4; }
        VARTYPE operator()(float) const { return VT_R4; }
        VARTYPE operator()(double) const { return VT_R8; }
        VARTYPE operator()(bool) const { return VT_BOOL; }
        VARTYPE operator()(BYTE) const { return VT_UI1; }
        VARTYPE operator()(const std::string&) const { return VT_BSTR; }
        VARTYPE operator()(DateValue) const { return VT_DATE; }
        VARTYPE operator()(ErrorValue) const { return VT_ERROR; }
        // An array's type combines VT_ARRAY with its element type, for example VT_ARRAY | VT_UI1
        // for one made from bytes.
        VARTYPE operator()(const ArrayBox& a) const { return VT_ARRAY | a.array->ElementType(); }
        VARTYPE operator()(const Object& o) const { return o.dispatch ? VT_DISPATCH : VT_UNKNOWN; }
        // A reference reports VT_BYREF | VT_VARIANT whatever its target holds; Deref().Type()
        // gives the target's type.
        VARTYPE operator()(RefSlot) const { return VT_BYREF | VT_VARIANT; }
    };
    return std::visit(V{}, v_);
}

// Looks through references, so a reference to an object counts as an object.
bool Variant::IsObject() const {
    return std::holds_alternative<Object>(Deref().v_);
}

// Empty, Boolean and date values count as numeric alongside the number kinds, while text does not,
// whatever it contains.
bool Variant::IsNumericType() const {
    switch (Deref().Type()) {
        case VT_EMPTY:
        case VT_I2:
        case VT_I4:
        case VT_R4:
        case VT_R8:
        case VT_BOOL:
        case VT_UI1:
        case VT_DATE:
            return true;
        default:
            return false;
    }
}

// Follows one reference after another until it reaches a variant that is not a reference.
Variant& Variant::Deref() {
    Variant* v = this;
    while (auto* r = std::get_if<RefSlot>(&v->v_)) v = r->target;
    return *v;
}

const Variant& Variant::Deref() const {
    const Variant* v = this;
    while (const auto* r = std::get_if<RefSlot>(&v->v_)) v = r->target;
    return *v;
}

namespace {
template <class T, class V>
const T& Get(const V& v) {
    if (const T* p = std::get_if<T>(&v)) return *p;
    Mismatch();
}
}  // namespace

SHORT Variant::AsI2() const {
    return Get<SHORT>(Deref().v_);
}
LONG Variant::AsI4() const {
    return Get<LONG>(Deref().v_);
}
float Variant::AsR4() const {
    return Get<float>(Deref().v_);
}
double Variant::AsR8() const {
    return Get<double>(Deref().v_);
}
bool Variant::AsBool() const {
    return Get<bool>(Deref().v_);
}
BYTE Variant::AsUI1() const {
    return Get<BYTE>(Deref().v_);
}
DATE Variant::AsDate() const {
    return Get<DateValue>(Deref().v_).days;
}
SCODE Variant::AsError() const {
    return Get<ErrorValue>(Deref().v_).scode;
}
const std::string& Variant::AsString() const {
    return Get<std::string>(Deref().v_);
}
std::string& Variant::AsString() {
    // The string belongs to the dereferenced target, so writing through this reference changes the
    // referenced variable.
    return const_cast<std::string&>(Get<std::string>(Deref().v_));
}
const SafeArray& Variant::AsArray() const {
    return *Get<ArrayBox>(Deref().v_).array;
}
SafeArray& Variant::AsArray() {
    return *Get<ArrayBox>(Deref().v_).array;
}

// A null object gives an empty pointer without error. An object stored as IUnknown is queried for
// IDispatch, and a failed query raises vbErrNoAutomation.
ComPtr<IDispatch> Variant::AsDispatch() const {
    const auto& o = Get<Object>(Deref().v_);
    if (!o.p) return {};
    if (o.dispatch) return ComPtr<IDispatch>(static_cast<IDispatch*>(o.p.Get()));
    ComPtr<IDispatch> d;
    if (FAILED(o.p.As(d))) vb::Raise(vb::vbErrNoAutomation);
    return d;
}

ComPtr<IUnknown> Variant::AsUnknown() const {
    return Get<Object>(Deref().v_).p;
}

bool operator==(const Variant& x, const Variant& y) {
    const Variant& a = x.Deref();
    const Variant& b = y.Deref();
    // Both sides are dereferenced and must hold the same kind, so the SHORT 3 and the LONG 3 are
    // unequal here even though vb::Compare finds them equal.
    if (a.v_.index() != b.v_.index()) return false;
    return std::visit(
        [&](const auto& l) -> bool {
            using L = std::decay_t<decltype(l)>;
            const auto& r = std::get<L>(b.v_);
            if constexpr (std::is_same_v<L, std::monostate>)
                return true;
            else if constexpr (std::is_same_v<L, Variant::DateValue>)
                return l.days == r.days;
            else if constexpr (std::is_same_v<L, Variant::ErrorValue>)
                return l.scode == r.scode;
            else if constexpr (std::is_same_v<L, Variant::ArrayBox>)
                return l.array->ElementType() == r.array->ElementType() &&
                       l.array->Items() == r.array->Items();
            else if constexpr (std::is_same_v<L, Variant::Object>)
                return l.p.Get() == r.p.Get();
            else if constexpr (std::is_same_v<L, Variant::RefSlot>)
                return l.target == r.target;
            else
                return l == r;
        },
        a.v_);
}

}  // namespace win
