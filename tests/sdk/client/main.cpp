// A client of the installed SDK: the headers compile and the activation library links.
#include <UlvorinZO.h>

#include <cstdio>

int main() {
    char16_t text[ZO_GUID_TEXT_LENGTH];
    if (StringFromGUID2(CLSID_ZoCell, text, ZO_GUID_TEXT_LENGTH) != ZO_GUID_TEXT_LENGTH) return 1;
    std::printf("server: %s\n", SERVER_PATH);
    return 0;
}
