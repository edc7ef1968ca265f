/*
 * Turns the raw bytes of a version resource into a VersionResource in two steps. readBlock first
 * builds the whole tree of blocks, holding each child to the bounds of its parent;
 * parseVersionResource then picks values out of that tree by key. Integers are read through word,
 * which throws on a read past the data, so a malformed block anywhere raises std::runtime_error
 * before a field of the result is filled.
 */
#include "version_resource.h"

#include <cstring>
#include <stdexcept>

namespace {

const uint32_t FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BDu;
const size_t FIXED_FILE_INFO_SIZE = 52;
const size_t BLOCK_HEADER_SIZE = 6;  // wLength, wValueLength, wType

// One node of the version tree: a key, a value (binary, or UTF-16 text) and
// child nodes, every part aligned to 4 bytes from the start of the resource.
struct Block {
    std::string key;  // UTF-8
    bool text = false;
    std::string value;  // raw bytes
    std::vector<Block> children;
};

size_t align4(size_t offset)
{
    return (offset + 3) & ~size_t(3);
}

uint16_t word(const std::string& data, size_t offset)
{
    if (offset + 2 > data.size())
        throw std::runtime_error("version block cut short");
    // The casts to uint8_t stop a byte of 0x80 or more from being sign-extended into the high
    // half: BD 04 gives 0x04BD.
    return uint16_t(uint8_t(data[offset]) | uint8_t(data[offset + 1]) << 8);
}

uint32_t dword(const std::string& bytes, size_t offset)
{
    return uint32_t(word(bytes, offset)) | uint32_t(word(bytes, offset + 2)) << 16;
}

void appendUtf8(std::string& out, uint32_t c)
{
    // The shortest form that holds the code point is chosen: U+00EB takes two bytes, 0xC0 | 3 and
    // 0x80 | 0x2B, giving C3 AB.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16LE code units [begin, end) as UTF-8, up to the first NUL.
std::string utf8(const std::string& data, size_t begin, size_t end)
{
    std::string out;
    for (size_t i = begin; i + 2 <= end; i += 2) {
        uint32_t c = word(data, i);
        if (c == 0)
            break;
        if (c >= 0xD800 && c < 0xDC00 && i + 4 <= end) {
            uint32_t low = word(data, i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half of a surrogate pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400
                // + 0x200 = 0x1F600. The extra step of i skips the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, c);
    }
    return out;
}

// Offsets count from the start of the resource, not of the block, because alignment does too. The
// caller passes an offset no greater than limit, or limit - offset would wrap round.
Block readBlock(const std::string& data, size_t offset, size_t limit)
{
    size_t length = word(data, offset);
    if (length < BLOCK_HEADER_SIZE || length > limit - offset)
        throw std::runtime_error("version block length outside its parent");
    size_t end = offset + length;
    size_t valueLength = word(data, offset + 2);
    Block block;
    block.text = word(data, offset + 4) == 1;

    size_t key = offset + BLOCK_HEADER_SIZE;
    size_t keyEnd = key;
    while (keyEnd + 2 <= end && word(data, keyEnd) != 0)
        keyEnd += 2;
    if (keyEnd + 2 > end)
        throw std::runtime_error("version block key without its terminator");
    block.key = utf8(data, key, keyEnd);

    // For the root, the 15-letter key ends at 36 and its terminator at 38, so the value starts at
    // 40.
    size_t value = align4(keyEnd + 2);
    // A text value's length counts UTF-16 code units, a binary one bytes.
    size_t valueBytes = block.text ? valueLength * 2 : valueLength;
    // The first test must come first: end - value is unsigned and would wrap if value lay past
    // end.
    if (value > end || valueBytes > end - value)
        throw std::runtime_error("version block value past its end");
    block.value = data.substr(value, valueBytes);

    // readBlock has already refused a length below the header size, so child moves forward on each
    // turn and the loop ends.
    for (size_t child = align4(value + valueBytes); child < end;) {
        block.children.push_back(readBlock(data, child, end));
        child = align4(child + word(data, child));
    }
    return block;
}

std::array<uint16_t, 4> version(const std::string& fixed, size_t offset)
{
    // The more significant dword comes first: 0x00010002, 0x00030004 reads as 1, 2, 3, 4.
    uint32_t high = dword(fixed, offset), low = dword(fixed, offset + 4);
    return {uint16_t(high >> 16), uint16_t(high), uint16_t(low >> 16), uint16_t(low)};
}

}  // namespace

VersionResource parseVersionResource(const std::string& data)
{
    Block root = readBlock(data, 0, data.size());
    if (root.key != "VS_VERSION_INFO")
        throw std::runtime_error("version resource without VS_VERSION_INFO");
    const std::string& fixed = root.value;
    // The size test also covers the fixed offsets read below, the last of which ends at byte 40.
    if (fixed.size() < FIXED_FILE_INFO_SIZE || dword(fixed, 0) != FIXED_FILE_INFO_SIGNATURE)
        throw std::runtime_error("version resource without its fixed file information");

    VersionResource resource;
    resource.fileVersion = version(fixed, 8);
    resource.productVersion = version(fixed, 16);
    resource.fileOs = dword(fixed, 32);
    resource.fileType = dword(fixed, 36);

    for (const Block& info : root.children) {
        if (info.key == "StringFileInfo") {
            for (const Block& table : info.children) {
                // Indexing creates the entry, so a table without strings still appears, and tables
                // with the same key merge, a later string replacing an earlier one of its name.
                auto& strings = resource.stringTables[table.key];
                for (const Block& s : table.children)
                    strings[s.key] = utf8(s.value, 0, s.value.size());
            }
        } else if (info.key == "VarFileInfo") {
            for (const Block& var : info.children) {
                if (var.key != "Translation")
                    continue;
                // Each pair takes four bytes; a shorter remainder is ignored.
                for (size_t i = 0; i + 4 <= var.value.size(); i += 4)
                    resource.translations.emplace_back(word(var.value, i), word(var.value, i + 2));
            }
        }
    }
    return resource;
}
