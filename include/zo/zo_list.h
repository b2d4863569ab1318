// Lists: IzoReadList and IzoList keep named cells; IzoReadList2 and IzoList2 keep named,
// typed values themselves. Names are compared without regard to case, and a search gives the
// first match in number order; records without a name never match.
#pragma once

#include "zo_cell.h"

inline constexpr IID IID_IzoReadList{0xF454C877, 0x1F1A, 0x4050, {0x89, 0xFF, 0x44, 0x06, 0xBE, 0xA2, 0x52, 0xC3}};
inline constexpr IID IID_IzoList{0x020E24E7, 0xA2D0, 0x460D, {0x8C, 0x39, 0x61, 0x10, 0x54, 0x57, 0x4C, 0xA5}};
inline constexpr IID IID_IzoReadList2{0xAB3D880C, 0x8A7E, 0x4027, {0x90, 0x93, 0x66, 0x96, 0x9E, 0x73, 0xAE, 0x39}};
inline constexpr IID IID_IzoList2{0x041CD1D8, 0xCA43, 0x4466, {0x8B, 0xA9, 0x2D, 0xD4, 0x1E, 0xA3, 0xB9, 0xDE}};

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// Cells addressed by number (from 0) or by name. Cells are handed out with a reference.
struct IzoReadList : IzoComponent {
    virtual HRESULT GetSize(int32_t* size) = 0;
    virtual HRESULT GetCell(int32_t cellno, IzoCell** cell) = 0;
    // ZO_ERR_NOTFOUND with *cellno -1 when no named record matches.
    virtual HRESULT FindCellno(const char16_t* name, int32_t* cellno) = 0;
    virtual HRESULT FindCell(const char16_t* name, IzoCell** cell) = 0;
    // The record's own name (null for an unnamed record); the caller never frees it.
    virtual HRESULT GetCellName(int32_t cellno, const char16_t** name) = 0;
};

struct IzoList : IzoReadList {
    // Appends a record of that name; ZO_ERR_REPNAME when the name is there already.
    virtual HRESULT AddCellno(const char16_t* name, int32_t* cellno) = 0;
    virtual HRESULT AddCell(const char16_t* name, IzoCell** cell) = 0;
    virtual HRESULT FindCreateCellno(const char16_t* name, int32_t* cellno) = 0;
    virtual HRESULT FindCreateCell(const char16_t* name, IzoCell** cell) = 0;
    // Makes record number cellno exist; new records are unnamed, their cells named by number.
    virtual HRESULT CreateCells(int32_t cellno) = 0;
    virtual HRESULT Clear() = 0;
};

// Typed values addressed by record number. A number outside the list reads as an empty
// value and writes nothing, without an error.
struct IzoReadList2 : IzoComponent {
    virtual HRESULT GetSize(int32_t* size) = 0;
    virtual HRESULT FindCellno(const char16_t* name, int32_t* cellno) = 0;
    virtual HRESULT GetCellName(int32_t cellno, const char16_t** name) = 0;
    virtual HRESULT ValueToCell(int32_t cellno, IzoCell* cell) = 0;
    virtual HRESULT ValueFromCell(int32_t cellno, IzoCell* cell) = 0;
    virtual HRESULT GetType(int32_t cellno, int32_t* type) = 0;
    // S_FALSE (1) when the record is empty, S_OK when it holds a value.
    virtual HRESULT IsEmpty(int32_t cellno) = 0;
    virtual HRESULT GetAsBoolean(int32_t cellno, uint8_t* value) = 0;
    virtual HRESULT SetAsBoolean(int32_t cellno, uint8_t value) = 0;
    virtual HRESULT GetAsLong(int32_t cellno, int32_t* value) = 0;
    virtual HRESULT SetAsLong(int32_t cellno, int32_t value) = 0;
    virtual HRESULT GetAsDouble(int32_t cellno, double* value) = 0;
    virtual HRESULT SetAsDouble(int32_t cellno, double value) = 0;
    // The list's own text, valid until the list next changes or is asked again.
    virtual HRESULT GetAsString(int32_t cellno, const char16_t** value) = 0;
    virtual HRESULT SetAsString(int32_t cellno, const char16_t* value) = 0;
    virtual HRESULT GetAsComponent(int32_t cellno, int32_t type, IzoComponent** value) = 0;
    virtual HRESULT SetAsComponent(int32_t cellno, int32_t type, IzoComponent* value) = 0;
    virtual HRESULT GetAsAnyComponent(int32_t cellno, IzoComponent** value) = 0;
    virtual HRESULT SetAsAnyComponent(int32_t cellno, IzoComponent* value) = 0;
};

struct IzoList2 : IzoReadList2 {
    virtual HRESULT Clear() = 0;
    virtual HRESULT AddCellno(const char16_t* name, int32_t* cellno) = 0;
    virtual HRESULT FindCreateCellno(const char16_t* name, int32_t* cellno) = 0;
    virtual HRESULT CreateCells(int32_t cellno) = 0;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
