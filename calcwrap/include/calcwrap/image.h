#pragma once
// The calculator variable file: one variable of a custom type in a TI-89
// (".89y") or TI-92 Plus (".9xy") file, built whole in memory.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace calcwrap {

// Largest payload a variable can hold; its size word then reads 65518.
inline constexpr std::uint32_t MAX_USER_DATA_SIZE = 65512;

// Bytes an image adds to its payload: the 88-byte head, the 6-byte trailer
// and the 2-byte checksum.
inline constexpr std::uint32_t IMAGE_OVERHEAD = 96;

// True when a payload of `length` bytes fits in a variable. Otherwise prints
// "ERROR: length (<length>) exceeds max. user data size (65512)" on `err`.
// Takes 64 bits so that a caller can refuse any file on its length alone.
bool user_data_length_ok(std::uint64_t length, std::FILE* err = stderr);

// Builds the complete file image (length + 96 bytes) for a variable that
// holds the `length` bytes at `data`. `target` 0 makes a TI-89 file, any other
// value a TI-92 Plus file. An absent `folder` means "main"; a present but
// empty one gives an empty folder field. `name` and `folder` keep at most 8
// bytes; the first three bytes of `extension` name the custom type.
//
// On success returns the image and stores its length in `image_size`. On
// failure (payload too long, no memory) prints the reason on `err`, returns
// no image and leaves `image_size` alone.
std::optional<std::vector<std::uint8_t>> build_variable_image(
    int target, std::optional<std::string_view> folder, std::string_view name,
    std::string_view extension, std::uint32_t length, const std::uint8_t* data,
    std::uint32_t& image_size, std::FILE* err = stderr);

// A group file: several variables of one custom type in the folder "main",
// in a TI-89 (".89g") or TI-92 Plus (".9xg") file, so that one transfer
// sends them all. Each variable's bytes from the data block on are those of
// its single-variable file.
struct GroupVariable {
    std::string_view name;  // at most 8 bytes are kept
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;  // at most MAX_USER_DATA_SIZE
};

// What the format can hold: the entry count is a 16-bit word that counts the
// folder's entry too, and the file size a 32-bit one.
inline constexpr std::uint32_t MAX_GROUP_VARIABLES = 65534;
inline constexpr std::uint64_t MAX_GROUP_FILE_SIZE = 0xFFFFFFFFu;

// The length of the group file of `count` variables whose payloads add up
// to `payload_bytes`.
std::uint64_t group_file_size(std::uint64_t count, std::uint64_t payload_bytes);

// True when a group of `count` variables with `payload_bytes` of payload in
// all fits the format. Otherwise prints why on `err`.
bool group_fits(std::uint64_t count, std::uint64_t payload_bytes, std::FILE* err = stderr);

// Builds the complete group file image. Fails, with its reason printed on
// `err`, when a payload is too long, when the group does not fit the format,
// when there is no variable, or without memory.
std::optional<std::vector<std::uint8_t>> build_group_image(
    int target, const std::vector<GroupVariable>& variables, std::string_view extension,
    std::FILE* err = stderr);

}  // namespace calcwrap
