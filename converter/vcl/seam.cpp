/*
 * Holds the queued answers and the request log in one static State that the functions here share.
 * The Answer functions append to the queue, Take consumes it from the front while adding to the
 * log, and TakeRequests hands the log over and leaves it empty.
 */
#include "vcl/seam.h"

#include <deque>
#include <string>

namespace vcl::seam {
namespace {

struct Answer {
    Kind kind;
    bool confirmed;
    std::vector<std::string> values;
};

struct State {
    bool enabled = false;
    std::deque<Answer> answers;
    std::vector<Request> requests;
};

State& state() {
    static State s;
    return s;
}

void Queue(Kind kind, bool confirmed, std::vector<std::string> values) {
    state().answers.push_back({kind, confirmed, std::move(values)});
}

}  // namespace

void Enable() {
    state().enabled = true;
}
bool Enabled() {
    return state().enabled;
}

void AnswerOpen(std::vector<std::string> files) {
    Queue(Kind::Open, true, std::move(files));
}
void AnswerSave(std::string fileName) {
    Queue(Kind::Save, true, {std::move(fileName)});
}
void AnswerFolder(std::string folder) {
    Queue(Kind::Folder, true, {std::move(folder)});
}
void AnswerQuestion(bool yes) {
    Queue(Kind::Question, yes, {});
}
void AnswerChoice(int index) {
    // Answers carry only strings, so the index travels as decimal text: 1 becomes "1".
    Queue(Kind::Choice, true, {std::to_string(index)});
}
void AnswerCancel(Kind kind) {
    Queue(kind, false, {});
}

std::vector<Request> TakeRequests() {
    std::vector<Request> taken;
    taken.swap(state().requests);
    return taken;
}

// The seam stays enabled; only the queue and the log are emptied.
void Reset() {
    state().answers.clear();
    state().requests.clear();
}

bool Take(Request request, std::vector<std::string>& values) {
    values.clear();
    State& s = state();
    if (request.kind == Kind::Message) {
        s.requests.push_back(std::move(request));
        return true;
    }
    // A front answer of another kind is left in place: with a Save queued, an Open request fails
    // and the Save still waits for the next save dialog.
    if (s.answers.empty() || s.answers.front().kind != request.kind) {
        request.answered = false;
        s.requests.push_back(std::move(request));
        return false;
    }
    Answer answer = std::move(s.answers.front());
    s.answers.pop_front();
    s.requests.push_back(std::move(request));
    values = std::move(answer.values);
    return answer.confirmed;
}

}  // namespace vcl::seam
