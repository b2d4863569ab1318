// ZoList2, the typed list: records that keep a name, a type and a value themselves, read and
// written by number through typed accessors and copied to and from cells.
#pragma once

#include "UlvorinZO.h"
#include "component.h"
#include "dyn_array.h"
#include "name_index.h"
#include "own_convert_strings.h"
#include "typed_value.h"

namespace zo {

class zoList2 final : public zoComponentObject<IzoList2, IzoSupportsStreaming, IzoAccessControl> {
public:
    explicit zoList2(const char16_t* name = nullptr);
    ~zoList2() override;

    const CLSID& ClassId() const override { return CLSID_ZoList2; }
    HRESULT QueryInterface(REFIID iid, void** out) override;

    // IzoReadList2
    HRESULT GetSize(int32_t* size) override;
    HRESULT FindCellno(const char16_t* name, int32_t* cellno) override;
    HRESULT GetCellName(int32_t cellno, const char16_t** name) override;
    HRESULT ValueToCell(int32_t cellno, IzoCell* cell) override;
    HRESULT ValueFromCell(int32_t cellno, IzoCell* cell) override;
    HRESULT GetType(int32_t cellno, int32_t* type) override;
    HRESULT IsEmpty(int32_t cellno) override;
    HRESULT GetAsBoolean(int32_t cellno, uint8_t* value) override;
    HRESULT SetAsBoolean(int32_t cellno, uint8_t value) override;
    HRESULT GetAsLong(int32_t cellno, int32_t* value) override;
    HRESULT SetAsLong(int32_t cellno, int32_t value) override;
    HRESULT GetAsDouble(int32_t cellno, double* value) override;
    HRESULT SetAsDouble(int32_t cellno, double value) override;
    HRESULT GetAsString(int32_t cellno, const char16_t** value) override;
    HRESULT SetAsString(int32_t cellno, const char16_t* value) override;
    HRESULT GetAsComponent(int32_t cellno, int32_t type, IzoComponent** value) override;
    HRESULT SetAsComponent(int32_t cellno, int32_t type, IzoComponent* value) override;
    HRESULT GetAsAnyComponent(int32_t cellno, IzoComponent** value) override;
    HRESULT SetAsAnyComponent(int32_t cellno, IzoComponent* value) override;
    // IzoList2
    HRESULT Clear() override;
    HRESULT AddCellno(const char16_t* name, int32_t* cellno) override;
    HRESULT FindCreateCellno(const char16_t* name, int32_t* cellno) override;
    HRESULT CreateCells(int32_t cellno) override;

    // IzoSupportsStreaming
    HRESULT ReadFromStream(IzoStream* stream, zoStreamOptions opt, const char16_t* extra) override;
    HRESULT WriteToStream(IzoStream* stream, zoStreamOptions opt) override;
    HRESULT GetExtraInfo(char16_t** extra) override;

    // IzoAccessControl: 0x1 read, 0x2 write, 0x4 the same flags to every held component.
    HRESULT SetFlags(int32_t flags) override;
    int32_t GetFlags() override;

private:
    using Value = zoValue;
    struct Record {
        int32_t type;
        char16_t* name;  // tracked; null for an unnamed record
        Value value;     // an own string, or a component with one reference, as the type says
    };
    using Records = zoDynArray<Record>;

    // Record cellno, or the empty fallback record for a number outside the list.
    const Record& At(int32_t cellno) const;
    Record* Writable(int32_t cellno);
    // Gives up a value: frees its string, takes the name of its component and releases it.
    static void DropValue(Record& record);
    static void FreeRecords(Records& records);
    int32_t Find(const char16_t* name) const;
    HRESULT CheckRead();
    HRESULT CheckWrite();
    HRESULT CheckChange(const char16_t* what);
    HRESULT Store(int32_t cellno, int32_t type, Value value);
    HRESULT WriteRecord(IzoStream* stream, bool text, int32_t number, const Record& record);
    HRESULT ReadRecord(IzoStream* stream, bool text, int32_t number, Record& record);
    HRESULT ReadValue(IzoStream* stream, Record& record);

    Records records_;
    zoNameIndex index_;  // the named records of records_
    bool canRead_ = true;
    bool canWrite_ = true;
    zoOwnConvertStrings convert_;  // the server's defaults: a typed list has no strings of its own
    zoValueText text_{32};  // the texts GetAsString makes
};

HRESULT CreateList2(REFIID iid, void** out);

}  // namespace zo
