#include "own_convert_strings.h"

#include "log.h"
#include "stream_options.h"
#include "text_helpers.h"
#include "tracked_memory.h"

namespace zo {

namespace {

// The server's defaults, also where the module has not filled g_defaultConvertStrings yet.
const zoConvertStrings& DefaultStrings() {
    static const zoConvertStrings defaults = [] {
        zoConvertStrings record{};
        FillConvertStringDefaults(&record);
        return record;
    }();
    return defaults;
}

// The seven texts of a record, for copying and freeing them alike.
constexpr const char16_t* zoConvertStrings::*kTextFields[] = {
    &zoConvertStrings::strReadFmt,    &zoConvertStrings::strWriteFmt,
    &zoConvertStrings::longReadFmt,   &zoConvertStrings::longWriteFmt,
    &zoConvertStrings::doubleReadFmt, &zoConvertStrings::doubleWriteFmt,
    &zoConvertStrings::defaultString,
};

void FreeRecord(zoConvertStrings* record) {
    if (!record) return;
    for (auto field : kTextFields) {
        // A text that is one of the defaults is not a copy of ours.
        if (record->*field != DefaultStrings().*field) TrackedFree(record->*field);
    }
    TrackedFree(record);
}

}  // namespace

HRESULT zoOwnConvertStrings::Set(zoComponent* owner, const zoConvertStrings* strings) {
    if (!strings) return LogError(owner, ZO_ERR_BAD_PARAM, u"SetConversionStrings");
    if (!AreValidConvertStrings(*strings))
        return LogError(owner, ZO_ERR_BAD_PARAM, u"SetConversionStrings: a format is not valid");
    auto* record = static_cast<zoConvertStrings*>(TrackedAlloc(sizeof(zoConvertStrings)));
    if (!record) return ZO_ERR_NOMEMORY;
    *record = DefaultStrings();
    for (auto field : kTextFields) {
        const char16_t* text = strings->*field;
        if (!text) continue;
        // An empty default string stays the default: TrackedStrDup gives null for it.
        if (char16_t* copy = TrackedStrDup(text)) record->*field = copy;
    }
    // As the record's copy rules say: the long default travels, the double default is always empty.
    record->defaultLong = strings->defaultLong;
    SetEmptyDouble(&record->defaultDouble);
    Reset();
    own_ = record;
    return S_OK;
}

void zoOwnConvertStrings::Reset() {
    FreeRecord(own_);
    own_ = nullptr;
}

const zoConvertStrings& zoOwnConvertStrings::Get() const { return own_ ? *own_ : DefaultStrings(); }

}  // namespace zo
