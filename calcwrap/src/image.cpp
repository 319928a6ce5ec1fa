#include "calcwrap/image.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstddef>
#include <new>
#include <stdexcept>

namespace calcwrap {
namespace {

// Image layout; n is the payload length. Numbers are little-endian except
// the variable size at 86, which is big-endian. Text fields are bounded
// copies: up to 8 bytes, zero-filled, no terminator when full.
//
//   offset  width  content
//        0      8  signature "**TI89**" or "**TI92P*"
//        8      2  01 00
//       10      8  folder name ("main" when none is given)
//       18     40  comment, all zero
//       58      2  number of variables: 1
//       60      4  offset of the data block: 82
//       64      8  variable name
//       72      1  type code 0x0C
//       73      1  attribute 0x00 (none)
//       74      2  fixed word 3
//       76      4  file size: n + 96
//       80      2  marker A5 5A
//       82      4  data block opening, all zero
//       86      2  variable size n + 6 (big-endian): bytes up to the checksum
//       88      n  payload
//   88 + n      1  00
//   89 + n      3  custom type name: the extension's first three bytes
//   92 + n      1  00
//   93 + n      1  custom type tag 0xF8
//   94 + n      2  checksum: low 16 bits of the byte sum over 86 .. 93 + n
constexpr std::size_t SIGNATURE_OFFSET = 0;
constexpr std::size_t SIGNATURE_TAIL_OFFSET = 8;
constexpr std::size_t FOLDER_OFFSET = 10;
constexpr std::size_t VARIABLE_COUNT_OFFSET = 58;
constexpr std::size_t DATA_BLOCK_POINTER_OFFSET = 60;
constexpr std::size_t NAME_OFFSET = 64;
constexpr std::size_t TYPE_CODE_OFFSET = 72;
constexpr std::size_t ATTRIBUTE_OFFSET = 73;
constexpr std::size_t FIXED_WORD_OFFSET = 74;
constexpr std::size_t FILE_SIZE_OFFSET = 76;
constexpr std::size_t MARKER_OFFSET = 80;
constexpr std::size_t DATA_BLOCK_OFFSET = 82;
constexpr std::size_t VARIABLE_SIZE_OFFSET = 86;
constexpr std::size_t PAYLOAD_OFFSET = 88;
constexpr std::size_t HEAD_SIZE = PAYLOAD_OFFSET;
constexpr std::size_t TEXT_FIELD_SIZE = 8;
constexpr std::size_t TYPE_NAME_SIZE = 3;
constexpr std::size_t TRAILER_SIZE = 1 + TYPE_NAME_SIZE + 1 + 1;
constexpr std::size_t CHECKSUM_SIZE = 2;

static_assert(HEAD_SIZE == 88);
static_assert(HEAD_SIZE + TRAILER_SIZE + CHECKSUM_SIZE == IMAGE_OVERHEAD);
static_assert(DATA_BLOCK_OFFSET + 4 == VARIABLE_SIZE_OFFSET);

constexpr std::string_view TI89_SIGNATURE = "**TI89**";
constexpr std::string_view TI92_PLUS_SIGNATURE = "**TI92P*";
constexpr std::string_view DEFAULT_FOLDER = "main";
static_assert(TI89_SIGNATURE.size() == TEXT_FIELD_SIZE);
static_assert(TI92_PLUS_SIGNATURE.size() == TEXT_FIELD_SIZE);

constexpr std::array<std::uint8_t, 2> SIGNATURE_TAIL = {0x01, 0x00};
constexpr std::uint16_t VARIABLE_COUNT = 1;
constexpr std::uint8_t TYPE_CODE = 0x0C;
constexpr std::uint8_t NO_ATTRIBUTE = 0x00;
constexpr std::uint16_t FIXED_WORD = 3;
constexpr std::array<std::uint8_t, 2> MARKER = {0xA5, 0x5A};
constexpr std::uint8_t CUSTOM_TYPE_TAG = 0xF8;

// The variable size counts the payload and the trailer, not itself.
constexpr std::uint32_t VARIABLE_SIZE_OVERHEAD = TRAILER_SIZE;

void put_le16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put_le32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at[3] = static_cast<std::uint8_t>(value >> 24);
}

void put_be16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

// Bounded copy into a zeroed 8-byte field: stops at the text's end, at its
// first zero byte, or after 8 bytes.
void put_text_field(std::uint8_t* field, std::string_view text) {
    text = text.substr(0, std::min(text.find('\0'), TEXT_FIELD_SIZE));
    std::copy(text.begin(), text.end(), field);
}

// The data block of one variable at `block`: four zero bytes, the variable
// size (big-endian), the payload, the trailer with the custom type name and
// the checksum; DATA_BLOCK_SIZE_OVERHEAD + length bytes in all.
void put_data_block(std::uint8_t* block, std::uint32_t length, const std::uint8_t* data,
                    std::string_view extension) {
    std::uint8_t* const size_word = block + (VARIABLE_SIZE_OFFSET - DATA_BLOCK_OFFSET);
    std::fill_n(block, VARIABLE_SIZE_OFFSET - DATA_BLOCK_OFFSET, std::uint8_t{0});
    put_be16(size_word, static_cast<std::uint16_t>(length + VARIABLE_SIZE_OVERHEAD));
    std::uint8_t* const payload = size_word + 2;
    if (length > 0) std::copy(data, data + length, payload);

    // The caller promises three bytes; a shorter text leaves zeros rather
    // than reading past its end.
    std::uint8_t* const trailer = payload + length;
    trailer[0] = 0x00;
    std::fill_n(trailer + 1, TYPE_NAME_SIZE, std::uint8_t{0});
    std::copy_n(extension.begin(), std::min(extension.size(), TYPE_NAME_SIZE), trailer + 1);
    trailer[1 + TYPE_NAME_SIZE] = 0x00;
    trailer[2 + TYPE_NAME_SIZE] = CUSTOM_TYPE_TAG;

    std::uint16_t checksum = 0;
    for (const std::uint8_t* q = size_word; q != trailer + TRAILER_SIZE; ++q) {
        checksum = static_cast<std::uint16_t>(checksum + *q);
    }
    put_le16(trailer + TRAILER_SIZE, checksum);
}

// A data block's bytes beyond its payload.
constexpr std::uint32_t DATA_BLOCK_SIZE_OVERHEAD =
    static_cast<std::uint32_t>(PAYLOAD_OFFSET - DATA_BLOCK_OFFSET + TRAILER_SIZE + CHECKSUM_SIZE);
static_assert(DATA_BLOCK_OFFSET + DATA_BLOCK_SIZE_OVERHEAD == IMAGE_OVERHEAD);

// Group layout; v variables, each entry 16 bytes:
//
//   offset  width  content
//        0     58  as in a single-variable file, folder "main"
//       58      2  number of entries: v + 1 (the folder's and the variables')
//       60     16  the folder's entry: offset of the first data block,
//                  "main", type code 0x1F, attribute 0, number of variables v
//  76+16i      16  variable i's entry: offset of its data block, its name,
//                  type code 0x0C, attribute 0, word 0
//  76+16v       4  file size
//  80+16v       2  marker A5 5A
//  82+16v          the variables' data blocks, one after another
constexpr std::size_t ENTRY_SIZE = 16;
constexpr std::size_t TABLE_OFFSET = DATA_BLOCK_POINTER_OFFSET;
constexpr std::uint8_t FOLDER_TYPE_CODE = 0x1F;
static_assert(TABLE_OFFSET + ENTRY_SIZE == FILE_SIZE_OFFSET);

}  // namespace

std::uint64_t group_file_size(std::uint64_t count, std::uint64_t payload_bytes) {
    return DATA_BLOCK_OFFSET + ENTRY_SIZE * count + DATA_BLOCK_SIZE_OVERHEAD * count +
           payload_bytes;
}

bool group_fits(std::uint64_t count, std::uint64_t payload_bytes, std::FILE* err) {
    if (count > MAX_GROUP_VARIABLES) {
        std::fprintf(err,
                     "ERROR: %" PRIu64 " variables exceed what a group file holds (%" PRIu32 ")\n",
                     count, MAX_GROUP_VARIABLES);
        return false;
    }
    if (const std::uint64_t size = group_file_size(count, payload_bytes);
        size > MAX_GROUP_FILE_SIZE) {
        std::fprintf(err,
                     "ERROR: group file of %" PRIu64
                     " bytes exceeds what the format holds (%" PRIu64 " bytes)\n",
                     size, MAX_GROUP_FILE_SIZE);
        return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> build_group_image(
    int target, const std::vector<GroupVariable>& variables, std::string_view extension,
    std::FILE* err) {
    if (variables.empty()) {
        std::fprintf(err, "ERROR: a group file needs at least one variable\n");
        return std::nullopt;
    }
    std::uint64_t payload_bytes = 0;
    for (const GroupVariable& variable : variables) {
        if (!user_data_length_ok(variable.length, err)) return std::nullopt;
        payload_bytes += variable.length;
    }
    if (!group_fits(variables.size(), payload_bytes, err)) return std::nullopt;

    const std::uint64_t size = group_file_size(variables.size(), payload_bytes);
    std::vector<std::uint8_t> image;
    try {
        image.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        std::fprintf(err, "ERROR: cannot allocate %" PRIu64 " bytes of memory\n", size);
        return std::nullopt;
    } catch (const std::length_error&) {
        std::fprintf(err, "ERROR: cannot allocate %" PRIu64 " bytes of memory\n", size);
        return std::nullopt;
    }
    std::uint8_t* const p = image.data();
    const std::uint16_t count = static_cast<std::uint16_t>(variables.size());

    put_text_field(p + SIGNATURE_OFFSET, target == 0 ? TI89_SIGNATURE : TI92_PLUS_SIGNATURE);
    std::copy(SIGNATURE_TAIL.begin(), SIGNATURE_TAIL.end(), p + SIGNATURE_TAIL_OFFSET);
    put_text_field(p + FOLDER_OFFSET, DEFAULT_FOLDER);
    put_le16(p + VARIABLE_COUNT_OFFSET, static_cast<std::uint16_t>(count + 1));

    const std::size_t table_end = TABLE_OFFSET + ENTRY_SIZE * (std::size_t{count} + 1);
    std::size_t block = table_end + (DATA_BLOCK_OFFSET - FILE_SIZE_OFFSET);
    std::uint8_t* entry = p + TABLE_OFFSET;
    put_le32(entry, static_cast<std::uint32_t>(block));
    put_text_field(entry + 4, DEFAULT_FOLDER);
    entry[12] = FOLDER_TYPE_CODE;
    entry[13] = NO_ATTRIBUTE;
    put_le16(entry + 14, count);
    for (const GroupVariable& variable : variables) {
        entry += ENTRY_SIZE;
        put_le32(entry, static_cast<std::uint32_t>(block));
        put_text_field(entry + 4, variable.name);
        entry[12] = TYPE_CODE;
        entry[13] = NO_ATTRIBUTE;
        put_data_block(p + block, variable.length, variable.data, extension);
        block += DATA_BLOCK_SIZE_OVERHEAD + variable.length;
    }
    put_le32(p + table_end, static_cast<std::uint32_t>(size));
    std::copy(MARKER.begin(), MARKER.end(), p + table_end + 4);
    return image;
}

bool user_data_length_ok(std::uint64_t length, std::FILE* err) {
    if (length <= MAX_USER_DATA_SIZE) return true;
    std::fprintf(err, "ERROR: length (%" PRIu64 ") exceeds max. user data size (%" PRIu32 ")\n",
                 length, MAX_USER_DATA_SIZE);
    return false;
}

std::optional<std::vector<std::uint8_t>> build_variable_image(
    int target, std::optional<std::string_view> folder, std::string_view name,
    std::string_view extension, std::uint32_t length, const std::uint8_t* data,
    std::uint32_t& image_size, std::FILE* err) {
    if (!user_data_length_ok(length, err)) return std::nullopt;

    const std::uint32_t size = length + IMAGE_OVERHEAD;
    std::vector<std::uint8_t> image;
    try {
        image.resize(size);
    } catch (const std::bad_alloc&) {
        std::fprintf(err, "ERROR: cannot allocate %" PRIu32 " bytes of memory\n", size);
        return std::nullopt;
    }
    image_size = size;
    std::uint8_t* const p = image.data();

    put_text_field(p + SIGNATURE_OFFSET, target == 0 ? TI89_SIGNATURE : TI92_PLUS_SIGNATURE);
    std::copy(SIGNATURE_TAIL.begin(), SIGNATURE_TAIL.end(), p + SIGNATURE_TAIL_OFFSET);
    put_text_field(p + FOLDER_OFFSET, folder.value_or(DEFAULT_FOLDER));
    put_le16(p + VARIABLE_COUNT_OFFSET, VARIABLE_COUNT);
    put_le32(p + DATA_BLOCK_POINTER_OFFSET, DATA_BLOCK_OFFSET);
    put_text_field(p + NAME_OFFSET, name);
    p[TYPE_CODE_OFFSET] = TYPE_CODE;
    p[ATTRIBUTE_OFFSET] = NO_ATTRIBUTE;
    put_le16(p + FIXED_WORD_OFFSET, FIXED_WORD);
    put_le32(p + FILE_SIZE_OFFSET, size);
    std::copy(MARKER.begin(), MARKER.end(), p + MARKER_OFFSET);
    put_data_block(p + DATA_BLOCK_OFFSET, length, data, extension);
    return image;
}

}  // namespace calcwrap
