#pragma once
// A Make (the core's MakeFiles) on a thread of its own, so that the
// window's thread only shows it: the steps and the report's lines come back
// as queued signals, the question about an earlier run's files is asked on
// the window's thread while the run waits for its answer, and Cancel is an
// atomic that the run reads between steps and while calcwrap runs.

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "caisson/make.h"

class MakeJob : public QObject {
    Q_OBJECT
  public:
    // Asked on the window's thread with the names of an earlier run's
    // files, which it deals with (keeps them, or puts them away); false
    // stops the run before anything is written.
    using EarlierRunQuestion = std::function<bool(const std::vector<std::string>& names)>;

    // request's progress, cancel and earlierRun are the job's own.
    MakeJob(caisson::MakeRequest request, EarlierRunQuestion ask, QObject* parent = nullptr);
    // Cancels the run and waits for it to end.
    ~MakeJob() override;
    MakeJob(const MakeJob&) = delete;
    MakeJob& operator=(const MakeJob&) = delete;

    void Start();
    // Ends the running calcwrap and the run at its next step; a question
    // waiting for its answer is taken as Cancel. Returns at once.
    void Cancel();
    // Waits until the run has ended (after Cancel, soon).
    void Wait();
    bool Running() const { return thread_.joinable() && !ended_; }

    // Once Finished: the record of the run, or what refused it
    // (ERunRefused, before anything was written).
    const std::optional<caisson::MakeRecord>& Record() const { return record_; }
    std::exception_ptr Refusal() const { return refusal_; }

  signals:
    void Step(caisson::MakeStep step, std::size_t done, std::size_t total);
    // The report was emptied (at the run's start).
    void ReportCleared();
    // The report's lines added since the last ReportLines: those that came
    // while the window's thread was busy come together.
    void ReportLines(const QByteArrayList& lines);
    // The run has ended; the window's thread may take Record.
    void Finished();

  private:
    friend class ReportSink;
    // How much lower the run's priority is than the window's thread's, as
    // nice counts it (on Linux each thread has its own).
    static constexpr int kRunNiceness = 10;
    void Run();
    // From the run's thread: the report's new lines go to the window's
    // thread, several at once when they come faster than it takes them.
    void Report(std::optional<std::string_view> line);
    void DeliverReport();
    bool AskAboutEarlierRun(const std::vector<std::string>& names);

    caisson::MakeRequest request_;
    EarlierRunQuestion ask_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> ended_{false};
    std::size_t steps_ = 0;  // over every stage, as the run announces them
    std::optional<caisson::MakeRecord> record_;
    std::exception_ptr refusal_;

    // The answer to the question, from the window's thread.
    std::mutex answering_;
    std::condition_variable answered_;
    std::optional<bool> answer_;

    std::mutex reporting_;
    bool cleared_ = false;  // not yet delivered
    QByteArrayList lines_;  // not yet delivered

    std::thread thread_;
};

Q_DECLARE_METATYPE(caisson::MakeStep)
