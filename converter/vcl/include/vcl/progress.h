#pragma once
// The progress dialog of a long run: it appears only once the run has
// lasted about half a second, and its Cancel button stops the run at the
// next step. Behind the seam (vcl::seam::Enabled) no dialog is made: a test
// says at which step the user cancels.

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <memory>

class QProgressDialog;

namespace vcl {

class TProgress {
  public:
    TProgress(QWidget* owner, const QString& caption);
    ~TProgress();
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    // The current stage of the run, shown above the bar.
    void SetLabel(const QString& text);
    // done of total steps are done; false once the user has cancelled. Lets
    // the window repaint and take the Cancel click.
    bool Step(std::size_t done, std::size_t total);
    bool Cancelled() const { return cancelled_; }
    // Between steps, while something runs elsewhere: lets the window repaint
    // and take the Cancel click, shows the dialog once the run has lasted
    // long enough; true once the user has cancelled.
    bool PollCancelled();

  private:
    // Shows the dialog once the run has lasted long enough, unless another
    // dialog (a question of the run) waits for the user.
    void ShowWhenDue();

    std::unique_ptr<QProgressDialog> dialog_;
    std::size_t steps_ = 0;  // Step calls so far, over every stage
    bool cancelled_ = false;
    QElapsedTimer started_;
};

namespace seam {
// The next TProgress reports Cancel on its step-th Step call (counted from
// 0 over the whole run); none queued: never.
void CancelProgressAt(std::size_t step);
// The running TProgress reports Cancel at its next PollCancelled.
void CancelWhileWaiting();
}  // namespace seam

}  // namespace vcl
