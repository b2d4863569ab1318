// The process-wide kernel: log, errors, debug level, reports, algorithm libraries, progress.
#pragma once

#include "zo_component.h"

struct IzoStream;
struct IzoLibrary;
struct IzoAlgorithm;
struct IzoProgressHandler;

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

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
