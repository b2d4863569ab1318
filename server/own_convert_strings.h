// The conversion strings of one component (a cell, a typed list): the server's defaults until
// a client sets its own. A client's record is checked when it is set and its texts are
// copied, so that the component never formats with a bad format or a string that its caller
// has since freed.
#pragma once

#include "UlvorinZO.h"

namespace zo {

class zoComponent;

class zoOwnConvertStrings {
public:
    zoOwnConvertStrings() = default;
    ~zoOwnConvertStrings() { Reset(); }
    zoOwnConvertStrings(const zoOwnConvertStrings&) = delete;
    zoOwnConvertStrings& operator=(const zoOwnConvertStrings&) = delete;

    // Defaults first, then every text that `strings` sets. A null record or a format that is
    // not exactly one conversion of its kind: ZO_ERR_BAD_PARAM (logged with `owner` as
    // sender), and the current record stays.
    HRESULT Set(zoComponent* owner, const zoConvertStrings* strings);
    // Back to the server's defaults.
    void Reset();
    const zoConvertStrings& Get() const;

private:
    zoConvertStrings* own_ = nullptr;  // tracked, with copies of its texts; null: the defaults
};

}  // namespace zo
