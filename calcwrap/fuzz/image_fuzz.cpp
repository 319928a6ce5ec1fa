// build_variable_image on any parts. A payload up to the limit gives an
// image whose sizes, checksum and payload agree with what went in, and whose
// head and trailer are those of the same parts with no payload, but for the
// two size fields; a longer one is refused with the length message.

#include <fuzzer/FuzzedDataProvider.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "calcwrap/image.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "image_fuzz: %s\n", what);
    std::abort();
}

std::uint32_t le32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}
std::uint32_t be16(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 8 | at[1];
}
std::uint32_t le16(const std::uint8_t* at) {
    return at[0] | std::uint32_t{at[1]} << 8;
}

// Messages go to one memory stream, emptied before each call.
struct Messages {
    char text[256] = {};
    std::FILE* stream = fmemopen(text, sizeof text, "w+");

    void clear() { std::rewind(stream); }
    std::string taken() {
        std::fflush(stream);
        return std::string(text, static_cast<std::size_t>(std::ftell(stream)));
    }
};

enum class PayloadKind { RestOfInput, Stretched, ClaimedHuge };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using calcwrap::MAX_USER_DATA_SIZE;
    static Messages messages;
    check(messages.stream != nullptr, "no memory stream");

    FuzzedDataProvider input(bytes, size);
    const int target = input.ConsumeIntegral<int>();
    const bool has_folder = input.ConsumeBool();
    const std::string folder = input.ConsumeRandomLengthString(12);
    const std::string name = input.ConsumeRandomLengthString(12);
    const std::string extension = input.ConsumeRandomLengthString(5);
    const auto kind = input.PickValueInArray(
        {PayloadKind::RestOfInput, PayloadKind::Stretched, PayloadKind::ClaimedHuge});
    const std::uint32_t wanted =
        kind == PayloadKind::Stretched
            ? input.ConsumeIntegralInRange<std::uint32_t>(MAX_USER_DATA_SIZE - 64,
                                                          MAX_USER_DATA_SIZE + 64)
            : input.ConsumeIntegralInRange<std::uint32_t>(MAX_USER_DATA_SIZE + 1, UINT32_MAX);
    const std::vector<std::uint8_t> rest = input.ConsumeRemainingBytes<std::uint8_t>();

    // Near the limit the payload repeats the rest of the input; a huge
    // claimed length comes with only the rest of the input behind it, so any
    // read of the payload before the length is checked overruns the buffer.
    std::vector<std::uint8_t> payload = rest;
    std::uint32_t length = static_cast<std::uint32_t>(rest.size());
    if (kind == PayloadKind::Stretched) {
        payload.resize(wanted);
        for (std::size_t i = rest.size(); i < wanted; ++i) {
            payload[i] = rest.empty() ? std::uint8_t{0xFF} : rest[i % rest.size()];
        }
        length = wanted;
    } else if (kind == PayloadKind::ClaimedHuge) {
        length = wanted;
    }

    const std::optional<std::string_view> folder_arg =
        has_folder ? std::optional<std::string_view>(folder) : std::nullopt;
    constexpr std::uint32_t untouched = 0xDEADBEEF;
    std::uint32_t image_size = untouched;
    messages.clear();
    const auto image = calcwrap::build_variable_image(target, folder_arg, name, extension, length,
                                                      payload.data(), image_size, messages.stream);
    const std::string said = messages.taken();

    if (length > MAX_USER_DATA_SIZE) {
        check(!image, "a payload over the limit was accepted");
        check(image_size == untouched, "image_size changed on failure");
        char expected[128];
        std::snprintf(expected, sizeof expected,
                      "ERROR: length (%" PRIu32 ") exceeds max. user data size (65512)\n", length);
        check(said == expected, "wrong length message");
        return 0;
    }

    check(image.has_value(), "a payload within the limit was refused");
    check(said.empty(), "a message on success");
    const std::uint32_t n = length;
    const std::uint8_t* const p = image->data();
    check(image->size() == n + 96 && image_size == n + 96, "image length is not n + 96");
    check(le32(p + 76) == n + 96, "file size field");
    check(be16(p + 86) == n + 6, "variable size field");
    check(n == 0 || std::memcmp(p + 88, payload.data(), n) == 0, "payload does not read back");

    std::uint32_t sum = 0;
    for (std::uint32_t i = 86; i < 94 + n; ++i) sum += p[i];
    check(le16(p + 94 + n) == sum % 65536, "checksum");

    // The same parts without a payload: everything else must match.
    std::uint32_t empty_size = 0;
    const auto empty = calcwrap::build_variable_image(target, folder_arg, name, extension, 0,
                                                      nullptr, empty_size, messages.stream);
    check(empty && empty_size == 96, "the empty image");
    const std::uint8_t* const e = empty->data();
    check(std::memcmp(p, e, 76) == 0 && std::memcmp(p + 80, e + 80, 6) == 0,
          "head depends on the payload");
    check(std::memcmp(p + 88 + n, e + 88, 6) == 0, "trailer depends on the payload");
    check(std::memcmp(p, target == 0 ? "**TI89**" : "**TI92P*", 8) == 0, "signature");
    return 0;
}
