// The kernel: the server's one process-wide service object. It keeps the log and the last
// error, the debug level, the memory and live-object reports, the algorithm libraries and
// the progress channel to the client, and receives every error and trace of the server.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "component.h"
#include "log.h"

namespace zo {

class zoTextStream;

class ZoKernel final : public zoComponentObject<IzoKernel>, public LogSink {
public:
    // The singleton of the object map: built with no reference (the clients' references
    // decide its life) and published as the server's log unless another log is in place.
    static void BuildSingleton();
    // The class factory's builder: hands out the singleton.
    static HRESULT CreateInstance(REFIID iid, void** out);
    // A kernel of its own with one reference, published as the server's log.
    static ZoKernel* Make();

    const CLSID& ClassId() const override { return CLSID_ZoKernel; }
    HRESULT QueryInterface(REFIID iid, void** out) override;

    // IzoKernel
    HRESULT LoadLibraryByName(const char16_t* className) override;
    HRESULT LoadLibraryByClsid(const char16_t* clsid) override;
    HRESULT RegisterLibrary(IzoLibrary* library) override;
    HRESULT UnloadLibraries() override;
    HRESULT OpenLogFile(const char16_t* name) override;
    HRESULT CreateAlgorithm(const char16_t* name, IzoAlgorithm** algorithm) override;
    HRESULT SetDebugStream(IzoStream* stream) override;
    HRESULT GetDebugStream(IzoStream** stream) override;
    HRESULT LogError(IzoComponent* sender, HRESULT ecode, const char16_t* message) override;
    HRESULT LogMessage(IzoComponent* sender, const char16_t* message) override;
    HRESULT Log(const char16_t* message) override;
    HRESULT GetLastErrorString(const char16_t** text) override;
    HRESULT SetDebugLevel(int32_t level) override;
    HRESULT GetDebugLevel(int32_t* level) override;
    HRESULT LogMemoryReport() override;
    HRESULT LogROT() override;
    HRESULT SetProgressHandler(IzoProgressHandler* handler) override;
    HRESULT Progress(double percent, const char16_t* message) override;
    HRESULT SetMinProgressStep(double minProgressStep) override;

    // LogSink: the server's own errors and traces.
    HRESULT WriteError(zoComponent* sender, HRESULT code, const char16_t* text) override;
    void WriteMessage(zoComponent* sender, const char16_t* text) override;
    void WriteText(const char16_t* text) override;
    void SetLastErrorResource(int id) override;

    // Writes what the log holds back to its file.
    void FlushLog();

private:
    // Who sent a line: the name, the class and the address the log prints.
    struct Sender {
        const char16_t* name = nullptr;
        CLSID clsid{};
        const void* address = nullptr;
    };
    struct LibraryEntry {
        std::u16string name;
        IzoLibrary* library = nullptr;
        int references = 0;  // what this entry holds, and gives back when it goes
    };

    ZoKernel();
    ~ZoKernel() override;

    static Sender SenderOf(zoComponent* component);
    static Sender SenderOf(IzoComponent* component);
    HRESULT WriteErrorLine(const Sender* sender, HRESULT code, const char16_t* text);
    void WriteMessageLine(const Sender* sender, const char16_t* text);
    // Writes to the log under the log's lock; a write that fails does not come back here.
    void WriteLocked(const char16_t* text, bool flush);
    HRESULT AddLibrary(const char16_t* name, REFCLSID clsid, HRESULT found);
    void ReleaseLibraries();
    void DumpObjectTable();
    void CloseLog();
    // Makes `stream` the log (its reference passes to the kernel) and lets the old one go.
    void ReplaceLog(IzoStream* stream);

    std::mutex lock_;
    std::vector<LibraryEntry> libraries_;
    IzoProgressHandler* progress_ = nullptr;
    IzoStream* log_ = nullptr;
    zoTextStream* ownLog_ = nullptr;  // log_ when the kernel opened it itself
    double lastPercent_ = -1.0;
    double minProgressStep_ = 0.0;
    std::u16string lastProgressMessage_;
    std::u16string errorText_;  // the last logged error line
    bool hasLastError_ = false;
    int lastErrorResource_ = 0;
    std::u16string result_;       // what GetLastErrorString hands out
    std::u16string messageLine_;  // the message line being written
};

// The published kernel, or null once it is gone.
ZoKernel* CurrentKernel();

// The error convention for a sender that is an interface of any component (one that may
// live outside the server): the line names it as the kernel's LogError does.
HRESULT LogErrorFrom(IzoComponent* sender, HRESULT code, const char16_t* format, ...);

}  // namespace zo
