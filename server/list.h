// ZoList: an ordered, growable collection of cells, each with a number (its position from 0)
// and an optional name. The server builds lists of its own too (the parameter, input and
// output lists of algorithms and methods).
#pragma once

#include "UlvorinZO.h"
#include "cell.h"
#include "component.h"
#include "dyn_array.h"
#include "name_index.h"

namespace zo {

class zoList : public zoComponentObject<IzoList, IzoSupportsStreaming, IzoAccessControl> {
public:
    explicit zoList(const char16_t* name = nullptr);
    ~zoList() override;

    const CLSID& ClassId() const override { return CLSID_ZoList; }
    HRESULT QueryInterface(REFIID iid, void** out) override;

    // IzoReadList
    HRESULT GetSize(int32_t* size) override;
    HRESULT GetCell(int32_t cellno, IzoCell** cell) override;
    HRESULT FindCellno(const char16_t* name, int32_t* cellno) override;
    HRESULT FindCell(const char16_t* name, IzoCell** cell) override;
    HRESULT GetCellName(int32_t cellno, const char16_t** name) override;
    // IzoList
    HRESULT AddCellno(const char16_t* name, int32_t* cellno) override;
    HRESULT AddCell(const char16_t* name, IzoCell** cell) override;
    HRESULT FindCreateCellno(const char16_t* name, int32_t* cellno) override;
    HRESULT FindCreateCell(const char16_t* name, IzoCell** cell) override;
    HRESULT CreateCells(int32_t cellno) override;
    HRESULT Clear() override;

    // IzoSupportsStreaming
    HRESULT ReadFromStream(IzoStream* stream, zoStreamOptions opt, const char16_t* extra) override;
    HRESULT WriteToStream(IzoStream* stream, zoStreamOptions opt) override;
    // " %d" with the number of records that the text form writes.
    HRESULT GetExtraInfo(char16_t** extra) override;

    // IzoAccessControl: 0x1 read, 0x2 write, 0x8 the same flags to every cell, 0x10 leaves
    // cells that hold lists out of the text form.
    HRESULT SetFlags(int32_t flags) override;
    int32_t GetFlags() override;

    // The text form of an algorithm's parameter list leaves out its "result" cell.
    void SetSkipResultCell(bool skip) { skipResultCell_ = skip; }
    // Record cellno's cell, without a reference of its own; null outside the list.
    ZoCell* CellAt(int32_t cellno) const;

private:
    struct Record {
        char16_t* name;  // tracked; null for an unnamed record
        ZoCell* cell;    // one reference
    };
    using Records = zoDynArray<Record>;

    static void FreeRecord(Record& record);
    static void FreeRecords(Records& records);
    // The first named record of that name (without regard to case), or -1.
    int32_t Find(const char16_t* name) const;
    // Appends a record named `name` (null: unnamed) whose cell is named `cellName`; -1 when
    // memory runs out.
    int32_t Append(Records& records, const char16_t* name, const char16_t* cellName);
    bool WritesInText(const Record& record) const;
    HRESULT WriteRecordText(IzoStream* stream, int32_t number, const Record& record);
    HRESULT ReadRecordsBinary(IzoStream* stream, Records& records);
    HRESULT ReadRecordsText(IzoStream* stream, const char16_t* extra, Records& records);
    HRESULT ReadRecordText(IzoStream* stream, int32_t number, Records& records);
    // Puts records read from a stream in place of the list's own.
    HRESULT Adopt(Records& records);

    Records records_;
    zoNameIndex index_;  // the named records of records_
    bool canRead_ = true;
    bool canWrite_ = true;
    bool skipResultCell_ = false;
    bool writeListCells_ = true;
};

// A new list with one reference, named (or not), announced like every created component;
// null when memory runs out.
zoList* NewList(const char16_t* name = nullptr);
HRESULT CreateList(REFIID iid, void** out);

// Helpers the two kinds of list share for their text form.
// The header of one record: its name, or for an unnamed record its number, and its type text.
std::u16string RecordHeader(const char16_t* name, int32_t number, int32_t type);
// True when `token` is, in full, the decimal number `number` (an unnamed record's header).
bool IsRecordNumber(const char16_t* token, int32_t number);

}  // namespace zo
