// The version-resource reader on blocks made here: what it reads from a
// well-formed tree, and that it refuses, rather than reads past, a broken one.
#include <gtest/gtest.h>

#include <stdexcept>

#include "version_resource.h"

namespace {

// One block as the resource compiler lays it out: wLength, wValueLength,
// wType, a UTF-16 key, then the value and the children, each aligned to 4.
struct Node {
    std::u16string key;
    std::string value;  // binary bytes, or UTF-16LE text when `text`
    bool text = false;
    std::vector<Node> children;
};

void putWord(std::string& out, size_t offset, uint16_t v)
{
    out[offset] = char(v & 0xFF);
    out[offset + 1] = char(v >> 8);
}

void appendWord(std::string& out, uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void appendDword(std::string& out, uint32_t v)
{
    appendWord(out, uint16_t(v));
    appendWord(out, uint16_t(v >> 16));
}

void pad(std::string& out)
{
    while (out.size() % 4)
        out += '\0';
}

// Appends the node at `out`'s end, which must be aligned to 4.
void appendNode(std::string& out, const Node& node)
{
    size_t start = out.size();
    out.append(6, '\0');
    for (char16_t c : node.key)
        appendWord(out, c);
    appendWord(out, 0);
    pad(out);
    out += node.value;
    for (const Node& child : node.children) {
        pad(out);
        appendNode(out, child);
    }
    putWord(out, start, uint16_t(out.size() - start));
    putWord(out, start + 2, uint16_t(node.text ? node.value.size() / 2 : node.value.size()));
    putWord(out, start + 4, node.text ? 1 : 0);
}

std::string text(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        appendWord(out, c);
    appendWord(out, 0);
    return out;
}

std::string fixedFileInfo(uint32_t signature)
{
    std::string out;
    for (uint32_t v : {signature, 0x00010000u, 0x00010002u, 0x00030004u, 0x00050006u, 0x00070008u,
             0x3Fu, 0u, 0x00040004u, 1u, 0u, 0u, 0u})
        appendDword(out, v);
    return out;
}

std::string versionResource(const std::string& fixed = fixedFileInfo(0xFEEF04BDu))
{
    std::string translation;
    appendWord(translation, 0x0409);
    appendWord(translation, 1200);
    Node strings{u"040904b0", "", false,
        {{u"ProductName", text(u"Zo\u00EB \U0001F600"), true, {}},
            {u"FileVersion", text(u"1.2.3"), true, {}}}};
    Node root{u"VS_VERSION_INFO", fixed, false,
        {{u"StringFileInfo", "", false, {strings}},
            {u"VarFileInfo", "", false, {{u"Translation", translation, false, {}}}}}};
    std::string out;
    appendNode(out, root);
    return out;
}

// The first child of the root starts after its header, key and fixed part.
const size_t FIRST_CHILD = 92;

TEST(VersionResource, ReadsVersionsStringsAndTranslations)
{
    VersionResource v = parseVersionResource(versionResource());
    EXPECT_EQ(v.fileVersion, (std::array<uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(v.productVersion, (std::array<uint16_t, 4>{5, 6, 7, 8}));
    EXPECT_EQ(v.fileOs, 0x00040004u);
    EXPECT_EQ(v.fileType, 1u);
    using Strings = std::map<std::string, std::string>;
    std::map<std::string, Strings> expected{
        {"040904b0", {{"FileVersion", "1.2.3"}, {"ProductName", "Zo\xC3\xAB \xF0\x9F\x98\x80"}}}};
    EXPECT_EQ(v.stringTables, expected);
    using Translation = std::pair<uint16_t, uint16_t>;
    EXPECT_EQ(v.translations, (std::vector<Translation>{{0x0409, 1200}}));
}

TEST(VersionResource, RefusesBrokenBlocks)
{
    const std::string good = versionResource();
    auto withWord = [&](size_t offset, uint16_t v) {
        std::string bytes = good;
        putWord(bytes, offset, v);
        return bytes;
    };
    std::string wrongKey = good;
    wrongKey[6 + 2 * 14] = '0';  // VS_VERSION_INF0
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"shorter than its header", withWord(0, 4)},
        {"longer than the data", withWord(0, uint16_t(good.size() + 4))},
        {"key without its terminator", withWord(0, 20)},
        {"value past the block's end", withWord(2, 0xFFFF)},
        {"other root key", wrongKey},
        {"bad fixed-part signature", versionResource(fixedFileInfo(0xFEEF04BCu))},
        {"fixed part too short", versionResource(fixedFileInfo(0xFEEF04BDu).substr(0, 20))},
        {"child longer than its parent", withWord(FIRST_CHILD, uint16_t(good.size()))},
        {"child shorter than a header", withWord(FIRST_CHILD, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(parseVersionResource(c.bytes), std::runtime_error);
    }
}

}  // namespace
