/*
 * Runs the process-wide kernel, which atomic pointers publish to the rest of the server. Every log
 * write goes through log_ under lock_. A thread-local flag drops writes that the log itself would
 * cause, to stop them coming back into the log. Error and message lines name the sender's name,
 * class and address. Error and message lines are formatted outside the lock, and log_ is checked
 * again after locking. The last error line is kept for GetLastErrorString. The kernel also counts
 * the references it holds on libraries and throttles progress reports to the client.
 */
#include "kernel.h"

#include <atomic>
#include <cstdarg>

#include "module.h"
#include "string_table.h"
#include "text_format.h"
#include "text_helpers.h"
#include "text_stream.h"
#include "tracked_memory.h"
#include "utf16.h"

namespace zo {

namespace {

// CurrentKernel, LogErrorFrom and the exit flush all read this pointer.
std::atomic<ZoKernel*> g_kernel{nullptr};
// The object map's kernel, which lives as long as its clients keep it, even while another
// kernel (a test's) is the published one.
std::atomic<ZoKernel*> g_singleton{nullptr};

// Set while this thread writes to the log: an error that the log's own stream reports then,
// or a trace of what the writing does, is dropped instead of coming back into the log.
thread_local bool t_writingLog = false;

// Only the outermost scope on a thread enters; any nested scope tests false, so a write set off by
// another write returns early.
class LogWriteScope {
public:
    LogWriteScope() : entered_(!t_writingLog) { t_writingLog = true; }
    ~LogWriteScope() {
        // Only the scope that set the flag clears it, so an inner scope ending does not reopen
        // writing.
        if (entered_) t_writingLog = false;
    }
    LogWriteScope(const LogWriteScope&) = delete;
    LogWriteScope& operator=(const LogWriteScope&) = delete;
    explicit operator bool() const { return entered_; }

private:
    bool entered_;
};

// Indexed by code minus ZO_ERR_FIRST, so the order must follow the error codes.
constexpr const char16_t* kErrorNames[ZO_ERR_COUNT] = {
    u"ZO_ERR_NOTFOUND",      u"ZO_ERR_REPNAME",       u"ZO_ERR_VERIFY",        u"ZO_ERR_METHODUNDEF",
    u"ZO_ERR_NOMEMORY",      u"ZO_ERR_INVALIDDEF",    u"ZO_ERR_STREAMING",     u"ZO_ERR_NOTIMPLEMENTED",
    u"ZO_ERR_INTERRUPT",     u"ZO_ERR_IOPERM",        u"ZO_ERR_SECTION_BEGIN", u"ZO_ERR_SECTION_END",
    u"ZO_ERR_ACCESS",        u"ZO_ERR_CLIENTFAIL",    u"ZO_ERR_BAD_CLSID",     u"ZO_ERR_BAD_PARAM",
    u"ZO_ERR_NOINTERFACE",
};

const char16_t* ErrorName(HRESULT code) {
    // The subtraction is unsigned, so a code below ZO_ERR_FIRST wraps to a huge index and the
    // single comparison rejects codes on both sides.
    const uint32_t index = static_cast<uint32_t>(code) - static_cast<uint32_t>(ZO_ERR_FIRST);
    if (index < static_cast<uint32_t>(ZO_ERR_COUNT)) return kErrorNames[index];
    return ServerString(kStringUnknownError);
}

std::u16string ClassText(REFCLSID clsid) {
    char16_t* name = nullptr;
    // Uses the registered class name when there is one and falls back to the GUID text.
    if (SUCCEEDED(ClassNameFromClsid(clsid, &name)) && name) {
        std::u16string text(View16(name));
        TrackedFree(name);
        return text;
    }
    char16_t guid[ZO_GUID_TEXT_LENGTH];
    StringFromGUID2(clsid, guid, ZO_GUID_TEXT_LENGTH);
    return guid;
}

// Log lines hold at most 1023 characters, as the line buffer always did.
constexpr size_t kLineLimit = 1023;
void CutLine(std::u16string& line) {
    // The cut can drop the trailing newline; a line of 1100 characters keeps 1023, without its
    // '\n'.
    if (line.size() > kLineLimit) line.resize(kLineLimit);
}

// The log's file lags behind by what its buffer holds; it is written out when the process ends.
struct FlushAtExit {
    ~FlushAtExit() {
        // Runs during static destruction and flushes only a kernel that is still published.
        if (ZoKernel* kernel = g_kernel.load()) kernel->FlushLog();
    }
} g_flushAtExit;

}  // namespace

ZoKernel* CurrentKernel() { return g_kernel.load(std::memory_order_acquire); }

HRESULT LogErrorFrom(IzoComponent* sender, HRESULT code, const char16_t* format, ...) {
    LogSink* log = CurrentLog();
    // With no log, the code is returned and nothing is written.
    if (!log) return code;
    va_list args;
    va_start(args, format);
    const char16_t* text = FormatTextV(format, args);
    va_end(args);
    ZoKernel* kernel = CurrentKernel();
    // When the sink is the published kernel, LogError names the sender in the line; any other sink
    // gets the line without a sender.
    if (kernel && static_cast<LogSink*>(kernel) == log) return kernel->LogError(sender, code, text);
    return log->WriteError(nullptr, code, text);
}

// ---- life ----

ZoKernel::ZoKernel() { zo::SetDebugLevel(0); }

void ZoKernel::BuildSingleton() {
    // Counted as a live component like any other, so that the server stays loaded while it exists.
    ZoKernel* kernel = new ZoKernel();
    if (!kernel) return;  // the server runs without a log
    kernel->Announce();
    // Memory statistics are reset after the kernel announces itself.
    g_memoryStats.Reset();
    g_singleton.store(kernel, std::memory_order_release);
    g_kernel.store(kernel, std::memory_order_release);
    // A log already in place (a test's) keeps its place.
    if (!CurrentLog()) InstallLog(kernel);
}

ZoKernel* ZoKernel::Make() {
    ZoKernel* kernel = new ZoKernel();
    if (!kernel) return nullptr;
    kernel->Announce();
    // The caller receives this one reference; unlike BuildSingleton, this replaces any log already
    // installed.
    kernel->AddRef();
    g_kernel.store(kernel, std::memory_order_release);
    InstallLog(kernel);
    return kernel;
}

HRESULT ZoKernel::CreateInstance(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    ZoKernel* kernel = g_singleton.load(std::memory_order_acquire);
    if (!kernel) return CLASS_E_CLASSNOTAVAILABLE;
    return kernel->QueryInterface(iid, out);
}

ZoKernel::~ZoKernel() {
    if (progress_) progress_->Release();
    progress_ = nullptr;
    // The reports are written only while a log still exists.
    if (log_) {
        LogMemoryReport();
        if (DebugLevel() >= 1) DumpObjectTable();
    }
    // No more logging from here on.
    ZoKernel* self = this;
    // Clears the pointer only if it still holds this kernel, so another kernel that is published
    // stays.
    g_kernel.compare_exchange_strong(self, nullptr);
    // A failed compare_exchange writes the current value into self, so self is reset before the
    // second exchange.
    self = this;
    g_singleton.compare_exchange_strong(self, nullptr);
    if (CurrentLog() == this) InstallLog(nullptr);
    {
        // The kernel's own log was built uncounted, so its release must be uncounted too.
        UncountedScope uncounted;
        CloseLog();
    }
    ReleaseLibraries();
}

HRESULT ZoKernel::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IzoComponent || iid == IID_IzoKernel)
        return Answer(static_cast<IzoKernel*>(this), out);
    return E_NOINTERFACE;
}

// ---- the log ----

void ZoKernel::CloseLog() { ReplaceLog(nullptr); }

void ZoKernel::ReplaceLog(IzoStream* stream) {
    IzoStream* old = nullptr;
    bool own = false;
    {
        std::lock_guard guard(lock_);
        old = log_;
        // Only a log the kernel built for itself gets the uncounted release.
        own = old && old == ownLog_;
        log_ = stream;
        // Always cleared, so a stream given through SetDebugStream is never treated as the
        // kernel's own log.
        ownLog_ = nullptr;
    }
    if (!old) return;
    // Released outside the lock: its going down may be traced into the log. A log the
    // kernel built itself was never counted, so its release is not counted either.
    if (own) {
        UncountedScope uncounted;
        old->Release();
    } else {
        old->Release();
    }
}

void ZoKernel::FlushLog() {
    // Skipped when this thread is already writing to the log.
    LogWriteScope scope;
    if (!scope) return;
    std::lock_guard guard(lock_);
    if (log_) log_->Flush();
}

void ZoKernel::WriteLocked(const char16_t* text, bool flush) {
    LogWriteScope scope;
    if (!scope) return;
    std::lock_guard guard(lock_);
    if (!log_) return;
    log_->WriteStr(text);
    if (flush) log_->Flush();
}

HRESULT ZoKernel::OpenLogFile(const char16_t* name) {
    // The whole stream is built uncounted, matching the uncounted release in ReplaceLog.
    UncountedScope uncounted;
    // The previous log goes before the new stream is built.
    CloseLog();
    zoTextStream* stream = zoTextStream::Make();
    if (!stream) return ZO_ERR_NOMEMORY;
    stream->SetName(u"sDebug");
    stream->SetLossyText(true);
    // The stream becomes the log only once its file is open: its own report of a failed
    // open must find no log that it would have to be written to.
    HRESULT hr = stream->Create(name, 4);
    // Open keeps the file open for every later write instead of reopening it per line.
    if (SUCCEEDED(hr)) hr = stream->Open();
    if (FAILED(hr)) {
        stream->Release();
        return hr;
    }
    {
        std::lock_guard guard(lock_);
        log_ = stream;
        // Setting ownLog_ lets plain messages go straight to WriteText.
        ownLog_ = stream;
    }
    char16_t time[256];
    CurrentTimeText(time, 256);
    WriteLocked(FormatString(u"\n**** Log started  %s \n", time).c_str(), true);
    return S_OK;
}

HRESULT ZoKernel::SetDebugStream(IzoStream* stream) {
    if (!stream) {
        // No stream: the log is switched off.
        CloseLog();
        return S_OK;
    }
    zoStreamOptions options{};
    // A stream that cannot report write permission is refused and gets no reference.
    if (FAILED(stream->GetOptions(&options)) || !options.canWrite)
        return zo::LogError(this, ZO_ERR_IOPERM, u"SetDebugStream: the stream is not open for writing");
    // This reference passes to the kernel through ReplaceLog.
    stream->AddRef();
    ReplaceLog(stream);
    return S_OK;
}

HRESULT ZoKernel::GetDebugStream(IzoStream** stream) {
    if (!stream) return zo::LogError(this, ZO_ERR_BAD_PARAM, u"GetDebugStream");
    std::lock_guard guard(lock_);
    *stream = log_;
    // The caller gets its own reference, or null when there is no log.
    if (log_) log_->AddRef();
    return S_OK;
}

ZoKernel::Sender ZoKernel::SenderOf(zoComponent* component) {
    Sender sender;
    sender.name = component->ComponentName();
    sender.clsid = component->ClassId();
    sender.address = component->Identity();
    return sender;
}

ZoKernel::Sender ZoKernel::SenderOf(IzoComponent* component) {
    Sender sender;
    sender.name = component->GetName();
    component->GetClassID(&sender.clsid);
    sender.address = component;
    return sender;
}

HRESULT ZoKernel::WriteErrorLine(const Sender* sender, HRESULT code, const char16_t* text) {
    LogWriteScope scope;
    // A nested call returns the code without writing anything.
    if (!scope) return code;
    {
        std::lock_guard guard(lock_);
        // This check avoids formatting when there is no log; the log may change before the relock
        // below, so it is checked again there.
        if (!log_) return code;
    }
    // On 64 bits the address is printed whole: eight digits at least, more when it needs them.
    std::u16string line =
        sender ? FormatString(u"Error in \"%s\" (%s @ 0x%8.8llX):\t%s: %s\n", sender->name, ClassText(sender->clsid).c_str(),
                              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(sender->address)),
                              ErrorName(code), text)
               : FormatString(u"Error:\t%s: %s\n", ErrorName(code), text);
    CutLine(line);
    std::lock_guard guard(lock_);
    if (!log_) return code;
    // Kept for GetLastErrorString until it is read.
    errorText_ = line;
    hasLastError_ = true;
    // A resource id left from before must not hide this newer error.
    lastErrorResource_ = 0;
    log_->WriteStr(line.c_str());
    // Error lines are flushed at once; message lines are not.
    log_->Flush();
    return code;
}

void ZoKernel::WriteMessageLine(const Sender* sender, const char16_t* text) {
    LogWriteScope scope;
    if (!scope) return;
    if (!sender) {
        // The plainest and most frequent line is put together directly.
        std::lock_guard guard(lock_);
        if (!log_) return;
        // messageLine_ is a member, so it is built only under the lock.
        messageLine_.assign(u"Message:");
        messageLine_.append(text ? View16(text) : std::u16string_view(u"(null)"));
        messageLine_.push_back(u'\n');
        CutLine(messageLine_);
        // The kernel's own stream takes the string through WriteText; any other stream gets a C
        // string through WriteStr.
        if (log_ == ownLog_) {
            ownLog_->WriteText(messageLine_);
        } else {
            log_->WriteStr(messageLine_.c_str());
        }
        return;
    }
    {
        std::lock_guard guard(lock_);
        if (!log_) return;
    }
    std::u16string line =
        sender ? FormatString(u"Message from \"%s\" (%s @ 0x%8.8llX): %s\n", sender->name, ClassText(sender->clsid).c_str(),
                              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(sender->address)), text)
               : FormatString(u"Message:%s\n", text);
    CutLine(line);
    std::lock_guard guard(lock_);
    if (log_) log_->WriteStr(line.c_str());
}

HRESULT ZoKernel::LogError(IzoComponent* sender, HRESULT ecode, const char16_t* message) {
    // A null sender gives a plain "Error:" line with no name, class or address.
    if (!sender) return WriteErrorLine(nullptr, ecode, message);
    const Sender from = SenderOf(sender);
    return WriteErrorLine(&from, ecode, message);
}

HRESULT ZoKernel::LogMessage(IzoComponent* sender, const char16_t* message) {
    if (!sender) {
        WriteMessageLine(nullptr, message);
        return S_OK;
    }
    const Sender from = SenderOf(sender);
    WriteMessageLine(&from, message);
    return S_OK;
}

HRESULT ZoKernel::Log(const char16_t* message) {
    WriteLocked(message, false);
    return S_OK;
}

HRESULT ZoKernel::WriteError(zoComponent* sender, HRESULT code, const char16_t* text) {
    if (!sender) return WriteErrorLine(nullptr, code, text);
    const Sender from = SenderOf(sender);
    return WriteErrorLine(&from, code, text);
}

void ZoKernel::WriteMessage(zoComponent* sender, const char16_t* text) {
    if (!sender) return WriteMessageLine(nullptr, text);
    const Sender from = SenderOf(sender);
    WriteMessageLine(&from, text);
}

void ZoKernel::WriteText(const char16_t* text) { WriteLocked(text, false); }

// A resource id set here wins over the last error line until the next error line or the next read.
void ZoKernel::SetLastErrorResource(int id) {
    std::lock_guard guard(lock_);
    lastErrorResource_ = id;
}

HRESULT ZoKernel::GetLastErrorString(const char16_t** text) {
    if (!text) return zo::LogError(this, ZO_ERR_BAD_PARAM, u"GetLastErrorString");
    std::lock_guard guard(lock_);
    // Reading clears both the resource id and the error text, so a second call gives an empty
    // string; the returned pointer refers to result_ and changes on the next call.
    if (lastErrorResource_) {
        const char16_t* resource = ServerString(lastErrorResource_);
        result_ = resource ? resource : u"";
    } else if (hasLastError_) {
        result_ = errorText_;
    } else {
        result_.clear();
    }
    lastErrorResource_ = 0;
    hasLastError_ = false;
    *text = result_.c_str();
    return S_OK;
}

HRESULT ZoKernel::SetDebugLevel(int32_t level) {
    zo::SetDebugLevel(level);
    return S_OK;
}

HRESULT ZoKernel::GetDebugLevel(int32_t* level) {
    if (!level) return zo::LogError(this, ZO_ERR_BAD_PARAM, u"GetDebugLevel");
    *level = DebugLevel();
    return S_OK;
}

// ---- reports ----

HRESULT ZoKernel::LogMemoryReport() {
    {
        // Checked early to avoid formatting the report when there is no log.
        std::lock_guard guard(lock_);
        if (!log_) return S_OK;
    }
    char16_t time[256];
    CurrentTimeText(time, 256);
    char16_t report[1024];
    FormatMemoryReport(report, 1024, time);
    // The scope is taken only after formatting, around the write itself.
    LogWriteScope scope;
    if (!scope) return S_OK;
    std::lock_guard guard(lock_);
    if (!log_) return S_OK;
    log_->WriteStr(report);
    log_->NewLine();
    log_->Flush();
    return S_OK;
}

HRESULT ZoKernel::LogROT() {
    bool haveLog = false;
    {
        std::lock_guard guard(lock_);
        haveLog = log_ != nullptr;
    }
    // The object table is dumped only at debug level 1 or above.
    if (haveLog && DebugLevel() >= 1) DumpObjectTable();
    return S_OK;
}

void ZoKernel::DumpObjectTable() {
    struct Entry {
        std::u16string name;
        CLSID clsid{};
        const void* address = nullptr;
        bool named = false;
    };
    std::vector<Entry> entries;
    {
        // Asking the objects for their names must not trace into the table's dump.
        LogWriteScope quiet;
        // Entries are only collected while quiet; they are written after the scope ends, when
        // writing is allowed again.
        ForEachLiveObject(
            [](IUnknown* object, void* context) {
                Entry entry;
                entry.address = object;
                void* component = nullptr;
                // An object that does not answer IzoComponent is listed by its address only, with
                // no name and an empty class id.
                if (SUCCEEDED(object->QueryInterface(IID_IzoComponent, &component)) && component) {
                    IzoComponent* itf = static_cast<IzoComponent*>(component);
                    entry.named = itf->GetName() != nullptr;
                    entry.name = View16(itf->GetName());
                    itf->GetClassID(&entry.clsid);
                    itf->Release();
                }
                static_cast<std::vector<Entry>*>(context)->push_back(std::move(entry));
            },
            &entries);
    }
    WriteLocked(u"\n\n***Running objects table: ", false);
    for (const Entry& entry : entries) {
        Sender sender;
        sender.name = entry.named ? entry.name.c_str() : nullptr;
        sender.clsid = entry.clsid;
        sender.address = entry.address;
        // Each object becomes a message line with empty text, so the line shows just its name,
        // class and address.
        WriteMessageLine(&sender, u"");
    }
    WriteLocked(u"\n***End of Running objects table. \n\n", true);
}

// ---- libraries and progress ----

HRESULT ZoKernel::AddLibrary(const char16_t* name, REFCLSID clsid, HRESULT) {
    void* object = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IzoLibrary, &object);
    if (!object) return zo::LogError(nullptr, ZO_ERR_NOTFOUND, u"Loading library %s", name);
    IzoLibrary* library = static_cast<IzoLibrary*>(object);
    // With this AddRef the entry holds two references.
    library->AddRef();
    // The entry holds the reference of the creation and one of its own.
    libraries_.push_back(LibraryEntry{std::u16string(View16(name)), library, 2});
    const std::u16string text = u"Loaded library " + libraries_.back().name;
    zo::LogMessage(nullptr, text.c_str());
    return S_OK;
}

HRESULT ZoKernel::LoadLibraryByName(const char16_t* className) {
    CLSID clsid{};
    const HRESULT found = className ? CLSIDFromProgID(className, &clsid) : E_POINTER;
    return AddLibrary(className, clsid, found);
}

HRESULT ZoKernel::LoadLibraryByClsid(const char16_t* clsidText) {
    CLSID clsid{};
    const HRESULT found = clsidText ? CLSIDFromString(clsidText, &clsid) : E_POINTER;
    return AddLibrary(clsidText, clsid, found);
}

HRESULT ZoKernel::RegisterLibrary(IzoLibrary* library) {
    if (!library) return zo::LogError(nullptr, ZO_ERR_BAD_PARAM, u"RegisterLibrary");
    library->AddRef();
    // A registered library's entry holds only the one reference added here.
    libraries_.push_back(LibraryEntry{std::u16string(), library, 1});
    return S_OK;
}

void ZoKernel::ReleaseLibraries() {
    // Exactly the references the entries hold go back; the libraries' other holders keep theirs.
    std::vector<LibraryEntry> entries;
    // The member list is emptied before any release, so anything a release sets off sees no
    // entries.
    entries.swap(libraries_);
    // Each entry releases exactly its count: two for a loaded library, one for a registered one.
    for (LibraryEntry& entry : entries)
        for (int i = 0; i < entry.references; ++i) entry.library->Release();
}

HRESULT ZoKernel::UnloadLibraries() {
    zo::LogMessage(nullptr, u"Unloaded all libraries");
    // A library may release the kernel as it goes.
    AddRef();
    ReleaseLibraries();
    Release();
    return S_OK;
}

HRESULT ZoKernel::CreateAlgorithm(const char16_t* name, IzoAlgorithm** algorithm) {
    if (!algorithm) return ZO_ERR_BAD_PARAM;
    if (name) *algorithm = nullptr;
    return zo::LogError(nullptr, ZO_ERR_NOTIMPLEMENTED, u"CreateAlgorithm");
}

HRESULT ZoKernel::SetProgressHandler(IzoProgressHandler* handler) {
    // The new handler gets its reference before the old one is released, so setting the same
    // handler again does not free it.
    if (handler) handler->AddRef();
    if (progress_) progress_->Release();
    progress_ = handler;
    return S_OK;
}

HRESULT ZoKernel::SetMinProgressStep(double minProgressStep) {
    minProgressStep_ = minProgressStep;
    return S_OK;
}

HRESULT ZoKernel::Progress(double percent, const char16_t* message) {
    if (!progress_) return S_OK;
    const std::u16string_view text = View16(message);  // null and empty are both no text
    // Reports only when the percent has risen by more than the minimum step or the message has
    // changed; with a step of 5 and a last report at 10, a call at 14 with the same message is
    // skipped and one at 16 is passed on.
    if (!(percent - lastPercent_ > minProgressStep_) && text == lastProgressMessage_) return S_OK;
    uint8_t cancel = 0;
    progress_->OnProgress(percent, message, &cancel);
    lastPercent_ = percent;
    lastProgressMessage_ = text;
    // A non-zero cancel from the handler is returned as ZO_ERR_INTERRUPT.
    return cancel ? ZO_ERR_INTERRUPT : S_OK;
}

}  // namespace zo
