/*
 * Exercises the registry layer through the ZoReg calls and the fixture's Query helper. It checks
 * case-insensitive lookup, how default and named values are stored, the error codes for bad or
 * damaged input, the text format on disk and how the file's place is chosen from the environment.
 * Every test here runs against the private file the fixture points ZO_REGISTRY at. Several tests
 * read or write that file directly to check the bytes on disk rather than only what the API
 * returns.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "test_support.h"

namespace {

using RegistryTest = TempRegistryTest;

// Keys and value names match regardless of letter case, and Cyrillic letters are folded too. So
// all three spellings reach the one value set on the first line.
TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseIncludingCyrillic) {
    ASSERT_EQ(ZoRegSetValue("Software\\Классы\\Ёлка", "Имя", "первое"), S_OK);
    EXPECT_EQ(Query("SOFTWARE\\КЛАССЫ\\ёЛКА", "иМЯ"), "первое");
    EXPECT_EQ(Query("software\\классы\\ЁЛКА", "ИМЯ"), "первое");
    // Writing through another spelling changes the same value and keeps the first spelling.
    ASSERT_EQ(ZoRegSetValue("SOFTWARE\\КЛАССЫ\\ЁЛКА", "ИМЯ", "второе"), S_OK);
    EXPECT_EQ(Query("Software\\Классы\\Ёлка", "Имя"), "второе");
    // The raw file must show the section under its first spelling only. A second write through an
    // upper-case path must not rename the key or add a duplicate section.
    const std::string file = ReadRegistryFile();
    EXPECT_NE(file.find("[Software\\Классы\\Ёлка]"), std::string::npos) << file;
    EXPECT_EQ(file.find("ЁЛКА"), std::string::npos) << file;
    // Е and Ё are different letters.
    EXPECT_EQ(Query("Software\\Классы\\Елка", "Имя"), "<missing>");
}

// A null name and an empty name both address the key's default value, which is kept apart from
// named values such as ThreadingModel.
TEST_F(RegistryTest, DefaultAndNamedValuesAreSeparate) {
    ASSERT_EQ(ZoRegSetValue("CLSID\\X\\InprocServer32", nullptr, "/lib/libX.so"), S_OK);
    ASSERT_EQ(ZoRegSetValue("CLSID\\X\\InprocServer32", "ThreadingModel", "Both"), S_OK);
    EXPECT_EQ(Query("CLSID\\X\\InprocServer32"), "/lib/libX.so");
    EXPECT_EQ(Query("CLSID\\X\\InprocServer32", ""), "/lib/libX.so");
    EXPECT_EQ(Query("CLSID\\X\\InprocServer32", "threadingmodel"), "Both");
    EXPECT_EQ(Query("CLSID\\X\\InprocServer32", "Other"), "<missing>");
    // Parents are created with the key, without any value.
    EXPECT_EQ(Query("CLSID\\X"), "<missing>");
    // A key made with ZoRegCreateKey has no default value, so Query reports it the same way as an
    // absent key.
    ASSERT_EQ(ZoRegCreateKey("CLSID\\X\\NotInsertable"), S_OK);
    EXPECT_EQ(Query("CLSID\\X\\NotInsertable"), "<missing>");
    EXPECT_EQ(ZoRegDeleteKey("CLSID\\X\\NotInsertable"), S_OK);
    // An empty string is a stored value, so Query must return "" rather than "<missing>".
    ASSERT_EQ(ZoRegSetValue("Empty", nullptr, ""), S_OK);
    EXPECT_EQ(Query("Empty"), "");
}

// The stored value "abc" needs four bytes with its terminator. With a size of 3 the call fails and
// must still leave an empty string in the buffer, so a caller never reads stale bytes.
TEST_F(RegistryTest, QueryReportsTooSmallBuffer) {
    ASSERT_EQ(ZoRegSetValue("K", nullptr, "abc"), S_OK);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(ZoRegQueryValue("K", nullptr, buffer, 3), E_OUTOFMEMORY);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(ZoRegQueryValue("K", nullptr, buffer, 4), S_OK);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(ZoRegQueryValue("K", nullptr, nullptr, 4), E_POINTER);
}

// A key that still has subkeys is refused, also when named in another case ("a"). Deletion
// therefore has to go bottom up: C, then B, then A. A second delete of the same key, or a delete
// under an absent parent, reports the key as missing.
TEST_F(RegistryTest, DeleteRefusesKeysWithSubkeysAndMissingKeys) {
    ASSERT_EQ(ZoRegSetValue("A\\B\\C", nullptr, "c"), S_OK);
    EXPECT_EQ(ZoRegDeleteKey("A\\B"), E_ACCESSDENIED);
    EXPECT_EQ(ZoRegDeleteKey("a"), E_ACCESSDENIED);
    EXPECT_EQ(Query("A\\B\\C"), "c");
    EXPECT_EQ(ZoRegDeleteKey("a\\b\\c"), S_OK);
    EXPECT_EQ(ZoRegDeleteKey("A\\B\\C"), REGDB_E_KEYMISSING);
    EXPECT_EQ(ZoRegDeleteKey("Nowhere\\C"), REGDB_E_KEYMISSING);
    EXPECT_EQ(ZoRegDeleteKey("A\\B"), S_OK);
    EXPECT_EQ(ZoRegDeleteKey("A"), S_OK);
    // Once every key is gone, the file holds no section header at all.
    EXPECT_EQ(ReadRegistryFile().find('['), std::string::npos);
}

// The refused paths are empty, a leading or trailing separator, an empty segment, and control
// characters. Query turns each failure into "<error 0x...>" text, so its hex code is compared as a
// string.
TEST_F(RegistryTest, RefusesBadKeyPaths) {
    const char* const paths[] = {"", "\\A", "A\\", "A\\\\B", "A\nB", "A\tB"};
    for (const char* path : paths) {
        EXPECT_EQ(ZoRegCreateKey(path), E_INVALIDARG) << path;
        EXPECT_EQ(ZoRegSetValue(path, nullptr, "v"), E_INVALIDARG) << path;
        EXPECT_EQ(ZoRegDeleteKey(path), E_INVALIDARG) << path;
        EXPECT_EQ(Query(path), "<error 0x80070057>") << path;
    }
    EXPECT_EQ(ZoRegCreateKey(nullptr), E_POINTER);
    EXPECT_EQ(ZoRegSetValue("A", nullptr, nullptr), E_POINTER);
    // No refused call, including the null-pointer ones, may create the registry file.
    EXPECT_FALSE(std::filesystem::exists(RegistryFile()));
}

// Each text is used as both the value name and the value. So quotes, backslashes, line breaks,
// tabs and lines that look like sections, values or comments must be escaped in both places and
// read back unchanged.
TEST_F(RegistryTest, AwkwardTextSurvivesTheFile) {
    const char* const texts[] = {"quote \" and backslash \\ end\\", "two\nlines\r\n", "tab\there",
                                 "[not a section]", "@=\"not a value\"", "; not a comment"};
    int n = 0;
    for (const char* text : texts) {
        const std::string key = "Texts\\" + std::to_string(n++);
        ASSERT_EQ(ZoRegSetValue(key.c_str(), text, text), S_OK);
    }
    // Another path makes the layer read the copied file afresh.
    const std::string copy = Folder() + "/copy";
    std::filesystem::copy_file(RegistryFile(), copy);
    // The fixture's TearDown restores ZO_REGISTRY, so pointing it at the copy here does not leak
    // into later tests.
    setenv("ZO_REGISTRY", copy.c_str(), 1);
    n = 0;
    for (const char* text : texts) {
        const std::string key = "Texts\\" + std::to_string(n++);
        EXPECT_EQ(Query(key.c_str(), text), text);
    }
}

// The hand-written file mixes ';' and '#' comments, blank lines, CRLF endings, trailing spaces
// after a value and a final LF-only line. All of these must parse.
TEST_F(RegistryTest, ReadsCommentsBlankLinesAndCrLf) {
    WriteRegistryFile(
        "; written by hand\r\n\r\n# another comment\r\n[Key\\Sub]\r\n@=\"default\"\r\n"
        "\"Name\"=\"value\"   \r\n\r\n[Other]\n");
    EXPECT_EQ(Query("key\\sub"), "default");
    EXPECT_EQ(Query("key\\sub", "name"), "value");
    // Deleting Other rewrites the file, and Key\Sub with both of its values must survive that
    // rewrite.
    EXPECT_EQ(ZoRegDeleteKey("Other"), S_OK);
    EXPECT_EQ(Query("Key\\Sub", "Name"), "value");
}

// Every damaged text must make reads, writes, deletes and the COM lookups that go through the
// registry fail with the read error. The file must stay byte-for-byte as written, so nothing is
// repaired or overwritten.
TEST_F(RegistryTest, DamagedFileIsAnErrorAndIsLeftAlone) {
    const std::string damaged[] = {
        "garbage\n",
        "[Unterminated\n",
        "@=\"value before any key\"\n",
        "[A]\n\"name\"=unquoted\n",
        "[A]\n@=\"bad escape \\q\"\n",
        "[A]\n@=\"unterminated\n",
        "[A]\n@=\"x\" trailing\n",
        "[A]\n@\"missing equals\"\n",
        "[A\\\\B]\n",
        "[]\n",
        "[A]x\n",
        std::string("\0\xff\xfe[\x01]\n", 7),
    };
    // A CLSID made up for this test. Any lookup fails once the file cannot be parsed, so it needs
    // no registration.
    const CLSID clsid{0x5A0F0099, 0, 0, {0}};
    for (const std::string& text : damaged) {
        WriteRegistryFile(text);
        EXPECT_EQ(Query("A"), "<error 0x80040150>") << text;
        EXPECT_EQ(ZoRegSetValue("A", nullptr, "v"), REGDB_E_READREGDB) << text;
        EXPECT_EQ(ZoRegDeleteKey("A"), REGDB_E_READREGDB) << text;
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
                  REGDB_E_READREGDB);
        CLSID found{};
        EXPECT_EQ(CLSIDFromProgID(u"ZoFake.Gadget.1", &found), REGDB_E_READREGDB);
        EXPECT_EQ(ReadRegistryFile(), text);
    }
}

// The location is resolved in this order: a non-empty ZO_REGISTRY is used as given. Otherwise an
// absolute XDG_CONFIG_HOME is joined with "ulvorinzo/registry". Otherwise
// HOME/.config/ulvorinzo/registry is used, and a relative XDG_CONFIG_HOME is ignored.
TEST_F(RegistryTest, PathComesFromEnvironment) {
    const std::string home = Folder() + "/home", config = Folder() + "/config";
    struct Case {
        const char* registry;
        const char* configHome;
        std::string expected;
    };
    const Case cases[] = {
        {"/somewhere/reg", config.c_str(), "/somewhere/reg"},
        {nullptr, config.c_str(), config + "/ulvorinzo/registry"},
        {"", config.c_str(), config + "/ulvorinzo/registry"},
        {nullptr, nullptr, home + "/.config/ulvorinzo/registry"},
        {nullptr, "relative/config", home + "/.config/ulvorinzo/registry"},
    };
    // HOME and XDG_CONFIG_HOME are saved by presence as well as value, so an unset variable is
    // unset again at the end rather than set to "".
    const char* savedHome = std::getenv("HOME");
    const std::string oldHome = savedHome ? savedHome : "";
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string oldConfig = savedConfig ? savedConfig : "";
    setenv("HOME", home.c_str(), 1);
    for (const Case& c : cases) {
        c.registry ? setenv("ZO_REGISTRY", c.registry, 1) : unsetenv("ZO_REGISTRY");
        c.configHome ? setenv("XDG_CONFIG_HOME", c.configHome, 1) : unsetenv("XDG_CONFIG_HOME");
        char buffer[512];
        // The result is the buffer size the full path needs, counting the terminator. For
        // "/somewhere/reg" that is 14 + 1 = 15, and it stays 15 even when only 4 bytes are
        // offered; the small buffer then gets an empty string.
        EXPECT_EQ(ZoRegistryPath(buffer, sizeof buffer), c.expected.size() + 1);
        EXPECT_EQ(buffer, c.expected);
        char small[4] = "xx";
        EXPECT_EQ(ZoRegistryPath(small, sizeof small), c.expected.size() + 1);
        EXPECT_EQ(small[0], '\0');
    }
    // The folders of the default place are made on the first change.
    unsetenv("ZO_REGISTRY");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_EQ(ZoRegSetValue("Made", nullptr, "yes"), S_OK);
    EXPECT_TRUE(std::filesystem::exists(config + "/ulvorinzo/registry"));
    EXPECT_EQ(Query("Made"), "yes");
    savedHome ? setenv("HOME", oldHome.c_str(), 1) : unsetenv("HOME");
    savedConfig ? setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
