// The process-wide kernel: log, errors, debug level, reports, algorithm libraries, progress.
#pragma once

#include "zo_component.h"

struct IzoStream;
struct IzoAlgorithm;
struct IzoMethodDef;

// Identifiers the type library leaves open, assigned here once.
inline constexpr IID IID_IzoLibrary{0x4E509C90, 0xF74F, 0x4481, {0x94, 0x09, 0x23, 0xA8, 0x6F, 0xC1, 0x6F, 0x32}};
inline constexpr IID IID_IzoProgressHandler{0xB7698BFC, 0x42FF, 0x4E1E, {0x83, 0xAE, 0x0E, 0x5B, 0x2F, 0x34, 0x5C, 0xC7}};

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// An algorithm library outside the server: hands out the method definitions of an algorithm,
// numbered from 0; a null definition means there are no more.
struct IzoLibrary : IUnknown {
    virtual HRESULT CreateMethodDef(const char16_t* algorithmName, int32_t methodNumber, IzoMethodDef** definition) = 0;
};

// A client's receiver of progress reports; a nonzero *cancel asks the running method to stop.
struct IzoProgressHandler : IUnknown {
    virtual HRESULT OnProgress(double percent, const char16_t* message, uint8_t* cancel) = 0;
};

struct IzoKernel : IzoComponent {
    virtual HRESULT LoadLibraryByName(const char16_t* className) = 0;
    virtual HRESULT LoadLibraryByClsid(const char16_t* clsid) = 0;
    virtual HRESULT RegisterLibrary(IzoLibrary* library) = 0;
    virtual HRESULT UnloadLibraries() = 0;
    virtual HRESULT OpenLogFile(const char16_t* name) = 0;
    virtual HRESULT CreateAlgorithm(const char16_t* name, IzoAlgorithm** algorithm) = 0;
    virtual HRESULT SetDebugStream(IzoStream* stream) = 0;
    virtual HRESULT GetDebugStream(IzoStream** stream) = 0;
    // Returns ecode in every case.
    virtual HRESULT LogError(IzoComponent* sender, HRESULT ecode, const char16_t* message) = 0;
    virtual HRESULT LogMessage(IzoComponent* sender, const char16_t* message) = 0;
    virtual HRESULT Log(const char16_t* message) = 0;
    // The kernel's own text, valid until the next call; a second call gives an empty text.
    virtual HRESULT GetLastErrorString(const char16_t** text) = 0;
    virtual HRESULT SetDebugLevel(int32_t level) = 0;
    virtual HRESULT GetDebugLevel(int32_t* level) = 0;
    virtual HRESULT LogMemoryReport() = 0;
    virtual HRESULT LogROT() = 0;
    virtual HRESULT SetProgressHandler(IzoProgressHandler* handler) = 0;
    virtual HRESULT Progress(double percent, const char16_t* message) = 0;
    virtual HRESULT SetMinProgressStep(double minProgressStep) = 0;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
