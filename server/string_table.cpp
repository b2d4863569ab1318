/*
 * Maps a resource id to its text through a switch over the constants in string_table.h. Each text
 * returned is a string literal that lives for the whole program.
 */
#include "string_table.h"

namespace zo {

const char16_t* ServerString(int id) {
    switch (id) {
        case kStringServerName:
            return u"Kestrum";
        case kStringUnknownError:
            return u"Unknown error";
        case kStringCellNotComponent:
            return u"IzoCell::get_AsAnyComponent(): Attempt to read component from cell contains vaule of "
                   u"non-component (simple)  type";
        case kStringCellComponentType:
            return u"IzoCell::get_AsComponent(): Attempt to read component of type incomparatible with type of "
                   u"value stored in the cell.";
        // Any id outside the table gives null, so callers must test before printing.
        default:
            return nullptr;
    }
}

}  // namespace zo
