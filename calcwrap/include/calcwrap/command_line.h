#pragma once
// The calcwrap command line:
//   calcwrap <-89 | -92> <extension> <infile> <name> [folder]
// wraps `infile` into the variable `name` of custom type `extension` and
// writes it to "<name>.89y" (-89) or "<name>.9xy" (-92).
//   calcwrap <-89 | -92> --group <name> <extension> <infile> <varname>...
// writes one group file "<name>.89g" or "<name>.9xg" holding a variable of
// each `infile`, named `varname`, in the folder "main".

#include <cstdio>

namespace calcwrap {

// The usage text, nine lines.
void print_usage(std::FILE* out);

// The usage text of the group mode.
void print_group_usage(std::FILE* out);

// The banner: an empty line, the name and version, the build stamp, an
// empty line.
void print_banner(std::FILE* err);

// One whole run: usage text on `out`, banner and every other message on
// `err`. Returns the exit status: 0 when the output file was written in
// full, 1 otherwise.
int run_calcwrap(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace calcwrap
