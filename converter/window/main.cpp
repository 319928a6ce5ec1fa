// caisson: the desktop program. Its arguments are level collections to list;
// it remembers the folders of the last run (settings.h).

#include <QApplication>
#include <cstdio>

#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "command_line.h"
#include "vcl/application.h"

namespace {

std::vector<std::string> Arguments(int argc, char* argv[]) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// --version and --help are answered before Qt starts, so that they work
// without a display; true when one was.
bool AnswerInformation(const caisson_window::StartRequest& request) {
    using Action = caisson_window::StartRequest::Action;
    if (request.action == Action::Version) {
        std::fputs(caisson_window::VersionText().c_str(), stdout);
        return true;
    }
    if (request.action == Action::Help) {
        std::fputs(caisson_window::HelpText().c_str(), stdout);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (AnswerInformation(caisson_window::ReadCommandLine(Arguments(argc, argv))))
        return std::fflush(stdout) == 0 ? 0 : 1;

    QApplication application(argc, argv);  // takes Qt's own options out of argv
    const caisson_window::StartRequest request =
        caisson_window::ReadCommandLine(Arguments(argc, argv));
    if (request.action == caisson_window::StartRequest::Action::UsageError) {
        std::fprintf(stderr, "caisson: %s\n%s", request.problem.c_str(),
                     caisson_window::HelpText().c_str());
        return 2;
    }
    StartUp();
    vcl::Guarded([&request] {
        vcl::Application.CreateForm(Form1);
        Form1->OpenFiles(request.files);
        vcl::Application.CreateForm(AboutBox);
        vcl::Application.Run();
    })();
    vcl::Application.DestroyForms();
    return 0;
}
