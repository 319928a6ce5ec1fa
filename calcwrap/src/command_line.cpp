#include "calcwrap/command_line.h"

#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "calcwrap/image.h"
#include "calcwrap/input_file.h"
#include "calcwrap/output_file.h"
#include "calcwrap/version.h"

namespace calcwrap {
namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;

constexpr int TARGET_UNSET = -1;
constexpr int TARGET_TI89 = 0;
constexpr int TARGET_TI92_PLUS = 1;

constexpr std::size_t EXTENSION_LENGTH = 3;

// The positional arguments in the order they are filled; nullptr while a
// slot is empty. An empty argument fills its slot.
struct Slots {
    const char* extension = nullptr;
    const char* infile = nullptr;
    const char* name = nullptr;
    const char* folder = nullptr;

    bool fill(const char* argument) {
        for (const char** slot : {&extension, &infile, &name, &folder}) {
            if (*slot == nullptr) {
                *slot = argument;
                return true;
            }
        }
        return false;
    }
};

constexpr const char* GROUP_OPTION = "--group";
constexpr std::size_t VARIABLE_NAME_SIZE = 8;

bool is_target(const char* argument, int& target) {
    if (std::strcmp(argument, "-89") == 0) {
        target = TARGET_TI89;
        return true;
    }
    if (std::strcmp(argument, "-92") == 0) {
        target = TARGET_TI92_PLUS;
        return true;
    }
    return false;
}

// One input of a group: its file, the variable's name and the bytes read.
struct GroupInput {
    const char* infile;
    const char* name;
    std::vector<std::uint8_t> data;
};

// Reads the opened file infile whole into data: refused, with the message
// printed, when it is not a regular file, cannot be read, or reports or
// yields more than a variable holds (a huge file is never loaded: one byte
// past the limit is enough to refuse it).
bool read_whole_input(InputFile& file, const char* infile, std::vector<std::uint8_t>& data,
                      std::FILE* err) {
    const std::optional<std::uint64_t> length = file.regular_length();
    if (!length) {
        std::fprintf(err, "ERROR: inputfile %s is not a regular file\n", infile);
        return false;
    }
    if (!user_data_length_ok(*length, err)) return false;
    constexpr std::size_t READ_LIMIT = std::size_t{MAX_USER_DATA_SIZE} + 1;
    try {
        data.resize(READ_LIMIT);
    } catch (const std::bad_alloc&) {
        std::fprintf(err, "ERROR: cannot allocate memory (%" PRId64 " bytes)\n",
                     static_cast<std::int64_t>(READ_LIMIT));
        return false;
    }
    const std::optional<std::size_t> yielded = file.read_up_to(data.data(), data.size());
    if (!yielded) {
        std::fprintf(err, "ERROR: cannot read inputfile %s\n", infile);
        return false;
    }
    if (!user_data_length_ok(*yielded, err)) return false;
    data.resize(*yielded);
    return true;
}

// Reads `input.infile` whole as the single-variable run does; false, with
// the message printed, when it cannot be or is too long.
bool read_group_input(GroupInput& input, std::FILE* err) {
    InputFile file;
    if (!file.open(input.infile)) {
        std::fprintf(err, "ERROR: cannot open inputfile %s\n", input.infile);
        return false;
    }
    return read_whole_input(file, input.infile, input.data, err);
}

// calcwrap <-89 | -92> --group <name> <extension> <infile> <varname>...:
// one group file, <name>.89g or <name>.9xg, of a variable per input. Every
// input is read and the whole group built before the output is opened: a
// group that cannot be made leaves no file.
int run_group(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    int target = TARGET_UNSET;
    const char* stem = nullptr;
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (is_target(argument, target)) continue;
        if (std::strcmp(argument, GROUP_OPTION) == 0) {
            if (i + 1 == argc) {
                std::fprintf(err, "ERROR: %s needs the name of the group file\n", GROUP_OPTION);
                return EXIT_FAILED;
            }
            stem = argv[++i];
        } else if (argument[0] == '-') {
            std::fprintf(err, "ERROR: invalid option %s", argument);
            return EXIT_FAILED;
        } else {
            positional.push_back(argument);
        }
    }
    // The extension, then pairs of input and variable name.
    if (target == TARGET_UNSET || positional.size() < 3 || positional.size() % 2 == 0) {
        print_group_usage(out);
        return EXIT_FAILED;
    }
    const char* const extension = positional.front();
    if (std::strlen(extension) != EXTENSION_LENGTH) {
        std::fprintf(err, "ERROR: invalid extension (%s)\n", extension);
        return EXIT_FAILED;
    }
    std::vector<GroupInput> inputs;
    for (std::size_t i = 1; i + 1 < positional.size(); i += 2)
        inputs.push_back({positional[i], positional[i + 1], {}});
    if (!group_fits(inputs.size(), 0, err)) return EXIT_FAILED;

    // A folder on the calculator holds one variable of a name: a group that
    // names two alike would lose one of them there.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string_view name =
            std::string_view(inputs[i].name).substr(0, VARIABLE_NAME_SIZE);
        for (std::size_t j = 0; j < i; ++j) {
            if (std::string_view(inputs[j].name).substr(0, VARIABLE_NAME_SIZE) == name) {
                std::fprintf(err, "ERROR: %s and %s would both be the variable %.*s\n",
                             inputs[j].infile, inputs[i].infile, static_cast<int>(name.size()),
                             name.data());
                return EXIT_FAILED;
            }
        }
    }

    std::uint64_t payload_bytes = 0;
    for (GroupInput& input : inputs) {
        if (!read_group_input(input, err)) return EXIT_FAILED;
        payload_bytes += input.data.size();
    }
    if (!group_fits(inputs.size(), payload_bytes, err)) return EXIT_FAILED;
    std::vector<GroupVariable> variables;
    for (const GroupInput& input : inputs)
        variables.push_back(
            {input.name, input.data.data(), static_cast<std::uint32_t>(input.data.size())});
    const std::optional<std::vector<std::uint8_t>> image =
        build_group_image(target, variables, extension, err);
    if (!image) return EXIT_FAILED;
    variables.clear();
    inputs.clear();

    const std::string outfile = std::string(stem) + (target == TARGET_TI89 ? ".89g" : ".9xg");
    OutputFile output;
    if (!output.open(outfile)) {
        std::fprintf(err, "ERROR: cannot open outputfile %s\n", outfile.c_str());
        return EXIT_FAILED;
    }
    const std::uint64_t image_size = image->size();
    if (!output.write_all(image->data(), image->size()) || !output.commit()) {
        std::fprintf(err, "ERROR: cannot write %" PRIu64 " bytes to outputfile to %s\n", image_size,
                     outfile.c_str());
        return EXIT_FAILED;
    }
    std::fprintf(err, "%" PRIu64 " bytes written to %s\n", image_size, outfile.c_str());
    return EXIT_OK;
}

}  // namespace

void print_group_usage(std::FILE* out) {
    std::fputs(
        "Usage: calcwrap <-89 | -92> --group <name> <extension> <infile> <varname>\n"
        "                [<infile> <varname> ...]\n"
        "\n"
        "       writes one group file, <name>.89g or <name>.9xg, holding a custom\n"
        "       variable of type <extension> for each <infile>, named <varname>,\n"
        "       in the folder main\n",
        out);
}

void print_usage(std::FILE* out) {
    std::fputs(
        "Usage: calcwrap <-89 | -92> <extension> <infile> <name> [folder]\n"
        "\n"
        "       -89  ....  generate TI89 variable\n"
        "       -92  ....  generate TI92 variable\n"
        "\n"
        "       enwraps file into a custom TI89 or TI92 variable with given <extension>\n"
        "       NOTE: the extension must consists of 3 characters\n"
        "       NOTE2: dont worry about the 89y and 9xy extensions of the outfile\n"
        "              This is necessary to get the file accepted for uploading\n",
        out);
}

void print_banner(std::FILE* err) {
    const Version version = version_from_revision(REVISION_KEYWORD);
    std::fprintf(err, "\nCalcWrap v%d.%02d - Aldine Tools Suite v0.99.10\n%s\n\n", version.major,
                 version.minor, build_stamp());
}

int run_calcwrap(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    print_banner(err);
    if (argc < 4) {
        print_usage(out);
        return EXIT_FAILED;
    }

    // A group file is a mode of its own: without --group, the command line
    // is the single-variable one, exactly.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], GROUP_OPTION) == 0) return run_group(argc, argv, out, err);
    }

    int target = TARGET_UNSET;
    Slots slots;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "-89") == 0) {
            target = TARGET_TI89;
        } else if (std::strcmp(argument, "-92") == 0) {
            target = TARGET_TI92_PLUS;
        } else if (argument[0] == '-') {
            std::fprintf(err, "ERROR: invalid option %s", argument);
            return EXIT_FAILED;
        } else if (!slots.fill(argument)) {
            print_usage(out);
            return EXIT_FAILED;
        }
    }
    if (slots.infile == nullptr || slots.name == nullptr || target == TARGET_UNSET ||
        slots.extension == nullptr) {
        print_usage(out);
        return EXIT_FAILED;
    }
    if (std::strlen(slots.extension) != EXTENSION_LENGTH) {
        std::fprintf(err, "ERROR: invalid extension (%s)\n", slots.extension);
        return EXIT_FAILED;
    }

    InputFile input;
    if (!input.open(slots.infile)) {
        std::fprintf(err, "ERROR: cannot open inputfile %s\n", slots.infile);
        return EXIT_FAILED;
    }

    const std::string outfile = std::string(slots.name) + (target == TARGET_TI89 ? ".89y" : ".9xy");
    OutputFile output;
    if (!output.open(outfile)) {
        std::fprintf(err, "ERROR: cannot open outputfile %s\n", outfile.c_str());
        return EXIT_FAILED;
    }

    std::vector<std::uint8_t> data;
    if (!read_whole_input(input, slots.infile, data, err)) return EXIT_FAILED;
    input.close();

    std::uint32_t image_size = 0;
    const std::optional<std::vector<std::uint8_t>> image = build_variable_image(
        target, slots.folder ? std::optional<std::string_view>(slots.folder) : std::nullopt,
        slots.name, slots.extension, static_cast<std::uint32_t>(data.size()), data.data(),
        image_size, err);
    if (!image) return EXIT_FAILED;

    if (!output.write_all(image->data(), image_size) || !output.commit()) {
        std::fprintf(err, "ERROR: cannot write %" PRIu32 " bytes to outputfile to %s\n", image_size,
                     outfile.c_str());
        return EXIT_FAILED;
    }
    std::fprintf(err, "%" PRIu32 " bytes written to %s\n", image_size, outfile.c_str());
    return EXIT_OK;
}

}  // namespace calcwrap
