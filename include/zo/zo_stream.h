// Streams and the components that save themselves to them.
#pragma once

#include "zo_component.h"

struct IzoStream;

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// A component that writes itself to a stream and reads itself back in the same order.
struct IzoSupportsStreaming : IUnknown {
    // extra: the text GetExtraInfo gave when the component was written (null when none).
    virtual HRESULT ReadFromStream(IzoStream* stream, zoStreamOptions opt, const char16_t* extra) = 0;
    virtual HRESULT WriteToStream(IzoStream* stream, zoStreamOptions opt) = 0;
    // A new tracked string (freed by the caller with the server's allocator) or null.
    virtual HRESULT GetExtraInfo(char16_t** extra) = 0;
};

struct IzoStream : IzoComponent {
    virtual HRESULT Open() = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT GetOptions(zoStreamOptions* options) = 0;
    virtual HRESULT PushOptions(zoStreamOptions* options) = 0;
    virtual HRESULT PopOptions() = 0;
    virtual HRESULT PushConversionStrings(zoConvertStrings* strings) = 0;
    virtual HRESULT NewLine() = 0;
    // null writes nothing; ZO_EMPTY_STR writes the empty value.
    virtual HRESULT WriteStr(const char16_t* text) = 0;
    // *text: a new tracked string (the caller frees it), null, or ZO_EMPTY_STR.
    virtual HRESULT ReadStr(char16_t** text) = 0;
    virtual HRESULT WriteLong(int32_t value) = 0;
    virtual HRESULT ReadLong(int32_t* value) = 0;
    virtual HRESULT WriteDouble(double value) = 0;
    virtual HRESULT ReadDouble(double* value) = 0;
    virtual HRESULT WriteBlock(int32_t length, const uint8_t* bytes) = 0;
    virtual HRESULT ReadBlock(int32_t length, uint8_t* bytes) = 0;
    virtual HRESULT WriteComponent(IzoComponent* component) = 0;
    // In: an existing component to read into, or null to create one from the stream.
    virtual HRESULT ReadComponent(IzoComponent** component) = 0;
    virtual HRESULT NewField() = 0;
};

struct IzoFileStream : IzoStream {
    virtual HRESULT Create(const char16_t* fileName, int32_t mode) = 0;
};

// Declared for a stream in memory; no class implements it.
struct IzoMemoryStream : IzoStream {
    virtual HRESULT CreateNew(int32_t mode, int32_t sizeIncrement, int32_t maximumSize) = 0;
    virtual HRESULT LoadFromFile(const char16_t* fileName, int32_t mode) = 0;
    virtual HRESULT SaveToFile(const char16_t* fileName, int32_t mode) = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT GetSize(int32_t* size) = 0;
    virtual HRESULT GetContents(void** contents) = 0;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
