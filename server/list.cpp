/*
 * Keeps an ordered list of records, each pairing an optional tracked name with one reference to a
 * ZoCell that holds the value, and serves the list interfaces, the access flags and two stream
 * forms for them. Lookups by name go through index_ when it is usable and otherwise scan records_
 * without regard to case, and the paths that add records by name also add them to index_. Reading
 * from a stream builds a separate Records array, and only when every record was read does Adopt
 * move it into the list, so a failed read frees just the new records. The text form writes one
 * header per record and leaves the record count to GetExtraInfo.
 */
#include "list.h"

#include <memory>
#include <string>

#include "case_fold.h"
#include "log.h"
#include "text_format.h"
#include "text_helpers.h"
#include "text_scan.h"
#include "tracked_memory.h"
#include "typed_value.h"

namespace zo {

namespace {

constexpr int32_t kRecordsPerChunk = 4;
constexpr size_t kExtraLength = 32;

// Makes the extra text that carries the record count to the reader, e.g. count 5 gives " 5", in a
// tracked buffer of kExtraLength characters; null comes back when allocation fails.
char16_t* NewExtraText(int32_t count) {
    auto* extra = static_cast<char16_t*>(TrackedAlloc(kExtraLength * sizeof(char16_t)));
    if (extra) Format(extra, kExtraLength, u" %d", count);
    return extra;
}

}  // namespace

// Named records show their name and unnamed ones their position, left-aligned in ten columns and
// followed by a tab, then the type text the same way; IsRecordNumber lets the reader tell the
// second case apart.
std::u16string RecordHeader(const char16_t* name, int32_t number, int32_t type) {
    return name ? FormatString(u"%-10s\t %-10s\t  ", name, TypeMaskToText(type))
                : FormatString(u"%-10u\t %-10s\t  ", static_cast<unsigned>(number), TypeMaskToText(type));
}

bool IsRecordNumber(const char16_t* token, int32_t number) {
    if (!token) return false;
    const std::u16string_view text(token);
    int32_t value = 0;
    size_t consumed = 0;
    // A token that starts with a blank is never taken as a number, whatever ParseLong would make
    // of it.
    if (text.empty() || text[0] == u' ' || text[0] == u'\t') return false;
    // The whole token must be consumed and equal the number: with number 12, "12" gives true,
    // while "12a" either fails to parse or stops short of its end, and "13" differs, so both give
    // false.
    return ParseLong(text, &value, &consumed) && consumed == text.size() && value == number;
}


zoList::zoList(const char16_t* name) : records_(0, kRecordsPerChunk) { SetComponentName(name); }

// Each record holds a tracked name and one cell reference, and both are given back here.
zoList::~zoList() { FreeRecords(records_); }

HRESULT zoList::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // All the list and base interfaces are answered through the IzoList pointer; the two other
    // bases are separate bases and need their own casts.
    if (iid == IID_IzoList || iid == IID_IzoReadList || iid == IID_IzoComponent || iid == IID_IPersist ||
        iid == IID_IUnknown)
        return Answer(static_cast<IzoList*>(this), out);
    if (iid == IID_IzoSupportsStreaming) return Answer(static_cast<IzoSupportsStreaming*>(this), out);
    if (iid == IID_IzoAccessControl) return Answer(static_cast<IzoAccessControl*>(this), out);
    return E_NOINTERFACE;
}

// Frees the name, drops the record's one cell reference and zeroes the record so it holds no stale
// pointers.
void zoList::FreeRecord(Record& record) {
    TrackedFree(record.name);
    if (record.cell) record.cell->Release();
    record = Record{};
}

void zoList::FreeRecords(Records& records) {
    for (int32_t i = 0; i < records.GetSize(); ++i) FreeRecord(*records.At(i));
    records.Clear();
}

ZoCell* zoList::CellAt(int32_t cellno) const {
    const Record* record = records_.At(cellno);
    return record ? record->cell : nullptr;
}

// Without a usable index, a linear scan returns the first named record whose name matches without
// regard to case, skipping unnamed records; callers pass a non-null name.
int32_t zoList::Find(const char16_t* name) const {
    if (index_.Usable()) return index_.Find(name);
    const int32_t size = records_.GetSize();
    for (int32_t i = 0; i < size; ++i) {
        const Record* record = records_.At(i);
        if (record->name && CompareNoCase(record->name, name) == 0) return i;
    }
    return -1;
}

// The cell is made first, then the name copy, then the slot, and each failure releases what came
// before, so -1 leaves records unchanged. A null or empty name whose copy is null still succeeds
// as an unnamed record. The record owns the name copy and the cell's one reference.
int32_t zoList::Append(Records& records, const char16_t* name, const char16_t* cellName) {
    ZoCell* cell = NewCell();
    if (!cell) return -1;
    char16_t* ownName = TrackedStrDup(name);
    if (name && *name && !ownName) {
        cell->Release();
        return -1;
    }
    const int32_t number = records.Add(1);
    if (number < 0) {
        TrackedFree(ownName);
        cell->Release();
        return -1;
    }
    cell->SetName(cellName);
    *records.At(number) = Record{ownName, cell};
    return number;
}

// ---- IzoReadList ----

HRESULT zoList::GetSize(int32_t* size) {
    if (!size) return ZO_ERR_BAD_PARAM;
    *size = records_.GetSize();
    return S_OK;
}

HRESULT zoList::GetCell(int32_t cellno, IzoCell** cell) {
    if (!cell) return ZO_ERR_BAD_PARAM;
    *cell = CellAt(cellno);
    // Numbers outside the list give a null cell and a logged not-found error; on success the
    // caller gets a reference of its own.
    if (!*cell) return LogError(this, ZO_ERR_NOTFOUND, u" cell #%d in zoList::GetCell", cellno);
    (*cell)->AddRef();
    return S_OK;
}

HRESULT zoList::FindCellno(const char16_t* name, int32_t* cellno) {
    if (!cellno) return ZO_ERR_BAD_PARAM;
    if (!name) return LogError(this, ZO_ERR_BAD_PARAM, u"zoList::FindCellno");
    *cellno = Find(name);
    // A name that no record bears is logged and leaves -1 in *cellno.
    if (*cellno < 0) return LogError(this, ZO_ERR_NOTFOUND, u" cell \"%s\" in zoList::FindCell", name);
    return S_OK;
}

HRESULT zoList::FindCell(const char16_t* name, IzoCell** cell) {
    if (!cell) return ZO_ERR_BAD_PARAM;
    *cell = nullptr;
    int32_t cellno = -1;
    if (const HRESULT hr = FindCellno(name, &cellno); FAILED(hr)) return hr;
    return GetCell(cellno, cell);
}

HRESULT zoList::GetCellName(int32_t cellno, const char16_t** name) {
    if (!name) return ZO_ERR_BAD_PARAM;
    *name = nullptr;
    const Record* record = records_.At(cellno);
    if (!record) return LogError(this, ZO_ERR_NOTFOUND, u"zoList::GetName");
    *name = record->name;
    return S_OK;
}

// ---- IzoList ----

HRESULT zoList::AddCellno(const char16_t* name, int32_t* cellno) {
    // *cellno is -1 from the start so that every failure, a duplicate name included, leaves -1.
    if (cellno) *cellno = -1;
    if (!name || !cellno) return LogError(this, ZO_ERR_BAD_PARAM, u"zoList::AddCellno");
    // Names are unique without regard to case: adding "X" when "x" exists fails with
    // ZO_ERR_REPNAME.
    if (Find(name) >= 0) return LogError(this, ZO_ERR_REPNAME, u"zoList::AddCellno");
    *cellno = Append(records_, name, name);
    if (*cellno < 0) return ZO_ERR_NOMEMORY;
    // Indexed under the record's own copy of the name, which lives as long as the record.
    index_.Add(records_.At(*cellno)->name, *cellno);
    return S_OK;
}

HRESULT zoList::AddCell(const char16_t* name, IzoCell** cell) {
    if (!cell) return ZO_ERR_BAD_PARAM;
    *cell = nullptr;
    int32_t cellno = -1;
    if (const HRESULT hr = AddCellno(name, &cellno); FAILED(hr)) return hr;
    return GetCell(cellno, cell);
}

HRESULT zoList::FindCreateCellno(const char16_t* name, int32_t* cellno) {
    if (!cellno) return ZO_ERR_BAD_PARAM;
    *cellno = -1;
    if (!name) return LogError(this, ZO_ERR_BAD_PARAM, u"zoList::FindCreateCellno");
    *cellno = Find(name);
    // An existing record is returned as it is; only a missing name appends a new one, named and
    // indexed as in AddCellno.
    if (*cellno >= 0) return S_OK;
    *cellno = Append(records_, name, name);
    if (*cellno < 0) return ZO_ERR_NOMEMORY;
    index_.Add(records_.At(*cellno)->name, *cellno);
    return S_OK;
}

HRESULT zoList::FindCreateCell(const char16_t* name, IzoCell** cell) {
    if (!cell) return ZO_ERR_BAD_PARAM;
    *cell = nullptr;
    int32_t cellno = -1;
    if (const HRESULT hr = FindCreateCellno(name, &cellno); FAILED(hr)) return hr;
    return GetCell(cellno, cell);
}

HRESULT zoList::CreateCells(int32_t cellno) {
    // Grows the list until cellno is a valid position, with unnamed records whose cells are named
    // by their number: with 2 records and cellno 4, cells "2", "3" and "4" are added. A cellno
    // below the size, or negative, adds nothing, and the new records are not indexed.
    while (records_.GetSize() <= cellno) {
        char16_t number[16];
        FormatInto(number, 16, u"%d", records_.GetSize());
        if (Append(records_, nullptr, number) < 0) return ZO_ERR_NOMEMORY;
    }
    return S_OK;
}

HRESULT zoList::Clear() {
    if (DebugLevel() >= 2) {
        char16_t text[64];
        FormatInto(text, 64, u"Clearing list: size=%d", records_.GetSize());
        LogMessage(this, text);
    }
    // Frees the records, then empties index_ so that no entry refers to a record that is gone.
    FreeRecords(records_);
    index_.Clear();
    if (DebugLevel() >= 2) LogMessage(this, u"List clear");
    return S_OK;
}

// ---- IzoAccessControl ----

HRESULT zoList::SetFlags(int32_t flags) {
    // Each call replaces all settings; the skip bit is stored inverted in writeListCells_.
    canRead_ = (flags & ZO_ACCESS_READ) != 0;
    canWrite_ = (flags & ZO_ACCESS_WRITE) != 0;
    writeListCells_ = (flags & ZO_ACCESS_SKIP_LIST_CELLS) == 0;
    // With the pass bit, the same whole flags value goes to every cell.
    if (flags & ZO_ACCESS_PASS_TO_CELLS)
        for (int32_t i = 0; i < records_.GetSize(); ++i) records_.At(i)->cell->SetFlags(flags);
    return S_OK;
}

int32_t zoList::GetFlags() {
    // Rebuilds the flags from the three stored settings; the pass bit is not stored, so it never
    // comes back.
    return (canRead_ ? ZO_ACCESS_READ : 0) | (canWrite_ ? ZO_ACCESS_WRITE : 0) |
           (writeListCells_ ? 0 : ZO_ACCESS_SKIP_LIST_CELLS);
}

// ---- streaming ----

bool zoList::WritesInText(const Record& record) const {
    // A record stays out of the text form when list cells are skipped and its cell's type has all
    // the ZO_READLIST bits, or when the result cell is skipped and the record is named "result" in
    // any case.
    if (!writeListCells_ && (record.cell->Type() & ZO_READLIST) == ZO_READLIST) return false;
    if (skipResultCell_ && record.name && CompareNoCase(record.name, u"result") == 0) return false;
    return true;
}

HRESULT zoList::GetExtraInfo(char16_t** extra) {
    if (!extra) return ZO_ERR_BAD_PARAM;
    int32_t written = 0;
    // Counts with the same test WriteToStream uses, so the count matches what the text form
    // writes: with 4 records of which one is a skipped "result", the extra text is " 3".
    for (int32_t i = 0; i < records_.GetSize(); ++i) written += WritesInText(*records_.At(i)) ? 1 : 0;
    *extra = NewExtraText(written);
    return *extra ? S_OK : ZO_ERR_NOMEMORY;
}

HRESULT zoList::WriteRecordText(IzoStream* stream, int32_t number, const Record& record) {
    const ZoCell& cell = *record.cell;
    const int32_t type = cell.Type();
    // The header comes first, then the value on the same line; booleans go out as longs, and
    // component values start on a new line. Each record ends with a new line, and the first
    // failure stops the rest.
    HRESULT hr = stream->WriteStr(RecordHeader(record.name, number, type).c_str());
    if (SUCCEEDED(hr)) {
        switch (type) {
            case ZO_EMPTY: break;
            case ZO_BOOLEAN:
            case ZO_LONG: hr = stream->WriteLong(cell.LongValue()); break;
            case ZO_DOUBLE: hr = stream->WriteDouble(cell.DoubleValue()); break;
            // A null string keeps its place as the empty value.
            case ZO_STRING: hr = stream->WriteStr(cell.StringValue() ? cell.StringValue() : ZO_EMPTY_STR); break;
            default:
                hr = stream->NewLine();
                if (SUCCEEDED(hr)) hr = stream->WriteComponent(cell.ComponentValue());
                break;
        }
    }
    if (SUCCEEDED(hr)) hr = stream->NewLine();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT zoList::WriteToStream(IzoStream* stream, zoStreamOptions opt) {
    if (!stream) return ZO_ERR_BAD_PARAM;
    const int32_t size = records_.GetSize();
    // Binary form: the count, then for each record its name (ZO_EMPTY_STR when unnamed) and its
    // whole cell as a component; every record is written, whatever the flags.
    if (!opt.textStream) {
        HRESULT hr = stream->WriteLong(size);
        for (int32_t i = 0; i < size && SUCCEEDED(hr); ++i) {
            const Record& record = *records_.At(i);
            hr = stream->WriteStr(record.name ? record.name : ZO_EMPTY_STR);
            if (SUCCEEDED(hr)) hr = stream->WriteComponent(record.cell);
        }
        return FAILED(hr) ? hr : S_OK;
    }
    // Text form: no count, since GetExtraInfo carries it; each header shows the record's position
    // in records_, also when earlier records were left out.
    HRESULT hr = stream->NewLine();
    for (int32_t i = 0; i < size && SUCCEEDED(hr); ++i)
        if (WritesInText(*records_.At(i))) hr = WriteRecordText(stream, i, *records_.At(i));
    return FAILED(hr) ? hr : S_OK;
}

HRESULT zoList::ReadRecordsBinary(IzoStream* stream, Records& records) {
    int32_t count = 0;
    if (const HRESULT hr = stream->ReadLong(&count); FAILED(hr)) return hr;
    // A negative count is rejected before any record is read.
    if (count < 0) return LogError(this, ZO_ERR_STREAMING, u"zoList: %d records", count);
    // Records are made as they are read, so a count that the file cannot hold costs nothing.
    for (int32_t i = 0; i < count; ++i) {
        char16_t* name = nullptr;
        // Any failure returns with the records read so far still in records, and ReadFromStream
        // frees them.
        if (const HRESULT hr = stream->ReadStr(&name); FAILED(hr)) return hr;
        // The string read is freed when owned goes out of scope, after Append has taken its own
        // copy; an empty name makes an unnamed record.
        std::unique_ptr<char16_t, TrackedDeleter> owned(IsEmptyStr(name) ? nullptr : name);
        const int32_t number = Append(records, owned.get(), nullptr);
        if (number < 0) return ZO_ERR_NOMEMORY;
        IzoComponent* cell = records.At(number)->cell;
        if (const HRESULT hr = stream->ReadComponent(&cell); FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT zoList::ReadRecordText(IzoStream* stream, int32_t number, Records& records) {
    char16_t* token = nullptr;
    if (const HRESULT hr = stream->ReadStr(&token); FAILED(hr)) return hr;
    std::unique_ptr<char16_t, TrackedDeleter> first(IsEmptyStr(token) ? nullptr : token);
    char16_t* typeToken = nullptr;
    if (const HRESULT hr = stream->ReadStr(&typeToken); FAILED(hr)) return hr;
    std::unique_ptr<char16_t, TrackedDeleter> typeText(IsEmptyStr(typeToken) ? nullptr : typeToken);
    // A missing type token means an empty value; a type that is no value type fails before any
    // record is appended.
    const int32_t type = typeText ? TextToTypeMask(typeText.get()) : ZO_EMPTY;
    if (!IsValueType(type))
        return LogError(this, ZO_ERR_STREAMING, u"zoList: record %d has the type \"%s\"", number, typeText.get());

    // A first token equal to this record's read position marks an unnamed record: record 2 written
    // as "2" reads back unnamed, while "two" becomes its name.
    const char16_t* name = IsRecordNumber(first.get(), number) ? nullptr : first.get();
    // From here on, a failure leaves the appended record in records for the caller to free.
    const int32_t at = Append(records, name, nullptr);
    if (at < 0) return ZO_ERR_NOMEMORY;
    ZoCell& cell = *records.At(at)->cell;
    HRESULT hr = S_OK;
    switch (type) {
        case ZO_EMPTY: break;
        case ZO_BOOLEAN:
        case ZO_LONG: {
            int32_t value = 0;
            hr = stream->ReadLong(&value);
            // One long read feeds both types; a boolean keeps only the low byte through the
            // uint8_t cast, so 257 becomes 1.
            if (SUCCEEDED(hr)) hr = type == ZO_LONG ? cell.SetAsLong(value) : cell.SetAsBoolean(static_cast<uint8_t>(value));
            break;
        }
        case ZO_DOUBLE: {
            double value = 0;
            hr = stream->ReadDouble(&value);
            if (SUCCEEDED(hr)) hr = cell.SetAsDouble(value);
            break;
        }
        case ZO_STRING: {
            char16_t* text = nullptr;
            hr = stream->ReadStr(&text);
            // The cell takes over the string on success; on failure the text is freed here.
            if (SUCCEEDED(hr)) cell.AdoptString(text);
            else TrackedFree(text);
            break;
        }
        default: {
            IzoComponent* component = nullptr;
            hr = stream->ReadComponent(&component);
            if (SUCCEEDED(hr) && component) cell.AdoptComponent(type, component);
            else if (component) component->Release();
            // A successful read that yields no component still fails the record.
            if (SUCCEEDED(hr) && !component) hr = ZO_ERR_STREAMING;
            break;
        }
    }
    return FAILED(hr) ? hr : S_OK;
}

HRESULT zoList::ReadRecordsText(IzoStream* stream, const char16_t* extra, Records& records) {
    if (!extra || !*extra) return ZO_ERR_STREAMING;
    int32_t count = 0;
    // The extra text from GetExtraInfo gives the count, e.g. " 3" reads three records; no number,
    // or a negative one, is an error.
    if (Scan(extra, u" %d", &count) != 1 || count < 0)
        return LogError(this, ZO_ERR_STREAMING, u"zoList: no record count in \"%s\"", extra);
    for (int32_t i = 0; i < count; ++i)
        if (const HRESULT hr = ReadRecordText(stream, i, records); FAILED(hr)) return hr;
    return S_OK;
}

HRESULT zoList::Adopt(Records& records) {
    // The list is cleared before the new records are placed, so running out of memory here leaves
    // it empty and frees the incoming records.
    Clear();
    const int32_t count = records.GetSize();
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

// The list changes only when every record was read: a stream that fails part way leaves it
// as it was.
HRESULT zoList::ReadFromStream(IzoStream* stream, zoStreamOptions opt, const char16_t* extra) {
    if (!stream) return ZO_ERR_BAD_PARAM;
    Records records(0, kRecordsPerChunk);
    const HRESULT hr = opt.textStream ? ReadRecordsText(stream, extra, records) : ReadRecordsBinary(stream, records);
    if (FAILED(hr)) {
        FreeRecords(records);
        return hr;
    }
    return Adopt(records);
}

zoList* NewList(const char16_t* name) {
    zoList* list = new zoList(name);
    if (!list) return nullptr;
    // The list is announced, then given the one reference the caller owns.
    list->Announce();
    list->AddRef();
    return list;
}

HRESULT CreateList(REFIID iid, void** out) { return CreateComponent<zoList>(iid, out); }

}  // namespace zo
