// Records, type flags, error codes and class identifiers of the component server.
#pragma once

#include <cstdint>

#include "../zoactivation.h"

// Error codes, in this order, with the names the log prints.
constexpr HRESULT ZO_ERR_NOTFOUND = static_cast<HRESULT>(0x80010001u);
constexpr HRESULT ZO_ERR_REPNAME = static_cast<HRESULT>(0x80010002u);
constexpr HRESULT ZO_ERR_VERIFY = static_cast<HRESULT>(0x80010003u);
constexpr HRESULT ZO_ERR_METHODUNDEF = static_cast<HRESULT>(0x80010004u);
constexpr HRESULT ZO_ERR_NOMEMORY = static_cast<HRESULT>(0x80010005u);
constexpr HRESULT ZO_ERR_INVALIDDEF = static_cast<HRESULT>(0x80010006u);
constexpr HRESULT ZO_ERR_STREAMING = static_cast<HRESULT>(0x80010007u);
constexpr HRESULT ZO_ERR_NOTIMPLEMENTED = static_cast<HRESULT>(0x80010008u);
constexpr HRESULT ZO_ERR_INTERRUPT = static_cast<HRESULT>(0x80010009u);
constexpr HRESULT ZO_ERR_IOPERM = static_cast<HRESULT>(0x8001000Au);
constexpr HRESULT ZO_ERR_SECTION_BEGIN = static_cast<HRESULT>(0x8001000Bu);
constexpr HRESULT ZO_ERR_SECTION_END = static_cast<HRESULT>(0x8001000Cu);
constexpr HRESULT ZO_ERR_ACCESS = static_cast<HRESULT>(0x8001000Du);
constexpr HRESULT ZO_ERR_CLIENTFAIL = static_cast<HRESULT>(0x8001000Eu);
constexpr HRESULT ZO_ERR_BAD_CLSID = static_cast<HRESULT>(0x8001000Fu);
constexpr HRESULT ZO_ERR_BAD_PARAM = static_cast<HRESULT>(0x80010010u);
constexpr HRESULT ZO_ERR_NOINTERFACE = static_cast<HRESULT>(0x80010011u);
constexpr HRESULT ZO_ERR_FIRST = ZO_ERR_NOTFOUND;
constexpr int ZO_ERR_COUNT = 17;

// Type flags; joined with "|" in their text form, 0 is "ZO_EMPTY".
constexpr int32_t ZO_EMPTY = 0x0;
constexpr int32_t ZO_BOOLEAN = 0x1;
constexpr int32_t ZO_LONG = 0x2;
constexpr int32_t ZO_DOUBLE = 0x4;
constexpr int32_t ZO_STRING = 0x8;
constexpr int32_t ZO_COMPONENT = 0x10;
constexpr int32_t ZO_READLIST = 0x30;
constexpr int32_t ZO_LIST = 0x70;
constexpr int32_t ZO_ALGORITHM = 0xB0;
constexpr int32_t ZO_METHOD = 0x130;
constexpr int32_t ZO_STREAM = 0x210;
constexpr int32_t ZO_MATRIX = 0x410;
constexpr int32_t ZO_SPARSEMATRIX = 0x810;
constexpr int32_t ZO_COMPOSITE = 0x1410;
constexpr int32_t ZO_SPARSE = 0x10000;
constexpr int32_t ZO_BYTE = 0x20000;
constexpr int32_t ZO_SUBMATRIX = 0x40000;
constexpr int32_t ZO_EVAL = 0x80000;

// The string pointer with all bits set stands for the empty value (a matrix's empty string
// element, the empty-value text of a text stream, the count -1 of a binary stream). It is
// compared by equality and never dereferenced.
inline char16_t* const ZO_EMPTY_STR = reinterpret_cast<char16_t*>(~uintptr_t{0});
inline bool IsEmptyStr(const char16_t* s) { return s == ZO_EMPTY_STR; }

// Access flags of IzoAccessControl.
constexpr int32_t ZO_ACCESS_READ = 0x1;
constexpr int32_t ZO_ACCESS_WRITE = 0x2;
constexpr int32_t ZO_ACCESS_PASS_ON = 0x4;
constexpr int32_t ZO_ACCESS_PASS_TO_CELLS = 0x8;
constexpr int32_t ZO_ACCESS_SKIP_LIST_CELLS = 0x10;
constexpr int32_t ZO_ACCESS_SKIP_PARAM = 0x40;
constexpr int32_t ZO_ACCESS_SKIP_ARGUMENTS = 0x80;

// Formats and defaults with which values become text and back. The record never owns the
// strings it points to.
struct zoConvertStrings {
    const char16_t* strReadFmt;
    const char16_t* strWriteFmt;
    const char16_t* longReadFmt;
    const char16_t* longWriteFmt;
    const char16_t* doubleReadFmt;
    const char16_t* doubleWriteFmt;
    const char16_t* defaultString;
    int32_t defaultLong;
    double defaultDouble;
};

// A stream's options, in the original field order with natural alignment.
struct zoStreamOptions {
    int32_t fileMode;
    uint8_t textStream;
    uint8_t canRead;
    uint8_t canWrite;
    const char16_t* fileName;
    zoConvertStrings convStrings;
    const char16_t* emptyValue;
    uint8_t printGUIDs;
    const char16_t* DelimiterSkipFmt;
    const char16_t* Delimiter;
    const char16_t* RowDelimiter;
    int32_t levelIndent;
};

// The index record: a count and up to eight values inline. It addresses one element and
// carries sizes, clip origins and clip sizes.
constexpr int ZO_MAX_DIMS = 8;
struct zoIndex {
    int32_t count;
    int32_t values[ZO_MAX_DIMS];
};

// Matrix element types.
constexpr int32_t ZO_MT_BOOL = 0x1;
constexpr int32_t ZO_MT_LONG = 0x2;
constexpr int32_t ZO_MT_DOUBLE = 0x4;
constexpr int32_t ZO_MT_STRING = 0x8;
constexpr int32_t ZO_MT_BYTE = 0x20000;

// The type library and the creatable classes.
inline constexpr GUID LIBID_UlvorinZO{0x7A6854CB, 0x01A1, 0x4CE7, {0x80, 0x04, 0x03, 0x8B, 0x62, 0x0D, 0xE0, 0x3C}};
#define ZO_CLASS_GUID(n) GUID{0x1FE71100u + (n), 0xDF5B, 0x4BD6, {0x93, 0xAD, 0x51, 0xDF, 0x79, 0xB6, 0x4F, 0xED}}
inline constexpr CLSID CLSID_ZoCell = ZO_CLASS_GUID(0x00);
inline constexpr CLSID CLSID_ZoList = ZO_CLASS_GUID(0x01);
inline constexpr CLSID CLSID_ZoDoubleMatrix = ZO_CLASS_GUID(0x02);
inline constexpr CLSID CLSID_ZoStringMatrix = ZO_CLASS_GUID(0x03);
inline constexpr CLSID CLSID_ZoTextFileStream = ZO_CLASS_GUID(0x04);
inline constexpr CLSID CLSID_ZoMethod = ZO_CLASS_GUID(0x05);
inline constexpr CLSID CLSID_ZoAlgorithm = ZO_CLASS_GUID(0x06);
inline constexpr CLSID CLSID_ZoKernel = ZO_CLASS_GUID(0x07);
inline constexpr CLSID CLSID_ZoBoolMatrix = ZO_CLASS_GUID(0x08);
inline constexpr CLSID CLSID_ZoByteMatrix = ZO_CLASS_GUID(0x09);
inline constexpr CLSID CLSID_ZoMemoryStream = ZO_CLASS_GUID(0x0A);
inline constexpr CLSID CLSID_ZoMatrixFactory = ZO_CLASS_GUID(0x0B);
inline constexpr CLSID CLSID_ZoEvalMatrix = ZO_CLASS_GUID(0x0C);
inline constexpr CLSID CLSID_ZoBinaryFileStream = ZO_CLASS_GUID(0x0D);
inline constexpr CLSID CLSID_ZoLongMatrix = ZO_CLASS_GUID(0x0E);
inline constexpr CLSID CLSID_ZoClientDataStream = ZO_CLASS_GUID(0x0F);
inline constexpr CLSID CLSID_ZoSparseMatrix = ZO_CLASS_GUID(0x10);
inline constexpr CLSID CLSID_ZoList2 = ZO_CLASS_GUID(0x11);
inline constexpr CLSID CLSID_ZoDoubleSparseMatrix = ZO_CLASS_GUID(0x12);
inline constexpr CLSID CLSID_ZoStringSparseMatrix = ZO_CLASS_GUID(0x13);
inline constexpr CLSID CLSID_ZoCompositeMatrix = ZO_CLASS_GUID(0x14);
inline constexpr CLSID CLSID_ZoSubMatrix = ZO_CLASS_GUID(0x21);
#undef ZO_CLASS_GUID

// Interface identifiers of the 1FE711xx-DF5A family.
#define ZO_ITF_GUID(n) GUID{0x1FE71100u + (n), 0xDF5A, 0x4BD6, {0x93, 0xAD, 0x51, 0xDF, 0x79, 0xB6, 0x4F, 0xED}}
inline constexpr IID IID_IzoComponent = ZO_ITF_GUID(0x01);  // assigned here
inline constexpr IID IID_IzoCell = ZO_ITF_GUID(0x02);
inline constexpr IID IID_IzoMatrix = ZO_ITF_GUID(0x05);
inline constexpr IID IID_IzoStream = ZO_ITF_GUID(0x08);
inline constexpr IID IID_IzoSupportsStreaming = ZO_ITF_GUID(0x09);
inline constexpr IID IID_IzoFileStream = ZO_ITF_GUID(0x0A);
inline constexpr IID IID_IzoKernel = ZO_ITF_GUID(0x0D);
#undef ZO_ITF_GUID
inline constexpr IID IID_IzoAccessControl{0xF9EDE54F, 0x7681, 0x4113, {0x97, 0x1A, 0xE3, 0x34, 0xA4, 0x56, 0x8A, 0x6A}};
inline constexpr IID IID_IzoSupportsStringConversion{0x6C42D0D8, 0x0AAE, 0x4E41, {0x84, 0xEE, 0xD2, 0x30, 0x53, 0xEE, 0xF0, 0xBA}};
inline constexpr IID IID_IzoMatrixFactory{0x1212EF81, 0x7AF6, 0x400F, {0xB7, 0x63, 0xD8, 0xB2, 0x27, 0x0A, 0x4C, 0x5B}};
inline constexpr IID IID_IzoMemoryStream{0xE34E0012, 0x3D25, 0x47F6, {0xB6, 0xF8, 0x93, 0xAC, 0x13, 0xA5, 0x06, 0x6D}};
inline constexpr IID IID_IzoClientDataStream{0x161F995F, 0x3BE0, 0x46BD, {0xAA, 0x88, 0x97, 0x85, 0x7E, 0x80, 0x3E, 0x05}};
inline constexpr IID IID_IzoDataHandler{0x19C92BBC, 0x3588, 0x446D, {0xAD, 0xF2, 0xB0, 0x63, 0x40, 0xE2, 0xC8, 0x56}};
inline constexpr IID IID_IzoCompositeMatrix{0xC4DF9783, 0x43EA, 0x4607, {0x87, 0x75, 0x28, 0x70, 0xF4, 0xAB, 0xB1, 0x07}};
