/*
 * Turns a command line into an exit status or a running window. The parsed action decides first,
 * and only Run gets as far as creating a QApplication. From there the file paths are resolved and
 * offered to a running instance, and the forms are created only if it did not take them.
 */
#include "Startup.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit2.h"
#include "caisson/sysutils.h"
#include "command_line.h"
#include "one_window.h"
#include "vcl/application.h"

void StartUp() {
    QGuiApplication::setDesktopFileName("caisson");
    vcl::Application.SetTitle("Caisson");
    caisson::InstallSignalHandling();
}

int RunCaisson(int argc, char* argv[], const std::function<void()>& started) {
    using caisson_window::StartRequest;
    // Skips the program's name; with argc 0 the range is empty.
    const StartRequest request = caisson_window::ReadCommandLine(
        std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (request.action) {
        case StartRequest::Action::Version:
            std::fputs(caisson_window::VersionText().c_str(), stdout);
            // Output is buffered, so a failed write may show only at the flush; it gives status 1.
            return std::fflush(stdout) == 0 ? 0 : 1;
        case StartRequest::Action::Help:
            std::fputs(caisson_window::HelpText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case StartRequest::Action::UsageError:
            std::fprintf(stderr, "caisson: %s\n%s", request.problem.c_str(),
                         caisson_window::HelpText().c_str());
            return 2;
        case StartRequest::Action::Run:
            break;
    }

    // Qt sees the program's name and its own options, never a file: a file
    // named like one of its options stays a file.
    std::vector<std::string> qtArguments{argc > 0 ? argv[0] : "caisson"};
    qtArguments.insert(qtArguments.end(), request.qtOptions.begin(), request.qtOptions.end());
    // QApplication keeps referring to qtArgc and this array, whose pointers lead into qtArguments,
    // so all three must outlive it and the strings must not be reallocated.
    std::vector<char*> qtArgv;
    for (std::string& argument : qtArguments) qtArgv.push_back(argument.data());
    // The terminator argv needs; qtArgc does not count it.
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArguments.size());
    QApplication application(qtArgc, qtArgv.data());

    StartUp();
    // The files leave this start's current folder as full paths.
    const std::vector<std::string> files = caisson_window::FullPaths(request.files);
    one_window::Instance instance;
    if (instance.Start(files) == one_window::Instance::Role::HandedOver) return 0;
    vcl::Guarded([&files, &started, &instance] {
        vcl::Application.CreateForm(Form1);
        Form1->OpenFiles(files);
        instance.OnFilesHandedOver([](const std::vector<std::string>& handed) {
            if (Form1) Form1->ListHandedFiles(handed);
        });
        vcl::Application.CreateForm(AboutBox);
        // The zero timer fires only once events are processed, so started waits for the event
        // loop.
        if (started) QTimer::singleShot(0, Form1, started);
        vcl::Application.Run();
    })();
    // Widgets must be gone before application is destroyed at the return.
    vcl::Application.DestroyForms();
    return 0;
}
