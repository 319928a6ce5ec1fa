#pragma once
// The application object: its title, the program's windows from creation to
// destruction, the message loop, and the display of an exception that
// escapes a handler.

#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

namespace vcl {

class TApplication {
  public:
    // Caption of the program's message boxes and name of the application.
    QString Title() const { return title_; }
    void SetTitle(const QString& title);

    // Constructs a window of class Form and stores it in reference, which
    // must outlive the window (a module variable). The first window created
    // is the main window.
    template <class Form>
    void CreateForm(Form*& reference) {
        reference = new Form(nullptr);
        if (!mainForm_) mainForm_ = reference;
        destroyers_.push_back([&reference] {
            delete reference;
            reference = nullptr;
        });
    }
    QWidget* MainForm() const { return mainForm_; }

    // Shows the main window and dispatches events until it is closed.
    void Run();
    // Destroys the windows, the last created first, and empties their
    // variables.
    void DestroyForms();

    // A message box with the exception's message, captioned with the title,
    // an error icon and one OK button; the converter's errors give their
    // reason as the box's informative text.
    void ShowException(const std::exception& e) const;

  private:
    QString title_;
    QWidget* mainForm_ = nullptr;
    std::vector<std::function<void()>> destroyers_;
};

extern TApplication Application;

// handler wrapped so that no exception leaves it: one that escapes is shown
// by the application's exception display and the handler simply returns.
// Every handler connected to a Qt signal goes through this, since Qt must
// never see an exception leave a slot.
template <class Handler>
auto Guarded(Handler handler) {
    return [handler]() mutable {
        try {
            handler();
        } catch (const std::exception& e) {
            Application.ShowException(e);
        } catch (...) {
            Application.ShowException(std::runtime_error("Unknown error"));
        }
    };
}

}  // namespace vcl
