/*
 * Keeps an ordered list of records that hold their values inline: a type, an optional tracked name
 * and a Value that is a number, an owned string or one component reference. Getters read through
 * At, which gives a static empty record outside the list. Setters write through Writable and
 * Store, which change nothing outside it, and canRead_ and canWrite_ gate reads and changes. Names
 * are found through index_ when it is usable, else by a scan without regard to case. Reading from
 * a stream builds a separate Records array that replaces the list only once every record was read.
 */
#include "list2.h"

#include <cstdarg>
#include <memory>

#include "case_fold.h"
#include "list.h"
#include "log.h"
#include "text_format.h"
#include "text_helpers.h"
#include "text_scan.h"
#include "tracked_memory.h"

namespace zo {

namespace {

constexpr int32_t kRecordsPerChunk = 4;
// The longest text the list makes of a value, terminator included.
constexpr size_t kExtraLength = 32;

// Any type with the ZO_COMPONENT bit holds a component pointer in Value.
bool HoldsComponent(int32_t type) { return (type & ZO_COMPONENT) != 0; }

// An empty string counts as no string: null comes back in its place.
char16_t* TakeString(char16_t* text) { return IsEmptyStr(text) ? nullptr : text; }

}  // namespace

zoList2::zoList2(const char16_t* name) : records_(0, kRecordsPerChunk) { SetComponentName(name); }

zoList2::~zoList2() {
    FreeRecords(records_);
}

HRESULT zoList2::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The IzoList2 pointer answers all the list and base interfaces; the two other bases need
    // their own casts.
    if (iid == IID_IzoList2 || iid == IID_IzoReadList2 || iid == IID_IzoComponent || iid == IID_IPersist ||
        iid == IID_IUnknown)
        return Answer(static_cast<IzoList2*>(this), out);
    if (iid == IID_IzoSupportsStreaming) return Answer(static_cast<IzoSupportsStreaming*>(this), out);
    if (iid == IID_IzoAccessControl) return Answer(static_cast<IzoAccessControl*>(this), out);
    return E_NOINTERFACE;
}

// ---- records ----

const zoList2::Record& zoList2::At(int32_t cellno) const {
    // Numbers outside the list read this empty record, so getters on them report an empty value
    // instead of an error.
    static const Record kEmpty{};
    const Record* record = records_.At(cellno);
    return record ? *record : kEmpty;
}

// Null outside the list; the setters take that as a quiet success that changes nothing.
zoList2::Record* zoList2::Writable(int32_t cellno) { return records_.At(cellno); }

// Strings are freed; components are unnamed before their reference is dropped, since the record
// named them. The record ends empty with all value bits zero, ready for a new value.
void zoList2::DropValue(Record& record) {
    if (record.type == ZO_STRING) {
        TrackedFree(record.value.asString);
    } else if (HoldsComponent(record.type) && record.value.asComponent) {
        record.value.asComponent->SetName(nullptr);
        record.value.asComponent->Release();
    }
    record.type = ZO_EMPTY;
    record.value.bits = 0;
}

// Drops each value and name, then empties the array; index_ is left to the caller.
void zoList2::FreeRecords(Records& records) {
    for (int32_t i = 0; i < records.GetSize(); ++i) {
        Record& record = *records.At(i);
        DropValue(record);
        TrackedFree(record.name);
        record.name = nullptr;
    }
    records.Clear();
}

int32_t zoList2::Find(const char16_t* name) const {
    if (index_.Usable()) return index_.Find(name);
    const int32_t size = records_.GetSize();
    for (int32_t i = 0; i < size; ++i) {
        const Record* record = records_.At(i);
        if (record->name && CompareNoCase(record->name, name) == 0) return i;
    }
    return -1;
}

HRESULT zoList2::CheckRead() { return canRead_ ? S_OK : LogError(this, ZO_ERR_ACCESS, u"Reading data"); }
HRESULT zoList2::CheckWrite() { return canWrite_ ? S_OK : LogError(this, ZO_ERR_ACCESS, u"Writing data"); }
// Each check logs an access error naming what was tried; CheckChange guards the list's shape and
// CheckWrite guards values, both against canWrite_.
HRESULT zoList2::CheckChange(const char16_t* what) {
    return canWrite_ ? S_OK : LogError(this, ZO_ERR_ACCESS, what);
}

// Takes over value as it is: a string or component in it now belongs to the record, and the old
// value is dropped first. Callers test Writable before making a copy or a reference, so Store is
// never handed one it would not keep.
HRESULT zoList2::Store(int32_t cellno, int32_t type, Value value) {
    if (const HRESULT hr = CheckWrite(); FAILED(hr)) return hr;
    Record* record = Writable(cellno);
    if (!record) return S_OK;
    DropValue(*record);
    record->type = type;
    record->value = value;
    return S_OK;
}

// ---- IzoReadList2 ----

HRESULT zoList2::GetSize(int32_t* size) {
    if (!size) return ZO_ERR_BAD_PARAM;
    *size = records_.GetSize();
    return S_OK;
}

HRESULT zoList2::FindCellno(const char16_t* name, int32_t* cellno) {
    if (!cellno) return ZO_ERR_BAD_PARAM;
    if (!name) return LogError(this, ZO_ERR_BAD_PARAM, u"zoList2::FindCellno");
    *cellno = Find(name);
    if (*cellno < 0) return LogError(this, ZO_ERR_NOTFOUND, u" cell \"%s\" in zoList2::FindCell", name);
    return S_OK;
}

HRESULT zoList2::GetCellName(int32_t cellno, const char16_t** name) {
    if (!name) return ZO_ERR_BAD_PARAM;
    *name = At(cellno).name;
    return S_OK;
}

HRESULT zoList2::GetType(int32_t cellno, int32_t* type) {
    if (!type) return ZO_ERR_BAD_PARAM;
    *type = At(cellno).type;
    return S_OK;
}

// S_FALSE for an empty record, numbers outside the list included, and S_OK otherwise.
HRESULT zoList2::IsEmpty(int32_t cellno) { return At(cellno).type == ZO_EMPTY ? S_FALSE : S_OK; }

// A string or a component is no number: it reads as 0 (as a boolean, as 1 when it is there).
HRESULT zoList2::GetAsBoolean(int32_t cellno, uint8_t* value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    if (const HRESULT hr = CheckRead(); FAILED(hr)) return hr;
    const Record& record = At(cellno);
    switch (record.type) {
        // Any non-zero double is true.
        case ZO_DOUBLE: *value = record.value.asDouble != 0.0; break;
        case ZO_EMPTY:
        case ZO_BOOLEAN:
        // Empty, boolean and long use the low byte of asLong: 256 reads as 0 and 257 as 1.
        case ZO_LONG: *value = static_cast<uint8_t>(record.value.asLong & 0xFF); break;
        // For strings and components, true when the pointer is set.
        default: *value = record.value.bits != 0; break;
    }
    return S_OK;
}

HRESULT zoList2::GetAsLong(int32_t cellno, int32_t* value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    if (const HRESULT hr = CheckRead(); FAILED(hr)) return hr;
    const Record& record = At(cellno);
    switch (record.type) {
        case ZO_DOUBLE: {
            const double d = record.value.asDouble;
            *value = LowBitsOfDouble(d);
            break;
        }
        case ZO_EMPTY:
        case ZO_BOOLEAN:
        case ZO_LONG: *value = record.value.asLong; break;
        default: *value = 0; break;
    }
    return S_OK;
}

HRESULT zoList2::GetAsDouble(int32_t cellno, double* value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    if (const HRESULT hr = CheckRead(); FAILED(hr)) return hr;
    const Record& record = At(cellno);
    switch (record.type) {
        case ZO_DOUBLE: *value = record.value.asDouble; break;
        case ZO_EMPTY:
        case ZO_BOOLEAN:
        // An empty record reads as 0.0, since empty records have all value bits zero.
        case ZO_LONG: *value = record.value.asLong; break;
        default: *value = 0.0; break;
    }
    return S_OK;
}

HRESULT zoList2::GetAsString(int32_t cellno, const char16_t** value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    *value = nullptr;
    if (const HRESULT hr = CheckRead(); FAILED(hr)) return hr;
    const Record& record = At(cellno);
    *value = text_.Of(record.type, record.value, convert_.Get());
    return S_OK;
}

HRESULT zoList2::GetAsComponent(int32_t cellno, int32_t type, IzoComponent** value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    *value = nullptr;
    if (const HRESULT hr = CheckRead(); FAILED(hr)) return hr;
    const Record& record = At(cellno);
    // The record must hold a component and carry every bit of the requested type; extra bits in
    // the record are allowed, missing ones are not.
    if (HoldsComponent(record.type) && (record.type & type) == type && record.value.asComponent) {
        *value = record.value.asComponent;
        (*value)->AddRef();
    } else {
        // A mismatch still returns S_OK with *value null and only sets the last-error resource, so
        // callers test the pointer.
        SetLastErrorResource(103);
    }
    return S_OK;
}

HRESULT zoList2::GetAsAnyComponent(int32_t cellno, IzoComponent** value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    *value = nullptr;
    if (const HRESULT hr = CheckRead(); FAILED(hr)) return hr;
    const Record& record = At(cellno);
    if (HoldsComponent(record.type) && record.value.asComponent) {
        *value = record.value.asComponent;
        (*value)->AddRef();
    } else {
        SetLastErrorResource(102);
    }
    return S_OK;
}

HRESULT zoList2::SetAsBoolean(int32_t cellno, uint8_t value) {
    Value v{};
    v.asBoolean = value;
    return Store(cellno, ZO_BOOLEAN, v);
}

HRESULT zoList2::SetAsLong(int32_t cellno, int32_t value) {
    Value v{};
    v.asLong = value;
    return Store(cellno, ZO_LONG, v);
}

HRESULT zoList2::SetAsDouble(int32_t cellno, double value) {
    Value v{};
    v.asDouble = value;
    return Store(cellno, ZO_DOUBLE, v);
}

HRESULT zoList2::SetAsString(int32_t cellno, const char16_t* value) {
    if (const HRESULT hr = CheckWrite(); FAILED(hr)) return hr;
    // Tested before copying, so that a number outside the list costs no copy.
    if (!Writable(cellno)) return S_OK;
    Value v{};
    // A null string empties the record.
    if (!value) return Store(cellno, ZO_EMPTY, v);
    v.asString = TrackedStrDup(value);
    // Only a non-empty text whose copy is null is out of memory; an empty one may be stored as
    // ZO_STRING with a null pointer, which the writers and ValueToCell treat as the empty text.
    if (!v.asString && *value) return ZO_ERR_NOMEMORY;
    return Store(cellno, ZO_STRING, v);
}

HRESULT zoList2::SetAsComponent(int32_t cellno, int32_t type, IzoComponent* value) {
    if (const HRESULT hr = CheckWrite(); FAILED(hr)) return hr;
    // A non-null component needs a type with the ZO_COMPONENT bit; a null one empties the record
    // whatever the type.
    if (value && !HoldsComponent(type))
        return LogError(this, ZO_ERR_BAD_PARAM, u"SetAsComponent: type %s holds no component", TypeMaskToText(type));
    if (!Writable(cellno)) return S_OK;
    Value v{};
    if (!value) return Store(cellno, ZO_EMPTY, v);
    // The new component is taken before the old one goes, so that setting it again cannot free it.
    value->AddRef();
    v.asComponent = value;
    // Write access and the slot were both checked above, so Store takes the value here.
    Store(cellno, type, v);
    // The stored component is named after the list.
    value->SetName(GetName());
    return S_OK;
}

HRESULT zoList2::SetAsAnyComponent(int32_t cellno, IzoComponent* value) {
    return SetAsComponent(cellno, ZO_ANY_COMPONENT, value);
}

HRESULT zoList2::ValueToCell(int32_t cellno, IzoCell* cell) {
    if (!cell) return ZO_ERR_BAD_PARAM;
    // Copies the record's value into the caller's cell; a number outside the list clears the cell,
    // since At gives the empty record.
    const Record& record = At(cellno);
    switch (record.type) {
        case ZO_EMPTY: return cell->Clear();
        case ZO_BOOLEAN: return cell->SetAsBoolean(record.value.asBoolean);
        case ZO_LONG: return cell->SetAsLong(record.value.asLong);
        case ZO_DOUBLE: return cell->SetAsDouble(record.value.asDouble);
        // The cell takes its own copy of the text.
        case ZO_STRING: return cell->SetAsString(record.value.asString ? record.value.asString : u"");
        // Component types pass the record's own type and pointer.
        default: return cell->SetAsComponent(record.type, record.value.asComponent);
    }
}

HRESULT zoList2::ValueFromCell(int32_t cellno, IzoCell* cell) {
    if (!cell) return ZO_ERR_BAD_PARAM;
    Record* record = Writable(cellno);
    if (!record) return S_OK;
    // The value is read into a separate record first, so a failed read leaves the old value in
    // place.
    Record read{};
    if (const HRESULT hr = cell->GetType(&read.type); FAILED(hr)) return hr;
    if (!IsValueType(read.type))
        return LogError(this, ZO_ERR_BAD_PARAM, u"ValueFromCell: type %s", TypeMaskToText(read.type));
    HRESULT hr = S_OK;
    switch (read.type) {
        case ZO_EMPTY: break;
        case ZO_BOOLEAN:
        // Booleans are read as longs into the same field.
        case ZO_LONG: hr = cell->GetAsLong(&read.value.asLong); break;
        case ZO_DOUBLE: hr = cell->GetAsDouble(&read.value.asDouble); break;
        case ZO_STRING: {
            const char16_t* text = nullptr;
            hr = cell->GetAsString(&text);
            read.value.asString = SUCCEEDED(hr) ? TrackedStrDup(text) : nullptr;
            // Only a non-empty text whose copy is null is out of memory.
            if (SUCCEEDED(hr) && text && *text && !read.value.asString) hr = ZO_ERR_NOMEMORY;
            break;
        }
        default:
            hr = cell->GetAsAnyComponent(&read.value.asComponent);
            // A component type without a component becomes an empty record.
            if (SUCCEEDED(hr) && !read.value.asComponent) read.type = ZO_EMPTY;
            break;
    }
    if (FAILED(hr)) return hr;
    DropValue(*record);
    record->type = read.type;
    record->value = read.value;
    // A stored component takes the record's name; DropValue clears it again.
    if (HoldsComponent(record->type)) record->value.asComponent->SetName(record->name);
    return S_OK;
}

// ---- IzoList2 ----

HRESULT zoList2::Clear() {
    // Clearing needs write access, and a refusal leaves the list as it was.
    if (const HRESULT hr = CheckChange(u"Clearing list"); FAILED(hr)) return hr;
    if (DebugLevel() >= 2) {
        char16_t text[64];
        FormatInto(text, 64, u"Clearing list: size=%d", records_.GetSize());
        LogMessage(this, text);
    }
    FreeRecords(records_);
    index_.Clear();
    if (DebugLevel() >= 2) LogMessage(this, u"List clear");
    return S_OK;
}

HRESULT zoList2::AddCellno(const char16_t* name, int32_t* cellno) {
    if (!cellno) return ZO_ERR_BAD_PARAM;
    *cellno = -1;
    if (const HRESULT hr = CheckChange(u"Changing list"); FAILED(hr)) return hr;
    if (!name) return LogError(this, ZO_ERR_BAD_PARAM, u"zoList2::AddCellno");
    // A duplicate name, without regard to case, fails; otherwise FindCreateCellno appends the new
    // record.
    if (Find(name) >= 0) return LogError(this, ZO_ERR_REPNAME, u" cell \"%s\" in zoList2::AddCellno", name);
    return FindCreateCellno(name, cellno);
}

HRESULT zoList2::FindCreateCellno(const char16_t* name, int32_t* cellno) {
    if (!cellno) return ZO_ERR_BAD_PARAM;
    *cellno = -1;
    if (const HRESULT hr = CheckChange(u"Changing list"); FAILED(hr)) return hr;
    if (!name) return LogError(this, ZO_ERR_BAD_PARAM, u"zoList2::FindCreateCellno");
    *cellno = Find(name);
    if (*cellno >= 0) return S_OK;
    // The name copy is made before the slot, so a failed slot frees it; an empty name whose copy
    // is null gives an unnamed record.
    char16_t* ownName = TrackedStrDup(name);
    if (*name && !ownName) return ZO_ERR_NOMEMORY;
    const int32_t number = records_.Add(1);
    if (number < 0) {
        TrackedFree(ownName);
        return ZO_ERR_NOMEMORY;
    }
    *records_.At(number) = Record{ZO_EMPTY, ownName, {}};
    index_.Add(ownName, number);
    *cellno = number;
    return S_OK;
}

HRESULT zoList2::CreateCells(int32_t cellno) {
    if (const HRESULT hr = CheckChange(u"Changing list"); FAILED(hr)) return hr;
    const int32_t size = records_.GetSize();
    if (cellno < size) return S_OK;
    // New chunks come zeroed: unnamed records of type 0.
    return records_.Add(cellno - size + 1) < 0 ? ZO_ERR_NOMEMORY : S_OK;
}

// ---- IzoAccessControl ----

HRESULT zoList2::SetFlags(int32_t flags) {
    canRead_ = (flags & ZO_ACCESS_READ) != 0;
    canWrite_ = (flags & ZO_ACCESS_WRITE) != 0;
    // Without the pass bit only this list changes. With it, each component value that answers
    // IzoAccessControl gets the whole flags value, and the reference from QueryInterface is
    // released at once; other values are skipped.
    if (!(flags & ZO_ACCESS_PASS_ON)) return S_OK;
    for (int32_t i = 0; i < records_.GetSize(); ++i) {
        const Record& record = *records_.At(i);
        if (!HoldsComponent(record.type) || !record.value.asComponent) continue;
        IzoAccessControl* access = nullptr;
        if (SUCCEEDED(record.value.asComponent->QueryInterface(IID_IzoAccessControl, reinterpret_cast<void**>(&access))) &&
            access) {
            access->SetFlags(flags);
            access->Release();
        }
    }
    return S_OK;
}

// Only the two access bits are stored, so no pass bit ever comes back.
int32_t zoList2::GetFlags() { return (canRead_ ? ZO_ACCESS_READ : 0) | (canWrite_ ? ZO_ACCESS_WRITE : 0); }

// ---- streaming ----

HRESULT zoList2::GetExtraInfo(char16_t** extra) {
    if (!extra) return ZO_ERR_BAD_PARAM;
    *extra = static_cast<char16_t*>(TrackedAlloc(kExtraLength * sizeof(char16_t)));
    if (!*extra) return ZO_ERR_NOMEMORY;
    // The count covers every record, since every record is written: 3 records give " 3".
    Format(*extra, kExtraLength, u" %d", records_.GetSize());
    return S_OK;
}

HRESULT zoList2::WriteRecord(IzoStream* stream, bool text, int32_t number, const Record& record) {
    HRESULT hr = S_OK;
    // Text form: the header with the name or number. Binary form: the name as it is, null
    // included, then the type as a long.
    if (text) {
        hr = stream->WriteStr(RecordHeader(record.name, number, record.type).c_str());
    } else {
        hr = stream->WriteStr(record.name);
        if (SUCCEEDED(hr)) hr = stream->WriteLong(record.type);
    }
    if (SUCCEEDED(hr)) {
        switch (record.type) {
            case ZO_EMPTY: break;
            case ZO_BOOLEAN:
            case ZO_LONG: hr = stream->WriteLong(record.value.asLong); break;
            case ZO_DOUBLE: hr = stream->WriteDouble(record.value.asDouble); break;
            case ZO_STRING:
                // A text stream writes nothing for a null string; the empty value keeps its place.
                hr = stream->WriteStr(record.value.asString || !text ? record.value.asString : ZO_EMPTY_STR);
                break;
            default:
                // Components start on their own line and are written by the stream; every record
                // ends with a new line.
                hr = stream->NewLine();
                if (SUCCEEDED(hr)) hr = stream->WriteComponent(record.value.asComponent);
                break;
        }
    }
    if (SUCCEEDED(hr)) hr = stream->NewLine();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT zoList2::WriteToStream(IzoStream* stream, zoStreamOptions opt) {
    if (!stream) return ZO_ERR_BAD_PARAM;
    const bool text = opt.textStream != 0;
    const int32_t size = records_.GetSize();
    // Binary form leads with the count; both forms then start a new line before the records, and
    // the first failure ends the loop.
    HRESULT hr = text ? S_OK : stream->WriteLong(size);
    if (SUCCEEDED(hr)) hr = stream->NewLine();
    for (int32_t i = 0; i < size && SUCCEEDED(hr); ++i) hr = WriteRecord(stream, text, i, *records_.At(i));
    return FAILED(hr) ? hr : S_OK;
}

HRESULT zoList2::ReadValue(IzoStream* stream, Record& record) {
    // record.type must be set before the call; the value read goes into the matching field.
    switch (record.type) {
        case ZO_EMPTY: return S_OK;
        case ZO_BOOLEAN:
        case ZO_LONG: return stream->ReadLong(&record.value.asLong);
        case ZO_DOUBLE: return stream->ReadDouble(&record.value.asDouble);
        case ZO_STRING: {
            char16_t* text = nullptr;
            const HRESULT hr = stream->ReadStr(&text);
            if (FAILED(hr)) {
                TrackedFree(text);
                return hr;
            }
            // An empty string is kept as null.
            record.value.asString = TakeString(text);
            return S_OK;
        }
        default: {
            IzoComponent* component = nullptr;
            const HRESULT hr = stream->ReadComponent(&component);
            // A successful read that yields no component still fails the record.
            if (FAILED(hr) || !component) {
                if (component) component->Release();
                return FAILED(hr) ? hr : ZO_ERR_STREAMING;
            }
            record.value.asComponent = component;
            return S_OK;
        }
    }
}

HRESULT zoList2::ReadRecord(IzoStream* stream, bool text, int32_t number, Record& record) {
    char16_t* first = nullptr;
    if (const HRESULT hr = stream->ReadStr(&first); FAILED(hr)) return hr;
    // The token is freed at return unless it becomes the record's name below.
    std::unique_ptr<char16_t, TrackedDeleter> token(TakeString(first));
    int32_t type = ZO_EMPTY;
    if (text) {
        char16_t* typeToken = nullptr;
        if (const HRESULT hr = stream->ReadStr(&typeToken); FAILED(hr)) return hr;
        std::unique_ptr<char16_t, TrackedDeleter> typeText(TakeString(typeToken));
        type = typeText ? TextToTypeMask(typeText.get()) : ZO_EMPTY;
    } else if (const HRESULT hr = stream->ReadLong(&type); FAILED(hr)) {
        return hr;
    }
    // An invalid type fails before any value is read, and the token is freed with it.
    if (!IsValueType(type)) return LogError(this, ZO_ERR_STREAMING, u"zoList2: record %d has the type %d", number, type);
    record.type = type;
    if (const HRESULT hr = ReadValue(stream, record); FAILED(hr)) {
        // A failed value read leaves the record empty and owning nothing.
        record = Record{};
        return hr;
    }
    // In text form a token equal to the record's position means no name: record 2 with "2" reads
    // back unnamed. Binary form keeps every non-empty token as the name.
    if (!(text && IsRecordNumber(token.get(), number))) record.name = token.release();
    return S_OK;
}

// The list changes only when every record was read: a stream that fails part way leaves it
// as it was, and a count that the stream cannot hold costs nothing.
HRESULT zoList2::ReadFromStream(IzoStream* stream, zoStreamOptions opt, const char16_t* extra) {
    if (!stream) return ZO_ERR_BAD_PARAM;
    const bool text = opt.textStream != 0;
    int32_t count = 0;
    // Text form takes the count from the extra text, e.g. " 4"; binary form reads it from the
    // stream.
    if (text) {
        if (!extra || !*extra) return ZO_ERR_STREAMING;
        if (Scan(extra, u" %d", &count) != 1) return LogError(this, ZO_ERR_STREAMING, u"zoList2: no record count");
    } else if (const HRESULT hr = stream->ReadLong(&count); FAILED(hr)) {
        return hr;
    }
    // A negative count from either source is rejected before any record is read.
    if (count < 0) return LogError(this, ZO_ERR_STREAMING, u"zoList2: %d records", count);
    Records records(0, kRecordsPerChunk);
    for (int32_t i = 0; i < count; ++i) {
        Record record{};
        HRESULT hr = ReadRecord(stream, text, i, record);
        // Each record gets its slot only after it was read in full; when the slot cannot be made,
        // that record's value and name are freed here.
        if (SUCCEEDED(hr) && records.Add(1) < 0) {
            DropValue(record);
            TrackedFree(record.name);
            hr = ZO_ERR_NOMEMORY;
        }
        // Any failure frees all records read so far and leaves the list untouched.
        if (FAILED(hr)) {
            FreeRecords(records);
            return hr;
        }
        *records.At(i) = record;
    }
    // Only now is the list emptied; running out of memory for the new slots leaves it empty and
    // frees what was read.
    FreeRecords(records_);
    index_.Clear();
    if (count > 0 && records_.Add(count) < 0) {
        FreeRecords(records);
        return ZO_ERR_NOMEMORY;
    }
    for (int32_t i = 0; i < count; ++i) {
        *records_.At(i) = *records.At(i);
        index_.Add(records_.At(i)->name, i);
    }
    records.Clear();  // the records now belong to the list
    return S_OK;
}

HRESULT CreateList2(REFIID iid, void** out) { return CreateComponent<zoList2>(iid, out); }

}  // namespace zo
