/*
 * Runs the command line with its streams caught in strings, so the caller gets values.
 */
#include "headless.h"

#include <sstream>

#include "cli.h"
#include "inprocess_wrap.h"

namespace web {

HeadlessRun RunHeadless(const std::vector<std::string>& args) {
    // caisson-cli's command line, with calcwrap run in this program.
    caisson::CliProgram program;
    program.name = "caisson.mjs";
    program.wrap = WrapInProcess;
    std::ostringstream out;
    std::ostringstream shownOut;
    std::ostringstream err;
    HeadlessRun run;
    run.status = caisson::RunCli(args, out, err, caisson::ReportTo::File, program, &shownOut);
    // Copied once RunCli has returned, when the streams hold all it wrote.
    run.out = out.str();
    run.shownOut = shownOut.str();
    run.err = err.str();
    return run;
}

}  // namespace web
