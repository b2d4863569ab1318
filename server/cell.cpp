/*
 * ZoCell holds one value tagged by type_: empty, boolean, long, double, an owned UTF-16 string, or
 * a referenced component when type_ carries the ZO_COMPONENT bit. Values are replaced through
 * Store or cleared through DropValue, which frees the old string or releases the old component, so
 * a cell owns at most one of them at a time. Getters convert between the numeric kinds and are
 * guarded by canRead_; setters are guarded by canWrite_, and SetFlags sets both. In a binary
 * stream a value is written as its type followed by its data. In a text stream the type travels
 * separately, through GetExtraInfo, and comes back as ReadFromStream's extra text.
 */
#include "cell.h"

#include <cstdarg>

#include "log.h"
#include "text_format.h"
#include "text_helpers.h"
#include "text_scan.h"
#include "tracked_memory.h"

namespace zo {

namespace {

// The longest text a cell makes of a value, terminator included.
constexpr size_t kExtraLength = 32;


}  // namespace

// Counts live cells and all cells ever made in the shared memory statistics; the destructor lowers
// only the live count.
ZoCell::ZoCell() {
    Bump(g_memoryStats.cellsCurrent, 1);
    Bump(g_memoryStats.cellsTotal, 1);
}

ZoCell::~ZoCell() {
    DropValue();
    Bump(g_memoryStats.cellsCurrent, -1);
}

HRESULT ZoCell::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IzoCell) return Answer(static_cast<IzoCell*>(this), out);
    if (iid == IID_IzoAccessControl) return Answer(static_cast<IzoAccessControl*>(this), out);
    if (iid == IID_IzoSupportsStreaming) return Answer(static_cast<IzoSupportsStreaming*>(this), out);
    if (iid == IID_IzoSupportsStringConversion)
        return Answer(static_cast<IzoSupportsStringConversion*>(this), out);
    // IzoComponent, IPersist and IUnknown are all answered with the IzoCell pointer, so each of
    // them gives the same identity.
    if (iid == IID_IzoComponent || iid == IID_IPersist || iid == IID_IUnknown)
        return Answer(static_cast<IzoCell*>(this), out);
    return E_NOINTERFACE;
}

HRESULT ZoCell::CheckRead() { return canRead_ ? S_OK : LogError(this, ZO_ERR_ACCESS, u"Reading data"); }

HRESULT ZoCell::CheckWrite(const char16_t* what) {
    return canWrite_ ? S_OK : LogError(this, ZO_ERR_ACCESS, what);
}

// Frees an owned string or releases a held component, then zeroes all the bits so that no stale
// pointer remains. Afterwards the cell is empty.
void ZoCell::DropValue() {
    if (type_ == ZO_STRING) TrackedFree(value_.asString);
    else if (HoldsComponent() && value_.asComponent) value_.asComponent->Release();
    type_ = ZO_EMPTY;
    value_.bits = 0;
}

// The cell takes over ownership of whatever value points to. The old value is dropped first, so a
// caller that needs anything from it must copy it before calling, as Copy does.
void ZoCell::Store(int32_t type, Value value) {
    DropValue();
    type_ = type;
    value_ = value;
}

void ZoCell::AdoptString(char16_t* text) {
    // The empty-value mark of a stream is no text the cell could hand out.
    if (text == ZO_EMPTY_STR) text = nullptr;
    Value value{};
    value.asString = text;
    Store(ZO_STRING, value);
}

// Consumes the caller's reference in every case. A null component, or a type without the
// ZO_COMPONENT bit, leaves the cell empty; AdoptComponent(ZO_LONG, c), for example, releases c and
// empties the cell.
void ZoCell::AdoptComponent(int32_t type, IzoComponent* component) {
    if (!component || !(type & ZO_COMPONENT)) {
        if (component) component->Release();
        DropValue();
        return;
    }
    Value value{};
    value.asComponent = component;
    Store(type, value);
}

HRESULT ZoCell::GetType(int32_t* type) {
    if (!type) return ZO_ERR_BAD_PARAM;
    *type = type_;
    return S_OK;
}

// A string or a component is no number: it reads as 0 (as a boolean, as 1 when it is there).
HRESULT ZoCell::GetAsBoolean(uint8_t* value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    if (const HRESULT hr = CheckRead(); FAILED(hr)) return hr;
    switch (type_) {
        case ZO_EMPTY: *value = 0; break;
        // Both 0.0 and the empty-double mark read as false.
        case ZO_DOUBLE: *value = !IsEmptyDouble(value_.asDouble) && value_.asDouble != 0.0; break;
        case ZO_BOOLEAN:
        // Only the low byte of the long counts: 256 reads as 0 and 257 as 1.
        case ZO_LONG: *value = static_cast<uint8_t>(value_.asLong & 0xFF); break;
        // A string or a component reads as 1 when a pointer is held; a string with no text reads
        // as 0.
        default: *value = value_.bits != 0; break;
    }
    return S_OK;
}

HRESULT ZoCell::SetAsBoolean(uint8_t value) {
    if (const HRESULT hr = CheckWrite(); FAILED(hr)) return hr;
    Value v{};
    v.asBoolean = value;
    Store(ZO_BOOLEAN, v);
    return S_OK;
}

HRESULT ZoCell::GetAsLong(int32_t* value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    if (const HRESULT hr = CheckRead(); FAILED(hr)) return hr;
    switch (type_) {
        case ZO_DOUBLE: {
            const double d = value_.asDouble;
            // Truncated toward zero, the low 32 bits of the 64-bit integer; NaN and values
            // beyond 64 bits (the empty double among them) give 0.
            *value = LowBitsOfDouble(d);
            break;
        }
        case ZO_BOOLEAN:
        case ZO_LONG: *value = value_.asLong; break;
        // Strings, components and the empty cell all read as 0.
        default: *value = 0; break;
    }
    return S_OK;
}

HRESULT ZoCell::SetAsLong(int32_t value) {
    if (const HRESULT hr = CheckWrite(); FAILED(hr)) return hr;
    Value v{};
    v.asLong = value;
    Store(ZO_LONG, v);
    return S_OK;
}

HRESULT ZoCell::GetAsDouble(double* value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    if (const HRESULT hr = CheckRead(); FAILED(hr)) return hr;
    switch (type_) {
        case ZO_DOUBLE: *value = value_.asDouble; break;
        case ZO_BOOLEAN:
        // Every 32-bit long is exact as a double, so no rounding happens here.
        case ZO_LONG: *value = value_.asLong; break;
        default: *value = 0.0; break;
    }
    return S_OK;
}

HRESULT ZoCell::SetAsDouble(double value) {
    if (const HRESULT hr = CheckWrite(); FAILED(hr)) return hr;
    Value v{};
    v.asDouble = value;
    Store(ZO_DOUBLE, v);
    return S_OK;
}

HRESULT ZoCell::GetAsString(const char16_t** value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    if (const HRESULT hr = CheckRead(); FAILED(hr)) return hr;
    *value = text_.Of(type_, value_, convert_.Get());
    return S_OK;
}

HRESULT ZoCell::SetAsString(const char16_t* value) {
    if (const HRESULT hr = CheckWrite(); FAILED(hr)) return hr;
    // A null text empties the cell, giving type ZO_EMPTY; an empty text, by contrast, stays a
    // ZO_STRING.
    if (!value) {
        DropValue();
        return S_OK;
    }
    char16_t* copy = TrackedStrDup(value);
    // A null copy is accepted only for an empty text, and the cell then holds a string with no
    // text.
    if (!copy && *value) return ZO_ERR_NOMEMORY;
    AdoptString(copy);
    return S_OK;
}

HRESULT ZoCell::GetAsComponent(int32_t type, IzoComponent** value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    if (const HRESULT hr = CheckRead(); FAILED(hr)) return hr;
    *value = nullptr;
    // Every bit requested in `type` must be set in the held type. Otherwise the result is null
    // with S_OK, and only the last-error resource tells the caller why.
    if (HoldsComponent() && (type_ & type) == type && value_.asComponent) {
        *value = value_.asComponent;
        (*value)->AddRef();
    } else {
        SetLastErrorResource(103);
    }
    return S_OK;
}

HRESULT ZoCell::SetAsComponent(int32_t type, IzoComponent* value) {
    if (const HRESULT hr = CheckWrite(); FAILED(hr)) return hr;
    if (value && !(type & ZO_COMPONENT))
        return LogError(this, ZO_ERR_BAD_PARAM, u"SetAsComponent: type %s holds no component",
                        TypeMaskToText(type));
    // The new component is taken first, so that setting the held one again cannot free it.
    if (value) value->AddRef();
    // A component that is being replaced has its name cleared first; setting the same component
    // again keeps its name.
    if (HoldsComponent() && value_.asComponent && value_.asComponent != value)
        value_.asComponent->SetName(nullptr);
    // AdoptComponent takes the reference added above, and a null value empties the cell.
    AdoptComponent(type, value);
    return S_OK;
}

HRESULT ZoCell::GetAsAnyComponent(IzoComponent** value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    if (const HRESULT hr = CheckRead(); FAILED(hr)) return hr;
    *value = nullptr;
    if (HoldsComponent() && value_.asComponent) {
        *value = value_.asComponent;
        (*value)->AddRef();
    } else {
        SetLastErrorResource(102);
    }
    return S_OK;
}

HRESULT ZoCell::SetAsAnyComponent(IzoComponent* value) { return SetAsComponent(ZO_ANY_COMPONENT, value); }

HRESULT ZoCell::Copy(IzoCell* cell) {
    if (const HRESULT hr = CheckWrite(u"Copying data from cell"); FAILED(hr)) return hr;
    // A null source leaves this cell unchanged and succeeds.
    if (!cell) return S_OK;
    int32_t type = ZO_EMPTY;
    if (const HRESULT hr = cell->GetType(&type); FAILED(hr)) return hr;
    HRESULT hr = S_OK;
    if (type == ZO_STRING) {
        const char16_t* text = nullptr;
        if (hr = cell->GetAsString(&text); FAILED(hr)) return hr;
        char16_t* copy = TrackedStrDup(text);  // taken before the old value goes: the source may be this cell
        if (!copy && text && *text) return ZO_ERR_NOMEMORY;
        AdoptString(copy);
    } else if (type & ZO_COMPONENT) {
        IzoComponent* component = nullptr;
        if (hr = cell->GetAsAnyComponent(&component); FAILED(hr)) return hr;
        AdoptComponent(type, component);
    } else if (type == ZO_DOUBLE) {
        Value v{};
        if (hr = cell->GetAsDouble(&v.asDouble); FAILED(hr)) return hr;
        Store(type, v);
    } else if (type == ZO_EMPTY || type == ZO_BOOLEAN || type == ZO_LONG) {
        Value v{};
        if (hr = cell->GetAsLong(&v.asLong); FAILED(hr)) return hr;
        Store(type, v);
    } else {
        return LogError(this, ZO_ERR_BAD_PARAM, u"Copying data from cell of type %s", TypeMaskToText(type));
    }
    return S_OK;
}

// S_FALSE means the cell is empty; S_OK means it holds a value.
HRESULT ZoCell::IsEmpty() { return type_ == ZO_EMPTY ? S_FALSE : S_OK; }

HRESULT ZoCell::Clear() {
    if (const HRESULT hr = CheckWrite(u"Clearing cell"); FAILED(hr)) return hr;
    DropValue();
    return S_OK;
}

HRESULT ZoCell::SetFlags(int32_t flags) {
    // Both permissions are replaced, so flags without ZO_ACCESS_READ take reading away.
    canRead_ = (flags & ZO_ACCESS_READ) != 0;
    canWrite_ = (flags & ZO_ACCESS_WRITE) != 0;
    // With ZO_ACCESS_PASS_ON, the same flags go on to a held component that supports
    // IzoAccessControl; other components are left alone.
    if ((flags & ZO_ACCESS_PASS_ON) && HoldsComponent() && value_.asComponent) {
        IzoAccessControl* access = nullptr;
        if (SUCCEEDED(value_.asComponent->QueryInterface(IID_IzoAccessControl, reinterpret_cast<void**>(&access))) &&
            access) {
            access->SetFlags(flags);
            access->Release();
        }
    }
    return S_OK;
}

int32_t ZoCell::GetFlags() { return (canRead_ ? ZO_ACCESS_READ : 0) | (canWrite_ ? ZO_ACCESS_WRITE : 0); }

HRESULT ZoCell::WriteToStream(IzoStream* stream, zoStreamOptions opt) {
    if (!stream) return ZO_ERR_BAD_PARAM;
    // Only binary streams get the type in front of the value; a text stream gets it from
    // GetExtraInfo instead.
    if (!opt.textStream)
        if (const HRESULT hr = stream->WriteLong(type_); FAILED(hr)) return hr;
    switch (type_) {
        case ZO_EMPTY: return S_OK;
        case ZO_BOOLEAN:
        case ZO_LONG: return stream->WriteLong(value_.asLong);
        case ZO_DOUBLE: return stream->WriteDouble(value_.asDouble);
        case ZO_STRING:
            // A text stream writes nothing for a null string; the empty value keeps its place.
            return stream->WriteStr(value_.asString || !opt.textStream ? value_.asString : ZO_EMPTY_STR);
        default: {
            // Success codes from WriteComponent other than S_OK are turned into S_OK.
            const HRESULT hr = stream->WriteComponent(value_.asComponent);
            return FAILED(hr) ? hr : S_OK;
        }
    }
}

HRESULT ZoCell::GetExtraInfo(char16_t** extra) {
    if (!extra) return ZO_ERR_BAD_PARAM;
    *extra = static_cast<char16_t*>(TrackedAlloc(kExtraLength * sizeof(char16_t)));
    if (!*extra) return ZO_ERR_NOMEMORY;
    Format(*extra, kExtraLength, u" %d", type_);
    return S_OK;
}

// Reads one value of `type` into `value`. A component is read into the one the cell holds
// when there is one, else the stream creates it; on failure `value` holds no new reference.
HRESULT ZoCell::ReadValue(IzoStream* stream, int32_t type, Value* value) {
    switch (type) {
        case ZO_EMPTY: return S_OK;
        case ZO_BOOLEAN:
        case ZO_LONG: return stream->ReadLong(&value->asLong);
        case ZO_DOUBLE: return stream->ReadDouble(&value->asDouble);
        case ZO_STRING: {
            char16_t* text = nullptr;
            const HRESULT hr = stream->ReadStr(&text);
            // Whatever ReadStr left in text is freed on failure.
            if (FAILED(hr)) {
                TrackedFree(text);
                return hr;
            }
            // The empty-value mark becomes a null string, as in AdoptString.
            value->asString = text == ZO_EMPTY_STR ? nullptr : text;
            return S_OK;
        }
        default: {
            // The held component is offered so that the stream reads into it in place. On failure
            // a component the stream created is released, but the held one is not.
            IzoComponent* held = HoldsComponent() ? value_.asComponent : nullptr;
            IzoComponent* component = held;
            const HRESULT hr = stream->ReadComponent(&component);
            if (FAILED(hr)) {
                if (component && component != held) component->Release();
                return hr;
            }
            // Success without a component counts as a damaged stream.
            if (!component) return ZO_ERR_STREAMING;
            if (component == held) component->AddRef();  // the commit releases the held reference
            value->asComponent = component;
            return S_OK;
        }
    }
}

HRESULT ZoCell::ReadFromStream(IzoStream* stream, zoStreamOptions opt, const char16_t* extra) {
    if (!stream) return ZO_ERR_BAD_PARAM;
    // A text stream without extra text keeps the cell's current type.
    int32_t type = type_;
    if (!opt.textStream) {
        if (const HRESULT hr = stream->ReadLong(&type); FAILED(hr)) return hr;
    } else if (extra && *extra && Scan(extra, u" %d", &type) != 1) {
        return LogError(this, ZO_ERR_STREAMING, u"Reading cell: no type in \"%s\"", extra);
    }
    // The type is checked before any value is read.
    if (!IsValueType(type)) return LogError(this, ZO_ERR_STREAMING, u"Reading cell: bad type %d", type);
    Value value{};
    // The value is read in full before Store replaces the old one, so a failed read leaves the
    // cell as it was.
    if (const HRESULT hr = ReadValue(stream, type, &value); FAILED(hr)) return hr;
    Store(type, value);
    return S_OK;
}

HRESULT ZoCell::SetConversionStrings(zoConvertStrings* strings) { return convert_.Set(this, strings); }

HRESULT ZoCell::GetConversionStrings(zoConvertStrings* strings) {
    if (!strings) return LogError(this, ZO_ERR_BAD_PARAM, u"GetConversionStrings");
    *strings = convert_.Get();
    return S_OK;
}

HRESULT ZoCell::ClearConversionStrings() {
    convert_.Reset();
    return S_OK;
}

// Announces the cell and returns it with the one reference taken by AddRef, which the caller must
// release.
ZoCell* NewCell() {
    ZoCell* cell = new ZoCell();
    if (!cell) return nullptr;
    cell->Announce();
    cell->AddRef();
    return cell;
}

HRESULT CreateCell(REFIID iid, void** out) { return CreateComponent<ZoCell>(iid, out); }

// Null for an IzoCell that is not this server's ZoCell.
ZoCell* AsServerCell(IzoCell* cell) { return dynamic_cast<ZoCell*>(cell); }

}  // namespace zo
